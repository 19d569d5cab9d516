// The map editor's scene, items, handles and view over a real device
// manager: the items follow the model, gestures become undo steps.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <cmath>

#include "MapEditorFixture.h"
#include "UI/GraphCanvas.h"
#include "UI/GraphHandles.h"
#include "UI/QUORLStatusLed.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using QuorlMapperTest::MapEditorTest;

using MapEditorSceneTest = MapEditorTest;

// Counts the horizontal and vertical lines painted on it.
class LineCounter : public QPaintDevice {
public:
    // Tallies the lines handed to drawLines and drops other drawing. The counts build up over the
    // engine's life and are not reset by begin, so one device counts one picture.
    class Engine : public QPaintEngine {
    public:
        // Every feature: the painter hands the lines over as lines.
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        // QPainter stays inactive when its engine's begin returns false, and then no line would
        // arrive to be counted.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Pen and transform changes are ignored, so the lines are judged in the coordinates in
        // which they are handed over.
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        // Integer lines arrive here too: the base class's QLine overload converts them to QLineF
        // and calls this one.
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i) {
                // The exact comparison with zero suits grid lines, whose two ends share the same
                // coordinate. A line of no length would count in both directions.
                horizontal += lines[i].dy() == 0.0 ? 1 : 0;
                vertical += lines[i].dx() == 0.0 ? 1 : 0;
            }
        }
        Type type() const override { return User; }
        int horizontal = 0;
        int vertical = 0;
    };
    // The function is const but has to hand out a pointer to a changeable engine, which is why
    // engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }
    Engine& Counted() { return engine_; }

protected:
    // QPainter takes its window and viewport from the width and height given here. Both start as
    // the same 100 x 100, so no scaling comes in between.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        default: return 1;
        }
    }

private:
    mutable Engine engine_;
};

// Changes go in through the device manager and are read back from the item. The spy is set before
// the object is mapped, so its final count of 0 covers mapping, resizing, selecting, turning,
// flipping and unselecting together.
TEST_F(MapEditorSceneTest, ModelSignalsMoveTheItemsWithTheScenesSignalsBlocked)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A failed ASSERT inside a helper leaves that helper alone. This wrapper ends the test as
    // well, so nothing below runs on a network that did not come up.
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor(1001, 1001);
    // The scene is twice the canvas, with half a canvas of margin before the origin. The odd size
    // shows that the half is cut to a whole number: 1001 / 2 gives 500, not 500.5.
    EXPECT_EQ(scene_->sceneRect(), QRectF(-500, -500, 2002, 2002));
    QSignalSpy events(scene_.get(), &QUORLMapEditorScene::RectangleSelectionEvent);
    const QModelIndex row = Row(11);
    MappingObject* item = Map(row, 4, 1, {30.5F, 40});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pos(), QPointF(30.5, 40));
    EXPECT_FLOAT_EQ(item->Width(), 4);
    devices_.SetObjectMapSize(row, 6, 2);
    EXPECT_FLOAT_EQ(item->Width(), 6);
    EXPECT_FLOAT_EQ(item->Height(), 2);
    devices_.SetDeviceSelection(QPersistentModelIndex(row), true);
    EXPECT_TRUE(item->isSelected());
    devices_.SetObjectRotation(QPersistentModelIndex(row), 45);
    EXPECT_FLOAT_EQ(item->Rotation(), 45);
    // In a QTransform m12 holds the sine of the angle, about 0.707 for 45 degrees. A positive
    // angle turns clockwise on screen, since y grows downwards.
    EXPECT_DOUBLE_EQ(item->transform().m12(), std::sin(M_PI / 4));
    // Axis 0 is the horizontal flip, axis 1 the vertical one.
    devices_.SetObjectFlipState(row, 0, true);
    EXPECT_TRUE(item->FlipH());
    devices_.UnselectAllObjects();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(events.count(), 0) << "the model's own changes are not reported back";
    // Unmapping takes the item out of the scene, so the item pointer is not used from here on.
    devices_.SetDeviceMappedState(row, false);
    EXPECT_EQ(Item(row), nullptr);
    EXPECT_TRUE(scene_->MappingObjects().isEmpty());
}

TEST_F(MapEditorSceneTest, GesturesBecomeUndoSteps)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex row = Row(11);
    MappingObject* item = Map(row, 4, 1, {50, 50});
    item->setSelected(true);
    struct Key {
        int key;
        float x;
        float y;
    };
    // The expected centres add up: left, up, right and down walk round a one-pixel square from
    // (50, 50) and end where they began.
    for (const Key& test : std::vector<Key>{{Qt::Key_Left, 49, 50}, {Qt::Key_Up, 49, 49}, {Qt::Key_Right, 50, 49},
                                            {Qt::Key_Down, 50, 50}}) {
        const int before = stack_->count();
        // The key goes straight to the scene, so the test does not depend on which window has the
        // focus.
        QKeyEvent press(QEvent::KeyPress, test.key, Qt::NoModifier);
        QApplication::sendEvent(scene_.get(), &press);
        // One step for each key press: moves in a row are not merged into one undo step.
        EXPECT_EQ(stack_->count(), before + 1);
        EXPECT_EQ(stack_->text(stack_->count() - 1), "Move Fixture");
        EXPECT_FLOAT_EQ(Centre(row).x, test.x);
        EXPECT_FLOAT_EQ(Centre(row).y, test.y);
        EXPECT_EQ(item->pos(), QPointF(test.x, test.y));
    }
    // Takes back the Down step alone, so y returns from 50 to 49.
    stack_->undo();
    EXPECT_FLOAT_EQ(Centre(row).y, 49);
    // The undone step has to be redone before steps is counted. QUndoStack's count includes undone
    // commands and a push discards them, so the resize below would otherwise leave the count at
    // steps instead of steps + 1.
    stack_->redo();

    // A click without a move pushes nothing and confirms the selection.
    QSignalSpy events(scene_.get(), &QUORLMapEditorScene::RectangleSelectionEvent);
    const int steps = stack_->count();
    Drag(item, item->scenePos(), item->scenePos());
    EXPECT_EQ(stack_->count(), steps);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().at(0).toInt(), 2);
    // A resize is pushed even when unchanged; a turn of 0 is not.
    scene_->NotifyCMDRectangleSizeChange(0, 3, 0, 0);
    // The first argument is the phase of the gesture: 0 starts it, 1 continues it, 2 ends it.
    scene_->NotifyCMDRectangleSizeChange(2, 3, 0, 0);
    EXPECT_EQ(stack_->count(), steps + 1);
    // The count before the push is also the index of the command just pushed.
    EXPECT_EQ(stack_->text(steps), "Resize Fixture");
    scene_->NotifyCMDRectangleRotation(0, 0);
    scene_->NotifyCMDRectangleRotation(1, 30);
    EXPECT_FLOAT_EQ(item->Rotation(), 30) << "the drag turns the object as it goes";
    // The angle is measured from the start of the gesture, not from the last phase. Ending with 0
    // after 30 therefore brings the object back to 0, where adding up would have left it at 30.
    scene_->NotifyCMDRectangleRotation(2, 0);
    EXPECT_EQ(stack_->count(), steps + 1);
    EXPECT_FLOAT_EQ(item->Rotation(), 0);
    // Phases without a start do nothing.
    scene_->NotifyCMDRectanglePositionChange(2, {5, 5});
    EXPECT_EQ(stack_->count(), steps + 1);
}

// The mouse travels (7.6, 2.5) in each case, of which the whole pixels (7, 2) count. The cases are
// a free drag, a grid drag that snaps the centre, and a grid drag of a turned object that snaps
// the centre of its first cell.
TEST_F(MapEditorSceneTest, DragsSnapByTheGridAndThePositionReference)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex row = Row(12);
    struct Case {
        bool grid;
        int centreReference;
        float width;
        float height;
        float rotation;
    };
    const std::vector<Case> cases = {{false, 0, 4, 3, 0}, {true, 1, 5, 4, 0}, {true, 0, 4, 3, 30}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.grid << test.centreReference << test.rotation);
        info_.attachToGrid_ = test.grid;
        // This option is static and outlives the test, so it is set back to 0 after the loop.
        QUORLProjectOptionsValues::useCenterForPosition_ = test.centreReference;
        MappingObject* item = Map(row, test.width, test.height, {50.3F, 40.7F}, test.rotation);
        ASSERT_NE(item, nullptr);
        item->setSelected(true);
        const int steps = stack_->count();
        Drag(item, {50.3, 40.7}, {57.9, 43.2});
        EXPECT_EQ(stack_->count(), steps + 1);
        const QPointF at = item->pos();
        // The item's position is in double precision and the stored centre in single, so the cast
        // is needed for an exact comparison.
        EXPECT_EQ(Centre(row).x, static_cast<float>(at.x())) << "the device manager holds what the item shows";
        EXPECT_EQ(Centre(row).y, static_cast<float>(at.y()));
        if (!test.grid) {
            // A remainder of 0 after multiplying by 256 means that x lies on a multiple of 1/256
            // pixel. The expected 57.3 is the start at 50.3 plus 7 whole pixels.
            EXPECT_EQ(std::fmod(at.x() * 256, 1.0), 0.0);
            EXPECT_NEAR(at.x(), 57.3, 1.0 / 256);
        } else if (test.centreReference != 0) {
            EXPECT_EQ(at.x(), 57.5) << "odd widths centre on half pixels";
            // The height is what shows the truncation: 40.7 + 2 = 42.7 snaps to 42, whereas the
            // full travel of 2.5 would reach 43.2 and snap to 43. In x both 57.3 and 57.9 lie in
            // the pixel centred on 57.5.
            EXPECT_EQ(at.y(), 42.0) << "the mouse's travel is truncated before snapping";
        } else {
            FirstCellCenterPosition first;
            // With the object turned by 30 degrees its centre need not fall on a round value, so
            // the first cell's position is read from the device manager and checked for a fraction
            // of one half.
            devices_.GetObjectPosition(row, first);
            // Stored at 1/256 pixel.
            EXPECT_NEAR(first.x - std::floor(first.x), 0.5, 1.0 / 128);
            EXPECT_NEAR(first.y - std::floor(first.y), 0.5, 1.0 / 128);
        }
        item->setSelected(false);
    }
    QUORLProjectOptionsValues::useCenterForPosition_ = 0;
}

TEST_F(MapEditorSceneTest, BordersCellsZValuesLabelsAndOutlines)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    MappingRectangle strip(10, 4, 1, false, &info_, false, -1, nullptr);
    strip.setPos(20, 20);
    // The distance is negative inside and positive outside. Centred on (20, 20), the 10 x 4 strip
    // spans x 15 to 25 and y 18 to 22: (20, 19) lies 1 inside the top edge, (28, 20) lies 3 beyond
    // the right one.
    EXPECT_FLOAT_EQ(strip.DistanceFromBorder({20, 19}), -1);
    EXPECT_FLOAT_EQ(strip.DistanceFromBorder({28, 20}), 3);
    MappingTemplate grid(30, 20, 3, 2, 2, &info_);
    // Local coordinates start at the template's centre and its cells are 10 x 10. For (9, 5), (9 +
    // 15) / 10 gives column 2 and (5 + 10) / 10 gives row 1.
    EXPECT_EQ(grid.calcCellIndexFromLocalMousePos({9, 5}), QPoint(2, 1));
    // The right edge no longer belongs to the last column: x = 15 would be column 3 of 0 to 2, so
    // it yields -1. The row is worked out on its own and stays valid.
    EXPECT_EQ(grid.calcCellIndexFromLocalMousePos({15, 5}), QPoint(-1, 1));
    grid.updateZOrder();
    EXPECT_EQ(grid.zValue(), 2.0);

    MappingRectangle draft(2, 2, 3, true, &info_, false, -1, nullptr);
    // It points to grid and so is declared after it: locals are destroyed in reverse order, and
    // grid outlives it.
    MappingRectangle inTemplate(2, 2, 4, false, &info_, true, 2, &grid);
    struct Outline {
        MappingRectangle* item;
        bool highlighted;
        bool filtered;
        QColor colour;
    };
    // The last row sets both states and shows that filtering wins over highlighting. The two
    // before it show that highlighting wins over the plain colour, and that a draft is grey where
    // an ordinary object is black.
    for (const Outline& test : std::vector<Outline>{{&strip, false, false, QColor(0, 0, 0)},
                                                    {&strip, true, false, QColor(255, 255, 255)},
                                                    {&draft, false, false, QColor(128, 128, 128)},
                                                    {&draft, true, true, QColor(0, 0, 0, 100)}}) {
        test.item->SetHiglighted(test.highlighted);
        test.item->SetFilteredOut(test.filtered);
        EXPECT_EQ(test.item->OutlineColour(), test.colour);
        // A filtered object cannot be selected.
        EXPECT_EQ(test.item->flags().testFlag(QGraphicsItem::ItemIsSelectable), !test.filtered);
    }
    for (const auto& [h, v, label] : std::vector<std::tuple<bool, bool, QString>>{
             {false, false, ""}, {true, false, "hF"}, {false, true, "vF"}, {true, true, "vhF"}}) {
        strip.ExternalUpdate_Flip(0, h);
        strip.ExternalUpdate_Flip(1, v);
        EXPECT_EQ(strip.FlipLabel(), label);
    }
    strip.updateZOrder();
    inTemplate.updateZOrder();
    EXPECT_EQ(strip.zValue(), 2.0);
    // Outside template mode an object inside a template gets a lower value than the template
    // itself, 0 against 2.
    EXPECT_EQ(inTemplate.zValue(), 0.0);
    // Opening template 2 raises it to 2.5, above the ordinary 2, and its member to 3, above the
    // template. The values change when updateZOrder is called, so both items are updated after the
    // mode is set.
    info_.templateMapping_ = true;
    info_.templateUniqueId_ = 2;
    grid.updateZOrder();
    inTemplate.updateZOrder();
    EXPECT_EQ(grid.zValue(), 2.5);
    EXPECT_EQ(inTemplate.zValue(), 3.0);
    EXPECT_TRUE(inTemplate.templateModeMoveDisabled());
    info_.templateMapping_ = false;
}

TEST_F(MapEditorSceneTest, GrabbersResizeFromTheOppositeEdge)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex row = Row(11);
    struct Case {
        int grabber;
        float width;
        float height;
        float rotation;
        QPointF travel;
        float newWidth;
        float newHeight;
    };
    // Grabber 3 is the right edge, 0 the top left corner and 7 the left edge. Pulling the left
    // edge of a 5 wide object 8 to the right would give -3, which stops at 1. Turned by 90
    // degrees, the right edge points down, so a downward travel of 10 widens the object.
    const std::vector<Case> cases = {
        {3, 20, 20, 0, {10, 0}, 30, 20},   {0, 20, 20, 0, {-10, -10}, 30, 30},
        {7, 5, 20, 0, {8, 0}, 1, 20},      {3, 20, 20, 90, {0, 10}, 30, 20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.grabber);
        MappingObject* item = Map(row, test.width, test.height, {50, 50}, test.rotation);
        item->setSelected(true);
        Paint();
        ASSERT_TRUE(item->Grabber(test.grabber)->isVisible()) << "a selected object shows its grabbers";
        GraphCornerGrabber* grabber = item->Grabber(test.grabber);
        const QPointF from = grabber->scenePos();
        const int steps = stack_->count();
        Drag(grabber, from, from + test.travel);
        EXPECT_EQ(stack_->count(), steps + 1);
        float width = 0;
        float height = 0;
        Size(row, width, height);
        EXPECT_FLOAT_EQ(width, test.newWidth);
        EXPECT_FLOAT_EQ(height, test.newHeight);
        EXPECT_FLOAT_EQ(item->Width(), test.newWidth);
        item->setSelected(false);
    }

    // From straight above the pivot to straight right of it: +90.
    MappingObject* item = Map(row, 20, 20, {50, 50});
    item->setSelected(true);
    Paint();
    // With the centre as reference the turn pivots on (50, 50): the press is 30 above it and the
    // release 30 to its right. The move between them, at (70, 30), passes 45 degrees.
    QUORLProjectOptionsValues::useCenterForPosition_ = 1;
    Mouse(item->Handle(), QEvent::GraphicsSceneMousePress, {50, 20});
    Mouse(item->Handle(), QEvent::GraphicsSceneMouseMove, {70, 30});
    Mouse(item->Handle(), QEvent::GraphicsSceneMouseMove, {80, 50});
    Mouse(item->Handle(), QEvent::GraphicsSceneMouseRelease, {80, 50});
    QUORLProjectOptionsValues::useCenterForPosition_ = 0;
    EXPECT_FLOAT_EQ(devices_.GetObjectRotation(QPersistentModelIndex(row)), 90);
    EXPECT_EQ(stack_->text(stack_->count() - 1), "Rotate Fixture");

    // Seven and ten screen pixels at every zoom.
    for (double zoom : {0.5, 1.0, 2.0, 8.0}) {
        // The handles work out their size from the shared info_ when asked, so changing the zoom
        // there is enough. A scene size is the screen size divided by base scale times zoom; at 1
        // and 2 the grabber's 7 pixels become 3.5.
        info_.zoomFactor_ = zoom;
        const double scale = info_.baseScaleX_ * zoom;
        EXPECT_NEAR(item->Grabber(4)->boundingRect().width() * scale, 7, 1e-9) << zoom;
        EXPECT_NEAR(item->Handle()->boundingRectangle().width() * scale, 10, 1e-9) << zoom;
    }
    info_.baseScaleX_ = info_.baseScaleY_ = 1;
    info_.zoomFactor_ = 2;
    EXPECT_DOUBLE_EQ(item->Grabber(0)->boundingRect().width(), 3.5);
}

TEST_F(MapEditorSceneTest, TheViewFitsZoomsPansAndUnselects)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor(1000, 500);
    // The fit scale is a single-precision 0.6 that an optimised build may round differently.
    EXPECT_NEAR(info_.baseScaleX_, 0.6, 1e-6);
    EXPECT_NEAR(info_.baseScaleY_, 0.6, 1e-6);
    const QPoint middle(410, 310);
    // An angle of 120 is one wheel notch, and each notch multiplies the zoom by 1.15. Five give
    // about 2.011, and the view's transform is that times the fit scale of 0.6, about 1.207.
    for (int i = 0; i < 5; ++i) {
        QWheelEvent wheel(middle, view_->viewport()->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_->viewport(), &wheel);
    }
    EXPECT_NEAR(info_.zoomFactor_, std::pow(1.15, 5), 1e-5);
    EXPECT_NEAR(view_->transform().m11(), 0.6 * std::pow(1.15, 5), 1e-5);
    QWheelEvent scroll(middle, view_->viewport()->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                       Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &scroll);
    EXPECT_NEAR(info_.zoomFactor_, std::pow(1.15, 5), 1e-5) << "with Shift the wheel scrolls";

    const QModelIndex row = Row(12);
    MappingObject* item = Map(row, 40, 40, {500, 250});
    devices_.SetDeviceSelection(QPersistentModelIndex(row), true);
    view_->centerOn(item);
    QApplication::processEvents();
    // Taken after centring and event processing, because the view position of a scene point
    // changes with scrolling.
    const QPoint onItem = view_->mapFromScene(QPointF(500, 250));
    const int scrolled = view_->horizontalScrollBar()->value();
    // The event goes to the viewport, where a scroll area receives its mouse input, with positions
    // in viewport coordinates.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, at, view_->viewport()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(view_->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, onItem, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(view_->IsPanning());
    EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::ClosedHandCursor);
    // A move event names no button of its own; the held one is in the button mask. On release it
    // is the other way round.
    send(QEvent::MouseMove, onItem + QPoint(30, 0), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, onItem + QPoint(30, 0), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // The canvas follows the hand: dragging 30 to the right lowers the scroll value by 30.
    EXPECT_EQ(view_->horizontalScrollBar()->value(), scrolled - 30);
    EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(item->isSelected()) << "panning selects nothing";
    EXPECT_EQ(Centre(row).x, 500) << "and moves nothing";

    // A click on empty canvas unselects all.
    const QPoint empty = view_->mapFromScene(QPointF(900, 450));
    send(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(item->isSelected());

    // The grid of a 4 x 3 canvas: 4 horizontal and 5 vertical lines.
    GraphCanvas canvas(&info_, &devices_, nullptr);
    canvas.SetCanvasSize(4, 3);
    LineCounter counter;
    {
        // The block ends the painting before the counts are read.
        QPainter painter(&counter);
        QStyleOptionGraphicsItem option;
        canvas.paint(&painter, &option, nullptr);
    }
    // A grid has one line more than it has cells in each direction: 3 rows need 4 horizontal
    // lines, 4 columns need 5 vertical ones.
    EXPECT_EQ(counter.Counted().horizontal, 4);
    EXPECT_EQ(counter.Counted().vertical, 5);

    QUORLStatusLed led;
    EXPECT_TRUE(led.Init());
    EXPECT_EQ(led.size(), QSize(32, 32));
    // The order matters: 7 follows 0, so both its tip and the status of 0 checked after the loop
    // are those left by the step before.
    for (const auto& [status, tip] : std::vector<std::pair<int, QString>>{
             {1, "Not connected"}, {2, "Connected"}, {0, "Not connected"}, {7, "Not connected"}}) {
        led.SetStatus(status);
        EXPECT_EQ(led.toolTip(), tip) << status;
    }
    EXPECT_EQ(led.Status(), 0) << "a status without a picture is ignored";
    struct Lamp {
        int status;
        bool red;
    };
    for (const Lamp& test : {Lamp{1, true}, Lamp{2, false}}) {
        led.SetStatus(test.status);
        // The pixel in the middle of the 32 x 32 picture stands for the lamp's colour. For status
        // 2 this shows that it is not red, without fixing which colour it is.
        const QColor centre = led.grab().toImage().pixelColor(16, 16);
        EXPECT_EQ(centre.red() > 150 && centre.green() < 100, test.red) << test.status << " " << centre.name().toStdString();
    }
    EXPECT_FALSE(view_->NextImageButton()->icon().isNull());
    EXPECT_FALSE(view_->PreviousImageButton()->icon().isNull());
}

} // namespace
