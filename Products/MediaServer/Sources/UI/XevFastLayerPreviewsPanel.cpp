#include "UI/XevFastLayerPreviewsPanel.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "Engine/GPU/DisplayerService.h"
#include "Model/Project.h"
#include "UI/XevApplication.h"
#include "UI/XevFrame.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevFastLayerPreviewsPanel, wxPanel);

namespace {

FastPreviewDisplayer* ReadyDisplayer()
{
    DisplayerService* displays = DisplayerService::Get();
    FastPreviewDisplayer* previews = displays != nullptr ? displays->GetFastPreviewDisplayer() : nullptr;
    return previews != nullptr && previews->IsInitialised() ? previews : nullptr;
}

bool IsBrisaEdition()
{
    const XevApplication* application = XevApplication::GetInstance();
    return application != nullptr && application->GetApplicationMode() == 1;
}

} // namespace

XevFastLayerPreviewsPanel::XevFastLayerPreviewsPanel()
{
    Bind(wxEVT_PAINT, &XevFastLayerPreviewsPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &XevFastLayerPreviewsPanel::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &XevFastLayerPreviewsPanel::OnEraseBackground, this);
    Bind(EVT_FAST_PREVIEW_READY, &XevFastLayerPreviewsPanel::OnPreviewReady, this);
}

wxString XevFastLayerPreviewsPanel::GetTextOpacityLabel(int index)
{
    static const wchar_t* const kLabels[] = {L"0 %", L"25 %", L"50 %", L"75 %", L"100 %"};
    if (index < 0 || index >= 5) {
        return wxString();
    }
    return kLabels[index];
}

void XevFastLayerPreviewsPanel::SetDisplaySettings(int32_t textOpacity, bool bold, bool outline, bool playCursor,
                                                   bool playbackTiming, bool overlayTiming,
                                                   int32_t preferredArrangement)
{
    textOpacity_ = textOpacity;
    textBold_ = bold;
    textOutline_ = outline;
    showPlayCursor_ = playCursor;
    showPlaybackTiming_ = playbackTiming;
    overlayPlaybackTiming_ = overlayTiming;
    preferredArrangement_ = preferredArrangement;
    RelayoutNow();
}

void XevFastLayerPreviewsPanel::SetTextOpacity(int32_t index)
{
    Change(textOpacity_, index);
}

void XevFastLayerPreviewsPanel::SetTextBold(bool on)
{
    Change(textBold_, on);
}

void XevFastLayerPreviewsPanel::SetTextOutline(bool on)
{
    Change(textOutline_, on);
}

void XevFastLayerPreviewsPanel::SetShowPlayCursor(bool on)
{
    Change(showPlayCursor_, on);
}

void XevFastLayerPreviewsPanel::SetShowPlaybackTiming(bool on)
{
    Change(showPlaybackTiming_, on);
}

void XevFastLayerPreviewsPanel::SetOverlayPlaybackTiming(bool on)
{
    Change(overlayPlaybackTiming_, on);
}

void XevFastLayerPreviewsPanel::SetPreferredArrangement(int32_t index)
{
    Change(preferredArrangement_, index);
}

void XevFastLayerPreviewsPanel::SelectCell(int64_t cell)
{
    arrangement_.SetSelectedCell(cell);
    if (FastPreviewDisplayer* previews = ReadyDisplayer()) {
        previews->SetArrangement(arrangement_);
    }
}

void XevFastLayerPreviewsPanel::Relayout(const wxSize& size)
{
    FastPreviewDisplayer* previews = ReadyDisplayer();
    if (previews == nullptr) {
        return;
    }
    const Project* project = Project::Existing();
    const uint64_t layers = project != nullptr ? static_cast<uint64_t>(std::max(project->GetLayerCount(), 0)) : 0;
    const bool brisa = IsBrisaEdition();
    PreviewArrangement arrangement;
    arrangement.Setup(size.GetWidth(), size.GetHeight(), layers, textBold_, textOutline_, brisa,
                      static_cast<float>(textOpacity_) * 0.25F, showPlayCursor_, showPlaybackTiming_,
                      overlayPlaybackTiming_, preferredArrangement_);
    arrangement.Arrange();
    arrangement_ = arrangement;
    if (!brisa && owner_ != nullptr) {
        arrangement_.SetSelectedCell(owner_->GetSelectedPreviewIndex());
    }
    if (arrangement_.rows * arrangement_.columns == 0) {
        return;
    }
    previews->SetArrangement(arrangement_);
    Refresh(false);
}

void XevFastLayerPreviewsPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (ReadyDisplayer() == nullptr) {
        dc.SetBackground(wxBrush(XevApplication::GetBackgroundColour()));
        dc.Clear();
    }
}

void XevFastLayerPreviewsPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    Relayout(event.GetSize());
}

void XevFastLayerPreviewsPanel::OnEraseBackground(wxEraseEvent&)
{
}

void XevFastLayerPreviewsPanel::OnPreviewReady(wxCommandEvent&)
{
    RelayoutNow();
}
