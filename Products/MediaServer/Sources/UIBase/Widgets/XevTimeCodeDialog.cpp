/*
 * Edits the library's times in a scrolling grid of spin fields. Load reads the dialog resource,
 * binds the handlers and has BuildRows create the fields, filled through Split. OK and Apply both
 * go through StoreTimes, which joins each row and writes it back. The control pointers stay null
 * until BuildRows has set them, so the other methods test them first.
 */
#include "UIBase/Widgets/XevTimeCodeDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Model/TimeCodeLibrary.h"

namespace {

// A row as high as the toolkit draws a spin field, with its arrows.
constexpr int kRowHeight = 34;
constexpr int kFirstRowY = 42;
constexpr int kRowStep = 38;
// Ends at the bottom of the last row: 42 + 38 * 127 + 34 = 4902 pixels.
constexpr int kPanelHeight = kFirstRowY + kRowStep * (XevTimeCodeDialog::kRowCount - 1) + kRowHeight;
constexpr int kLabelWidth = 50;
constexpr int kFirstColumnX = 54;
constexpr int kMaxima[XevTimeCodeDialog::kFieldCount] = {9999, 59, 59, 29};
const char* const kHeaders[XevTimeCodeDialog::kFieldCount] = {"Hours", "Minutes", "Seconds", "Frames"};

int ColumnWidth(int width)
{
    // The 84 pixels are the 54 left of the first column and 30 at the right; a width of 684 gives
    // columns of 150. The minimum of 1 keeps the size positive in a very narrow window.
    return std::max((width - 84) / 4, 1);
}

} // namespace

bool XevTimeCodeDialog::Load(wxWindow* parent)
{
    if (!wxXmlResource::Get()->LoadDialog(this, parent, "ID_TIMECODE_DIALOG")) {
        return false;
    }
    Bind(wxEVT_BUTTON, &XevTimeCodeDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &XevTimeCodeDialog::OnApply, this, wxID_APPLY);
    // Bound before BuildRows, whose SetSize can already raise a size event; OnSize ignores it
    // while panel_ is null.
    Bind(wxEVT_SIZE, &XevTimeCodeDialog::OnSize, this);
    BuildRows();
    return true;
}

std::array<int32_t, XevTimeCodeDialog::kFieldCount> XevTimeCodeDialog::Split(float entry)
{
    // Rounded to whole hundredths first, as a float slightly below its decimal value would
    // otherwise lose a frame. 3661.05 becomes 366105, which splits into 1, 1, 1 and 5. Negative
    // entries become 0, and the upper limit keeps the conversion to int64_t in range.
    const double hundredths = std::round(static_cast<double>(entry) * 100.0);
    const auto q = static_cast<int64_t>(std::clamp(hundredths, 0.0, 9.0e15));
    // Only the hours can outgrow 32 bits; the other fields are bounded by their remainders.
    return {static_cast<int32_t>(std::min<int64_t>(q / 360000, INT32_MAX)), static_cast<int32_t>((q / 6000) % 60),
            static_cast<int32_t>((q / 100) % 60), static_cast<int32_t>(q % 100)};
}

float XevTimeCodeDialog::Join(const std::array<int32_t, kFieldCount>& fields)
{
    // Single precision, in this order: the stored form reads back exactly.
    float seconds = static_cast<float>(fields[kHours]) * 3600.0f;
    seconds += static_cast<float>(fields[kMinutes]) * 60.0f;
    seconds += static_cast<float>(fields[kSeconds]);
    seconds += static_cast<float>(fields[kFrames]) / 100.0f;
    return seconds;
}

void XevTimeCodeDialog::BuildRows()
{
    // Wide enough for four spins that show their five digits and arrows.
    SetSize(680, 500);
    SetMinSize(wxSize(660, 300));
    SetMaxSize(wxSize(1024, 768));
    Layout();
    scrolled_ = XRCCTRL(*this, "ID_SCROLLEDWINDOW", wxScrolledWindow);
    panel_ = XRCCTRL(*this, "ID_TIMECODE_PANEL", wxPanel);
    // Without both controls no rows are built, and StoreTimes later skips every row.
    if (scrolled_ == nullptr || panel_ == nullptr) {
        return;
    }
    const int w = scrolled_->GetClientSize().x;
    panel_->SetSize(w - 24, kPanelHeight);
    const int d = ColumnWidth(w);
    // The blank header stands over the row labels, which is why the field headers start at index
    // 1. The parent window deletes these controls, so the pointers kept here own nothing.
    headers_[0] = new wxStaticText(panel_, wxID_ANY, "", wxPoint(2, 4), wxSize(kLabelWidth, kRowHeight));
    for (int f = 0; f < kFieldCount; ++f) {
        headers_[static_cast<std::size_t>(f) + 1] =
            new wxStaticText(panel_, wxID_ANY, kHeaders[f], wxPoint(kFirstColumnX + f * d, 4), wxSize(d, kRowHeight));
    }
    const TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    for (int i = 0; i < kRowCount; ++i) {
        const int y = kFirstRowY + kRowStep * i;
        // Only the label is shifted by 128; the row index itself is the library's entry index.
        rowLabels_[static_cast<std::size_t>(i)] = new wxStaticText(
            panel_, wxID_ANY, wxString::Format(" %.3d ", 128 + i), wxPoint(2, y), wxSize(kLabelWidth, kRowHeight));
        const std::array<int32_t, kFieldCount> fields = Split(library->GetTime(i));
        for (int f = 0; f < kFieldCount; ++f) {
            // Values beyond a spin's range show its nearest end.
            const int value = std::clamp(fields[static_cast<std::size_t>(f)], 0, kMaxima[f]);
            spins_[static_cast<std::size_t>(i)][f] =
                new wxSpinCtrl(panel_, i, wxEmptyString, wxPoint(kFirstColumnX + f * d, y), wxSize(d, kRowHeight),
                               wxSP_ARROW_KEYS | wxALIGN_RIGHT, 0, kMaxima[f], value);
        }
    }
    scrolled_->EnableScrolling(false, true);
    scrolled_->SetVirtualSize(panel_->GetSize());
    scrolled_->SetScrollRate(10, 10);
}

// Repeats the position arithmetic of BuildRows for a new width, so a change to one has to be made
// in both. The row labels keep their fixed column and need no move.
void XevTimeCodeDialog::PlaceColumns(int width)
{
    const int d = ColumnWidth(width);
    for (int f = 0; f < kFieldCount; ++f) {
        const int x = kFirstColumnX + f * d;
        if (wxStaticText* header = headers_[static_cast<std::size_t>(f) + 1]) {
            header->SetSize(x, 4, d, kRowHeight);
        }
        for (int i = 0; i < kRowCount; ++i) {
            if (wxSpinCtrl* spin = spins_[static_cast<std::size_t>(i)][f]) {
                spin->SetSize(x, kFirstRowY + kRowStep * i, d, kRowHeight);
            }
        }
    }
}

void XevTimeCodeDialog::StoreTimes()
{
    TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    for (int i = 0; i < kRowCount; ++i) {
        // The four spins of a row are created together, so testing the first covers the row.
        if (spins_[static_cast<std::size_t>(i)][0] == nullptr) {
            continue;
        }
        std::array<int32_t, kFieldCount> fields{};
        for (int f = 0; f < kFieldCount; ++f) {
            fields[static_cast<std::size_t>(f)] = spins_[static_cast<std::size_t>(i)][f]->GetValue();
        }
        library->SetTime(i, Join(fields));
    }
}

void XevTimeCodeDialog::OnOK(wxCommandEvent&)
{
    StoreTimes();
    // EndModal is valid only while the dialog runs modally; otherwise it is just hidden and keeps
    // its rows.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        Hide();
    }
}

void XevTimeCodeDialog::OnApply(wxCommandEvent&)
{
    StoreTimes();
}

void XevTimeCodeDialog::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (scrolled_ == nullptr || panel_ == nullptr) {
        return;
    }
    // A resize returns the view to the first row.
    scrolled_->Scroll(0, 0);
    const int w = scrolled_->GetClientSize().x;
    // Matches the right end of the columns: at w = 684 they end at 54 + 4 * 150 = 654, which is w
    // - 30.
    panel_->SetSize(w - 30, kPanelHeight);
    scrolled_->SetVirtualSize(w - 24, kPanelHeight);
    PlaceColumns(w);
}
