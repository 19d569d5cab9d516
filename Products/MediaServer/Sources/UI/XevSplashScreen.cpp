/*
 * Draws the borderless start-up window and controls its lifetime. Open replaces an earlier window
 * with a new one, which loads its picture, samples the colour behind the text and shows itself.
 * Setting either text line formats it and repaints before returning, through the same Draw that
 * serves ordinary paint events. Close gives up the weak reference and leaves the deletion to the
 * toolkit.
 */
#include "UI/XevSplashScreen.h"

#include <cmath>
#include <cstdarg>
#include <cwchar>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "System/ApplicationBase.h"
#include "System/BitmapResourceService.h"
#include "UI/XevApplication.h"

namespace {

std::wstring FormatText(const wchar_t* format, va_list arguments)
{
    wchar_t buffer[ZelSplashScreenWidget::kMaxTextLength + 1] = {};
    // vswprintf returns a negative number when the result does not fit, not the length it would
    // need. A null format leaves the zeroed buffer, so the text is empty.
    if (format == nullptr || std::vswprintf(buffer, std::size(buffer), format, arguments) < 0) {
        // Too long for the buffer: what was written is kept, cut at its end.
        buffer[ZelSplashScreenWidget::kMaxTextLength] = L'\0';
    }
    return buffer;
}

wxString Title()
{
    ApplicationBase* application = ApplicationBase::Get();
    return application != nullptr ? wxString(application->GetVersionTitle(true)) : wxString();
}

} // namespace

ZelSplashScreenWidget::ZelSplashScreenWidget()
    : wxDialog(nullptr, wxID_ANY, Title(), wxDefaultPosition, wxSize(400, 300),
               wxBORDER_NONE | wxFRAME_NO_TASKBAR, "dialog")
{
    // The toolkit then leaves the background alone, which wxAutoBufferedPaintDC requires; Draw has
    // to fill the whole window itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ZelSplashScreenWidget::OnPaint, this);
}

void ZelSplashScreenWidget::Start(const Path& picture)
{
    // Picture and font are set before the window shows, so the first Repaint already draws with
    // both.
    SetBitmap(picture);
    CentreOnScreen(wxBOTH);
    SetFont(XevApplication::GetDefaultFont());
    Show();
    Repaint();
}

namespace {

// Relative luminance, 0 to 1.
double Luminance(const wxColour& colour)
{
    // The weights add up to 1, so white gives 1 and a grey of 128 about 0.5.
    return (0.2126 * colour.Red() + 0.7152 * colour.Green() + 0.0722 * colour.Blue()) / 255.0;
}

// The mean colour of the picture under the progress lines.
std::optional<wxColour> TextBackground(const wxBitmap& picture)
{
    // Covers both text lines, drawn at y 260 and 278. It is clipped because GetSubBitmap needs a
    // rectangle inside the bitmap; a picture 260 pixels high or less leaves nothing to sample.
    const wxRect lines = wxRect(15, 260, 370, 36).Intersect(wxRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    if (lines.IsEmpty()) {
        return std::nullopt;
    }
    const wxImage image = picture.GetSubBitmap(lines).ConvertToImage();
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    const double count = static_cast<double>(image.GetWidth()) * image.GetHeight();
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            red += image.GetRed(x, y);
            green += image.GetGreen(x, y);
            blue += image.GetBlue(x, y);
        }
    }
    return wxColour(static_cast<unsigned char>(red / count), static_cast<unsigned char>(green / count),
                    static_cast<unsigned char>(blue / count));
}

} // namespace

wxColour ZelSplashScreenWidget::TextColour() const
{
    // The system's button text, unless it would vanish into the picture
    // (dark text on a dark picture): then white or black, whichever reads.
    const wxColour system = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    if (!textBackground_) {
        return system;
    }
    const double behind = Luminance(*textBackground_);
    // Black system text on a background of 0.3 differs by too little and turns white; on 0.6 it
    // stays. The replacement differs from the background by at least 0.5.
    if (std::abs(Luminance(system) - behind) >= 0.4) {
        return system;
    }
    return behind < 0.5 ? *wxWHITE : *wxBLACK;
}

void ZelSplashScreenWidget::SetBitmap(const Path& picture)
{
    picture_ = BitmapResourceService::Instance()->GetBitmap(picture);
    // Taken anew with the picture and emptied when loading fails, so the text colour does not
    // follow an earlier picture.
    textBackground_ = picture_ && picture_->IsOk() ? TextBackground(*picture_) : std::nullopt;
}

void ZelSplashScreenWidget::SetMessage(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    message_ = FormatText(format, arguments);
    va_end(arguments);
    Repaint();
}

void ZelSplashScreenWidget::SetVersionText(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    versionText_ = FormatText(format, arguments);
    va_end(arguments);
    Repaint();
}

void ZelSplashScreenWidget::Repaint()
{
    Refresh(false);
    Update();
    // The start-up blocks the event loop, in which the toolkit would paint:
    // the window is drawn on the screen at once as well.
    if (IsShownOnScreen()) {
        wxClientDC dc(this);
        Draw(dc);
    }
}

void ZelSplashScreenWidget::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void ZelSplashScreenWidget::Draw(wxDC& dc)
{
    // Black shows where the picture is missing, transparent or smaller than the window.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (picture_ && picture_->IsOk()) {
        dc.DrawBitmap(*picture_, 0, 0, true);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(TextColour());
    dc.DrawText(wxString(message_), 15, 260);
    dc.DrawText(wxString(versionText_), 15, 278);
}

XevSplashScreen::~XevSplashScreen()
{
    Close();
}

bool XevSplashScreen::Open(const Path& picture)
{
    Close();
    auto* widget = new ZelSplashScreenWidget(); // a toolkit window: destroyed through Close
    widget_ = widget;
    widget->Start(picture);
    return true;
}

void XevSplashScreen::Close()
{
    ZelSplashScreenWidget* widget = widget_.get();
    if (widget == nullptr) {
        return;
    }
    // Destroy may delete a top-level window later, at idle time. With the reference given up
    // first, GetWidget is null at once and a second Close does nothing.
    widget_.Release();
    widget->Destroy();
}
