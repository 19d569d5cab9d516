// The widget the renderer draws into, on the suite's X server through Qt's
// xcb platform, registered with an editor as its view.
#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "GPU/Service/GPULayout.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputManager.h"
#include "AweSome/QtRendererWidget.h"

// After our headers: X11 defines None.
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/WindowPixel.h"
#include <X11/extensions/XTest.h>

namespace {

// A press and release of the left button at a point of the screen, through
// the X server's test extension.
bool ClickAt(int x, int y)
{
    ::Display* display = XOpenDisplay(nullptr);
    // Without a server there is nothing to click on; the caller turns false into a failure.
    if (display == nullptr) {
        return false;
    }
    // The pointer moves first, because button events happen wherever it stands. The -1 means the
    // screen it is on now.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Sends the queued requests and waits until the server has handled them, before the connection
    // closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// Remembers where mouse presses reached it.
class PressedWidget final : public AweSome::QtRendererWidget {
public:
    // A count, which the test polls while events are processed.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

class RendererWidgetTest : public GPU2Test::MesaTest {
public:
    static void SetUpTestSuite()
    {
        MesaTest::SetUpTestSuite();
        // Set before the application is built, as Qt picks its platform plugin during
        // construction.
        qputenv("QT_QPA_PLATFORM", "xcb");
        // QApplication keeps references to the count and the arguments, so they are static and
        // outlive it.
        static int argc = 1;
        static char name[] = "QoxLibCoreTests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite()
    {
        // The application goes before the base class tears down, the reverse of the setup order.
        app_.reset();
        MesaTest::TearDownTestSuite();
    }

protected:
    // Runs Qt's events until the condition holds or a generous time passed.
    static bool ProcessUntil(const std::function<bool()>& done)
    {
        // Measured on the steady clock, so a change of the system time cannot shorten or stretch
        // the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            // Each round spends about 10 ms at most on events, so the condition and the deadline
            // are looked at often.
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    static void ShowAt(QWidget& widget, int width, int height)
    {
        widget.setGeometry(0, 0, width, height);
        widget.show();
        // The native window does not exist until the widget is shown, hence the null test first.
        // Drawing and clicking need it exposed, not merely created.
        ASSERT_TRUE(ProcessUntil([&] { return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed(); }));
    }

    static inline std::unique_ptr<QApplication> app_;
};

TEST_F(RendererWidgetTest, AWidgetBecomesAViewOutputOfItsSizeNamingItsWindow)
{
    AweSome::QtRendererWidget widget;
    ShowAt(widget, 640, 480);
    GPU::DisplaySettingsOutputPtr output =
        AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(widget);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->enabled_);
    EXPECT_EQ(output->width_, 640);
    EXPECT_EQ(output->height_, 480);
    EXPECT_EQ(output->refreshRate_, 60u);
    EXPECT_EQ(output->usageType_, GPU::DisplaySettingsOutputUsage::GUIView);
    EXPECT_TRUE(output->isGUIView_);
    ASSERT_TRUE(output->uniqueIdentifier_);
    EXPECT_EQ(output->uniqueIdentifier_->GetKind(), GPU::DispSet_UniqueIdentifier::kKindGUIView);
    // A cast to a reference throws if the identifier is of another type, so a wrong kind cannot go
    // on unnoticed.
    const auto& view = dynamic_cast<const GPU::DispSet_UniqueIdentifier_GUIView&>(*output->uniqueIdentifier_);
    // The view is the native window of the inner container; the outer widget has a different id.
    EXPECT_EQ(view.window, widget.GetContainer()->winId());
    EXPECT_NE(view.window, widget.winId());

    // A second output of the widget names the same view, and no display does.
    GPU::DisplaySettingsOutputPtr again =
        AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(widget);
    EXPECT_TRUE(again->uniqueIdentifier_->IsTheSame(*output->uniqueIdentifier_));
    GPU::OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput display;
    // Given the same number as the window on purpose: identifiers of different kinds must differ
    // even when their numbers agree, whichever side is asked.
    display.displayIdentifier = static_cast<uint32_t>(view.window);
    EXPECT_FALSE(display.IsTheSame(view));
    EXPECT_FALSE(view.IsTheSame(display));
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    // The text stays null, so a view leaves nothing to be stored.
    view.SaveToString(text, length);
    EXPECT_EQ(text, nullptr);
}

// Registered with the output editor, the view is drawn into by the renderer
// made over the mapping's display settings.
TEST_F(RendererWidgetTest, TheRendererDrawsIntoTheEditorsView)
{
    AweSome::QtRendererWidget widget;
    ShowAt(widget, 160, 120);
    QoxOutputManager manager;
    ASSERT_TRUE(manager.Init(&service_));
    // Registered before the display settings are read, so that the view is the one output they
    // contain.
    manager.GetOutputEditor()->RegisterView(
        *AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(widget));
    const GPU::DisplaySettingsOutputPtr view = manager.GetOutputEditor()->GetView();
    ASSERT_EQ(manager.GetDisplaySettings()->outputs_.size(), 1u);

    GPU::GPULayoutPtr layout;
    ASSERT_EQ(service_.CreateGPULayout(layout), 0);
    GPU::ZEL_GPU_DESC_RENDERER desc;
    GPU::RendererPtr created;
    ASSERT_EQ(service_.CreateRenderer(layout, manager.GetDisplaySettings(), desc, created), 0);
    // The cast gives null for any other renderer, which the next line catches. The new pointer
    // takes its own reference beside the one already held.
    boost::intrusive_ptr<GPU::OGLEGLRenderer> renderer(dynamic_cast<GPU::OGLEGLRenderer*>(created.get()));
    ASSERT_TRUE(renderer);
    renderer->BeginFrame();
    // The view's identifier is the key to its swap chain, which ties the drawing to this window.
    ASSERT_EQ(renderer->SetRenderTarget(renderer->GetSwapChain(*view->uniqueIdentifier_)), 0);
    renderer->SetViewport({0, 0, 160, 120});
    // Clears to full green, so the pixel at the middle of the 160 by 120 view, 80 and 60, must
    // read 0, 255, 0 once the frame is presented.
    renderer->Clear(0x1, {0, 1, 0, 1}, 1.0f);
    renderer->EndFrame();
    ASSERT_EQ(renderer->Present(), 0);
    EXPECT_EQ(ZelTest::WindowPixel(widget.GetContainer()->winId(), 80, 60), (std::array<int, 3>{0, 255, 0}));
    // Shut down while the widget and its window still exist.
    renderer->Shutdown();
}

TEST_F(RendererWidgetTest, AClickOnTheViewReachesTheWidget)
{
    PressedWidget widget;
    ShowAt(widget, 200, 100);
    // The X server works in screen coordinates, so the middle of the widget is converted first.
    const QPoint centre = widget.mapToGlobal(QPoint(100, 50));
    // The point lies on the native view, which covers the widget.
    ASSERT_EQ(widget.childAt(100, 50), widget.GetContainer());
    ASSERT_TRUE(ClickAt(centre.x(), centre.y()));
    // The press arrives through the event queue, some time after the click was sent, so the test
    // waits for it instead of checking at once.
    EXPECT_TRUE(ProcessUntil([&] { return widget.presses > 0; }));
}

TEST_F(RendererWidgetTest, SuppressedPaintingPaintsNothing)
{
    AweSome::QtRendererWidget widget;
    widget.resize(40, 30);
    widget.SetBackgroundColor(QColor(255, 0, 0));
    // The image starts blue and the widget's background is red, so the middle pixel tells whether
    // anything was painted: red normally, still blue when suppressed. Rendering into an image
    // needs no shown window.
    for (const bool suppressed : {false, true}) {
        widget.SetPaintingSuppressed(suppressed);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        EXPECT_EQ(QColor(image.pixel(20, 15)), suppressed ? QColor(0, 0, 255) : QColor(255, 0, 0)) << suppressed;
    }
}

} // namespace
