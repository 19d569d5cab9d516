#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "WidgetTestFixture.h"

namespace {

class WindowScreenshotTest : public WidgetTest {};

// A frame's picture is its client area as the screen shows it: below its
// menu bar, down to the strip along its bottom edge.
TEST_F(WindowScreenshotTest, AFramesPictureHoldsItsClientAreaBelowItsMenuBar)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "picture"); // the toolkit owns its top-level windows
    auto* menus = new wxMenuBar(); // the frame owns its menu bar
    menus->Append(new wxMenu(), "File");
    frame->SetMenuBar(menus);
    auto* content = new wxPanel(frame); // a child window
    content->SetBackgroundColour(wxColour(0, 0, 255));
    auto* strip = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxSize(-1, 12)); // a child window
    strip->SetBackgroundColour(wxColour(255, 0, 0));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddStretchSpacer();
    column->Add(strip, 0, wxEXPAND);
    content->SetSizer(column);
    frame->SetClientSize(300, 200);
    frame->Show();
    frame->Layout();
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return content->GetSize().y == 200; }));
    Settle();

    // A loaded server may show the window a little after the toolkit painted it.
    const wxColour blue(0, 0, 255);
    const wxColour red(255, 0, 0);
    wxImage picture;
    const bool shown = PumpUntil([&] {
        picture = Screenshot(frame);
        return picture.IsOk() && picture.GetSize() == frame->GetClientSize() && PixelAt(picture, 150, 0) == blue &&
               PixelAt(picture, 150, picture.GetHeight() - 12) == red &&
               PixelAt(picture, 150, picture.GetHeight() - 1) == red;
    });
    ASSERT_TRUE(picture.IsOk());
    const auto at = [&](int y) { return PixelAt(picture, 150, y).GetAsString(wxC2S_CSS_SYNTAX).ToStdString(); };
    EXPECT_TRUE(shown) << picture.GetWidth() << " x " << picture.GetHeight() << " for " << frame->GetClientSize().x
                       << " x " << frame->GetClientSize().y << "; top " << at(0) << ", strip "
                       << at(picture.GetHeight() - 12) << " to " << at(picture.GetHeight() - 1);
}

} // namespace
