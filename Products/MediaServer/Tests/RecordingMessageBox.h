#pragma once

#include <string>
#include <vector>

#include <wx/defs.h>

#include "UI/XevMessageBoxService.h"

// Answers every message box at once with OK and keeps what it was asked to
// show; the folder chooser is cancelled, so the library keeps its
// default-media folder.
class RecordingMessageBox final : public XevMessageBoxService {
public:
    struct Message {
        std::wstring text;
        std::wstring caption;
        long style;
    };

    int Show(const std::wstring& text, const std::wstring& caption, long style) override
    {
        shown.push_back({text, caption, style});
        return wxOK;
    }
    std::wstring ChooseDirectory(const std::wstring&, const std::wstring&) override { return {}; }

    std::vector<Message> shown;
};
