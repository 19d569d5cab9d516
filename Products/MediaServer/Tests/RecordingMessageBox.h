#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <wx/defs.h>

#include "UI/XevMessageBoxService.h"

// Keeps what it was asked to show and answers as the test scripts it: by
// default every message box at once with OK, and the choosers and the text
// entry are cancelled (so the library keeps its default-media folder).
// Deletions are confirmed or declined as the test says.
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
        if (answers.empty()) {
            return wxOK;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool ConfirmDelete(const std::wstring& text, bool& dontAskAgain) override
    {
        confirmations.push_back(text);
        dontAskAgain = tickDontAskAgain;
        return confirmDelete;
    }
    std::wstring ChooseDirectory(const std::wstring& title, const std::wstring&) override
    {
        asked.push_back(title);
        return directory;
    }
    std::wstring ChooseFile(const std::wstring& message, const std::wstring& filter) override
    {
        asked.push_back(message);
        lastFilter = filter;
        return file;
    }
    std::wstring ChooseSaveFile(const std::wstring& title, const std::wstring& filter) override
    {
        asked.push_back(title);
        lastFilter = filter;
        return saveFile;
    }
    // Recorded among the shown messages; answered from fourWayAnswers, then No.
    int AskFourWays(const std::wstring& text, const std::wstring& caption, long style,
                    const std::array<std::wstring, 4>& labels) override
    {
        shown.push_back({text, caption, style});
        fourWayLabels = labels;
        if (fourWayAnswers.empty()) {
            return wxNO;
        }
        const int answer = fourWayAnswers.front();
        fourWayAnswers.pop_front();
        return answer;
    }
    // Asked as "message|caption|initial".
    std::optional<std::wstring> AskText(const std::wstring& message, const std::wstring& caption,
                                        const std::wstring& initial) override
    {
        asked.push_back(message + L"|" + caption + L"|" + initial);
        if (!texts.empty()) {
            std::optional<std::wstring> answer = texts.front();
            texts.pop_front();
            return answer;
        }
        return text;
    }

    std::vector<Message> shown;
    // The answers of the next message boxes, in order; OK once they are used up.
    std::deque<int> answers;
    std::vector<std::wstring> asked;
    std::wstring directory;
    std::wstring file;
    std::wstring lastFilter;
    std::wstring saveFile;
    std::deque<int> fourWayAnswers;
    std::array<std::wstring, 4> fourWayLabels;
    std::optional<std::wstring> text;
    // The answers of the next text entries, in order; then text.
    std::deque<std::optional<std::wstring>> texts;
    std::vector<std::wstring> confirmations;
    bool confirmDelete = true;
    bool tickDontAskAgain = false;
};
