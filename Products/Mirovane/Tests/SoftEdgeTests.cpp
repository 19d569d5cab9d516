/*
 * Drives the soft-edge controls of the running main window and compares the bars of the edge view,
 * the spin boxes and sliders, and the values the model holds for a display. A test usually builds
 * a wall, picks one of its displays and clicks a bar; that order matters, because the view has no
 * bars until a display is picked and the clicked bar decides which edge the controls write. Two
 * observers record what is announced, so tests can check how often something is sent as well as
 * its value. A second fixture runs the engine full screen and reads pixels back from its window.
 */
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <array>

#include <QGraphicsView>

#include "Engine/EngineAdapter.h"
#include "GPU/DisplaySettings.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "MainWindowFixture.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "UI/GeometricalCorrection/QoxSoftEdgeInspectorController.h"
#include "UI/GeometricalCorrection/QoxSoftEdgeSelectionController.h"
#include "UI/QoxDefaultValueSlider.h"
// After the toolkit: X11 defines None.
#include "ZelTest/WindowPixel.h"

namespace {

using Edge = std::array<int, 4>;

// Keeps every (group, output, display, edge) the soft-edge selection sends.
class EdgeRecorder : public T_CallbackObserver<EdgeRecorder> {
public:
    // Registering replays nothing: a recorder made after a pick starts with an empty list. Tests
    // therefore create it before the pick they want to see, or after the one they want to leave
    // out.
    explicit EdgeRecorder(QoxSoftEdgeSelectionController& controller)
    {
        RegisterCallback(controller.GetSelectionNotifier(), &EdgeRecorder::Picked);
    }
    // The cast is unchecked, which holds because the observer is registered with the selection
    // notifier alone. Registering it with a second notifier would need a check of the sender here.
    void Picked(Observable&, ObservableData* data)
    {
        const auto* pick = static_cast<const QoxSoftEdgeSelectionController::SelectionNotifier::Data*>(data);
        picks.push_back({pick->groupId, pick->outputId, pick->displayId, pick->edgeIndex});
    }
    std::vector<Edge> picks;
};

// Counts the soft-edge changes (kind 4) a group announces.
class SoftEdgeChanges : public T_CallbackObserver<SoftEdgeChanges> {
public:
    explicit SoftEdgeChanges(QoxOutputGroup& group)
    {
        RegisterCallback(group.GetOutputManagementNotifier(), &SoftEdgeChanges::Changed);
    }
    // Other kinds of change arrive through the same notifier, so the kind is compared before
    // counting; otherwise an unrelated announcement would spoil the checks for exactly one change.
    void Changed(Observable&, ObservableData* data)
    {
        if (static_cast<const QoxOutputGroup::OutputManagementNotifier::Data*>(data)->kind == 4)
            ++count;
    }
    // Adds up over the life of the observer. A test that checks several steps sets it back to 0
    // between them.
    int count = 0;
};

// The soft-edge page of the running editor's Correction tab.
class SoftEdgeTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The tab shown, so that its views have their fixed sizes.
        Form().inspectorTabs->setCurrentWidget(Form().correctionTab);
        // Lets the tab switch take effect before a test measures a view or maps a click into it.
        Process();
    }

    static QoxSoftEdgeSelectionController& Bars() { return *Window().GetSoftEdgeSelectionController(); }
    // A wall of two 800 x 600 displays side by side.
    static QoxOutputGroup* Wall()
    {
        // The 800 and 600 set here come back as the limits of the edge width: left and right edges
        // may be 800 wide, top and bottom ones 600.
        QoxOutputGroup* group = NewNamedGroup("Wall", 2);
        group->SetGroupResolution(800, 600, true, 0);
        Process();
        return group;
    }
    // Goes from a cell of the arrangement to the output id stored there and on to the output, so 0
    // is the left display and 1 the right one. A cell outside the arrangement throws from at()
    // instead of reading past the end.
    static QoxOutput& OutputAt(const QoxOutputGroup& group, int cell)
    {
        return *group.GetOutput(group.GetScreenArrangement().cells.at(static_cast<size_t>(cell)));
    }
    // Takes the first span element, so the output must have at least one; front() on an empty
    // container is undefined.
    static QoxSpanElement& DisplayOf(const QoxOutput& output) { return *output.GetSpanElements().front(); }
    // The output picked in the tree, as the user does: the display selection
    // shows its group and picks its display.
    static void PickOutput(const QoxOutputGroup& group, const QoxOutput& output)
    {
        // The item carries the group's id beside the output's own. It enters at the selection
        // controller and not at the bar view, so the way from the tree to the bars is exercised as
        // well.
        ItemIDInfo item;
        item.id = output.GetId();
        item.parentId = group.GetId();
        item.type = ITEM_OUTPUT;
        std::vector<ItemIDInfo> items{item};
        Selection().TreeSelectionChanged(items);
        Process();
    }
    // Builds the record EdgeRecorder would hold for this pick, in the same order: group, output,
    // display, edge. Equal arrays therefore mean that all four ids match.
    static Edge Pick(const QoxOutputGroup& group, const QoxOutput& output, int edge)
    {
        return {static_cast<int>(group.GetId().value), static_cast<int>(output.GetId().value),
                static_cast<int>(DisplayOf(output).GetId().value), edge};
    }
    static int SelectedBar()
    {
        // The index of a bar is its edge number: 0 left, 1 top, 2 right, 3 bottom. The result is
        // -1 both when there are no bars and when none is selected.
        const auto& elements = Bars().GetElements();
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i]->IsSelected())
                return static_cast<int>(i);
        return -1;
    }
    // The user's click on a bar of the view.
    static void ClickBar(int edge)
    {
        // The bar's rectangle is used as scene coordinates and mapped to the viewport, because a
        // graphics view gets its mouse events there and not on its outer frame. Without a picked
        // display there are no bars and at() throws.
        QGraphicsView& view = *Form().softEdgeSelectionGraphicsView;
        const QRectF bar = Bars().GetElements().at(static_cast<size_t>(edge))->boundingRect();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(bar.center()));
        Process();
    }
    // The colour the view shows in the middle of a bar.
    static QRgb BarColour(int edge)
    {
        // The viewport is rendered into an image, so the value is what was painted and not a
        // colour asked from the item. The mask drops the alpha byte: 0xFF646464 becomes 0x646464,
        // which the tests can compare directly.
        QGraphicsView& view = *Form().softEdgeSelectionGraphicsView;
        const QImage picture = view.viewport()->grab().toImage();
        const QRectF bar = Bars().GetElements().at(static_cast<size_t>(edge))->boundingRect();
        return picture.pixel(view.mapFromScene(bar.center())) & 0xFFFFFFu;
    }
    // Opens the slider's context menu and answers it: the entry of that
    // text is picked, or the menu is closed without a pick. The menu's
    // entries are given back.
    static QStringList AnswerContextMenu(QoxDefaultValueSlider& slider, const QString& pick)
    {
        // The list is filled by the timer while sendEvent is still running. That works because the
        // menu runs its own event loop inside the event, so the timer has to be started before the
        // event is sent.
        QStringList texts;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // Until the menu has opened there is no active popup; the handler then returns and
            // tries again 10 ms later.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            // Stopped before the menu is answered, since another tick while the menu is still up
            // would append its entries a second time.
            answer.stop();
            QAction* picked = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() == pick)
                    picked = action;
            }
            // The entry is clicked at its place in the menu instead of being triggered, so the
            // menu's own mouse handling takes part. A pick that matches no entry leaves the
            // pointer null and closes the menu.
            if (picked != nullptr)
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(picked).center());
            else
                menu->close();
        });
        answer.start();
        const QPoint at = slider.rect().center();
        // A context menu event needs the position twice, relative to the slider and on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, slider.mapToGlobal(at));
        QApplication::sendEvent(&slider, &event);
        return texts;
    }
};

TEST_F(SoftEdgeTest, TheSoftEdgeSlidersResetToTheirDefaultFromTheirContextMenu)
{
    QoxDefaultValueSlider* sliders[] = {Form().hsseWidth,      Form().hsseCurve,      Form().hsseCenter,
                                        Form().hsseBrightness, Form().hsseContrast,   Form().hsseLinkedGamma,
                                        Form().hsseGammaRed,   Form().hsseGammaGreen, Form().hsseGammaBlue};
    // The pointer type already fixes the C++ class. The name from the meta object adds that the
    // class declares one of its own; without that it would report its base class.
    for (QoxDefaultValueSlider* slider : sliders)
        EXPECT_STREQ(slider->metaObject()->className(), "QoxDefaultValueSlider");

    QoxDefaultValueSlider& curve = *Form().hsseCurve;
    // The default and the value differ on purpose: a slider emits valueChanged only when its value
    // really changes, so resetting from 100 to 100 would send nothing to count.
    curve.defaultValue = 100;
    curve.setValue(250);
    // Created after the value is set to 250, so the spy counts what the menu causes and nothing
    // earlier.
    QSignalSpy changes(&curve, &QSlider::valueChanged);
    EXPECT_EQ(AnswerContextMenu(curve, QString()), QStringList{QStringLiteral("Reset to default")});
    EXPECT_EQ(curve.value(), 250);
    EXPECT_EQ(changes.count(), 0);
    AnswerContextMenu(curve, QStringLiteral("Reset to default"));
    EXPECT_EQ(curve.value(), 100);
    // Fatal on failure, because the next line reads the first recorded signal.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.front().front().toInt(), 100);

    // An owner that never set a default resets to 0.
    QoxDefaultValueSlider fresh;
    // The range makes 0 differ from the minimum of -10, so a reset to the default cannot be
    // confused with a reset to the lower end.
    fresh.setRange(-10, 10);
    fresh.setValue(7);
    AnswerContextMenu(fresh, QStringLiteral("Reset to default"));
    EXPECT_EQ(fresh.value(), 0);
}

} // namespace

namespace {

TEST_F(SoftEdgeTest, TheViewFramesTheDisplayWithFourBarsColouredByTheirEdge)
{
    QoxOutputGroup* wall = Wall();
    QoxOutput& left = OutputAt(*wall, 0);
    // The bar rectangles below belong to this view size, so another size ends the test here
    // instead of giving four confusing mismatches.
    ASSERT_EQ(Form().softEdgeSelectionGraphicsView->size(), QSize(217, 150));
    PickOutput(*wall, left);
    ASSERT_EQ(Bars().GetElements().size(), 4u);
    // Left, top, right, bottom. The bars meet without overlapping: across, 15 + 157 = 172 is where
    // the right bar starts and 187 where it ends; down, 15 + 90 = 105 is where the bottom bar
    // starts and 120 where it ends.
    const QRectF bars[] = {{0, 15, 15, 90}, {15, 0, 157, 15}, {172, 15, 15, 90}, {15, 105, 157, 15}};
    for (int edge = 0; edge < 4; ++edge)
        EXPECT_EQ(Bars().GetElements()[size_t(edge)]->boundingRect(), bars[edge]) << "edge " << edge;

    // Only the right edge of the left display blends.
    QoxSpanElement& display = DisplayOf(left);
    for (uint8_t edge = 0; edge < 4; ++edge)
        display.SetSEWidth(static_cast<QoxSpanElement::EdgeIndex>(edge), edge == 2 ? 120u : 0u);
    Process();
    // Grey stands for an edge of width 0, blue for one that blends. Bar 0 is the selected one
    // after a first pick and is still grey, so the colour in the middle follows the width and not
    // the selection.
    EXPECT_EQ(BarColour(0), 0x646464u);
    EXPECT_EQ(BarColour(1), 0x646464u);
    EXPECT_EQ(BarColour(2), 0x3E8BD2u);
    EXPECT_EQ(BarColour(3), 0x646464u);

    // A soft-edge change repaints without a new pick.
    EdgeRecorder recorder(Bars());
    display.SetSEWidth(QoxSpanElement::EdgeLeft, 40);
    Process();
    EXPECT_EQ(BarColour(0), 0x3E8BD2u);
    EXPECT_TRUE(recorder.picks.empty());
}

TEST_F(SoftEdgeTest, EachDisplayRemembersItsEdgeUntilANewMapping)
{
    QoxOutputGroup* wall = Wall();
    QoxOutput& left = OutputAt(*wall, 0);
    QoxOutput& right = OutputAt(*wall, 1);
    EdgeRecorder recorder(Bars());

    PickOutput(*wall, left);
    EXPECT_EQ(SelectedBar(), 0);
    // back() on an empty vector is undefined, so the test stops here if the pick sent nothing.
    ASSERT_FALSE(recorder.picks.empty());
    EXPECT_EQ(recorder.picks.back(), Pick(*wall, left, 0));
    ClickBar(1);
    EXPECT_EQ(SelectedBar(), 1);
    EXPECT_EQ(recorder.picks.back(), Pick(*wall, left, 1));
    EXPECT_EQ(Window().GetSoftEdgeInspectorController()->GetSelectedEdge(), 1);

    PickOutput(*wall, right);
    EXPECT_EQ(recorder.picks.back(), Pick(*wall, right, 0));
    // The two displays get different edges, 1 and 3, neither of them the starting edge 0. With one
    // memory shared by both, the left display would come back with 3 instead of 1.
    ClickBar(3);
    PickOutput(*wall, left);
    EXPECT_EQ(SelectedBar(), 1);
    EXPECT_EQ(recorder.picks.back(), Pick(*wall, left, 1));
    PickOutput(*wall, right);
    EXPECT_EQ(recorder.picks.back(), Pick(*wall, right, 3));

    // The id is copied before the mapping is replaced, because the output and its display must not
    // be touched afterwards.
    const Qoxuid display = DisplayOf(left).GetId();
    const Edge last = recorder.picks.back();
    Core().NewMapping();
    Process();
    // The new mapping picks its own first group: nothing of the old wall stays.
    EXPECT_NE(recorder.picks.back(), last);
    EXPECT_NE(recorder.picks.back(), (Edge{-1, -1, -1, -1}));
    // The old display's edge was 1; a display with nothing remembered answers 0.
    EXPECT_EQ(Bars().GetRememberedEdge(display), 0);
}

TEST_F(SoftEdgeTest, NoDisplayOrAMissingGroupSendsMinusOneFourTimes)
{
    QoxOutputGroup* wall = Wall();
    PickOutput(*wall, OutputAt(*wall, 0));
    EdgeRecorder recorder(Bars());
    QoxVirtualScreenOutput* surface = AddNamedSurface(*wall, "s");
    // A surface is selected in place of an output, so no display belongs to the selection and the
    // view has to drop its bars.
    std::vector<ItemIDInfo> items{SurfaceItem(*surface)};
    Selection().TreeSelectionChanged(items);
    Process();
    ASSERT_FALSE(recorder.picks.empty());
    EXPECT_EQ(recorder.picks.back(), (Edge{-1, -1, -1, -1}));
    EXPECT_TRUE(Bars().GetElements().empty());

    // Cleared so that the size of 1 below counts what the direct call sends, and nothing from the
    // selection before it.
    recorder.picks.clear();
    Bars().ObserveOutputGroup(Qoxuid(12345), Qoxuid(1), Qoxuid(2));
    ASSERT_EQ(recorder.picks.size(), 1u);
    EXPECT_EQ(recorder.picks.back(), (Edge{-1, -1, -1, -1}));
}

TEST_F(SoftEdgeTest, TheWidthIsBoundByTheDisplaysWidthOrHeightAndTheOtherValuesByTheirRanges)
{
    QoxOutputGroup* wall = Wall();
    QoxOutput& left = OutputAt(*wall, 0);
    PickOutput(*wall, left);
    Ui_QoxMainWindow& f = Form();
    struct Case {
        int edge;
        double maximum;
    };
    // Edges 0 and 2 run down the sides and take their limit from the width of 800; edges 1 and 3
    // run along the top and bottom and take it from the height of 600.
    for (const Case c : {Case{0, 800}, Case{1, 600}, Case{2, 800}, Case{3, 600}}) {
        SCOPED_TRACE("edge " + std::to_string(c.edge));
        ClickBar(c.edge);
        EXPECT_EQ(f.softEdgeWidth->maximum(), c.maximum);
        // The width slider counts in the same unit as its spin box. The other sliders hold a
        // hundred times the value of theirs.
        EXPECT_EQ(f.hsseWidth->maximum(), static_cast<int>(c.maximum));
        const auto edge = static_cast<QoxSpanElement::EdgeIndex>(c.edge);
        EXPECT_EQ(f.softEdgeWidth->value(), DisplayOf(left).GetSEWidth(edge));
        EXPECT_EQ(f.hsseWidth->defaultValue, static_cast<int>(DisplayOf(left).GetDefaultSEWidth(edge)));
    }
    struct Range {
        QDoubleSpinBox* box;
        QoxDefaultValueSlider* slider;
        double minimum;
        double maximum;
        double step;
        int sliderDefault;
    };
    // Slider defaults are in slider units: 240 for a gamma is 2.4, and 100 for the curve is 1.0.
    const Range ranges[] = {
        {f.softEdgeCurve, f.hsseCurve, 0, 4, 0.1, 100},
        {f.softEdgeCenter, f.hsseCenter, 0, 1, 0.05, 50},
        {f.softEdgeBrightness, f.hsseBrightness, 0, 1, 0.01, 50},
        {f.softEdgeContrast, f.hsseContrast, 0, 1, 0.01, 0},
        {f.softEdgeGamma, f.hsseLinkedGamma, 1, 4, 0.1, 240},
        {f.softEdgeGammaRed, f.hsseGammaRed, 1, 4, 0.1, 240},
        {f.softEdgeGammaGreen, f.hsseGammaGreen, 1, 4, 0.1, 240},
        {f.softEdgeGammaBlue, f.hsseGammaBlue, 1, 4, 0.1, 240},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.box->objectName().toStdString());
        EXPECT_EQ(r.box->minimum(), r.minimum);
        EXPECT_EQ(r.box->maximum(), r.maximum);
        // Steps such as 0.1 have no exact binary form, hence the tolerant comparison. The limits
        // are whole numbers and can be compared exactly.
        EXPECT_DOUBLE_EQ(r.box->singleStep(), r.step);
        EXPECT_EQ(r.box->decimals(), 2);
        // Whole limits times 100 are exact in a double, so the cast cuts nothing off: 4 gives 400.
        EXPECT_EQ(r.slider->minimum(), static_cast<int>(r.minimum * 100));
        EXPECT_EQ(r.slider->maximum(), static_cast<int>(r.maximum * 100));
        EXPECT_EQ(r.slider->defaultValue, r.sliderDefault);
    }
}

TEST_F(SoftEdgeTest, ASliderWritesTheModelOnceThroughItsSpinBoxAndATypedValueMovesTheSlider)
{
    QoxOutputGroup* wall = Wall();
    QoxOutput& left = OutputAt(*wall, 0);
    PickOutput(*wall, left);
    ClickBar(2);
    Ui_QoxMainWindow& f = Form();
    // Registered after the pick and the click, so the count begins with the slider's own write.
    SoftEdgeChanges changes(*wall);

    f.hsseCurve->setValue(250);
    EXPECT_DOUBLE_EQ(f.softEdgeCurve->value(), 2.5);
    EXPECT_DOUBLE_EQ(DisplayOf(left).GetSECurve(QoxSpanElement::EdgeRight), 2.5);
    // The slider sets the spin box and the spin box writes the model. A slider that also wrote the
    // model itself would make this 2.
    EXPECT_EQ(changes.count, 1);

    // 0.29 is kept as 0.2899...: the slider stays where it was put.
    f.hsseCenter->setValue(29);
    EXPECT_DOUBLE_EQ(f.softEdgeCenter->value(), 0.29);
    // 0.29 * 100 comes out just below 29 in a double. Cut to an integer it would be 28, and the
    // slider would jump back by one under the user's hand.
    EXPECT_EQ(f.hsseCenter->value(), 29);
    EXPECT_DOUBLE_EQ(DisplayOf(left).GetSECenter(QoxSpanElement::EdgeRight), 0.29);

    changes.count = 0;
    // The model keeps whole numbers and cuts the fraction off: 321.7 becomes 321, not 322, and the
    // slider follows with the same number.
    f.softEdgeWidth->setValue(321.7);
    EXPECT_EQ(DisplayOf(left).GetSEWidth(QoxSpanElement::EdgeRight), 321u);
    EXPECT_EQ(f.hsseWidth->value(), 321);
    EXPECT_EQ(changes.count, 1);
    f.hsseWidth->setValue(200);
    EXPECT_EQ(DisplayOf(left).GetSEWidth(QoxSpanElement::EdgeRight), 200u);

    // Brightness and contrast belong to the display's colour correction and not to the selected
    // edge. The first is set through the box and the second through the slider, so both directions
    // are covered.
    f.softEdgeBrightness->setValue(0.75);
    EXPECT_EQ(f.hsseBrightness->value(), 75);
    EXPECT_DOUBLE_EQ(DisplayOf(left).GetColorCorrection().brightness, 0.75);
    f.hsseContrast->setValue(30);
    EXPECT_DOUBLE_EQ(DisplayOf(left).GetColorCorrection().contrast, 0.3);
    // The other display keeps its own values.
    EXPECT_DOUBLE_EQ(DisplayOf(OutputAt(*wall, 1)).GetColorCorrection().brightness, 0.5);

    // Reset to default through the slider's menu reaches the model too.
    f.hsseCurve->setValue(f.hsseCurve->defaultValue);
    EXPECT_DOUBLE_EQ(DisplayOf(left).GetSECurve(QoxSpanElement::EdgeRight), 1.0);
}

TEST_F(SoftEdgeTest, LinkedGammasSetAllThreeChannelsAndUnlinkingShowsTheChannelControls)
{
    QoxOutputGroup* wall = Wall();
    QoxOutput& left = OutputAt(*wall, 0);
    PickOutput(*wall, left);
    Ui_QoxMainWindow& f = Form();
    // The steps below assume linked gammas. Page 0 of the stack holds the linked control, page 1
    // the three channel controls.
    ASSERT_TRUE(f.softEdgeLinkGammas->isChecked());
    EXPECT_EQ(f.gammaStackWidget->currentIndex(), 0);

    f.hsseLinkedGamma->setValue(180);
    // A reference, not a copy: the later checks read the current values through it, which relies
    // on the display keeping the same correction object.
    const QoxSpanColorCorrection& colour = DisplayOf(left).GetColorCorrection();
    EXPECT_DOUBLE_EQ(colour.gammaRed, 1.8);
    EXPECT_DOUBLE_EQ(colour.gammaGreen, 1.8);
    EXPECT_DOUBLE_EQ(colour.gammaBlue, 1.8);
    EXPECT_TRUE(colour.linkGammas);

    f.softEdgeLinkGammas->setChecked(false);
    EXPECT_EQ(f.gammaStackWidget->currentIndex(), 1);
    EXPECT_FALSE(colour.linkGammas);
    f.softEdgeGammaGreen->setValue(3.1);
    EXPECT_DOUBLE_EQ(colour.gammaGreen, 3.1);
    // Red is compared with its own box, so the check shows that changing green to 3.1 left red's
    // box and its model value in agreement.
    EXPECT_DOUBLE_EQ(colour.gammaRed, f.softEdgeGammaRed->value());
    EXPECT_EQ(f.hsseGammaGreen->value(), 310);

    // Picked again, the display shows its own state.
    PickOutput(*wall, OutputAt(*wall, 1));
    EXPECT_EQ(f.gammaStackWidget->currentIndex(), 0);
    PickOutput(*wall, left);
    EXPECT_FALSE(f.softEdgeLinkGammas->isChecked());
    EXPECT_EQ(f.gammaStackWidget->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(f.softEdgeGammaGreen->value(), 3.1);
}

TEST_F(SoftEdgeTest, TheSwitchesTurnTheGroupsSoftEdgesAndEveryDisplaysColourTransform)
{
    QoxOutputGroup* wall = Wall();
    QoxOutput& left = OutputAt(*wall, 0);
    PickOutput(*wall, left);
    Ui_QoxMainWindow& f = Form();

    // Flipped from whatever state it is in, so the box changes in either case; setting it to a
    // fixed state might change nothing. The checks then compare with the box itself.
    f.seEnableCheckbox->setChecked(!f.seEnableCheckbox->isChecked());
    QoxSoftEdgeMatrix matrix;
    wall->GetSEMatrix(matrix);
    EXPECT_EQ(matrix.softEdgesEnabled, f.seEnableCheckbox->isChecked());
    EXPECT_EQ(DisplayOf(left).IsSoftEdgeProcessingEnabled(), f.seEnableCheckbox->isChecked());

    // The left display alone is picked, yet both must follow the switch, so the loops visit both
    // cells.
    f.poEnableCheckbox->setChecked(true);
    for (int cell = 0; cell < 2; ++cell)
        EXPECT_TRUE(DisplayOf(OutputAt(*wall, cell)).IsColorTransformEnabled()) << "display " << cell;
    DisplayOf(OutputAt(*wall, 1)).SetColorTransformEnabled(true);
    f.poEnableCheckbox->setChecked(false);
    for (int cell = 0; cell < 2; ++cell)
        EXPECT_FALSE(DisplayOf(OutputAt(*wall, cell)).IsColorTransformEnabled()) << "display " << cell;
}

} // namespace

namespace {

// The editor's engine full screen on the suite's X server, whose one
// display is the first group of a new mapping.
class SoftEdgeOnDisplay : public SoftEdgeTest {
protected:
    void TearDown() override
    {
        // Undone in the reverse order of the test: full screen ends before the group is disabled.
        // The base class comes last because the form and the groups are still used here.
        Form().actionGo_Fullscreen->setChecked(false);
        Process();
        if (!Groups().empty())
            Groups().front()->SetEnable(false, true);
        SoftEdgeTest::TearDown();
    }

    // The full-screen window the engine drew; 0 before it has one.
    static unsigned long OutputWindow()
    {
        EngineAdapter* adapter = Core().GetEngineAdapter();
        if (adapter == nullptr || !adapter->GetDisplaySettings())
            return 0;
        // Takes the first enabled output that has a window and is not the GUI view. The cast skips
        // windows of another kind, since their handle could not be read as an X window.
        for (const auto& output : adapter->GetDisplaySettings()->outputs_)
            if (output && output->enabled_ && output->outputWindow_ && !output->isGUIView_)
                if (auto* window = dynamic_cast<GPU::X11OutputWindow*>(output->outputWindow_.get()))
                    return window->GetWindow();
        return 0;
    }
    // The summed red, green and blue of a column of the window, every
    // tenth row.
    static long Column(unsigned long window, int x)
    {
        long sum = 0;
        // Rows 5, 15 and so on up to 985 make 99 samples, so a column sums to at most 99 * 765 =
        // 75735. The window must be at least 986 rows high.
        for (int y = 5; y < 995; y += 10) {
            const std::array<int, 3> rgb = ZelTest::WindowPixel(window, x, y);
            sum += rgb[0] + rgb[1] + rgb[2];
        }
        return sum;
    }
};

TEST_F(SoftEdgeOnDisplay, ALeftSoftEdgeSetInTheInspectorDimsTheFullScreenPictureTowardsTheLeftBorder)
{
    ASSERT_FALSE(Groups().empty());
    QoxOutputGroup& group = *Groups().front();
    ASSERT_EQ(group.GetOutputCount(), 1);
    QoxOutput& display = *group.GetOutputIteratorBegin()->second;
    Trigger(Form().actionSet_Output_Test_Screen);
    // On the desktop's own mode: the server has no other.
    group.SetGroupScreenMode(1);
    group.SetEnable(true, true);
    Form().actionGo_Fullscreen->setChecked(true);
    unsigned long window = 0;
    // The predicate assigns the handle as it polls. After a timeout it is still 0, and the
    // assertion below ends the test before a pixel is read.
    ProcessUntil([&] { return (window = OutputWindow()) != 0; });
    ASSERT_NE(window, 0u);
    // The test picture is shown before the edge is set.
    long before[3] = {};
    // Column 4 lies at the border, 150 inside the 400 wide edge and 1000 well beyond it.
    const int columns[3] = {4, 150, 1000};
    // All three sums must be above 0, because they are the divisors of the ratios later. Each poll
    // overwrites them, so the values kept are those of the last one.
    ASSERT_TRUE(ProcessUntil([&] {
        for (int i = 0; i < 3; ++i)
            before[i] = Column(window, columns[i]);
        return before[0] > 0 && before[1] > 0 && before[2] > 0;
    })) << before[0] << " " << before[1] << " " << before[2];

    PickOutput(group, display);
    ClickBar(0);
    Form().seEnableCheckbox->setChecked(true);
    // With the old text selected the typed digits replace it; otherwise they would be inserted
    // into it. Return commits the number.
    Form().softEdgeWidth->setFocus();
    Form().softEdgeWidth->selectAll();
    QTest::keyClicks(Form().softEdgeWidth, QStringLiteral("400"));
    QTest::keyClick(Form().softEdgeWidth, Qt::Key_Return);
    EXPECT_EQ(DisplayOf(display).GetSEWidth(QoxSpanElement::EdgeLeft), 400u);

    // The ramp: each column against its own picture before, nearly black at
    // the border, dimmer inside the edge than beyond it (soft-edge
    // processing may change the whole picture's levels).
    long after[3] = {};
    const auto ratio = [&](int i) { return static_cast<double>(after[i]) / static_cast<double>(before[i]); };
    // Polled, because the engine draws the new edge some time after the model has changed. If
    // column 1000 keeps 0.8 of its light, the border must fall below 0.16, and column 150 must lie
    // above the border but below 0.72.
    EXPECT_TRUE(ProcessUntil([&] {
        for (int i = 0; i < 3; ++i)
            after[i] = Column(window, columns[i]);
        return ratio(0) < 0.2 * ratio(2) && ratio(0) < ratio(1) && ratio(1) < 0.9 * ratio(2);
    })) << after[0] << " " << after[1] << " " << after[2] << " from " << before[0] << " " << before[1] << " "
        << before[2];
}

} // namespace
