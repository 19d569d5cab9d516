/*
 * Shows a frame full of widgets and checks that the screen matches what they drew in memory. The
 * fixture loads a layout, and the test creates the frame from it, sets the widgets up in code and
 * shows them. It then waits until the collected widgets have a back buffer, repaints them, and
 * takes one screenshot of the panel. That picture is compared with the back buffers pixel by pixel
 * and searched for text-coloured pixels. The order matters: the buffers exist only after the frame
 * is shown, and the comparison needs the last repaint finished.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "System/BitmapResourceService.h"
#include "UIBase/Widgets/XevChoice.h"
#include "UIBase/Widgets/XevCueNameCombo.h"
#include "UIBase/Widgets/XevMainSplitterWindow.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevTextWidget.h"
#include "UIBase/Widgets/XevTimeTexts.h"
#include "UIBase/Widgets/XevTitleText.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/ZelProgressWheel.h"
#include "WidgetTestFixture.h"

namespace {

// A frame with one of each widget, made from a layout with the pictures of
// the program's resources, read back from the screen.
class WidgetGalleryTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // A fatal failure in SetUp keeps the test body from running, so the test never asks for a
        // frame from a layout that did not load.
        ASSERT_TRUE(LoadResources("UI/WidgetGallery.xrc"));
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no layout to unload.
        if (!IsSkipped()) {
            // The windows go first, while the layout they came from is still loaded. The resource
            // object is shared by the whole program, so the layout is unloaded here and not left
            // for later tests.
            DestroyWindows();
            wxXmlResource::Get()->Unload(wxString(DataFile("UI/WidgetGallery.xrc").string()));
        }
        WidgetTest::TearDown();
    }

    // A missing name and a widget of another class both come out of the cast as null and are
    // reported under the name. An ASSERT cannot be used, since it needs a function without a
    // return value.
    template <typename Widget>
    Widget* Find(const char* name)
    {
        Widget* widget = dynamic_cast<Widget*>(frame_->FindWindow(XRCID(name)));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Everything as the panels set it up after loading their layouts.
    void SetUpWidgets()
    {
        const wxColour text = XevApplication::GetTextColour();
        const wxColour background = XevApplication::GetBackgroundColour();
        const wxColour highlight = XevApplication::GetHighlightColour();
        const wxColour dark = XevApplication::GetDarkHighlightColour();

        auto* title = Find<XevTitleText>("ID_TITLE");
        // The title raises the font it is given, so it gets the plain default font, and only once;
        // a second call with its own font would raise it again.
        title->SetFont(XevApplication::GetDefaultFont());
        auto* gradient = Find<XevGradientToggleButton>("ID_GRADIENT_BUTTON");
        gradient->LoadBitmaps(Path(L"res:bitmaps/buttons/"), L"shape-sphere", highlight, dark);
        gradient->SetState(true);
        auto* image = Find<XevToggleButton>("ID_IMAGE_BUTTON");
        image->SetBackgroundColour(background);
        image->LoadBitmaps(Path(L"res:bitmaps/buttons/"), L"blnd-add", true);
        auto* timecodeButton = Find<XevTCToggleButton>("ID_TC_BUTTON");
        timecodeButton->SetBackgroundColour(background);
        timecodeButton->LoadBitmaps(Path(L"bitmap:skin/"), L"timecode-warning", true);
        timecodeButton->SetState(true);
        auto* on = Find<XevTextToggleButton>("ID_TEXT_BUTTON");
        on->SetLabel("OUTPUT");
        on->SetColours(highlight, dark, *wxWHITE, *wxBLACK);
        on->SetState(true);
        auto* off = Find<XevTextToggleButton>("ID_TEXT_BUTTON_OFF");
        off->SetLabel("CUE");
        off->SetColours(XevApplication::GetPanelColour(), background, *wxWHITE, text);

        auto* choice = Find<XevChoice>("ID_CHOICE");
        choice->LoadBitmaps(L"combo-dropdown");
        choice->fillColour = XevApplication::GetPanelColour();
        choice->SetBackgroundColour(background);
        choice->SetForegroundColour(text);
        choice->SetLabel("All Outputs");

        auto* picture = Find<XevStaticBitmap>("ID_STATIC_BITMAP");
        wxImage thumbnail(64, 48);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The colours change with the column and the row, so a picture shifted by a pixel
                // would differ from its back buffer. The largest values, 63 * 4 = 252 and 47 * 5 =
                // 235, still fit into a byte.
                thumbnail.SetRGB(x, y, static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5), 120);
            }
        }
        picture->SetForegroundColour(text);
        picture->SetBitmap(std::make_shared<wxBitmap>(thumbnail));
        // Gets colours but no picture, so it covers the empty box.
        auto* empty = Find<XevStaticBitmap>("ID_EMPTY_BITMAP");
        empty->SetBackgroundColour(XevApplication::GetPanelColour());
        empty->SetForegroundColour(text);

        auto* wheel = Find<ZelProgressWheel>("ID_WHEEL");
        wheel->SetBackgroundColour(background);
        wheel->Reset();

        // Both fields get the same colours and geometry and differ only in their content, which
        // makes their ink counts comparable later on.
        for (const char* name : {"ID_TIMECODE_VALUE", "ID_TIMECODE_DASHES"}) {
            auto* field = Find<XevTimeCodeText>(name);
            field->SetBackgroundColour(background);
            field->SetTCLabelX(9);
            field->SetLabelBoxWidth(-4);
            field->SetValueBoxEnd(146);
            field->SetColour(text);
        }
        Find<XevTimeCodeText>("ID_TIMECODE_VALUE")->SetTime(3725, 12);
        Find<XevTimeCodeText>("ID_TIMECODE_DASHES")->Clear();

        auto* single = Find<XevPlaybackSingleTimingText>("ID_SINGLE_TIMING");
        single->SetBackgroundColour(*wxBLACK);
        // Reset turns the text white, and the time set after it keeps that colour; the count of
        // white pixels at the end of the test relies on this.
        single->Reset();
        single->SetTime(3725.46f);
        auto* timing = Find<XevPlaybackTimingText>("ID_TIMING");
        timing->SetBackgroundColour(background);
        timing->SetForegroundColour(*wxWHITE);

        auto* card = Find<XevCellMappingText>("ID_CELL_MAPPING");
        auto* lit = Find<XevCellMappingText>("ID_CELL_MAPPING_HIGHLIGHT");
        for (XevCellMappingText* mapping : {card, lit}) {
            mapping->SetBackgroundColour(XevApplication::GetPanelColour());
            mapping->SetForegroundColour(text);
        }
        card->SetTexts(L"Cell 12", L"1/017", L"C1 N60", L"");
        // Set before SetTexts and before the first paint, so the highlight needs no dirty mark of
        // its own.
        lit->highlighted = true;
        lit->SetTexts(L"Cell 13", L"", L"", L"");

        auto* output = Find<XevOutputText>("ID_PARAM_OUTPUT_DISPLAY");
        output->SetBackgroundColour(*wxWHITE);
        // Without this the frame would keep its default of 140 by 21 pixels, whatever size the
        // layout gives the widget.
        output->FitToWidget();
        output->SetText(L"All Outputs");

        auto* splitter = Find<XevMainSplitterWindow>("ID_SPLITTER");
        splitter->firstMinimumSize = 100;
        splitter->secondMinimumSize = 40;

        // Made in code at a fixed place on the panel instead of coming from the layout. The panel
        // is its parent and deletes it.
        auto* combo = new XevCueNameCombo(frame_->FindWindow(XRCID("ID_GALLERY_PANEL")), wxID_ANY, wxPoint(260, 262),
                                          wxSize(140, -1)); // a child window
        combo->Append("Cue List 1");
        combo->Append("New");
        combo->SetSelection(0);
        combo->SetActionEntryCount(1);
    }

    wxFrame* frame_ = nullptr;
};

TEST_F(WidgetGalleryTest, EveryWidgetShowsItsBackBufferOnTheScreen)
{
    frame_ = wxXmlResource::Get()->LoadFrame(nullptr, "ID_GALLERY_FRAME");
    ASSERT_NE(frame_, nullptr);
    SetUpWidgets();
    frame_->Show();
    wxWindow* panel = frame_->FindWindow(XRCID("ID_GALLERY_PANEL"));
    std::vector<XevBackBufferWidget*> widgets;
    // Looks at the panel's direct children only, so positions read later are relative to the
    // panel, as the screenshot is.
    for (wxWindow* child : panel->GetChildren()) {
        if (auto* widget = dynamic_cast<XevBackBufferWidget*>(child)) {
            widgets.push_back(widget);
        }
    }
    // The exact number catches a widget that is lost from the layout or changes its base class; it
    // would otherwise just drop out of the checks below.
    ASSERT_EQ(widgets.size(), 15u);
    // Keeps handling events until the last of the widgets has a back buffer. It is an ASSERT
    // because the buffers are used below without a null check.
    ASSERT_TRUE(PumpUntil([&] {
        for (XevBackBufferWidget* widget : widgets) {
            if (widget->GetBackBuffer() == nullptr) {
                return false;
            }
        }
        return true;
    }));
    Settle();
    // A fixed layout position keeps the size the label had with its first font.
    auto* title = Find<XevTitleText>("ID_TITLE");
    // Measures the label in the raised font and adds 4 pixels each way, so the larger text is not
    // cut off.
    title->SetSize(title->GetTextExtent(title->GetLabel()) + wxSize(4, 4));
    EXPECT_EQ(title->GetFont().GetPointSize(), XevApplication::GetDefaultFont().GetPointSize() + 3);
    for (XevBackBufferWidget* widget : widgets) {
        EXPECT_FALSE(widget->UsesOpenGL()) << "the Brisa edition draws plainly";
        // Refresh only marks the area for painting, without erasing it first; Update then paints
        // it at once, so the screen and the buffers show the same final state.
        widget->Refresh(false);
        widget->Update();
    }
    Settle();

    const wxImage screen = Screenshot(panel);
    ASSERT_TRUE(screen.IsOk());
    // Setting this variable to a file name keeps the screenshot for a look by eye. It has no
    // effect on the result.
    if (const char* keep = std::getenv("ZEL_WIDGET_SCREENSHOT")) {
        screen.SaveFile(keep, wxBITMAP_TYPE_PNG);
    }
    for (XevBackBufferWidget* widget : widgets) {
        const wxImage drawn = widget->GetBackBuffer()->ConvertToImage();
        const wxPoint at = widget->GetPosition();
        // Differences are counted and checked once per widget, so a wrong widget gives one message
        // with a number instead of thousands. There is no tolerance.
        int differing = 0;
        for (int y = 0; y < drawn.GetHeight(); ++y) {
            for (int x = 0; x < drawn.GetWidth(); ++x) {
                const int sx = at.x + x;
                const int sy = at.y + y;
                if (screen.GetRed(sx, sy) != drawn.GetRed(x, y) || screen.GetGreen(sx, sy) != drawn.GetGreen(x, y) ||
                    screen.GetBlue(sx, sy) != drawn.GetBlue(x, y)) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << widget->GetName() << " shows its back buffer pixel for pixel";
    }

    // The displays drew their strings: text-coloured pixels inside their value boxes.
    const auto inked = [&](const char* name, const wxRect& area, const wxColour& ink) {
        const wxPoint at = frame_->FindWindow(XRCID(name))->GetPosition();
        int n = 0;
        for (int y = area.y; y < area.GetBottom(); ++y) {
            for (int x = area.x; x < area.GetRight(); ++x) {
                n += wxColour(screen.GetRed(at.x + x, at.y + y), screen.GetGreen(at.x + x, at.y + y),
                              screen.GetBlue(at.x + x, at.y + y)) == ink
                         ? 1
                         : 0;
            }
        }
        return n;
    };
    // The area starts at x 40 and ends before x 180, inside the value box, whose side lines have
    // the text colour too and would add to both counts.
    EXPECT_GT(inked("ID_TIMECODE_VALUE", wxRect(40, 2, 140, 14), XevApplication::GetTextColour()),
              inked("ID_TIMECODE_DASHES", wxRect(40, 2, 140, 14), XevApplication::GetTextColour()))
        << "digits carry more ink than dashes";
    EXPECT_GT(inked("ID_SINGLE_TIMING", wxRect(4, 4, 100, 18), *wxWHITE), 40);
    EXPECT_GT(inked("ID_TEXT_BUTTON", wxRect(0, 0, 80, 24), *wxWHITE), 20);
}

} // namespace
