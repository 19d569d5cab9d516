/*
 * Checks the family of toggle buttons both as channels and as widgets. Each test makes a button on
 * a panel and then sets its value through the Channel side, sends it mouse events or lets
 * DrawContent paint it into a bitmap. The panel records the button events that reach it in sent_,
 * observers count channel changes, and single pixels of the painted face show which picture,
 * gradient or text colour was used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tglbtn.h>
#include <wx/tooltip.h>

#include "System/Observer.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "WidgetTestFixture.h"

namespace {

namespace fs = std::filesystem;

class CountingObserver final : public Observer {
public:
    void Update(Observable* source, ObservableData*) override
    {
        ++calls;
        last = source;
    }
    int calls = 0;
    Observable* last = nullptr;
};

// Keeps the values of an event, because the event object itself is gone once its handler has
// returned.
struct Sent {
    wxEventType type;
    int value;
    long extra;
};

// A picture of one colour with a transparent left half.
wxImage HalfTransparent(const wxColour& colour, int width, int height)
{
    wxImage image(width, height);
    // This creates the alpha channel, which must exist before alpha can be set for single pixels.
    image.SetAlpha();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            image.SetAlpha(x, y, x < width / 2 ? 0 : 255);
        }
    }
    return image;
}

wxImage Solid(const wxColour& colour, int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return image;
}

class ToggleButtonTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(40, 40), wxSize(300, 200)); // the toolkit owns it
        panel_ = new wxPanel(frame_, wxID_ANY); // a child window
        // The handlers sit on the panel because command events travel from a button up to its
        // parent. Both kinds go into one list, so their order can be checked as well.
        const auto note = [this](wxCommandEvent& event) {
            sent_.push_back({event.GetEventType(), event.GetInt(), event.GetExtraLong()});
        };
        panel_->Bind(wxEVT_BUTTON, note);
        panel_->Bind(wxEVT_TOGGLEBUTTON, note);
        fs::create_directories(pictures_);
        // The alias lets the tests name the folder as "pictures:" when they load images.
        Path::SetAlias(L"pictures", pictures_.wstring());
    }

    template <typename Button>
    Button* Make(int id = 7001)
    {
        auto* button = new Button(); // a child window: owned by the panel
        button->Create(panel_, id, wxPoint(10, 10), wxSize(24, 24));
        return button;
    }

    static void Mouse(XevAbstractToggleButton& button, wxEventType type, int clicks = 1, bool alt = false)
    {
        // The event is handed directly to the button and handled before the call returns, so no
        // real pointer or event loop is involved.
        wxMouseEvent event(type);
        event.SetEventObject(&button);
        event.m_clickCount = clicks;
        event.SetAltDown(alt);
        button.GetEventHandler()->ProcessEvent(event);
    }

    void SavePicture(const char* name, const wxImage& image)
    {
        ASSERT_TRUE(image.SaveFile(wxString((pictures_ / name).string()),
                                   fs::path(name).extension() == ".png" ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG));
    }

    // The button's face as DrawContent leaves it in a fresh bitmap.
    static wxImage Face(XevAbstractToggleButton& button, const wxColour& before = *wxBLACK)
    {
        wxBitmap bitmap(24, 24, -1);
        {
            // The bitmap is first filled with a known colour, so a test can tell which pixels the
            // button left alone. The inner block ends the drawing context, which releases the
            // bitmap before DrawContent uses it.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(before));
            dc.Clear();
        }
        button.DrawContent(bitmap, true);
        return bitmap.ConvertToImage();
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    std::vector<Sent> sent_;
    // dir_ belongs to the base class and is therefore ready when this member is initialised.
    fs::path pictures_ = dir_.path() / "pictures";
};

TEST_F(ToggleButtonTest, ChannelValuesAboveOneHalfSwitchTheButtonOn)
{
    auto* button = Make<XevTextToggleButton>();
    struct Case {
        float value;
        bool on;
    };
    // The cases alternate between on and off, so that no result can be left over from the one
    // before. Exactly 0.5 is off, and NaN is off as well because it does not compare greater than
    // anything.
    for (const Case& test : {Case{0.51f, true}, Case{0.5f, false}, Case{1.0f, true},
                             Case{std::numeric_limits<float>::quiet_NaN(), false}, Case{0.9f, true}, Case{0.0f, false}}) {
        Channel& channel = *button;
        channel.SetValue(true, test.value);
        EXPECT_EQ(button->GetState(), test.on) << test.value;
        EXPECT_EQ(channel.GetValue(), test.on ? 1.0f : 0.0f) << "the channel answers the state";
    }
    EXPECT_TRUE(sent_.empty()) << "values set from the channel side send no events";
}

TEST_F(ToggleButtonTest, OnlyChangesRaiseTheChangedFlag)
{
    auto* button = Make<XevTextToggleButton>();
    CountingObserver observer;
    Channel& channel = *button;
    channel.AddObserver(&observer);

    channel.SetValue(true, 0.8f);
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(observer.last, &channel);
    channel.SetValue(true, 0.9f);
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, 1) << "the same state again changes nothing";

    // With false as first argument the button switches off but no change is recorded, so the count
    // stays at 1.
    channel.SetValue(false, 0.1f);
    EXPECT_FALSE(button->GetState()) << "the face follows without notifying";
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, 1);

    // The button is off after the silent change above, so this is a real change and the count
    // rises to 2. Setting the same state once more below leaves it at 2.
    button->SetState(true);
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, 2) << "SetState always marks a change";
    button->SetState(true);
    channel.NotifyIfChanged();
    EXPECT_EQ(observer.calls, 2);
    // The observer lives on the stack while the button stays with the panel, so it has to be
    // removed before the test ends.
    channel.RemoveObserver(&observer);
}

TEST_F(ToggleButtonTest, ToggleModeSendsToggleEventsOnPressOnly)
{
    auto* button = Make<XevTextToggleButton>(7002);
    CountingObserver observer;
    button->AddObserver(&observer);
    Mouse(*button, wxEVT_LEFT_DOWN);
    Mouse(*button, wxEVT_LEFT_UP);
    Mouse(*button, wxEVT_LEFT_DOWN);
    // Three mouse events send two toggle events, 1 and then 0, because the release sends none.
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[0].type, wxEVT_TOGGLEBUTTON);
    EXPECT_EQ(sent_[0].value, 1);
    EXPECT_EQ(sent_[1].value, 0);
    EXPECT_FALSE(button->GetState());
    button->NotifyIfChanged();
    // Two clicks before a single NotifyIfChanged reach the observer as one call.
    EXPECT_EQ(observer.calls, 1) << "a click marks the channel changed";
    button->RemoveObserver(&observer);
}

TEST_F(ToggleButtonTest, PushModeSendsPressAndReleaseAndLatchesOnDoubleClick)
{
    auto* button = Make<XevToggleButton>(7003);
    frame_->Show();
    Settle();
    button->SetMode(true);
    Mouse(*button, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(button->GetState());
    // Alt is down only for this release, and the release event reports it as its extra value.
    Mouse(*button, wxEVT_LEFT_UP, 1, true);
    EXPECT_FALSE(button->GetState());
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[0].type, wxEVT_BUTTON);
    EXPECT_EQ(sent_[0].value, 1);
    EXPECT_EQ(sent_[1].type, wxEVT_BUTTON);
    EXPECT_EQ(sent_[1].value, 0);
    EXPECT_EQ(sent_[1].extra, 1) << "Alt was held at the release";
    EXPECT_FALSE(button->HasCapture());

    // A double click: press, release, second press (double click), release.
    sent_.clear();
    Mouse(*button, wxEVT_LEFT_DOWN);
    Mouse(*button, wxEVT_LEFT_UP);
    // The toolkit reports the second press of a double click as its own event type instead of
    // another press. It switches the button on with a third event of value 1, and the release
    // after it neither sends anything nor switches it off.
    Mouse(*button, wxEVT_LEFT_DCLICK, 2);
    Mouse(*button, wxEVT_LEFT_UP, 2);
    EXPECT_TRUE(button->GetState()) << "latched on";
    ASSERT_EQ(sent_.size(), 3u);
    EXPECT_EQ(sent_[2].value, 1);
    EXPECT_EQ(sent_[1].extra, 0);
}

TEST_F(ToggleButtonTest, AnUnclickableButtonIgnoresTheMouse)
{
    auto* button = Make<XevTextToggleButton>();
    button->SetClickable(false);
    Mouse(*button, wxEVT_LEFT_DOWN);
    Mouse(*button, wxEVT_LEFT_UP);
    EXPECT_TRUE(sent_.empty());
    EXPECT_FALSE(button->GetState());

    // Without toggle on click the owner alone sets the state.
    button->SetClickable(true);
    // The click is still reported, but with value 0 because the state did not change.
    button->SetToggleOnClick(false);
    Mouse(*button, wxEVT_LEFT_DOWN);
    EXPECT_FALSE(button->GetState());
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].value, 0);
}

TEST_F(ToggleButtonTest, ASingleImageServesBothStatesAndDisabled)
{
    // Only one file exists, without an ending for a state, so every state has to use it.
    SavePicture("shape.png", HalfTransparent(*wxWHITE, 24, 24));
    auto* button = Make<XevGradientToggleButton>();
    const wxColour top(26, 143, 255);
    const wxColour bottom(26, 58, 156);
    button->LoadBitmaps(Path(L"pictures:"), L"shape", top, bottom);

    for (const bool on : {false, true}) {
        button->SetState(on);
        const wxImage face = Face(*button);
        // Column 20 lies in the opaque right half of the picture and column 2 in the transparent
        // left half, where the gradient shows through.
        EXPECT_EQ(PixelAt(face, 20, 12), *wxWHITE) << on;
        // The transparent half keeps the gradient, top colour at the top.
        EXPECT_NEAR(PixelAt(face, 2, 0).Blue(), top.Blue(), 6);
        // Row 23 is the last of 24, so the gradient has to be near its bottom colour there: blue
        // 156 with a tolerance of 6.
        EXPECT_NEAR(PixelAt(face, 2, 23).Blue(), bottom.Blue(), 6);
    }
    button->Enable(false);
    EXPECT_EQ(PixelAt(Face(*button), 20, 12), *wxWHITE) << "the disabled image is the off image";
}

TEST_F(ToggleButtonTest, OnOffAndDisabledImagesAreChosenByState)
{
    // The endings "-on", "-off" and "-disabled" after the base name choose the picture for each
    // state.
    SavePicture("mode-on.png", Solid(*wxGREEN, 24, 24));
    SavePicture("mode-off.png", Solid(*wxRED, 24, 24));
    SavePicture("mode-disabled.png", Solid(*wxBLUE, 24, 24));
    auto* button = Make<XevToggleButton>();
    button->LoadBitmaps(Path(L"pictures:"), L"mode", true);
    EXPECT_EQ(PixelAt(Face(*button), 5, 5), *wxRED);
    button->SetState(true);
    EXPECT_EQ(PixelAt(Face(*button), 5, 5), *wxGREEN);
    button->Enable(false);
    EXPECT_EQ(PixelAt(Face(*button), 5, 5), *wxBLUE);
    panel_->Enable(false);
    // The button itself is enabled again, so only the disabled panel can account for the blue
    // face.
    button->Enable(true);
    EXPECT_EQ(PixelAt(Face(*button), 5, 5), *wxBLUE) << "a disabled parent disables the face too";
}

TEST_F(ToggleButtonTest, PngButtonsClearTheirBackgroundAndJpegButtonsDoNot)
{
    SavePicture("small-on.png", Solid(*wxGREEN, 8, 8));
    SavePicture("small-off.png", Solid(*wxRED, 8, 8));
    SavePicture("small-on.jpg", Solid(*wxGREEN, 8, 8));
    SavePicture("small-off.jpg", Solid(*wxRED, 8, 8));
    auto* png = Make<XevToggleButton>();
    png->SetBackgroundColour(wxColour(25, 27, 31));
    // Both formats share the base name "small"; the last argument selects the PNG files here and
    // the JPEG files below.
    png->LoadBitmaps(Path(L"pictures:"), L"small", true);
    auto* jpeg = Make<XevToggleButton>();
    jpeg->LoadBitmaps(Path(L"pictures:"), L"small", false);

    // The pictures are 8x8 in a 24x24 face, drawn at the top left. Pixel (2, 2) is therefore
    // inside the picture, and (20, 20) shows only what happened to the background.
    const wxImage pngFace = Face(*png, *wxWHITE);
    EXPECT_EQ(PixelAt(pngFace, 20, 20), wxColour(25, 27, 31));
    EXPECT_EQ(PixelAt(pngFace, 2, 2), *wxRED);
    const wxImage jpegFace = Face(*jpeg, *wxWHITE);
    EXPECT_EQ(PixelAt(jpegFace, 20, 20), *wxWHITE) << "left as it was";
    // JPEG does not keep colours exactly, so only a strong red is asked for.
    EXPECT_GT(PixelAt(jpegFace, 2, 2).Red(), 200);
}

TEST_F(ToggleButtonTest, TextButtonsDrawTheirLabelInTheStateColour)
{
    auto* button = Make<XevTextToggleButton>();
    button->SetSize(80, 24);
    button->SetLabel("CUE");
    // The background colours are neither black nor white, so each black or white pixel counted
    // below comes from the label.
    button->SetColours(wxColour(26, 143, 255), wxColour(26, 58, 156), *wxWHITE, *wxBLACK);
    const auto count = CountColour;
    wxBitmap bitmap(80, 24, -1);
    button->DrawContent(bitmap, true);
    const wxImage off = bitmap.ConvertToImage();
    EXPECT_GT(count(off, *wxBLACK), 5);
    EXPECT_EQ(count(off, *wxWHITE), 0);
    button->SetState(true);
    // The bitmap still holds the black label from the first drawing. Finding no black afterwards
    // proves that the background was painted again too, even with isNew false.
    button->DrawContent(bitmap, false);
    const wxImage on = bitmap.ConvertToImage();
    EXPECT_GT(count(on, *wxWHITE), 5) << "drawn on every paint, whatever isNew says";
    EXPECT_EQ(count(on, *wxBLACK), 0);
}

TEST_F(ToggleButtonTest, TheTimecodeButtonInstallsItsTooltipOnEntry)
{
    auto* button = Make<XevTCToggleButton>();
    button->SetToolTipText(L"No timecode");
    // Setting the text only stores it; the tooltip object appears when the pointer enters the
    // button.
    EXPECT_EQ(button->GetToolTip(), nullptr);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(enter);
    ASSERT_NE(button->GetToolTip(), nullptr);
    EXPECT_EQ(button->GetToolTip()->GetTip(), "No timecode");
}

TEST_F(ToggleButtonTest, ButtonsComeFromLayoutsByTheirClassNames)
{
    for (const char* name : {"XevGradientToggleButton", "XevToggleButton", "XevTCToggleButton", "XevTextToggleButton"}) {
        // The toolkit finds the class by its name at run time, which works only if the class is
        // registered under exactly this name.
        wxObject* made = wxCreateDynamicObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_NE(dynamic_cast<XevAbstractToggleButton*>(made), nullptr) << name;
        EXPECT_TRUE(made->IsKindOf(wxCLASSINFO(wxPanel))) << name;
        // The object never had Create called and has no parent to own it, so the test deletes it.
        delete made;
    }
    wxObject* timecode = wxCreateDynamicObject("XevTCToggleButton");
    // The toolkit's own class information must name XevToggleButton as a base, which is separate
    // from the C++ inheritance checked above with dynamic_cast.
    EXPECT_TRUE(timecode->IsKindOf(wxCLASSINFO(XevToggleButton)));
    delete timecode;
}

} // namespace
