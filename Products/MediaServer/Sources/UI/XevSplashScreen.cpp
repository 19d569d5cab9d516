#include "UI/XevSplashScreen.h"

#include <cstdarg>
#include <cwchar>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "System/ApplicationBase.h"
#include "System/BitmapResourceService.h"
#include "UI/XevApplication.h"

namespace {

std::wstring FormatText(const wchar_t* format, va_list arguments)
{
    wchar_t buffer[ZelSplashScreenWidget::kMaxTextLength + 1] = {};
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
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ZelSplashScreenWidget::OnPaint, this);
}

void ZelSplashScreenWidget::Start(const Path& picture)
{
    SetBitmap(picture);
    CentreOnScreen(wxBOTH);
    SetFont(XevApplication::GetDefaultFont());
    Show();
    Repaint();
}

void ZelSplashScreenWidget::SetBitmap(const Path& picture)
{
    picture_ = BitmapResourceService::Instance()->GetBitmap(picture);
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
}

void ZelSplashScreenWidget::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (picture_ && picture_->IsOk()) {
        dc.DrawBitmap(*picture_, 0, 0, true);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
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
    widget_.Release();
    widget->Destroy();
}
