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

    const wxImage picture = Screenshot(frame);
    ASSERT_TRUE(picture.IsOk());
    ASSERT_EQ(picture.GetSize(), frame->GetClientSize());
    EXPECT_EQ(PixelAt(picture, 150, 0), wxColour(0, 0, 255));
    EXPECT_EQ(PixelAt(picture, 150, picture.GetHeight() - 12), wxColour(255, 0, 0));
    EXPECT_EQ(PixelAt(picture, 150, picture.GetHeight() - 1), wxColour(255, 0, 0));
}

} // namespace
