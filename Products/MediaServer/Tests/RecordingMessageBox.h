#pragma once

#include <string>
#include <vector>

#include <wx/defs.h>

#include "UI/XevMessageBoxService.h"

// Answers every message box at once (with OK unless a test sets another
// answer) and keeps what it was asked to show; the folder chooser is
// cancelled, so the library keeps its default-media folder. Deletions are
// confirmed or declined as the test says.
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
        return answer;
    }
    bool ConfirmDelete(const std::wstring& text, bool& dontAskAgain) override
    {
        confirmations.push_back(text);
        dontAskAgain = tickDontAskAgain;
        return confirmDelete;
    }
    std::wstring ChooseDirectory(const std::wstring&, const std::wstring&) override { return {}; }

    std::vector<Message> shown;
    std::vector<std::wstring> confirmations;
    int answer = wxOK;
    bool confirmDelete = true;
    bool tickDontAskAgain = false;
};
