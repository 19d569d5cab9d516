#pragma once

#include <array>
#include <cstdint>

#include <wx/panel.h>

#include "System/ObservableBase.h"
#include "System/Observer.h"

class XevMediaFilesItem;
class XevMediaFoldersPanel;

// The slot grid of the library browser: 256 cells of 80 x 80 pixels for the
// folder that the folders panel selects, laid out to the width of the
// scrolled parent. It tells its observers when the selected slot changes.
class XevMediaFilesPanel : public wxPanel, public Observer, public ObservableBase<ObserverSmallVector<16>> {
public:
    static constexpr int kCellSize = 80;
    static constexpr int kSlotCount = 256;

    XevMediaFilesPanel() = default;
    ~XevMediaFilesPanel() override;


    bool Init(XevMediaFoldersPanel* foldersPanel);
    void Relayout();
    // slot -1: none.
    void Select(int32_t slot);
    void ClearSelection() { Select(-1); }
    // Selects the slot and ends the library dialog's modal loop with OK.
    void PickSlot(int32_t slot);
    void DetachAll();
    void ReattachAll();
    void FlushUpdates();
    // Leaves the panel before the folders panel goes.
    void StopFollowing();

    int32_t GetSelected() const noexcept { return selected_; }
    int32_t GetFolder() const noexcept { return folder_; }
    int GetColumns() const noexcept { return columns_; }
    int GetRows() const noexcept { return rows_; }
    XevMediaFilesItem* GetItem(int32_t slot) const noexcept;

    // The grid for a parent's client width: at least one column, and rows
    // enough for the 256 slots.
    static void GridFor(int clientWidth, int& columns, int& rows) noexcept;
    // What an arrow key selects from the slot selected (-1 for none); -1 when
    // the key moves nowhere.
    static int32_t ArrowTarget(int keyCode, int32_t selected, int columns) noexcept;

protected:
    void Update(Observable* source, ObservableData* data) override;

private:
    void CreateItems();
    void ShowFolder();
    void OnKey(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    XevMediaFoldersPanel* foldersPanel_ = nullptr;
    int32_t folder_ = 0;
    int32_t selected_ = -1;
    int columns_ = 6;
    int rows_ = 0;
    std::array<XevMediaFilesItem*, kSlotCount> items_{};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(XevMediaFilesPanel);
    wxDECLARE_EVENT_TABLE();
};
