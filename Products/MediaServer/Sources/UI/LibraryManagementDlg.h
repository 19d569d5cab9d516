#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include <wx/timer.h>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class LongCommand;
class XevMediaFilesPanel;
class XevMediaFoldersPanel;
class ZelProgressWheel;
class wxPanel;

// The media-library dialog: the folder list, the slot grid, a busy wheel and
// the root-folder and refresh buttons. It runs the long library commands one
// at a time, polls them every 200 ms and carries out what the rest of the
// program needs after each. Also opened modally as a picker of one slot.
class LibraryManagementDlg : public FixedDPIFontDialog {
public:
    static constexpr int kPollTimerId = 3;
    static constexpr int kPollMilliseconds = 200;

    LibraryManagementDlg();
    ~LibraryManagementDlg() override;


    // After the layout resource has been loaded into the dialog.
    bool Init();
    void ClearVisualSelection();
    bool GetSelectedVisual(int32_t& folder, int32_t& slot) const;
    // Takes the command; while another runs it waits its turn.
    void RunCommand(std::unique_ptr<LongCommand> command);
    void ShowBusy();
    void ShowIdle();
    bool IsRunningCommand() const noexcept { return current_ != nullptr; }
    size_t GetWaitingCommandCount() const noexcept { return waiting_.size(); }
    // While a refresh or a root change makes the library's folders again.
    bool IsRebuildingLibrary() const;

    // The buttons' work.
    void ChangeRootFolder();
    void RefreshLibrary();
    // One poll, as the timer runs it.
    void Poll();

    XevMediaFoldersPanel* GetFoldersPanel() const noexcept { return foldersPanel_; }
    XevMediaFilesPanel* GetFilesPanel() const noexcept { return filesPanel_; }
    ZelProgressWheel* GetWheel() const noexcept { return wheel_; }

private:
    void StartCommand(std::unique_ptr<LongCommand> command);
    void OnCommandFinished();
    void OnRootFolderChanged();
    void OnLibraryRefreshed();
    void OnImportFinished();
    void OnMoveFinished();

    void OnRootFolder(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    XevMediaFoldersPanel* foldersPanel_ = nullptr;
    XevMediaFilesPanel* filesPanel_ = nullptr;
    ZelProgressWheel* wheel_ = nullptr;
    wxTimer timer_;
    std::unique_ptr<LongCommand> current_;
    std::deque<std::unique_ptr<LongCommand>> waiting_;
    wxPanel* mainFoldersPanel_ = nullptr;
    wxPanel* mainFilesPanel_ = nullptr;
    wxPanel* mainButtonsPanel_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(LibraryManagementDlg);
    wxDECLARE_EVENT_TABLE();
};
