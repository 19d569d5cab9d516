// The editor started as its program starts it, on an X server of the
// test's own: the pointer, through the X server's test extension, drags a
// mapped device, one of its grabbers and its rotation handle; three undo
// steps of the window's undo action bring its geometry back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAction>
#include <QUndoStack>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QPixmap>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <functional>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "DeviceManagerFixture.h"
#include "OffscreenApplication.h"
#include "Editor/MapEditorInfo.h"
#include "UI/GraphHandles.h"
#include "UI/MappingCommands.h"
#include "UI/MappingObject.h"
#include "UI/QUORLMMain.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"
#include "UI/QUORLMapperApp.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
// Last: their macros would rename words of the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace std::chrono_literals;
using QuorlMapperTest::Home;
using ZelTest::QuorlController;

// Runs the program's event loop until the condition holds.
bool Spin(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The pointer through the X server's test extension, on a connection of
// its own (ZelTest's pointer comes with the screenshot helpers, which need
// the media server's libraries).
class Pointer {
public:
    Pointer()
        : display_(XOpenDisplay(nullptr))
    {
    }
    ~Pointer()
    {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;
    bool IsOpen() const noexcept { return display_ != nullptr; }
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, 0);
    }
    void Button(unsigned int button, bool pressed)
    {
        XTestFakeButtonEvent(display_, button, pressed ? 1 : 0, CurrentTime);
        XSync(display_, 0);
    }
private:
    Display* display_;
};

// Lets the program take in what the X server sent.
void Settle()
{
    Spin([] { return false; }, 150ms);
}

// The command line as main gets it.
int programArgc = 1;
char programName[] = "QuorlNetMapper";
char* programArgv[] = {programName, nullptr};

class MapEditorProgramTest : public testing::Test {
protected:
    // Each test makes the editor's own application.
    void SetUp() override { QuorlMapperTest::EndOffscreenApplication(); }

    // Starts the editor as main does and waits for its window on screen.
    testing::AssertionResult StartEditor(QUORLMapperApp& application)
    {
        application.Init(programArgc, programArgv);
        window_ = application.MainWindow();
        if (window_ == nullptr) {
            return testing::AssertionFailure() << "no main window";
        }
        if (!Spin([&] { return window_->isVisible() && window_->windowHandle()->isExposed(); })) {
            return testing::AssertionFailure() << "the window is not shown";
        }
        return testing::AssertionSuccess();
    }
    // A scene point on the screen.
    QPoint Screen(QPointF scenePoint) const
    {
        QUORLMapEditorView* view = window_->Form()->mappingEditorView;
        return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
    }
    // Two clicks in quick succession at the scene point.
    void DoubleClick(QPointF scenePoint)
    {
        const QPoint at = Screen(scenePoint);
        pointer_->MoveTo(at.x(), at.y());
        Settle();
        for (int click = 0; click < 2; ++click) {
            pointer_->Button(1, true);
            pointer_->Button(1, false);
        }
        Settle();
    }
    // Press, move in steps and release, as a hand would.
    void Drag(QPointF fromScene, QPointF toScene)
    {
        const QPoint from = Screen(fromScene);
        const QPoint to = Screen(toScene);
        pointer_->MoveTo(from.x(), from.y());
        Settle();
        pointer_->Button(1, true);
        Settle();
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = from + (to - from) * step / 8;
            pointer_->MoveTo(at.x(), at.y());
            Settle();
        }
        pointer_->Button(1, false);
        Settle();
    }

    std::unique_ptr<Pointer> pointer_;
    QUORLMMain* window_ = nullptr;
};

TEST_F(MapEditorProgramTest, XTestDragsADeviceItsGrabberAndHandleAndThreeUndosRestoreIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    pointer_ = std::make_unique<Pointer>();
    ZelTest::KeepGLDriverLoaded();
    Home home;
    QuorlController strip(QuorlController::Node("127.0.0.3", 12, {{2, 2}}));
    ASSERT_TRUE(strip.IsBound());

    auto devices = std::make_unique<DeviceManager>();
    {
        QUORLMapperApp application(programArgc, programArgv, devices.get());
        ASSERT_TRUE(StartEditor(application));
        EXPECT_EQ(window_->windowTitle(), "Zelkor Quorl-Net Mapper");
        ASSERT_TRUE(pointer_->IsOpen());
        // The controller is found by the window's model updates.
        QModelIndex row;
        ASSERT_TRUE(Spin([&] {
            for (int r = 0; r < devices->deviceModel_->rowCount(); ++r) {
                if (devices->GetDeviceID(r) == 1200) {
                    row = devices->deviceModel_->index(r, 0);
                }
            }
            return row.isValid();
        }));
        const QPersistentModelIndex device(row);
        // Mapped as a drop from the list would: the canvas takes it.
        devices->SetDeviceMappedState(device, true);
        devices->SetObjectMapSize(device, 20, 10);
        devices->SetObjectPosition(device, CenterPosition(40, 40));
        QUORLMapEditorScene* scene = window_->MapEditorScene();
        ASSERT_NE(scene, nullptr);
        MappingObject* item = scene->Controller().GetItem(devices->GetUniqueID(device));
        ASSERT_NE(item, nullptr);
        QUndoStack* stack = window_->UndoStack();
        const auto centre = [&] {
            CenterPosition position;
            devices->GetObjectPosition(device, position);
            return position;
        };
        const auto size = [&] {
            float width = 0;
            float height = 0;
            devices->GetObjectMapSize(device, width, height);
            return std::make_pair(width, height);
        };

        // 1. The device itself, 10 canvas pixels right and 5 down.
        Drag({40, 40}, {50, 45});
        ASSERT_TRUE(Spin([&] { return stack->count() == 1; })) << stack->count();
        EXPECT_EQ(stack->text(0), "Move Fixture");
        EXPECT_NEAR(centre().x, 50, 1.01);
        EXPECT_NEAR(centre().y, 45, 1.01);
        EXPECT_EQ(item->pos(), QPointF(centre().x, centre().y));
        const CenterPosition moved = centre();
        ASSERT_TRUE(item->isSelected());
        ASSERT_TRUE(Spin([&] { return item->Grabber(3)->isVisible(); })) << "the selected device shows its grabbers";

        // 2. The right edge's grabber, 6 canvas pixels further right.
        const QPointF grabber = item->Grabber(3)->mapToScene(item->Grabber(3)->boundingRect().center());
        Drag(grabber, grabber + QPointF(6, 0));
        ASSERT_TRUE(Spin([&] { return stack->count() == 2; })) << stack->count();
        EXPECT_EQ(stack->text(1), "Resize Fixture");
        EXPECT_NEAR(size().first, 26, 1.01);
        EXPECT_EQ(size().second, 10);
        EXPECT_FLOAT_EQ(item->Width(), size().first);
        const float left = moved.x - 10;
        EXPECT_NEAR(centre().x - size().first / 2, left, 0.01) << "the left edge stays";

        // 3. The rotation handle, from above the pivot to its right.
        QUORLProjectOptionsValues::useCenterForPosition_ = 1;
        ASSERT_TRUE(item->Handle()->isVisible());
        const QPointF handle = item->Handle()->mapToScene(item->Handle()->boundingRectangle().center());
        const QPointF pivot = item->scenePos();
        const double radius = std::hypot(handle.x() - pivot.x(), handle.y() - pivot.y());
        Drag(handle, pivot + QPointF(radius, 0));
        ASSERT_TRUE(Spin([&] { return stack->count() == 3; })) << stack->count();
        EXPECT_EQ(stack->text(2), "Rotate Fixture");
        EXPECT_NEAR(devices->GetObjectRotation(device), 90, 3);
        EXPECT_FLOAT_EQ(item->Rotation(), devices->GetObjectRotation(device));

        // Three steps of the window's undo action: where it was mapped.
        for (int i = 0; i < 3; ++i) {
            window_->UndoAction()->trigger();
            const int expected = 2 - i;
            ASSERT_TRUE(Spin([&] { return stack->index() == expected; })) << i;
        }
        EXPECT_FLOAT_EQ(devices->GetObjectRotation(device), 0);
        EXPECT_EQ(size(), std::make_pair(20.0F, 10.0F));
        EXPECT_FLOAT_EQ(centre().x, 40);
        EXPECT_FLOAT_EQ(centre().y, 40);
        EXPECT_EQ(item->pos(), QPointF(40, 40));
        QUORLProjectOptionsValues::useCenterForPosition_ = 0;
        application.DeleteMainWindow();
        QuorlMapperTest::FinishToolkitAnimations();
    }
    devices.reset();
    // Before the X server ends.
    pointer_.reset();
}

TEST_F(MapEditorProgramTest, XTestDragsTwoDevicesFromTheListOntoTheCanvas)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ZelTest::KeepGLDriverLoaded();
    Home home;
    QuorlController strip(QuorlController::Node("127.0.0.2", 11, {{4, 1}}));
    QuorlController square(QuorlController::Node("127.0.0.3", 12, {{2, 2}}));
    ASSERT_TRUE(strip.IsBound());
    ASSERT_TRUE(square.IsBound());

    auto devices = std::make_unique<DeviceManager>();
    {
        QUORLMapperApp application(programArgc, programArgv, devices.get());
        ASSERT_TRUE(StartEditor(application));
        QTreeView* list = window_->Form()->treeView;
        ASSERT_TRUE(Spin([&] { return list->model()->rowCount() == 2; }));
        list->selectAll();
        const QModelIndex first = list->model()->index(0, 0);
        const QPoint from = list->viewport()->mapToGlobal(list->visualRect(first).center());
        const QPoint to = Screen({30.5, 20.5});
        // The drag runs its own event loop: the hand moves from another
        // thread while this one turns the program's loop.
        std::atomic<bool> released{false};
        std::thread hand([&] {
            Pointer pointer;
            const auto pause = [] { std::this_thread::sleep_for(100ms); };
            pointer.MoveTo(from.x(), from.y());
            pause();
            pointer.Button(1, true);
            pause();
            for (int step = 1; step <= 12; ++step) {
                const QPoint at = from + (to - from) * step / 12;
                pointer.MoveTo(at.x(), at.y());
                pause();
            }
            pause();
            pointer.Button(1, false);
            released = true;
        });
        QUndoStack* stack = window_->UndoStack();
        const bool dropped = Spin([&] { return released && stack->count() == 1; });
        hand.join();
        ASSERT_TRUE(dropped) << stack->count();
        EXPECT_EQ(stack->text(0), "Map Device(s)");
        for (int row = 0; row < devices->deviceModel_->rowCount(); ++row) {
            const QModelIndex device = devices->deviceModel_->index(row, 0);
            SCOPED_TRACE(devices->GetDeviceID(row));
            EXPECT_TRUE(devices->GetDeviceMappedState(device));
            FirstCellPosition cell;
            devices->GetObjectPosition(device, cell);
            EXPECT_NEAR(cell.x, 30, 1);
            EXPECT_NEAR(cell.y, 20, 1);
            MappingObject* item = window_->MapEditorScene()->Controller().GetItem(devices->GetUniqueID(device));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isSelected());
        }
        EXPECT_TRUE(devices->unsavedChanges_);
        application.DeleteMainWindow();
        QuorlMapperTest::FinishToolkitAnimations();
    }
    devices.reset();
}

TEST_F(MapEditorProgramTest, ANewTemplateGoesIntoMappingModeItsStayIsOneStepAndADoubleClickLeavesIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    pointer_ = std::make_unique<Pointer>();
    ZelTest::KeepGLDriverLoaded();
    Home home;
    QuorlController node(QuorlController::Node("127.0.0.4", 13, {{3, 1}, {3, 1}}, true));
    ASSERT_TRUE(node.IsBound());
    auto devices = std::make_unique<DeviceManager>();
    {
        QUORLMapperApp application(programArgc, programArgv, devices.get());
        ASSERT_TRUE(StartEditor(application));
        ASSERT_TRUE(Spin([&] { return window_->Form()->treeView->model()->rowCount() == 2; }));
        QUndoStack* stack = window_->UndoStack();
        QUORLMapEditorScene* scene = window_->MapEditorScene();
        // As the main window does after the new-template dialog.
        auto* create = new CreateNewTemplateCommand(3, 1, 20, 12, true, devices.get(), scene);
        stack->push(create);
        create->gotoTemplateMappingMode();
        MapEditorInfo& info = *static_cast<MapEditorInfo*>(scene->Info());
        ASSERT_TRUE(info.templateMapping_);
        MappingTemplate* item = scene->getGraphicsItemTemplate(info.templateUniqueId_);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(window_->UndoAction()->isEnabled());
        Settle();
        // With ZEL_QUORL_SCREENSHOTS naming a folder, the mapping is kept
        // there as a picture.
        if (const char* folder = std::getenv("ZEL_QUORL_SCREENSHOTS")) {
            window_->grab().save(QString::fromLocal8Bit(folder) + "/quorl-template-mapping.png");
        }
        // Left as the template-mode action leaves it.
        scene->EnableTemplateEditMode(false, 0, nullptr);
        ASSERT_TRUE(Spin([&] { return !info.templateMapping_; }));
        ASSERT_EQ(stack->count(), 2);
        EXPECT_EQ(stack->text(0), "Create Template");
        EXPECT_EQ(stack->text(1), "Template Mapping");
        EXPECT_TRUE(window_->UndoAction()->isEnabled());
        EXPECT_EQ(devices->GetTemplateSetup(devices->FindRow(item->UniqueId()))->devices.size(), 2);

        // A double click leaves the mode too, wherever it lands: the
        // devices in the cells cover the template.
        window_->ActionNew();
        struct Case {
            const char* where;
            QPointF offset; // from the template's centre
        };
        const std::vector<Case> cases = {{"on the template", {0, 0}}, {"on a cell's device", {-5, 0}},
                                         {"beside it", {0, 30}}};
        for (const Case& test : cases) {
            SCOPED_TRACE(test.where);
            auto* again = new CreateNewTemplateCommand(2, 1, 3, 1, true, devices.get(), scene);
            stack->push(again);
            again->gotoTemplateMappingMode();
            ASSERT_TRUE(info.templateMapping_);
            MappingTemplate* mapped = scene->getGraphicsItemTemplate(info.templateUniqueId_);
            ASSERT_NE(mapped, nullptr);
            Settle();
            const int steps = stack->count();
            DoubleClick(mapped->scenePos() + test.offset);
            EXPECT_TRUE(Spin([&] { return !info.templateMapping_; }, 10s));
            EXPECT_EQ(stack->count(), steps + 1);
            EXPECT_EQ(stack->text(stack->count() - 1), "Template Mapping");
            // The next case starts from an empty canvas.
            window_->ActionNew();
            EXPECT_TRUE(scene->MappingObjects().isEmpty());
        }
        application.DeleteMainWindow();
        QuorlMapperTest::FinishToolkitAnimations();
    }
    devices.reset();
    pointer_.reset();
}

} // namespace
