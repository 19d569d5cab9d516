#include "UI/XevLibraryPrompts.h"

#include <wx/defs.h>

#include "UI/XevMessageBoxService.h"

void XevLibraryPrompts::ShowMessage(const std::wstring& text, const std::wstring& caption, bool warning)
{
    if (XevMessageBoxService* boxes = XevMessageBoxService::Get()) {
        boxes->Show(text, caption, wxOK | (warning ? wxICON_WARNING : wxICON_INFORMATION));
    }
}

std::optional<std::wstring> XevLibraryPrompts::ChooseFolder(const std::wstring& title, const std::wstring& start)
{
    XevMessageBoxService* boxes = XevMessageBoxService::Get();
    std::wstring chosen = boxes != nullptr ? boxes->ChooseDirectory(title, start) : std::wstring();
    if (chosen.empty()) {
        return std::nullopt;
    }
    return chosen;
}
