#include "UI/XevMessageBoxService.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>
#include <wx/msgdlg.h>
// After the base class it derives from.
#include <wx/generic/msgdlgg.h>

#include "File/ZelFileName.h"
#include "System/ZelWxFileDialog.h"
#include "System/ZelWxFileName.h"
#include "Log/ZelLog.h"
#include "UI/ConfirmDeleteDialog.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "SystemAdapters/WXW/CentreOnParentDisplay.h"

int XevMessageBoxService::ShowMessage(const std::wstring& text, const std::wstring& caption, long style)
{
    ZEL_LOG_INFO("Message box \"%ls\": %ls", caption.c_str(), text.c_str());
    XevMessageBoxService* service = Get();
    return service != nullptr ? service->Show(text, caption, style) : wxOK;
}

void XevMessageBoxService::ShowNotice(const std::wstring& text, const std::wstring& caption, long style)
{
    ZEL_LOG_INFO("Notice \"%ls\": %ls", caption.c_str(), text.c_str());
    if (XevMessageBoxService* service = Get()) {
        service->Notify(text, caption, style);
    }
}

bool XevMessageBoxService::ConfirmDelete(const std::wstring& text, bool& dontAskAgain)
{
    dontAskAgain = false;
    return Show(text, L"", wxYES_NO | wxICON_QUESTION) == wxYES;
}

bool XevMessageBoxService::ConfirmDeletion(const std::wstring& text, bool& dontAskAgain)
{
    ZEL_LOG_INFO("Confirm deletion: %ls", text.c_str());
    dontAskAgain = false;
    XevMessageBoxService* service = Get();
    return service != nullptr && service->ConfirmDelete(text, dontAskAgain);
}

namespace {

int AnswerOf(wxGenericMessageDialog& dialog)
{
    if (AbstractBootApp::QuitRequested()) {
        return wxCANCEL;
    }
    switch (dialog.ShowModal()) {
    case wxID_OK:
        return wxOK;
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_HELP:
        return wxHELP;
    default:
        return wxCANCEL;
    }
}

// A message as a window shows it: a byte of a file name outside UTF-8 as one
// U+FFFD, as the file dialogs show it.
wxString Shown(const std::wstring& text)
{
    return wxString(Zel::ShownFileName(text));
}

// The toolkit's message dialog, made up at once so that it can show
// modeless; it destroys itself when answered.
class NoticeDialog final : public wxGenericMessageDialog {
public:
    NoticeDialog(const std::wstring& text, const std::wstring& caption, long style)
        // A window of its own: the toolkit would give it the active window as
        // its parent (a question asked meanwhile), which takes it along when it goes.
        : wxGenericMessageDialog(nullptr, Shown(text), Shown(caption), style | wxDIALOG_NO_PARENT)
    {
        DoCreateMsgdialog();
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    }
};

} // namespace

void WXMessageBoxService::Notify(const std::wstring& text, const std::wstring& caption, long style)
{
    if (wxTheApp == nullptr) {
        return;
    }
    // After the pending events: the start goes on to its end first.
    wxTheApp->CallAfter([text, caption, style] {
        auto* notice = new NoticeDialog(text, caption, style); // a toolkit window: it destroys itself
        notice->ShowWithoutActivating();
    });
}

int WXMessageBoxService::Show(const std::wstring& text, const std::wstring& caption, long style)
{
    // The toolkit's own dialog, not the desktop's: a quit signal must be able
    // to end its modal loop (AbstractBootApp answers it with Cancel).
    wxGenericMessageDialog dialog(nullptr, Shown(text), Shown(caption), style);
    return AnswerOf(dialog);
}

int WXMessageBoxService::AskQuestion(const std::wstring& text, const std::wstring& caption,
                                     const std::wstring& extended, long style, const std::wstring& yesLabel,
                                     const std::wstring& noLabel)
{
    wxGenericMessageDialog dialog(nullptr, Shown(text), Shown(caption), style);
    dialog.SetExtendedMessage(Shown(extended));
    dialog.SetYesNoLabels(wxString(yesLabel), wxString(noLabel));
    return AnswerOf(dialog);
}

std::wstring WXMessageBoxService::ChooseDirectory(const std::wstring& title, const std::wstring& start)
{
    wxDirDialog dialog(nullptr, wxString(title), Zel::WxFromWide(start));
    return dialog.ShowModal() == wxID_OK ? Zel::ChosenFolder(dialog) : std::wstring();
}

bool WXMessageBoxService::ConfirmDelete(const std::wstring& text, bool& dontAskAgain)
{
    ConfirmDeleteDialog dialog;
    if (AbstractBootApp::QuitRequested() || !dialog.Load(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr) ||
        !dialog.Init(text)) {
        dontAskAgain = false;
        return false;
    }
    const bool yes = dialog.ShowModal() == 1;
    dontAskAgain = dialog.GetDontShowAgain();
    return yes;
}

namespace {

// The window a typed answer is asked for: the innermost modal dialog shown,
// else the main window, so that the question opens on the asker's display.
wxWindow* AskingWindow()
{
    wxWindow* asking = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
            asking = dialog;
        }
    }
    return asking;
}

std::wstring ChooseWithFileDialog(const std::wstring& title, const std::wstring& filter, long style)
{
    wxFileDialog dialog(nullptr, wxString(title), wxString(), wxString(), wxString(filter), style, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    Zel::ListFilesOfAnyName(dialog);
    return dialog.ShowModal() == wxID_OK ? Zel::ChosenFile(dialog) : std::wstring();
}

} // namespace

std::wstring WXMessageBoxService::ChooseFile(const std::wstring& message, const std::wstring& filter)
{
    return ChooseWithFileDialog(message, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
}

std::wstring WXMessageBoxService::ChooseSaveFile(const std::wstring& title, const std::wstring& filter)
{
    return ChooseWithFileDialog(title, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

int WXMessageBoxService::AskFourWays(const std::wstring& text, const std::wstring& caption, long style,
                                     const std::array<std::wstring, 4>& labels)
{
    wxGenericMessageDialog dialog(nullptr, Shown(text), Shown(caption),
                                  (style & ~(wxOK | wxYES_NO | wxCANCEL)) | wxYES_NO | wxCANCEL | wxHELP | wxCENTRE);
    dialog.SetYesNoCancelLabels(wxString(labels[0]), wxString(labels[1]), wxString(labels[2]));
    dialog.SetHelpLabel(wxString(labels[3]));
    return AnswerOf(dialog);
}

std::optional<std::wstring> WXMessageBoxService::AskText(const std::wstring& message, const std::wstring& caption,
                                                         const std::wstring& initial)
{
    wxTextEntryDialog dialog(AskingWindow(), Shown(message), Shown(caption), wxString(initial),
                             wxOK | wxCANCEL | wxCENTRE);
    CentreOnParentDisplay(dialog.GetParent(), &dialog);
    if (dialog.ShowModal() == wxID_CANCEL) {
        return std::nullopt;
    }
    return dialog.GetValue().ToStdWstring();
}
