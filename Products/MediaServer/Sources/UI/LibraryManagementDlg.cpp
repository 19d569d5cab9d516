/*
 * Runs long library commands one at a time, and stops and restarts the parts of the program that
 * must not use the library meanwhile. A button stops the engine, detaches the panels and hands
 * over a command. The timer polls that command on the user-interface thread, and once it has ended
 * a handler chosen by its name restarts what was stopped or reports the result. current_ holds the
 * running command and waiting_ the later ones in order. Init must have succeeded before the
 * buttons' work is called, since that work uses the panels without testing them.
 */
#include "UI/LibraryManagementDlg.h"

#include <chrono>
#include <thread>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include "Application/LibraryShowControl.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFileFolder.h"
#include "Model/Preferences.h"
#include "Model/TextLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/ScopedAutoReleasePool.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/Commands/LongCommand.h"
#include "UIBase/LayoutEvents.h"
#include "UIBase/Widgets/XevMediaFilesPanel.h"
#include "UIBase/Widgets/XevMediaFoldersPanel.h"
#include "UIBase/Widgets/ZelProgressWheel.h"

wxIMPLEMENT_DYNAMIC_CLASS(LibraryManagementDlg, FixedDPIFontDialog);

wxBEGIN_EVENT_TABLE(LibraryManagementDlg, FixedDPIFontDialog)
    EVT_SIZE(LibraryManagementDlg::OnSize)
    EVT_TIMER(LibraryManagementDlg::kPollTimerId, LibraryManagementDlg::OnTimer)
wxEND_EVENT_TABLE()

namespace {

// Mode 0 is tested here and mode 1 in IsSimpleMode. With no application, or in another mode, both
// give false.
bool IsShowControlMode()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr && application->GetApplicationMode() == 0;
}

bool IsSimpleMode()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr && application->GetApplicationMode() == 1;
}

// Gives an empty name when there is no string service to convert the wide text.
std::string NodeName()
{
    const std::wstring name = Preferences::Instance()->GetArtNetNodeName();
    Zel::StringService* strings = Zel::Singleton<Zel::StringService>::instance_.get();
    return strings != nullptr ? strings->Convert(std::wstring_view(name)) : std::string();
}

} // namespace

LibraryManagementDlg::LibraryManagementDlg()
    : timer_(this, kPollTimerId)
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_BUTTON, &LibraryManagementDlg::OnRootFolder, this, XRCID("ID_ROOT_FOLDER"));
    Bind(wxEVT_BUTTON, &LibraryManagementDlg::OnRefresh, this, XRCID("ID_REFRESH"));
}

LibraryManagementDlg::~LibraryManagementDlg()
{
    // With the timer stopped, no poll can start a waiting command, so only the current one has to
    // be waited for. The waiting ones never started and go with the queue. No completion handler
    // runs here.
    timer_.Stop();
    // The command's thread uses the command: it goes only once that ended.
    while (current_ != nullptr && !current_->IsFinished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (filesPanel_ != nullptr) {
        filesPanel_->StopFollowing();
    }
}

bool LibraryManagementDlg::Init()
{
    // XRCCTRL finds a control by its name in the loaded layout and gives null when the layout has
    // none, so the layout must be loaded first.
    foldersPanel_ = XRCCTRL(*this, "ID_PANEL_FOLDERS", XevMediaFoldersPanel);
    filesPanel_ = XRCCTRL(*this, "ID_PANEL_FILES", XevMediaFilesPanel);
    wheel_ = XRCCTRL(*this, "ID_PROGRESS_WHEEL", ZelProgressWheel);
    mainFoldersPanel_ = XRCCTRL(*this, "ID_MAIN_PANEL_FOLDERS", wxPanel);
    mainFilesPanel_ = XRCCTRL(*this, "ID_MAIN_PANEL_FILES", wxPanel);
    mainButtonsPanel_ = XRCCTRL(*this, "ID_MAIN_PANEL_BUTTONS", wxPanel);
    // The two library panels and the wheel are required. The three main panels may be absent and
    // are tested where they are used.
    if (foldersPanel_ == nullptr || filesPanel_ == nullptr || wheel_ == nullptr) {
        return false;
    }
    wheel_->Enable(false);
    SetSize(wxSize(800, 600));
    foldersPanel_->Init();
    filesPanel_->Init(foldersPanel_);
    if (mainFoldersPanel_ != nullptr) {
        mainFoldersPanel_->SetMinSize(wxSize(250, 2000));
    }
    if (wxWindow* gridParent = filesPanel_->GetParent()) {
        // The toolkit sizes the grid's parent after the dialog's own size
        // event: the grid follows that size too.
        gridParent->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            filesPanel_->Relayout();
            event.Skip();
        });
    }
    // Started last, so that no poll meets panels that are only half set up, and none comes at all
    // when Init fails.
    timer_.Start(kPollMilliseconds, wxTIMER_CONTINUOUS);
    return true;
}

void LibraryManagementDlg::ClearVisualSelection()
{
    if (filesPanel_ != nullptr) {
        filesPanel_->ClearSelection();
    }
}

bool LibraryManagementDlg::GetSelectedVisual(int32_t& folder, int32_t& slot) const
{
    // A negative selection in the grid means that no slot is chosen. On false, neither output is
    // written.
    if (filesPanel_ == nullptr || foldersPanel_ == nullptr || filesPanel_->GetSelected() < 0) {
        return false;
    }
    folder = foldersPanel_->GetSelected();
    slot = filesPanel_->GetSelected();
    return true;
}

void LibraryManagementDlg::RunCommand(std::unique_ptr<LongCommand> command)
{
    if (command == nullptr) {
        return;
    }
    // current_ stays set while a completion handler runs, so a command given from inside a handler
    // waits too, and does not replace the one whose name and result are still being read.
    if (current_ != nullptr) {
        // One library command at a time: the next starts after this one's completion.
        waiting_.push_back(std::move(command));
        return;
    }
    StartCommand(std::move(command));
}

void LibraryManagementDlg::StartCommand(std::unique_ptr<LongCommand> command)
{
    ShowBusy();
    current_ = std::move(command);
    current_->Start();
}

bool LibraryManagementDlg::IsRebuildingLibrary() const
{
    // Only the running command counts, not one that still waits. The names must stay the same as
    // those compared in OnCommandFinished.
    if (current_ == nullptr) {
        return false;
    }
    const std::wstring name = current_->GetName();
    return name == L"RefreshLibraryCommand" || name == L"SetRootFolderCommand";
}

void LibraryManagementDlg::ShowBusy()
{
    if (wheel_ != nullptr) {
        wheel_->Reset();
    }
    // Disabling the dialog disables its buttons too, so the user cannot ask for another refresh or
    // root change while a command runs.
    Enable(false);
    if (wheel_ != nullptr) {
        wheel_->Enable(true);
    }
    Refresh(false);
}

void LibraryManagementDlg::ShowIdle()
{
    Enable(true);
    if (wheel_ != nullptr) {
        wheel_->Enable(false);
    }
    Refresh(false);
}

void LibraryManagementDlg::ChangeRootFolder()
{
    if (!Zel::Singleton<MediaLibrary>::instance_) {
        return;
    }
    Path current(Preferences::Instance()->GetLibraryRootFolder().c_str(), false);
    XevMessageBoxService* prompts = XevMessageBoxService::Get();
    const std::wstring chosen =
        prompts != nullptr ? prompts->ChooseDirectory(L"Select new root folder", current.GetPath()) : std::wstring();
    // Nothing has been stopped or stored up to here, so a cancelled choice leaves the running show
    // as it was.
    if (chosen.empty()) {
        return;
    }
    LibraryShowControl& show = LibraryShowControl::Current();
    // Cue lists and texts are saved while the old root folder is still the current setting.
    // OnRootFolderChanged loads the texts again under the new one.
    if (IsSimpleMode()) {
        show.SaveCueLists();
    }
    show.StopEngine();
    if (TextLibrary* texts = TextLibrary::Existing()) {
        texts->Save();
    }
    // The whole record is read, changed in one field and set again, so the other settings keep
    // their values. Preferences::Save follows only in OnRootFolderChanged, when the command has
    // ended.
    Preferences::Record settings = Preferences::Instance()->GetSettings();
    settings.libraryRootFolder = chosen;
    Preferences::Instance()->SetSettings(settings);
    // The panels let go of the library before the command's thread makes its folders again.
    // ReattachAll in the completion handler is the counterpart.
    foldersPanel_->DetachAll();
    filesPanel_->DetachAll();
    if (IsShowControlMode()) {
        show.StopShowControl();
    }
    show.StopHub();
    RunCommand(std::make_unique<SetRootFolderCommand>());
}

void LibraryManagementDlg::RefreshLibrary()
{
    // Stops less than a root change does: the hub and show control keep running, so
    // OnLibraryRefreshed does not start them either.
    LibraryShowControl::Current().StopEngine();
    foldersPanel_->DetachAll();
    filesPanel_->DetachAll();
    RunCommand(std::make_unique<RefreshLibraryCommand>());
}

void LibraryManagementDlg::Poll()
{
    if (current_ != nullptr) {
        if (wheel_ != nullptr) {
            wheel_->Step();
        }
        // Completion comes before the flushes below, so updates that a handler causes in the
        // panels can be shown in the same poll.
        if (current_->IsFinished()) {
            OnCommandFinished();
        }
    }
    if (filesPanel_ != nullptr) {
        filesPanel_->FlushUpdates();
    }
    if (foldersPanel_ != nullptr) {
        foldersPanel_->FlushUpdates();
    }
}

void LibraryManagementDlg::OnCommandFinished()
{
    // The handlers read current_, so it must live until they and OnFinished are done. A command
    // with another name gets no handler but still ends the busy state.
    const std::wstring name = current_->GetName();
    if (name == L"RefreshLibraryCommand") {
        OnLibraryRefreshed();
    } else if (name == L"SetRootFolderCommand") {
        OnRootFolderChanged();
    } else if (name == L"ImportFilesCommand") {
        OnImportFinished();
    } else if (name == L"MoveFileCommand") {
        OnMoveFinished();
    }
    ShowIdle();
    current_->OnFinished();
    // Freed before the next one starts, because StartCommand fills current_ again. Only the front
    // of the queue is taken; each later command waits for the completion of the one before it.
    current_.reset();
    if (!waiting_.empty()) {
        std::unique_ptr<LongCommand> next = std::move(waiting_.front());
        waiting_.pop_front();
        StartCommand(std::move(next));
    }
}

void LibraryManagementDlg::OnRootFolderChanged()
{
    Preferences::Instance()->Save();
    foldersPanel_->ReattachAll();
    filesPanel_->ReattachAll();
    LibraryShowControl& show = LibraryShowControl::Current();
    // In simple mode the layers are cleared before the engine runs again, and the show is reloaded
    // only after the texts have been loaded.
    if (IsSimpleMode()) {
        show.ClearLayers();
    }
    show.StartEngine();
    TextLibrary::Instance()->Load();
    if (IsSimpleMode()) {
        show.ReloadSimpleModeShow();
    } else {
        show.StartShowControl();
    }
    show.StartHub(NodeName());
}

void LibraryManagementDlg::OnLibraryRefreshed()
{
    LibraryShowControl& show = LibraryShowControl::Current();
    if (IsSimpleMode()) {
        show.ClearLayers();
    }
    foldersPanel_->ReattachAll();
    filesPanel_->ReattachAll();
    show.StartEngine();
    TextLibrary::Instance()->Load();
    if (IsSimpleMode()) {
        show.ReloadSimpleModeShow();
    }
    if (MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get()) {
        // The listing is built before the observers are told, so that they find the refreshed
        // contents when they look.
        library->BuildListing();
        library->SetChanged();
        library->NotifyObservers();
    }
}

void LibraryManagementDlg::OnImportFinished()
{
    // Any other result, success included, shows no message.
    const std::wstring result = current_->GetResult();
    if (result == LongCommand::kSomeFilesCouldNotBeLoaded) {
        XevMessageBoxService::ShowMessage(L"Could not import all files", L"Error", wxOK | wxICON_WARNING);
    } else if (result == LongCommand::kFailed) {
        XevMessageBoxService::ShowMessage(L"Error importing files", L"Error", wxOK | wxICON_WARNING);
    }
}

void LibraryManagementDlg::OnMoveFinished()
{
    auto* move = dynamic_cast<MoveFileCommand*>(current_.get());
    MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    if (move == nullptr || library == nullptr) {
        return;
    }
    // A move changes two slots of one folder: the source and the target. A folder that is missing
    // or of another kind is passed over.
    if (auto* folder = dynamic_cast<MediaLibraryFileFolder*>(library->GetFolder(move->GetFolder()))) {
        folder->NotifyFileChanged(move->GetSourceSlot());
        folder->NotifyFileChanged(move->GetTargetSlot());
    }
}

void LibraryManagementDlg::OnRootFolder(wxCommandEvent&)
{
    ChangeRootFolder();
}

void LibraryManagementDlg::OnRefresh(wxCommandEvent&)
{
    RefreshLibrary();
}

void LibraryManagementDlg::OnSize(wxSizeEvent& event)
{
    // Size events can arrive before Init has found the panels, hence the test. Skip lets the
    // toolkit go on with its own layout.
    if (mainFoldersPanel_ != nullptr && filesPanel_ != nullptr) {
        filesPanel_->Relayout();
    }
    event.Skip();
}

void LibraryManagementDlg::OnTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    // A handler may show a message box, whose event loop would deliver further timer events.
    // Stopping the timer keeps Poll from being entered again while it still works on current_.
    timer_.Stop();
    Poll();
    // An interval of -1 makes wxTimer use its previous one, here 200 ms, counted from the end of
    // the poll.
    timer_.Start(-1, wxTIMER_CONTINUOUS);
}
