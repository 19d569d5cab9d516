#pragma once

#include <array>
#include <cstdint>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class wxPanel;
class wxScrolledWindow;
class wxSizeEvent;
class wxSpinCtrl;
class wxStaticText;

// The 128 stored times of the timecode library as hours, minutes, seconds
// and frames, one row per entry, labelled 128 to 255 as the layers' selector
// values pick them. Filled from the library once; OK and Apply store the
// rows as they stand.
class XevTimeCodeDialog : public FixedDPIFontDialog {
public:
    static constexpr int kRowCount = 128;
    enum Field : int { kHours, kMinutes, kSeconds, kFrames, kFieldCount };

    XevTimeCodeDialog() = default;
    ~XevTimeCodeDialog() override = default;

    // Loads the resource "ID_TIMECODE_DIALOG" and builds the rows; false
    // when the resource is missing.
    bool Load(wxWindow* parent);
    void StoreTimes();

    wxSpinCtrl* GetSpin(int row, Field field) const { return spins_[static_cast<std::size_t>(row)][field]; }
    wxStaticText* GetRowLabel(int row) const { return rowLabels_[static_cast<std::size_t>(row)]; }

    // Seconds with the frames as hundredths, to the four fields, and back.
    static std::array<int32_t, kFieldCount> Split(float entry);
    static float Join(const std::array<int32_t, kFieldCount>& fields);

private:
    void BuildRows();
    void PlaceColumns(int width);
    void OnOK(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    wxScrolledWindow* scrolled_ = nullptr;
    wxPanel* panel_ = nullptr;
    std::array<wxStaticText*, kFieldCount + 1> headers_{};
    std::array<wxStaticText*, kRowCount> rowLabels_{};
    std::array<std::array<wxSpinCtrl*, kFieldCount>, kRowCount> spins_{};
};
