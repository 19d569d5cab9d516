#include "UIBase/Widgets/ZelProgressWheel.h"

#include <memory>

#include <wx/dcclient.h>

#include "System/BitmapResourceService.h"
#include "System/T_Singleton.h"
#include "System/TimeService.h"
#include "UIBase/Bitmaps/ZelMultiBitmap.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZelProgressWheel, wxPanel);

wxBEGIN_EVENT_TABLE(ZelProgressWheel, wxPanel)
    EVT_PAINT(ZelProgressWheel::OnPaint)
wxEND_EVENT_TABLE()

namespace {

// Shared by every wheel; freed with the other singletons, before the toolkit goes.
class WheelPictures : public T_Singleton<WheelPictures> {
public:
    ZelMultiBitmap frames;
    std::shared_ptr<wxBitmap> still;

private:
    friend class T_Singleton<WheelPictures>;
    WheelPictures()
    {
        frames.Load(Path(L"bitmap:wheel/"), L"", ZelProgressWheel::kFrameCount, wxBITMAP_TYPE_PNG);
        still = BitmapResourceService::Instance()->GetBitmap(Path(L"bitmap:wheel/0.png"));
    }
};

const WheelPictures& Pictures()
{
    return *WheelPictures::Instance();
}

} // namespace

ZelProgressWheel::ZelProgressWheel()
{
    Pictures();
}

void ZelProgressWheel::Step()
{
    const double now = TimeService::Instance()->GetElapsedSeconds();
    if (now - lastStep_ > kStepSeconds) {
        frame_ = (frame_ + 1) % kFrameCount;
        Refresh(false);
        lastStep_ = now;
    }
}

void ZelProgressWheel::Reset()
{
    frame_ = 0;
    lastStep_ = TimeService::Instance()->GetElapsedSeconds();
    Refresh(false);
}

bool ZelProgressWheel::Enable(bool enable)
{
    Refresh(true);
    return wxPanel::Enable(enable);
}

bool ZelProgressWheel::IsAnimating() const
{
    // Its own state: the library dialog disables itself while the wheel turns.
    return IsThisEnabled();
}

void ZelProgressWheel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    const WheelPictures& pictures = Pictures();
    const std::shared_ptr<wxBitmap>* picture = &pictures.still;
    if (IsThisEnabled() && static_cast<size_t>(frame_) < pictures.frames.GetCount()) {
        picture = &pictures.frames.GetBitmap(static_cast<size_t>(frame_));
    }
    if (*picture && (*picture)->IsOk()) {
        dc.DrawBitmap(**picture, 0, 0, true);
    }
}
