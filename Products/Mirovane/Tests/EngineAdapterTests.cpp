/*
 * Runs the engine adapter against an X display and judges it by window pixels, state, return
 * values, notices and log text. A test usually prepares the model, starts the engine in one mode,
 * pushes options as messages and runs a few frames before it reads a pixel. Time comes from the
 * fixture's own clock value, so a fade is stepped by adding to that value instead of waiting.
 * Expected greys are calculated by small helpers that follow the same colour path as the output.
 * The last tests use an adapter whose resources do not exist, to see how a failed start is
 * reported.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "Engine/Graph/Graph.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "EngineOnDisplayFixture.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "RecordingDispatcher.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

// Last: its macros clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Rgb = std::array<int, 3>;

// Compares all three channels with one grey, so a colour cast fails just as a wrong brightness
// does. The tolerance is inclusive: for 128 and 3, the values 125 to 131 pass.
bool Near(const Rgb& actual, int value, int tolerance = 3)
{
    for (int channel : actual)
        if (std::abs(channel - value) > tolerance)
            return false;
    return true;
}

// What the window shows of a group texel of that stored grey, scaled by the
// fade value: the group target is read back linear and the default gamma of
// 1 / 2.4 encodes it again.
int Shown(int stored, double fade = 1.0)
{
    // The sRGB curve undone, then a plain power curve applied. For 128 the linear value is about
    // 0.216, which is shown as 135. With a fade of 0.5 it is shown as 101 and not as half of 135,
    // because the fade scales linear light.
    const double c = stored / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return int(std::lround(std::pow(linear * fade, 1.0 / 2.4) * 255.0));
}
// Comes to 135, not 128, because the decoding and encoding curves differ.
const int kGrey = Shown(128);

// Returns a bare pointer meant to be pushed at once. The adapter then owns the message, even one
// it drops, so the caller must not delete it or use it again.
ThreadMessage* Option(uint8_t option, bool enabled)
{
    auto* message = new ThreadMessage_General_Options();
    message->option = option;
    message->enabled = enabled;
    return message;
}

class EngineAdapterTest : public EngineOnDisplayFixture {
protected:
    // Pushes as the glue does; false when the adapter dropped it.
    bool Push(ThreadMessage* message) { return !adapter->PushThreadMessage(message); }

    // Pixels of the window that are not black.
    static int LitPixels(unsigned long window)
    {
        // Stays 0 when the display cannot be opened or the window cannot be read, so a test that
        // expects lit pixels fails in that case too.
        int lit = 0;
        ::Display* display = XOpenDisplay(nullptr);
        XWindowAttributes attributes{};
        if (display && XGetWindowAttributes(display, window, &attributes)) {
            if (XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                          unsigned(attributes.height), AllPlanes, ZPixmap)) {
                // The mask keeps the 24 colour bits; without it a black pixel with something in
                // the upper byte would count as lit.
                for (int y = 0; y < attributes.height; ++y)
                    for (int x = 0; x < attributes.width; ++x)
                        lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
                XDestroyImage(image);
            }
        }
        if (display)
            XCloseDisplay(display);
        return lit;
    }

    // Presses Escape in the window, as the X server would deliver it.
    static void PressEscape(unsigned long window)
    {
        ::Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        // X key events carry a keycode, which depends on the keyboard mapping, so it is looked up
        // from the symbol on this display.
        event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
        event.xkey.same_screen = True;
        XSendEvent(display, window, True, KeyPressMask, &event);
        XFlush(display);
        XCloseDisplay(display);
    }
};

TEST_F(EngineAdapterTest, FullScreenDrawsTheGroupOnTheDisplaysWindow)
{
    EnableDisplay();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    EXPECT_EQ(adapter->GetState(), EngineAdapter::kRunning);
    EXPECT_EQ(adapter->GetMode(), EENGINEADAPTERMODE_FULLSCREEN);
    ASSERT_NE(OutputWindow(), 0u);
    // The group has a single output here, so the graph must hold exactly one output element.
    ASSERT_EQ(adapter->GetGraph()->GetOutputElements().size(), 1u);
    ASSERT_TRUE(Frames(3));
    // Mid grey through the default colour correction, which changes nothing.
    EXPECT_TRUE(Near(Pixel(), kGrey)) << Pixel()[0];
}

TEST_F(EngineAdapterTest, ASurfaceWithoutAPictureShowsBlackOverTheGroup)
{
    EnableDisplay();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    // Without the editing aids over it.
    ASSERT_TRUE(Push(Option(ETHM_OPTION_FULLSCREENEDITING, false)));
    ASSERT_TRUE(Frames(3));
    // The new surface sits in the middle of the group.
    EXPECT_EQ(Pixel(640, 400), (Rgb{0, 0, 0}));
    // Close to the corner and outside the surface, so the group's test picture must still be
    // visible there. This shows that the black in the middle comes from the surface and not from
    // an empty window.
    EXPECT_TRUE(Near(Pixel(2, 2), kGrey)) << Pixel(2, 2)[0];
}

TEST_F(EngineAdapterTest, TheStrongestCheckerDarkensEveryOtherSquareOfTheSurfaceByAFortieth)
{
    ZelTest::TempDir dir;
    const std::filesystem::path file = dir.path() / "white.png";
    QImage picture(16, 16, QImage::Format_ARGB32);
    // A uniform picture, so any difference in brightness along the row comes from the checker and
    // not from where the picture is sampled.
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    QoxImageSource* source = pool.LoadSourceImage(file.wstring());
    ASSERT_NE(source, nullptr);
    pool.SelectSource(source->GetId());
    EnableDisplay();
    group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
    manager.SetCheckerOverlayValue(1.0f);
    manager.SetCheckerOverlay(true);
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    ASSERT_TRUE(Push(Option(ETHM_OPTION_FULLSCREENEDITING, false)));
    ASSERT_TRUE(Frames(3));
    // Squares of 32 output pixels from the surface's corner, a quarter of
    // the way into the group.
    // Along a row of the surface, from its edge a quarter of the way into
    // the group: squares of the white picture and squares darkened by a
    // fortieth, which the group target's eight bits and the output's gamma
    // keep apart by a few steps.
    int lightest = 0, darkest = 255;
    // With squares starting at 320, the samples from 324 to 448 cross several light and dark
    // squares. Two squares make one period of 64 pixels, which is why the pixel at x + 64 must be
    // identical.
    for (int x = 324; x < 450; x += 4) {
        const Rgb pixel = Pixel(x, 250);
        lightest = std::max(lightest, pixel[0]);
        darkest = std::min(darkest, pixel[0]);
        // A square further on looks the same.
        EXPECT_EQ(Pixel(x + 64, 250), pixel) << x;
    }
    EXPECT_GE(lightest, 253);
    // For scale, a stored grey of 249, a fortieth below 255, is shown as 249: six steps down,
    // inside the allowed 4 to 12.
    EXPECT_GE(lightest - darkest, 4);
    EXPECT_LE(lightest - darkest, 12);
}

TEST_F(EngineAdapterTest, TheSpansColourCorrectionGradesTheOutput)
{
    EnableDisplay();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    // The first output and its first span are dereferenced below, so both lists must be known to
    // have an entry.
    ASSERT_NE(group->GetOutputIteratorBegin(), group->GetOutputIteratorEnd());
    QoxOutput& output = *group->GetOutputIteratorBegin()->second;
    ASSERT_FALSE(output.GetSpanElements().empty());
    QoxSpanElement& span = *output.GetSpanElements().front();
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);

    struct Case {
        double gamma, brightness, contrast;
    };
    // Contrast k about mid grey and brightness b of the linear picture, then
    // 1 / gamma; a gamma of 0 or less counts as 0.01.
    const auto expected = [](const Case& c) {
        const double stored = 128 / 255.0;
        const double linear = std::pow((stored + 0.055) / 1.055, 2.4);
        // At brightness 0.5 and contrast 0 the added term is zero and the picture is unchanged. At
        // contrast 1 the linear 0.216 doubles to 0.432 and is then lowered by 0.5, which gives
        // about -0.068 and ends as black.
        double v = linear * (1 + c.contrast) + (c.brightness - 0.5 - 0.5 * c.contrast);
        // Needed before the power: a negative base with a fractional exponent would give no number
        // at all.
        v = std::clamp(v, 0.0, 1.0);
        return int(std::lround(std::pow(v, 1.0 / std::max(c.gamma, 0.01)) * 255.0));
    };
    const std::vector<Case> cases = {
        {2.4, 0.5, 0.0}, {1.0, 0.5, 0.0}, {4.0, 0.5, 0.0}, {2.4, 0.75, 0.0}, {2.4, 0.5, 1.0}, {2.4, 0.5, -0.5},
        {0.0, 0.5, 0.0},
    };
    span.SetColorTransformEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " brightness " << c.brightness << " contrast "
                                        << c.contrast);
        // The values are written straight into the model's span and no message is pushed; two
        // frames later the output must show them.
        QoxSpanColorCorrection& correction = span.GetColorCorrection();
        correction.gammaRed = correction.gammaGreen = correction.gammaBlue = c.gamma;
        correction.brightness = c.brightness;
        correction.contrast = c.contrast;
        ASSERT_TRUE(Frames(2));
        EXPECT_TRUE(Near(Pixel(), expected(c))) << Pixel()[0] << " for " << expected(c);
    }
    // Switched off, the defaults apply whatever the values.
    span.SetColorTransformEnabled(false);
    ASSERT_TRUE(Frames(2));
    EXPECT_TRUE(Near(Pixel(), kGrey));
}

TEST_F(EngineAdapterTest, EachSoftEdgeFadesTheOutputOverItsWidthFromItsSide)
{
    EnableDisplay();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    const Qoxuid output = group->GetOutputIteratorBegin()->first;
    QoxSoftEdgeMatrix matrix;
    // The matrix is read, changed in one flag and written back, so its other settings stay as they
    // were.
    group->GetSEMatrix(matrix);
    matrix.softEdgesEnabled = true;
    group->SetSEMatrix(matrix, false);
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);

    struct Case {
        QoxSpanElement::EdgeIndex edge;
        uint32_t width;
        // The window pixel at distance d from the edge, and the far side's.
        std::function<std::pair<int, int>(int)> at;
    };
    // The window is 1280 by 800, so the last column is 1279 and the last row 799. Each case walks
    // inwards from its own edge along a line through the middle of the other axis.
    const std::vector<Case> cases = {
        {QoxSpanElement::EdgeLeft, 320, [](int d) { return std::make_pair(d, 400); }},
        {QoxSpanElement::EdgeRight, 320, [](int d) { return std::make_pair(1279 - d, 400); }},
        {QoxSpanElement::EdgeTop, 200, [](int d) { return std::make_pair(640, d); }},
        {QoxSpanElement::EdgeBottom, 200, [](int d) { return std::make_pair(640, 799 - d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        // Linear about the middle.
        group->SetSEWidth(output, c.edge, c.width);
        group->SetSECurve(output, c.edge, 1.0);
        group->SetSECenter(output, c.edge, 0.5);
        ASSERT_TRUE(group->IsEdgeActive(output, c.edge));
        ASSERT_TRUE(Frames(2));
        // Near the edge, halfway and near the inner end: 10, 160 and 300 for a width of 320.
        for (int d : {10, int(c.width) / 2, int(c.width) - 20}) {
            const auto [x, y] = c.at(d);
            // Measured at the pixel's centre, hence the half. At distance 160 of 320 this is about
            // 0.502, so 135 becomes 68. The fade here scales the shown value, unlike force to
            // black, which scales linear light.
            const double t = (d + 0.5) / double(c.width);
            EXPECT_TRUE(Near(Pixel(x, y), int(std::lround(kGrey * t)), 4)) << d << ": " << Pixel(x, y)[0];
        }
        // Three widths in, for instance x = 960 for the left edge, is well past the fade, so the
        // full grey must be back.
        const auto [farX, farY] = c.at(int(c.width) * 3);
        EXPECT_TRUE(Near(Pixel(farX, farY), kGrey));
        // Back to no width, so that only one edge fades at a time and the next case starts from a
        // plain picture.
        group->SetSEWidth(output, c.edge, 0);
    }
}

TEST_F(EngineAdapterTest, ForceToBlackFadesOverOneSecondInBothDirections)
{
    EnableDisplay();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Near(Pixel(), kGrey));

    // The time is counted from the step before, not from the start of the fade: the falling steps
    // are checked at 0, 0.5, 1.25 and 6.25 seconds.
    struct Step {
        double after;
        double fade;
    };
    // Pushes the option once and then moves the clock step by step. The first step adds no time,
    // so the engine takes the message before the clock moves. The second call depends on the first
    // having ended in full black.
    const auto fade = [&](bool black, const std::vector<Step>& steps) {
        ASSERT_TRUE(Push(Option(ETHM_OPTION_FORCETOBLACK, black)));
        for (const Step& step : steps) {
            now += step.after;
            ASSERT_TRUE(Frames(2));
            EXPECT_TRUE(Near(Pixel(), Shown(128, step.fade)))
                << "black " << black << " at +" << step.after << ": " << Pixel()[0];
        }
    };
    // The picture times the falling fade value, then black; switched off, the
    // same fall runs once more before the picture comes back.
    fade(true, {{0.0, 1.0}, {0.5, 0.5}, {0.75, 0.0}, {5.0, 0.0}});
    fade(false, {{0.0, 1.0}, {0.5, 0.5}, {0.75, 1.0}});
}

TEST_F(EngineAdapterTest, TheScreenIdentifierIsDrawnWhileForcedToBlack)
{
    EnableDisplay();
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    ASSERT_TRUE(Push(Option(ETHM_OPTION_FORCETOBLACK, true)));
    now += 2.0;
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Push(Option(ETHM_OPTION_SCREENIDENTIFIERS, true)));
    ASSERT_TRUE(Frames(2));
    // The whole window is searched, so the test does not depend on where the identifier is drawn.
    // The black was requested first and no test picture is on.
    EXPECT_GT(LitPixels(OutputWindow()), 0);
}

TEST_F(EngineAdapterTest, PreviewWithoutViewsStartsNothingAndDropsMessages)
{
    ZelTest::CapturedLog log;
    EnableDisplay();
    EXPECT_EQ(Start(EENGINEADAPTERMODE_PREVIEW), 0);
    // A preview without views is not an error: the start returns 0, but the state stays at
    // starting, no window appears and pushed messages are dropped.
    EXPECT_EQ(adapter->GetState(), EngineAdapter::kStarting);
    EXPECT_FALSE(Push(Option(ETHM_OPTION_CHECKEROVERLAY, true)));
    EXPECT_EQ(OutputWindow(), 0u);
    EXPECT_EQ(ZelTest::CountOccurrences(log.Text(),
                                        "EngineAdapter: Engine did not start because there are no outputs enabled!"),
              1);
}

TEST_F(EngineAdapterTest, PerformanceDrawsTheOutputsAlone)
{
    EnableDisplay();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    ASSERT_EQ(Start(EENGINEADAPTERMODE_PERFORMANCE), 0);
    EXPECT_EQ(adapter->GetMode(), EENGINEADAPTERMODE_PERFORMANCE);
    ASSERT_TRUE(Frames(2));
    EXPECT_TRUE(Near(Pixel(), kGrey));
}

TEST_F(EngineAdapterTest, EscapeInAFullScreenWindowReturnsToPreview)
{
    ZelTest::CapturedLog log;
    EnableDisplay();
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    // Runs the window for a frame before the key is sent to it.
    ASSERT_TRUE(Frames(1));
    PressEscape(OutputWindow());
    // A limit in real time, not on the fixture's clock, because the return to preview depends on
    // events being processed. If it runs out, the mode check after the loop fails.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (adapter->GetMode() != EENGINEADAPTERMODE_PREVIEW && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(adapter->GetMode(), EENGINEADAPTERMODE_PREVIEW);
    EXPECT_EQ(ZelTest::CountOccurrences(log.Text(), "EngineAdapter: Stopping Fullscreen!"), 1);
}

TEST_F(EngineAdapterTest, PushedMessagesAreRestartedQueuedOrDroppedByTheirType)
{
    // Counts destroyed messages, to show that a dropped message is deleted by the adapter.
    int destroyed = 0;
    // Not running: dropped at once.
    EXPECT_TRUE(adapter->PushThreadMessage(*std::make_unique<ThreadMessage*>(new CountedMessage(1, destroyed))));
    EXPECT_EQ(destroyed, 1);

    EnableDisplay();
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    RecordingDispatcher recorder;
    // Asks the adapter again on each call, so a case builds on the settings in force at that
    // moment and not on those from before an earlier restart.
    const auto held = [&] { return adapter->GetDisplaySettings()->outputs_; };
    struct Case {
        const char* message;
        std::function<ThreadMessage*()> make;
        bool restarts;
        bool queued;
    };
    // Returns a maker rather than a message, because the message must be built from the settings
    // held when its case runs. Both flags are captured by value, since they are parameters of the
    // outer call.
    const auto groupSettings = [&](bool enable, bool unknown) {
        return [&, enable, unknown]() -> ThreadMessage* {
            auto* update = new ThreadMessage_General_OutputGroupDisplaySettingsUpdate();
            for (const auto& output : held()) {
                if (!output || output->usageType_ == GPU::DisplaySettingsOutputUsage::GUIView)
                    continue;
                // Changes are made to a clone; editing the held output itself would alter the very
                // settings the adapter compares with.
                auto copy = output->clone();
                copy->enabled_ = enable;
                if (unknown)
                    copy->uniqueIdentifier_ = GPU::GPULayout::GenerateEmptyGPUAdapterUniqueIdentifier();
                update->outputs.push_back(copy);
            }
            return update;
        };
    };
    // Display settings restart the engine when they list no outputs, disable a running one or
    // enable one that is not known. Settings that change nothing are queued like an ordinary
    // option, while a group update restarts in any case.
    const std::vector<Case> cases = {
        {"group update", [] { return new ThreadMessage_General_OutputGroupUpdate(); }, true, false},
        {"group display settings without outputs",
         [] { return new ThreadMessage_General_OutputGroupDisplaySettingsUpdate(); }, true, false},
        {"group display settings unchanged", groupSettings(true, false), false, true},
        {"group display settings disabling an output", groupSettings(false, false), true, false},
        {"group display settings with an unknown enabled output", groupSettings(true, true), true, false},
        {"an option", [] { return Option(ETHM_OPTION_CHECKEROVERLAY, true); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new capture for each case, so the restart is counted from zero.
        ZelTest::CapturedLog log;
        // Registered again for each case, because a restart in the case before has removed the
        // receivers.
        adapter->GetMessageQueue().AddMessageDispatcher(ETHM_CATEGORY_GENERAL, recorder);
        recorder.count = 0;
        ThreadMessage* message = c.make();
        // False means the message was not dropped; it does not tell a restart from queueing. The
        // log and the recorder below do that.
        EXPECT_FALSE(adapter->PushThreadMessage(message));
        ASSERT_TRUE(Frames(1));
        EXPECT_EQ(ZelTest::CountOccurrences(log.Text(), "EngineAdapter: Restarting Engine!"), c.restarts ? 1 : 0);
        // A restart empties the ring and its receivers.
        EXPECT_EQ(recorder.count > 0, c.queued);
        adapter->GetMessageQueue().RemoveMessageDispatcher(recorder);
        EXPECT_EQ(adapter->GetState(), EngineAdapter::kRunning);
    }
}

// The drawing layer's resources missing: every start fails.
class EngineAdapterStartFailureTest : public EngineAdapterTest {
protected:
    // Replaces the base fixture's adapter with one whose resource directory does not exist. The
    // new adapter knows nothing of the test clock, so that has to be set again.
    void SetUp() override
    {
        EngineAdapterTest::SetUp();
        adapter = std::make_unique<EngineAdapter>(service_, manager, pool, L"/nonexistent/");
        adapter->SetClock([this] { return now; });
    }
};

// Collects the notices with a negative result and ignores the others. It registers in its
// constructor, so it must exist before the start it is to watch. The notices are copied and stay
// readable after the call.
class StartNotices : public T_CallbackObserver<StartNotices> {
public:
    explicit StartNotices(EngineAdapter& adapter)
    {
        RegisterCallback(adapter.GetNotifier(), &StartNotices::OnNotice);
    }
    std::vector<EngineAdapterNotifier::Data> failures;

private:
    void OnNotice(Observable&, ObservableData* data)
    {
        const auto& notice = *static_cast<EngineAdapterNotifier::Data*>(data);
        if (notice.result < 0)
            failures.push_back(notice);
    }
};

TEST_F(EngineAdapterStartFailureTest, AFailedFullScreenStartIsNotifiedAndFallsBackToPreview)
{
    ZelTest::CapturedLog log;
    StartNotices notices(*adapter);
    EnableDisplay();
    // The preview has no views to start, which is not a failure.
    EXPECT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    ASSERT_EQ(notices.failures.size(), 1u);
    EXPECT_EQ(notices.failures[0].mode, EENGINEADAPTERMODE_FULLSCREEN);
    EXPECT_EQ(notices.failures[0].result, -10);
    EXPECT_EQ(adapter->GetMode(), EENGINEADAPTERMODE_PREVIEW);
    const std::string text = log.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(
                  text, "EngineAdapter: Restart: Failed to start engine (FULLSCREEN mode, will try PREVIEW mode now)!"),
              1);
    // Once and not twice: without views the preview never gets as far as the step that fails.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Init failed"), 1);
}

TEST_F(EngineAdapterStartFailureTest, AFailedPerformanceStartStopsTheEngine)
{
    ZelTest::CapturedLog log;
    StartNotices notices(*adapter);
    EnableDisplay();
    // Performance has no second mode to fall back to, so the error reaches the caller and the
    // engine ends up stopped.
    EXPECT_EQ(Start(EENGINEADAPTERMODE_PERFORMANCE), -10);
    ASSERT_EQ(notices.failures.size(), 1u);
    EXPECT_EQ(notices.failures[0].mode, EENGINEADAPTERMODE_PERFORMANCE);
    EXPECT_EQ(adapter->GetState(), EngineAdapter::kStopped);
    EXPECT_EQ(ZelTest::CountOccurrences(log.Text(), "EngineAdapter: Restart: Failed to start engine (PERFORMANCE mode!)"),
              1);
    // Stopped: what is pushed goes.
    EXPECT_TRUE(adapter->PushThreadMessage(*std::make_unique<ThreadMessage*>(Option(ETHM_OPTION_WIREFRAME, true))));
}

} // namespace
