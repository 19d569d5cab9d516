#pragma once

#include <array>
#include <optional>
#include <string>

#include "Pointers/T_Installable.h"

// Tells the user something and waits for the answer. The program installs
// the toolkit's message box; a test installs one that records and answers.
class XevMessageBoxService : public T_Installable<XevMessageBoxService> {
public:
    ~XevMessageBoxService() override = default;

    // style: the toolkit's button and icon flags (wxOK | wxICON_ERROR, ...).
    // The toolkit's answer (wxOK, wxYES, ...).
    virtual int Show(const std::wstring& text, const std::wstring& caption, long style) = 0;
    // A notice that waits for nobody: shown once the work under way has
    // finished, without a modal loop and without taking the keyboard focus.
    // Where nobody can read it, the log line the caller wrote is all.
    virtual void Notify(const std::wstring& text, const std::wstring& caption, long style)
    {
        (void)text;
        (void)caption;
        (void)style;
    }
    // A modal folder chooser without parent; empty when cancelled.
    virtual std::wstring ChooseDirectory(const std::wstring& title, const std::wstring& start) = 0;
    // Asks before something is deleted; true for yes. dontAskAgain: the user
    // asked not to be asked again. Answered as a yes/no message box unless
    // the service has its own dialog.
    virtual bool ConfirmDelete(const std::wstring& text, bool& dontAskAgain);
    // A modal chooser of one existing file with the toolkit's filter text;
    // empty when cancelled (and where nobody can answer).
    virtual std::wstring ChooseFile(const std::wstring& message, const std::wstring& filter)
    {
        (void)message;
        (void)filter;
        return {};
    }
    // A modal chooser of a file to write, asking before an existing one is
    // replaced; empty when cancelled (and where nobody can answer).
    virtual std::wstring ChooseSaveFile(const std::wstring& title, const std::wstring& filter)
    {
        (void)title;
        (void)filter;
        return {};
    }
    // A question with four answers labelled as given, in the roles of the
    // Yes, No, Cancel and Help buttons; wxYES, wxNO, wxCANCEL or wxHELP.
    // Answered as Show unless the service has its own.
    virtual int AskFourWays(const std::wstring& text, const std::wstring& caption, long style,
                            const std::array<std::wstring, 4>& labels)
    {
        (void)labels;
        return Show(text, caption, style);
    }
    // A centred text entry with OK and Cancel; nothing when cancelled.
    virtual std::optional<std::wstring> AskText(const std::wstring& message, const std::wstring& caption,
                                                const std::wstring& initial)
    {
        (void)message;
        (void)caption;
        (void)initial;
        return std::nullopt;
    }

    // A question with an extended message and labels of its own for the Yes
    // and No buttons; the toolkit's answer. Answered as Show with the
    // extended message below the text unless the service has its own.
    virtual int AskQuestion(const std::wstring& text, const std::wstring& caption, const std::wstring& extended,
                            long style, const std::wstring& yesLabel, const std::wstring& noLabel)
    {
        (void)yesLabel;
        (void)noLabel;
        return Show(text + L"\n" + extended, caption, style);
    }

    // Logs the text, then shows it through the installed service; without
    // one the log line is all. wxOK when nobody answered.
    static int ShowMessage(const std::wstring& text, const std::wstring& caption, long style);
    // Logs the text, then tells it through the installed service's Notify.
    static void ShowNotice(const std::wstring& text, const std::wstring& caption, long style);
    // Through the installed service; without one nothing is deleted.
    static bool ConfirmDeletion(const std::wstring& text, bool& dontAskAgain);
};

// The toolkit's modal message box.
class WXMessageBoxService final : public XevMessageBoxService {
public:
    int Show(const std::wstring& text, const std::wstring& caption, long style) override;
    // The toolkit's message dialog shown modeless after the pending events;
    // it goes away with its OK button or its close box.
    void Notify(const std::wstring& text, const std::wstring& caption, long style) override;
    std::wstring ChooseDirectory(const std::wstring& title, const std::wstring& start) override;
    // The confirm-delete dialog of the program's resources.
    bool ConfirmDelete(const std::wstring& text, bool& dontAskAgain) override;
    std::wstring ChooseFile(const std::wstring& message, const std::wstring& filter) override;
    std::wstring ChooseSaveFile(const std::wstring& title, const std::wstring& filter) override;
    int AskFourWays(const std::wstring& text, const std::wstring& caption, long style,
                    const std::array<std::wstring, 4>& labels) override;
    std::optional<std::wstring> AskText(const std::wstring& message, const std::wstring& caption,
                                        const std::wstring& initial) override;
    int AskQuestion(const std::wstring& text, const std::wstring& caption, const std::wstring& extended, long style,
                    const std::wstring& yesLabel, const std::wstring& noLabel) override;
};
