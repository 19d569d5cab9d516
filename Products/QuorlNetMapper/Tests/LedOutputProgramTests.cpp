// The editor's own LED output as its entry starts it, on an X server of the
// test's own with emulated controllers: the output source is chosen from
// the toolbar's menu with the X server's test extension; the controllers
// get the test picture or the screen, and the inspector's preview shows
// the picked device's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <QWindow>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Devices/DeviceListProxies.h"
#include "Devices/OutputManager.h"
#include "MapperWindow.h"
#include "UI/MappingObject.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QtPictures.h"
#include "ZelTest/WaitUntil.h"
// Last: Xlib's macros would rename words of the toolkit's headers.
#include "ZelTest/XPointer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using MapperTest::MapperWindow;

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kRed{230, 20, 20};
constexpr Rgb kBlue{20, 20, 230};

std::vector<uint8_t> Repeated(Rgb colour, int pixels)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < pixels; ++i) {
        // Byte by byte: a range insert trips the optimiser's overflow warning.
        for (const uint8_t channel : colour) {
            bytes.push_back(channel);
        }
    }
    return bytes;
}

class LedOutputProgramTest : public testing::Test {
protected:
    // The user's test picture (left half red, right half blue) chosen in
    // the stored settings, then the editor started with it.
    testing::AssertionResult Start()
    {
        const fs::path picture = editor_.Folders().Root() / "halves.png";
        const QImage halves =
            ZelTest::LeftRightHalves(qRgb(kRed[0], kRed[1], kRed[2]), qRgb(kBlue[0], kBlue[1], kBlue[2]));
        fs::create_directories(editor_.Folders().Root() / "empty");
        {
            fs::create_directories(editor_.Folders().SettingsFile().parent_path());
            QSettings settings(QString::fromStdString(editor_.Folders().SettingsFile().string()), QSettings::NativeFormat);
            settings.setValue("usrImgfile", QString::fromStdString(picture.string()));
            settings.setValue("defaultImgdir", QString::fromStdString((editor_.Folders().Root() / "empty").string()));
            settings.setValue("imgselval", 2);
        }
        if (!halves.save(QString::fromStdString(picture.string()), "PNG")) {
            return testing::AssertionFailure() << "cannot write the picture";
        }
        auto started = editor_.Start();
        if (!started) {
            return started;
        }
        QUORLMMain& window = editor_.Window();
        if (!MapperWindow::ProcessUntil([&] {
                return window.isVisible() && window.windowHandle()->isExposed() &&
                       window.Form()->treeView->model()->rowCount() == 4;
            })) {
            return testing::AssertionFailure() << "the window or its devices do not show";
        }
        // The strip on the red half, the square on the blue half.
        Place(Row(1100), 40, 4, CenterPosition(25, 50));
        Place(Row(1200), 20, 20, CenterPosition(75, 50));
        return testing::AssertionSuccess();
    }
    QPersistentModelIndex Row(int64_t shownId)
    {
        DeviceManager& devices = editor_.Devices();
        for (int r = 0; r < devices.deviceModel_->rowCount(); ++r) {
            if (devices.GetDeviceID(r) == shownId) {
                return QPersistentModelIndex(devices.deviceModel_->index(r, 0));
            }
        }
        return {};
    }
    void Place(const QPersistentModelIndex& row, float width, float height, CenterPosition centre)
    {
        DeviceManager& devices = editor_.Devices();
        devices.SetDeviceMappedState(row, true);
        devices.SetObjectMapSize(row, width, height);
        devices.SetObjectPosition(row, centre);
    }
    void Click(QPoint at)
    {
        // On the editor's own X server, which the start made.
        ZelTest::XPointer pointer_;
        pointer_.MoveTo(at.x(), at.y());
        MapperWindow::ProcessUntil([] { return false; }, 150ms);
        pointer_.Button(1, true);
        MapperWindow::ProcessUntil([] { return false; }, 100ms);
        pointer_.Button(1, false);
        MapperWindow::ProcessUntil([] { return false; }, 150ms);
    }
    // The output button's menu opened by the pointer, then its entry
    // (downs: 1 None, 2 Test Pattern, 3 Screen Grabber) by the keyboard.
    // The menu runs a loop of its own: the hand works from another thread.
    bool ChooseSource(QAction* source, int downs)
    {
        QToolButton* button = editor_.Window().OutputSourceButton();
        const QPoint at = button->mapToGlobal(button->rect().center());
        for (int attempt = 0; attempt < 3 && button->defaultAction() != source; ++attempt) {
            std::atomic<bool> done{false};
            std::thread hand([&] {
                ZelTest::XPointer pointer;
                pointer.MoveTo(at.x(), at.y());
                std::this_thread::sleep_for(200ms);
                pointer.Button(1, true);
                std::this_thread::sleep_for(100ms);
                pointer.Button(1, false);
                std::this_thread::sleep_for(800ms);
                for (int i = 0; i < downs; ++i) {
                    pointer.Key("Down");
                    std::this_thread::sleep_for(100ms);
                }
                pointer.Key("Return");
                done = true;
            });
            MapperWindow::ProcessUntil([&] { return done && button->defaultAction() == source; }, 20s);
            hand.join();
            MapperWindow::ProcessUntil([] { return false; }, 300ms);
        }
        return button->defaultAction() == source;
    }
    // The device list's row of the device on the screen.
    QPoint ListPoint(const QPersistentModelIndex& row)
    {
        QTreeView* list = editor_.Window().Form()->treeView;
        const QModelIndex shown = editor_.Devices().deviceListProxy_->mapFromSource(row);
        return list->viewport()->mapToGlobal(list->visualRect(shown).center());
    }
    // A point of the canvas on the screen.
    QPoint Screen(QPointF scenePoint)
    {
        QUORLMapEditorView* view = editor_.Window().Form()->mappingEditorView;
        return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
    }
    // Turns the editor's loop until the controller's output shows the bytes.
    bool Receives(size_t controller, const std::vector<uint8_t>& bytes)
    {
        return MapperWindow::ProcessUntil([&] { return editor_.Controller(controller).LastFrame(0) == bytes; });
    }

    MapperWindow editor_;
};

} // namespace

TEST_F(LedOutputProgramTest, WithTheTestPatternTheControllersGetThePictureAtTheirPlacesEverySixtyMilliseconds)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChooseSource(editor_.Window().Form()->actionSourceTest_Pattern, 2));
    EXPECT_EQ(editor_.Devices().outputManager_->GetOutputMode(), kOutputTestPattern);
    EXPECT_TRUE(Receives(0, Repeated(kRed, 4)));
    EXPECT_TRUE(Receives(1, Repeated(kBlue, 4)));

    // A frame every 60 ms: about 20 in 1.2 s.
    const int before = editor_.Controller(0).Syncs();
    MapperWindow::ProcessUntil([] { return false; }, 1200ms);
    const int frames = editor_.Controller(0).Syncs() - before;
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 30);

    // Picked on the canvas, the strip shows its red pixels in the preview.
    MappingObject* strip = editor_.Window().MapEditorScene()->Controller().GetItem(editor_.Devices().GetUniqueID(Row(1100)));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] {
        Click(Screen({25, 50}));
        return strip->isSelected();
    }));
    QLabel* label = editor_.Window().Form()->labelPreview;
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return !label->pixmap(Qt::ReturnByValue).isNull(); }));
    QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.width(), 100);
    EXPECT_EQ(QColor(shown.pixel(50, shown.height() / 2)), QColor(kRed[0], kRed[1], kRed[2]));
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] {
        Click(Screen({75, 50}));
        const QImage now = label->pixmap(Qt::ReturnByValue).toImage();
        return !now.isNull() && QColor(now.pixel(now.width() / 2, now.height() / 2)) == QColor(kBlue[0], kBlue[1], kBlue[2]);
    }));
    if (const char* folder = std::getenv("ZEL_QUORL_NET_MAPPER_SCREENSHOTS"); folder != nullptr && *folder != '\0') {
        EXPECT_TRUE(editor_.Window().grab().save(QString::fromStdString((fs::path(folder) / "quorl-net-mapper-inspector.png").string()), "PNG"));
    }
    ASSERT_TRUE(ChooseSource(editor_.Window().Form()->actionSourceNone, 1));
}

TEST_F(LedOutputProgramTest, WithTheScreenGrabberTheControllersGetTheScreenUnderTheCanvas)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Start());
    // A window of a known colour where the grabber reads (0, 0 and the
    // canvas's 100 x 100), beside the editor's window at 200, 200.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = 1;
    attributes.background_pixel = 0x20C040;
    const Window patch = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, patch);
    XSync(display, 0);
    ASSERT_TRUE(ChooseSource(editor_.Window().Form()->actionSourceScreen_Grabber, 3));
    EXPECT_EQ(editor_.Devices().outputManager_->GetOutputMode(), kOutputScreenGrabber);
    const Rgb green{0x20, 0xC0, 0x40};
    EXPECT_TRUE(Receives(0, Repeated(green, 4)));
    EXPECT_TRUE(Receives(1, Repeated(green, 4)));
    ASSERT_TRUE(ChooseSource(editor_.Window().Form()->actionSourceNone, 1));
    XDestroyWindow(display, patch);
    XCloseDisplay(display);
}
