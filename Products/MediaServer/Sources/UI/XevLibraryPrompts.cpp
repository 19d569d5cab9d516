/*
 * Keeps no state of its own: every call looks up the message-box service or the splash screen
 * afresh. When the one it needs does not exist, a message is dropped and a folder question counts
 * as unanswered.
 */
#include "UI/XevLibraryPrompts.h"

#include <wx/defs.h>

#include "File/ZelFileName.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevSplashScreen.h"

void XevLibraryPrompts::ShowMessage(const std::wstring& text, const std::wstring& caption, bool warning)
{
    if (XevMessageBoxService* boxes = XevMessageBoxService::Get()) {
        boxes->Show(text, caption, wxOK | (warning ? wxICON_WARNING : wxICON_INFORMATION));
    }
}

void XevLibraryPrompts::ShowNotice(const std::wstring& text, const std::wstring& caption)
{
    if (XevMessageBoxService* boxes = XevMessageBoxService::Get()) {
        boxes->Notify(text, caption, wxOK | wxICON_INFORMATION);
    }
}

std::optional<std::wstring> XevLibraryPrompts::ChooseFolder(const std::wstring& title, const std::wstring& start)
{
    // A quit signal ends the message before; no chooser opens after it.
    if (QuitRequested()) {
        return std::nullopt;
    }
    XevMessageBoxService* boxes = XevMessageBoxService::Get();
    // A missing service yields an empty string, so it takes the same path as an empty answer: the
    // caller gets nullopt and never an empty folder name.
    std::wstring chosen = boxes != nullptr ? boxes->ChooseDirectory(title, start) : std::wstring();
    if (chosen.empty()) {
        return std::nullopt;
    }
    return chosen;
}

void XevLibraryPrompts::ShowLoading(const std::wstring& fileName)
{
    if (XevSplashScreen* splash = XevSplashScreen::Existing()) {
        if (ZelSplashScreenWidget* widget = splash->GetWidget()) {
            // The temporary string from ShownFileName lives until the whole call ends, so the
            // pointer passed for %ls stays valid while SetMessage runs.
            widget->SetMessage(L"Loading: %ls", Zel::ShownFileName(fileName).c_str());
        }
    }
}

bool XevLibraryPrompts::QuitRequested() const
{
    return AbstractBootApp::QuitRequested();
}
