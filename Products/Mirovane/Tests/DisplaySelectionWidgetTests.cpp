/*
 * Tests the widget that draws a group's displays as rectangles and lets the user pick or drag
 * them. The first fixture wires a widget, a selection controller and a manager directly, and
 * checks layout, picking, following of selections and painted pixels with exact numbers. The
 * second runs in the editor's main window, where a real X pointer clicks and drags, so those tests
 * wait for the event loop before they look at results. Two recorders listen to the widget and to
 * the controller, to show that a pick travels out once and does not echo back.
 */
#include <string>
#include <vector>

#include <QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "GPU/DisplaySettings.h"
#include "MainWindowFixture.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/QoxSelectionController.h"
#include "ui_QoxMainWindow.h"
// After the toolkit: X11 defines None.
#include "ZelTest/XPointer.h"

namespace {

using Data = QoxDisplaySelectionWidget::SelectionNotifier::Data;

// Keeps every pick the widget announces.
class PickRecorder : public T_CallbackObserver<PickRecorder> {
public:
    explicit PickRecorder(QoxDisplaySelectionWidget& widget)
    {
        RegisterCallback(widget.GetSelectionNotifier(), &PickRecorder::Picked);
    }
    // Copies the data, because the tests read the picks after the announcement has ended.
    void Picked(Observable&, ObservableData* data) { picks.push_back(*static_cast<const Data*>(data)); }
    std::vector<Data> picks;
};

// Keeps every selection the selection controller sends.
class SelectionRecorder : public T_CallbackObserver<SelectionRecorder> {
public:
    explicit SelectionRecorder(QoxSelectionController& selection)
    {
        RegisterCallback(selection.GetSelectionNotifier(), &SelectionRecorder::Selected);
    }
    void Selected(Observable&, ObservableData* data)
    {
        const auto* change = static_cast<const QoxSelectionController::SelectionNotifier::Data*>(data);
        types.push_back(change->type);
        // An empty selection is stored as a default record, so types and items stay the same
        // length and share an index. Of a larger selection just the first item is kept.
        items.push_back(change->items.empty() ? ItemIDInfo() : change->items.front());
    }
    std::vector<ESELECTIONTYPE> types;
    std::vector<ItemIDInfo> items;
};

// The widget over a model of its own, following the selection controller
// as the main window sets it up.
class DisplaySelectionWidgetTest : public testing::Test {
protected:
    DisplaySelectionWidgetTest()
    {
        // The manager is initialised first because both others are given it. Widget and controller
        // then get a pointer to each other: picks go from widget to controller, and selections
        // come back the other way.
        manager.Init(nullptr);
        widget.Init(&manager, nullptr, &selection);
        selection.Init(nullptr, &widget, nullptr, nullptr, &manager);
        widget.show();
    }

    // A group of that many outputs of that size, named "<name> 1" on.
    QoxOutputGroup& MakeGroup(const std::string& name, int outputs, int width = 800, int height = 400,
                              bool draft = false)
    {
        // With the default 800 x 400 size, two outputs side by side make a picture of 1600 x 400,
        // the four to one shape that the layout numbers below rest on.
        QoxOutputGroup* group = manager.CreateOutputGroup(draft);
        for (int i = 0; i < outputs; ++i) {
            GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
            settings->width_ = width;
            settings->height_ = height;
            group->CreateNewOutput(name + " " + std::to_string(i + 1), settings, nullptr, 0, 0, nullptr);
        }
        // Set after the outputs exist, with the same size that their settings carry.
        group->SetGroupResolution(static_cast<unsigned>(width), static_cast<unsigned>(height), true, 0);
        return *group;
    }
    void Select(std::vector<ItemIDInfo> items) { selection.TreeSelectionChanged(items); }
    static QoxOutput& OutputAt(const QoxOutputGroup& group, size_t cell)
    {
        // Goes by cell of the arrangement, so the index is a place on the wall. A cell past the
        // end throws, and the cell must hold an output of this group, since the result is
        // dereferenced.
        return *group.GetOutput(group.GetScreenArrangement().cells.at(cell));
    }
    static ItemIDInfo GroupItem(const QoxOutputGroup& group)
    {
        ItemIDInfo item;
        item.id = group.GetId();
        item.type = ITEM_OUTPUT_GROUP;
        return item;
    }
    static std::vector<QString> Labels(const QoxDisplaySelectionWidget& widget)
    {
        std::vector<QString> labels;
        for (const auto& display : widget.GetDisplayRects())
            labels.push_back(display.label);
        return labels;
    }

    // Destruction runs upwards from the last member: the widget goes first, then the controller,
    // and the manager they both point to goes last.
    QoxOutputManager manager;
    QoxSelectionController selection;
    QoxDisplaySelectionWidget widget;
};

TEST_F(DisplaySelectionWidgetTest, TwoOutputsAtFourToOneFillTheWidthAndAreCentredVertically)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    // The numbers below hold for outputs side by side, so the test stops here if the group
    // arranged them otherwise.
    ASSERT_EQ(group.GetScreenArrangement().columns, 2);
    widget.resize(412, 212);
    widget.ObserveOutputGroup(group.GetId(), Qoxuid());

    // A margin of 6 on each side leaves 400 of the 412 across. At four to one that is 100 high, or
    // 112 with the margins, and (212 - 112) / 2 puts the top at 50. The displays therefore start
    // at (6, 56).
    EXPECT_EQ(widget.GetFrameRect(), QRectF(0, 50, 412, 112));
    // This refers to the widget's own list, so after the resize below it shows the new layout
    // without being fetched again.
    const auto& displays = widget.GetDisplayRects();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].rect, QRectF(6, 56, 200, 100));
    EXPECT_EQ(displays[1].rect, QRectF(206, 56, 200, 100));
    EXPECT_EQ(displays[0].outputId, group.GetScreenArrangement().cells[0]);
    EXPECT_EQ(displays[1].outputId, group.GetScreenArrangement().cells[1]);
    // Each is the other's neighbour, and neither has one above or below.
    EXPECT_EQ(displays[0].right.outputId, displays[1].outputId);
    EXPECT_EQ(displays[1].left.outputId, displays[0].outputId);
    EXPECT_FALSE(displays[0].left.IsValid());
    EXPECT_FALSE(displays[1].right.IsValid());
    EXPECT_FALSE(displays[0].top.IsValid() || displays[0].bottom.IsValid());
    EXPECT_EQ(Labels(widget), (std::vector<QString>{QString::fromStdString(OutputAt(group, 0).GetName()),
                                                    QString::fromStdString(OutputAt(group, 1).GetName())}));
    EXPECT_FALSE(displays[0].label.isEmpty());
    // A fifth of the display height of 100 would be 20; 12 is the expected upper limit.
    EXPECT_EQ(widget.GetOverlapBorderSize(), 12);

    // A resize lays the displays out again.
    widget.resize(212, 412);
    ASSERT_EQ(displays.size(), 2u);
    // 212 less the two margins of 6 leaves 200 for both displays. The width still limits the
    // layout, so they become about 50 high although the widget is now taller.
    EXPECT_EQ(displays[0].rect.width() + displays[1].rect.width(), 200);
    EXPECT_LT(displays[0].rect.height(), 100);
}

TEST_F(DisplaySelectionWidgetTest, AnOutputSpanningThreeDisplaysShowsThreeNumberedDisplays)
{
    QoxOutputGroup& group = MakeGroup("Wall", 1, 3840, 720);
    QoxOutput& output = OutputAt(group, 0);
    // Cuts the 3840 x 720 output into three displays of 1280 x 720 next to each other.
    output.SetDisplaySpan({3, 1});
    widget.resize(412, 212);
    widget.ObserveOutputGroup(group.GetId(), output.GetId());

    EXPECT_EQ(Labels(widget), (std::vector<QString>{"Wall 1.1", "Wall 1.2", "Wall 1.3"}));
    const auto& displays = widget.GetDisplayRects();
    // Checked before the loop, which indexes both lists up to 2.
    ASSERT_EQ(output.GetSpanElements().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(displays[i].outputId, output.GetId());
        EXPECT_EQ(displays[i].spanElementId, output.GetSpanElements()[i]->GetId());
    }
    // The first display of the output is picked.
    EXPECT_EQ(widget.GetSelectedIndex(), 0);
}

TEST_F(DisplaySelectionWidgetTest, OutputsCutIntoDifferentSpansShowTheFrameOnly)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    // The first output stays whole while the second is cut in two, so there is no common grid of
    // displays to draw.
    OutputAt(group, 1).SetDisplaySpan({2, 1});
    widget.resize(412, 212);
    widget.ObserveOutputGroup(group.GetId(), Qoxuid());

    EXPECT_TRUE(widget.GetDisplayRects().empty());
    EXPECT_FALSE(widget.GetFrameRect().isEmpty());
    // In the layout of two whole outputs at this size, the point tried here lies inside the first
    // display, which covers 6 to 206 across and 56 to 156 down. With no displays laid out it must
    // hit nothing.
    int index = -1;
    EXPECT_FALSE(widget.DisplayIndexFromPoint(QPoint(100, 100), index));
}

TEST_F(DisplaySelectionWidgetTest, TheOverlapBorderIsAFifthOfASmallDisplayMadeEven)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    widget.ObserveOutputGroup(group.GetId(), Qoxuid());
    // The first row tests the upper limit, since a fifth of 100 is 20 but 12 is expected. In the
    // last row 78 across would give 39 x 19.5; the expected 38 x 19 is in whole pixels and keeps
    // the two to one shape.
    struct Case {
        QSize widget;
        QSizeF display;
        int border;
    };
    // 88 x 28 inside: 44 x 22 displays, a fifth of 22 is 4. 78 x 23: 38 x
    // 19 displays, a fifth of 19 is 3, made even.
    for (const Case& c : {Case{{412, 212}, {200, 100}, 12}, Case{{100, 40}, {44, 22}, 4}, Case{{90, 35}, {38, 19}, 2}}) {
        SCOPED_TRACE(c.widget.width());
        // The group is not observed again: the resize alone must renew both the rectangles and the
        // border.
        widget.resize(c.widget);
        ASSERT_EQ(widget.GetDisplayRects().size(), 2u);
        EXPECT_EQ(widget.GetDisplayRects()[0].rect.size(), c.display);
        EXPECT_EQ(widget.GetOverlapBorderSize(), c.border);
    }
}

TEST_F(DisplaySelectionWidgetTest, AClickPicksTheDisplayForTheSelectionAndTheCorrectionEditorOnce)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    widget.resize(412, 212);
    // Goes through the controller rather than calling the widget, so that the route back from a
    // selection to the widget is in place when the click comes.
    Select({GroupItem(group)});
    ASSERT_EQ(widget.GetObservedGroupId(), group.GetId());
    // The recorders are attached after the group was selected, so the counts below cover the click
    // alone.
    PickRecorder picks(widget);
    SelectionRecorder selections(selection);

    // The second display covers 206 to 406 across and 56 to 156 down, so (300, 100) is well inside
    // it.
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));

    const QoxOutput& second = OutputAt(group, 1);
    ASSERT_EQ(selections.types, std::vector<ESELECTIONTYPE>{SELECTION_OUTPUT});
    EXPECT_EQ(selections.items[0].type, ITEM_OUTPUT);
    EXPECT_EQ(selections.items[0].id, second.GetId());
    EXPECT_EQ(selections.items[0].parentId, group.GetId());
    // An output that is not cut still has one span element, and the record names it as its
    // sub-item.
    EXPECT_EQ(selections.items[0].subId, second.GetSpanElements().front()->GetId());
    // The selection it made did not come back: one pick, still the second.
    ASSERT_EQ(picks.picks.size(), 1u);
    EXPECT_EQ(picks.picks[0].outputId, second.GetId());
    EXPECT_EQ(picks.picks[0].spanElementId, second.GetSpanElements().front()->GetId());
    EXPECT_EQ(widget.GetSelectedIndex(), 1);
    Qoxuid groupId, outputId, displayId;
    // Fills all three ids. They show that the click also reached the correction editor, which the
    // test itself does not touch.
    manager.GetGeometricCorrectionEditor()->GetCurrentGeometryId(groupId, outputId, displayId);
    EXPECT_EQ(groupId, group.GetId());
    EXPECT_EQ(outputId, second.GetId());
    EXPECT_EQ(displayId, second.GetSpanElements().front()->GetId());

    // A click beside the displays changes nothing.
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The point (5, 5) is left of the displays, which start at 6, and above the frame, which
    // starts at 50.
    EXPECT_EQ(selections.types.size(), 1u);
    EXPECT_EQ(widget.GetSelectedIndex(), 1);
}

TEST_F(DisplaySelectionWidgetTest, TheWidgetFollowsGroupOutputAndSurfaceSelections)
{
    QoxOutputGroup& single = MakeGroup("Solo", 1);
    QoxOutputGroup& pair = MakeGroup("Pair", 2);
    widget.resize(412, 212);
    PickRecorder picks(widget);

    // A group of one output: its display is picked.
    Select({GroupItem(single)});
    EXPECT_EQ(widget.GetObservedGroupId(), single.GetId());
    EXPECT_EQ(widget.GetSelectedIndex(), 0);
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(picks.picks.empty());
    EXPECT_EQ(picks.picks.back().outputId, OutputAt(single, 0).GetId());

    // A group of two: shown, nothing picked.
    Select({GroupItem(pair)});
    EXPECT_EQ(widget.GetObservedGroupId(), pair.GetId());
    EXPECT_EQ(widget.GetDisplayRects().size(), 2u);
    EXPECT_EQ(widget.GetSelectedIndex(), -1);
    // Clearing the pick is announced too, as a record whose output id is not valid.
    EXPECT_FALSE(picks.picks.back().outputId.IsValid());

    // An output of it: its display.
    ItemIDInfo output;
    // The record carries no object pointer, so the ids and the type have to be enough to find the
    // output.
    output.type = ITEM_OUTPUT;
    output.id = OutputAt(pair, 1).GetId();
    output.parentId = pair.GetId();
    Select({output});
    EXPECT_EQ(widget.GetSelectedIndex(), 1);
    EXPECT_EQ(picks.picks.back().outputId, output.id);

    // A surface empties the widget and announces no display.
    const Qoxuid surfaceId = pair.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    ItemIDInfo surface;
    surface.type = ITEM_VS_OUTPUT;
    surface.id = surfaceId;
    surface.parentId = pair.GetId();
    Select({surface});
    EXPECT_FALSE(widget.GetObservedGroupId().IsValid());
    EXPECT_TRUE(widget.GetDisplayRects().empty());
    // Here the group id is invalid as well, unlike for the group of two above, where just the
    // output was missing.
    EXPECT_FALSE(picks.picks.back().groupId.IsValid());
    Qoxuid groupId, outputId, displayId;
    manager.GetGeometricCorrectionEditor()->GetCurrentGeometryId(groupId, outputId, displayId);
    EXPECT_FALSE(outputId.IsValid());
}

TEST_F(DisplaySelectionWidgetTest, ANewArrangementOrSpanLaysOutAgainAndPicksTheFirstDisplay)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    widget.resize(412, 212);
    // Starts on the second display, so that a return to the first can be seen.
    widget.ObserveOutputGroup(group.GetId(), OutputAt(group, 1).GetId());
    ASSERT_EQ(widget.GetSelectedIndex(), 1);
    const Qoxuid first = OutputAt(group, 0).GetId();

    // This is a copy. Changing it has no effect on the group until the manager is given it below.
    ScreenArrangement column = group.GetScreenArrangement();
    // One column and two rows keep room for both outputs.
    ASSERT_TRUE(column.ChangeSize(1, 2));
    manager.SetScreenArrangement(group.GetId(), column);
    ASSERT_EQ(widget.GetDisplayRects().size(), 2u);
    // The first output is now above the second, where it was to its left before.
    EXPECT_EQ(widget.GetDisplayRects()[1].top.outputId, first);
    EXPECT_EQ(widget.GetSelectedIndex(), 0);

    // Picks the second display again, or the last check would pass without the span change having
    // done anything.
    widget.setSelectedIndex(1, false);
    // Between these two calls the outputs are cut differently, so the widget has no displays to
    // show for a moment. After the second call both are cut in two, which gives four displays.
    OutputAt(group, 0).SetDisplaySpan({2, 1});
    OutputAt(group, 1).SetDisplaySpan({2, 1});
    EXPECT_EQ(widget.GetDisplayRects().size(), 4u);
    EXPECT_EQ(widget.GetSelectedIndex(), 0);
}

TEST_F(DisplaySelectionWidgetTest, ARemovedGroupOrAMissingOneEmptiesTheWidget)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    widget.resize(412, 212);
    widget.ObserveOutputGroup(group.GetId(), Qoxuid());
    // The reference to the group must not be used after this call.
    manager.RemoveGroup(true, group.GetId());
    EXPECT_FALSE(widget.GetObservedGroupId().IsValid());
    EXPECT_TRUE(widget.GetDisplayRects().empty());

    widget.ObserveOutputGroup(Qoxuid(12345), Qoxuid());
    EXPECT_TRUE(widget.GetDisplayRects().empty());
    // An unknown group leaves no frame either, whereas a group with unequal spans keeps its frame
    // and loses just its displays.
    EXPECT_TRUE(widget.GetFrameRect().isNull());
}

TEST_F(DisplaySelectionWidgetTest, ThePictureShowsTheFrameTheDisplaysAndTheSelection)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2);
    widget.resize(412, 212);
    widget.ObserveOutputGroup(group.GetId(), OutputAt(group, 0).GetId());
    // Paints the widget into a picture. The sample points below rest on the layout for 412 x 212:
    // the frame spans 0 to 412 across and 50 to 162 down, and the displays span 6 to 206 and 206
    // to 406.
    const QImage picture = widget.grab().toImage();

    EXPECT_EQ(QColor(picture.pixel(0, 100)), QoxDisplaySelectionWidget::outterBorderColor);
    // Between the frame and the second display, which is not picked.
    EXPECT_EQ(QColor(picture.pixel(407, 100)), QoxDisplaySelectionWidget::innerBorderColor);
    // Inside the second display, away from its label and the strip between.
    EXPECT_EQ(QColor(picture.pixel(390, 60)), QoxDisplaySelectionWidget::backGroundColor);
    // The strip between the two, 12 wide about x = 206.
    EXPECT_EQ(QColor(picture.pixel(206, 60)), QoxDisplaySelectionWidget::overlapBorderColor);
    // The first display's outline: a 3 pixel pen along its left edge.
    EXPECT_EQ(QColor(picture.pixel(5, 100)), QoxDisplaySelectionWidget::selectionBorderColor);
    // The edge lies at x = 6, so a pen 3 wide covers 5 to 7. The two samples are its outermost
    // pixels.
    EXPECT_EQ(QColor(picture.pixel(7, 100)), QoxDisplaySelectionWidget::selectionBorderColor);
}

TEST(ScreenArrangement, SwapsTwoDifferentOutputsOnly)
{
    ScreenArrangement arrangement;
    arrangement.Init(3, 1);
    // The cells are set directly, and their number has to match the 3 x 1 size given above.
    arrangement.cells = {Qoxuid(1), Qoxuid(2), Qoxuid(3)};
    EXPECT_FALSE(arrangement.SwapOutputs(Qoxuid(1), Qoxuid(9)));
    EXPECT_FALSE(arrangement.SwapOutputs(Qoxuid(2), Qoxuid(2)));
    // The two refused swaps, one with an id that is not there and one of an output with itself,
    // must leave the order untouched.
    EXPECT_EQ(arrangement.cells, (std::vector<Qoxuid>{Qoxuid(1), Qoxuid(2), Qoxuid(3)}));
    // The ids are given in the reverse of their cell order, which must make no difference.
    EXPECT_TRUE(arrangement.SwapOutputs(Qoxuid(3), Qoxuid(1)));
    EXPECT_EQ(arrangement.cells, (std::vector<Qoxuid>{Qoxuid(3), Qoxuid(2), Qoxuid(1)}));
}

// The form's display selection widget in the running editor, its group
// picked in the output tree; the pointer of the suite's X server clicks and
// drags on it.
class DisplaySelectionInWindow : public MainWindowFixture {
protected:
    static QoxDisplaySelectionWidget& Widget() { return *Form().displaySelectionWidget; }
    static void PickInTree(const QoxOutputGroup& group)
    {
        ASSERT_NE(Window().SelectOutputGroup(group.GetId()), nullptr);
        // The tree's selection reaches the widget through the event loop. The wait also asks for
        // visible, laid out displays, because the callers go on to use their rectangles.
        ASSERT_TRUE(ProcessUntil([&] {
            return Widget().GetObservedGroupId() == group.GetId() && Widget().isVisible() &&
                   !Widget().GetDisplayRects().empty();
        }));
    }
    static QPoint Centre(int display)
    {
        // The point is in the widget's coordinates. The index is not checked, so the displays must
        // be laid out already.
        return Widget().GetDisplayRects()[static_cast<size_t>(display)].rect.center().toPoint();
    }
    // Presses on one display, moves in small steps onto the other and lets
    // go there; each step waits for the toolkit to have run.
    static void Drag(int from, int to)
    {
        ZelTest::XPointer pointer;
        ASSERT_TRUE(pointer.IsOpen());
        // Both ends are taken in screen coordinates before the button goes down, so the path does
        // not depend on what the drag does to the layout.
        const QPoint start = Widget().mapToGlobal(Centre(from));
        const QPoint end = Widget().mapToGlobal(Centre(to));
        std::vector<QPoint> path;
        // Ten steps of a tenth each: centres 200 pixels apart give steps of 20. Multiplying before
        // dividing makes the tenth step land on the end point exactly.
        for (int i = 1; i <= 10; ++i)
            path.push_back(start + (end - start) * i / 10);
        // One pixel past the end and back adds two more movements over the target before the
        // button is let go.
        path.push_back(end + QPoint(1, 0));
        path.push_back(end);
        pointer.MoveTo(start.x(), start.y());
        // The press must wait until the toolkit sees the pointer over the widget, or it could land
        // somewhere else.
        ASSERT_TRUE(ProcessUntil([&] { return Widget().rect().contains(Widget().mapFromGlobal(QCursor::pos())); }));
        pointer.Button(1, true);
        // Lets the widget handle the press before the first movement arrives.
        Process();
        // The drag runs a loop of its own: the steps come from a timer.
        size_t step = 0;
        bool released = false;
        // Declared after the variables its callback refers to, so it is destroyed before them and
        // cannot fire into variables that are gone.
        QTimer steps;
        // The path has 10 + 2 = 12 points, one for each timeout. The thirteenth timeout lets the
        // button go, about 13 x 40 = 520 ms after the start.
        steps.setInterval(40);
        QObject::connect(&steps, &QTimer::timeout, [&] {
            if (step < path.size()) {
                pointer.MoveTo(path[step].x(), path[step].y());
                ++step;
            } else if (!released) {
                pointer.Button(1, false);
                released = true;
                steps.stop();
            }
        });
        steps.start();
        ASSERT_TRUE(ProcessUntil([&] { return released; }));
        // Gives the toolkit a turn to handle the release before the caller looks at the result.
        Process();
    }
};

TEST_F(DisplaySelectionInWindow, DraggingTheFirstDisplayOntoTheSecondSwapsTheOutputs)
{
    QoxOutputGroup* group = NewNamedGroup("Wall", 2);
    PickInTree(*group);
    // A copy, since the group's own cells change with the drop.
    const std::vector<Qoxuid> before = group->GetScreenArrangement().cells;
    ASSERT_EQ(before.size(), 2u);

    Drag(0, 1);

    // The drop may be handled after the drag helper returns, so the new order is waited for.
    ASSERT_TRUE(ProcessUntil([&] { return group->GetScreenArrangement().cells != before; }));
    EXPECT_EQ(group->GetScreenArrangement().cells, (std::vector<Qoxuid>{before[1], before[0]}));
    // Shown as it now is, the first display picked.
    EXPECT_EQ(Widget().GetDisplayRects()[0].outputId, before[1]);
    EXPECT_EQ(Widget().GetSelectedIndex(), 0);
    // Not an undo step.
    EXPECT_EQ(Undo().count(), 0);
}

TEST_F(DisplaySelectionInWindow, ADisplayOfASpanningOutputCannotBeDragged)
{
    QoxOutputGroup* group = NewNamedGroup("Wall", 2);
    // The span is set before the group is picked, so the widget lays out two displays for each
    // output from the start.
    for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it)
        it->second->SetDisplaySpan({2, 1});
    PickInTree(*group);
    ASSERT_EQ(Widget().GetDisplayRects().size(), 4u);
    const std::vector<Qoxuid> before = group->GetScreenArrangement().cells;

    // With two displays for each output, displays 0 and 2 belong to different outputs, so a drag
    // that took effect would change the cells.
    Drag(0, 2);

    EXPECT_EQ(group->GetScreenArrangement().cells, before);
    for (const auto& display : Widget().GetDisplayRects())
        EXPECT_FALSE(display.highlighted);
}

TEST_F(DisplaySelectionInWindow, AClickOnADisplaySelectsItsOutputInTheEditor)
{
    QoxOutputGroup* group = NewNamedGroup("Wall", 2);
    PickInTree(*group);
    const Qoxuid second = Widget().GetDisplayRects()[1].outputId;
    // Attached after the group was picked, so that the click's announcement is the one counted.
    PickRecorder picks(Widget());

    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const QPoint spot = Widget().mapToGlobal(Centre(1));
    pointer.MoveTo(spot.x(), spot.y());
    Process();
    pointer.Button(1, true);
    pointer.Button(1, false);

    // The click travels through the X server and the event loop, so its effect is waited for
    // rather than read at once.
    ASSERT_TRUE(ProcessUntil([&] { return Selection().GetSelectionType() == SELECTION_OUTPUT; }));
    ASSERT_EQ(Selection().GetSelectedItems().size(), 1u);
    EXPECT_EQ(Selection().GetSelectedItems()[0].id, second);
    EXPECT_EQ(Selection().GetSelectedItems()[0].parentId, group->GetId());
    // The header names the display; the pick did not come back to the widget.
    EXPECT_EQ(Form().lblViewType->text(), QStringLiteral("Display"));
    EXPECT_EQ(picks.picks.size(), 1u);
    EXPECT_EQ(Widget().GetSelectedIndex(), 1);
    // The output inspector follows the group.
    EXPECT_EQ(Form().groupName->text(), QStringLiteral("Wall"));

    // A surface picked in the editor empties the widget.
    QoxVirtualScreenOutput* surface = AddNamedSurface(*group, "Face");
    ASSERT_NE(Window().SelectVirtualScreenOutput(surface->GetId()), nullptr);
    ASSERT_TRUE(ProcessUntil([] { return Widget().GetDisplayRects().empty(); }));
    EXPECT_FALSE(Widget().GetObservedGroupId().IsValid());
}

} // namespace
