/*
 * Drives the geometry panel through the real main window: the tests click buttons, set boxes and
 * pick displays, then look at the grid, the undo stack and the widgets. The fixture creates a
 * group of two displays and picks the first, and its helpers read whatever correction the
 * inspector shows at that moment, so they follow every later pick. Selections travel through the
 * selection controller and the picker, and events have to be processed before the panel reflects
 * them. Grid buttons, interpolation buttons and the coordinate boxes are held to one undo step per
 * action, while the enable switch must leave the undo stack untouched.
 */
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionInspectorController.h"
#include "UI/QoxSegmentInterpolationEditor.h"
// Last: they bring the X headers.
#include "MainWindowFixture.h"

namespace {

// The "Geometry" panel of the running editor's "Correction" tab, following
// the display picked in the display selection widget.
class GeometricCorrectionInspector : public MainWindowFixture {
protected:
    // The window is shown first because Qt reports a widget as visible only when its ancestors
    // are, and later tests wait on isVisible(). A failed ASSERT in here makes gtest skip the test
    // body, so the tests may use the wall without checking it.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Window().show();
        wall = NewNamedGroup("Wall", 2);
        ASSERT_EQ(wall->GetOutputCount(), 2);
        // Picked before the tab is switched: the correction tab can be absent for some picks, and
        // QTabWidget ignores an index that it does not have.
        Pick(*wall, 0);
        Tabs().setCurrentIndex(1);
        Process();
    }
    // The group selected in the tree, then its display picked as a user does.
    static void Pick(QoxOutputGroup& group, int display)
    {
        // Events are processed after each of the two steps, so that the picker already works on
        // the new group when the index is set. The index counts the displays of that group only.
        Selection().GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{GroupItem(group)}, {});
        Process();
        Picker().setSelectedIndex(display, true);
        Process();
    }
    static QoxDisplaySelectionWidget& Picker() { return *Window().GetDisplaySelectionWidget(); }
    static QoxGeometricCorrectionInspectorController& Inspector()
    {
        return *Window().GetGeometricCorrectionInspectorController();
    }
    static QTabWidget& Tabs() { return *Form().inspectorTabs; }
    // Needs a picked display that has a correction, as the pointer is dereferenced directly. The
    // result changes with each pick, so a reference kept across a Pick() still means the earlier
    // display.
    static QoxGeometricCorrection& Shown() { return *Inspector().GetCurrentGeometricCorrection(); }
    // Works only while the shown correction's geometry is a grid, since the result of the cast is
    // used at once.
    static SWGridObject& Grid() { return dynamic_cast<QoxGeometryGrid*>(Shown().GetGeometry())->GetGrid(); }
    // The first row stands for the whole grid, so there must be at least one row.
    static int Columns() { return int(Grid().GetCoreData().rows.front().points.size()); }
    static int Rows() { return int(Grid().GetCoreData().rows.size()); }
    // Gives null both for an empty stack and when the newest command is of another kind, which is
    // why the tests assert on it before reading fields. QUndoStack::count() includes undone
    // commands, so after an undo this still returns the command that was undone.
    static const VirtScreenGridModCommand* LastGridCommand()
    {
        return Undo().count() == 0 ? nullptr
                                   : dynamic_cast<const VirtScreenGridModCommand*>(Undo().command(Undo().count() - 1));
    }
    // The list runs through the outputs in the group's iteration order and through the spans
    // within each, so with one span per output the index in it is the index of the output.
    static std::vector<QoxGeometricCorrection*> Corrections(const QoxOutputGroup& group)
    {
        std::vector<QoxGeometricCorrection*> all;
        for (auto it = group.GetOutputIteratorBegin(); it != group.GetOutputIteratorEnd(); ++it)
            for (QoxSpanElement* span : it->second->GetSpanElements())
                all.push_back(span->GetGeometricCorrection());
        return all;
    }
    // Replaces the selection rather than adding to it. The pairs are (row, column), so {1, 0} is
    // the first point of the second row.
    static void SelectPoints(std::initializer_list<std::pair<int, int>> points)
    {
        Grid().DeSelectAllControlPoints();
        for (const auto& [row, column] : points)
            Grid().GetCoreData().GetControlPointPointer(row, column)->selected = true;
        // The flags above are written straight into the points, so the update has to be sent by
        // hand for the inspector to learn about them.
        dynamic_cast<QoxGeometryGrid*>(Shown().GetGeometry())->SendControlPointSelectionUpdate();
        Process();
    }

    QoxOutputGroup* wall = nullptr;
};

} // namespace

// Goes from the wall to a draft group and back twice, leaving with index 1 current the first time
// and 0 the second, so that restoring the shown tab is told apart from simply showing the
// correction tab.
TEST_F(GeometricCorrectionInspector, TheCorrectionTabFollowsThePickedDisplayAndKeepsTheTabThatWasShown)
{
    ASSERT_NE(Inspector().GetCurrentGeometricCorrection(), nullptr);
    ASSERT_EQ(Tabs().indexOf(Form().correctionTab), 1);
    EXPECT_EQ(Tabs().tabText(1), QStringLiteral("Correction"));
    Tabs().setCurrentIndex(1);

    // A draft group has no correction tab.
    QoxOutputGroup* draft = NewNamedGroup("Draft", 1, true);
    Pick(*draft, 0);
    EXPECT_EQ(Tabs().indexOf(Form().correctionTab), -1);
    EXPECT_EQ(Tabs().count(), 1);

    // Back on the wall, the tab comes back, shown again.
    Pick(*wall, 1);
    EXPECT_EQ(Tabs().indexOf(Form().correctionTab), 1);
    EXPECT_EQ(Tabs().currentIndex(), 1);
    // The picker's rectangle carries the output and span ids, which lead to the model's
    // correction. Addresses are compared, so the inspector must show that very object and not one
    // with equal contents.
    const QoxDisplaySelectionWidget::DisplayRect& second = Picker().GetDisplayRects()[1];
    EXPECT_EQ(&Shown(), wall->GetOutput(second.outputId)->GetGeometricCorrection(second.spanElementId));

    // The settings tab shown when the tab went is the one shown after.
    Tabs().setCurrentIndex(0);
    Pick(*draft, 0);
    Pick(*wall, 0);
    EXPECT_EQ(Tabs().indexOf(Form().correctionTab), 1);
    EXPECT_EQ(Tabs().currentIndex(), 0);
}

TEST_F(GeometricCorrectionInspector, GridButtonsPushTheirModificationsAndFollowTheGridsLimits)
{
    // A fresh grid is the smallest one allowed, which the disabled remove buttons below depend on.
    EXPECT_EQ(Columns(), 2);
    // At two columns and rows nothing can be removed.
    EXPECT_FALSE(Form().gcRemovePointGridHButton->isEnabled());
    EXPECT_FALSE(Form().gcRemovePointGridVButton->isEnabled());
    EXPECT_TRUE(Form().gcAddPointGridHButton->isEnabled());
    EXPECT_TRUE(Form().gcAddRandomPointButton->isEnabled());

    struct Button {
        QPushButton* button;
        VirtScreenGridModCommand::EVSGRIDCOMMAND code;
    };
    // The order matters: the adds come before the removes, so each remove button is still enabled
    // when its turn comes, and the reset is last, so the grid is back at two columns after the
    // loop.
    const Button buttons[] = {{Form().gcAddPointGridHButton, VirtScreenGridModCommand::kAddColumn},
                              {Form().gcAddPointGridVButton, VirtScreenGridModCommand::kAddRow},
                              {Form().gcRemovePointGridHButton, VirtScreenGridModCommand::kRemoveColumn},
                              {Form().gcRemovePointGridVButton, VirtScreenGridModCommand::kRemoveRow},
                              {Form().gcGridResetButton, VirtScreenGridModCommand::kReset}};
    // Two of each added first, so that the removes are enabled.
    Form().gcAddPointGridHButton->click();
    Form().gcAddPointGridVButton->click();
    EXPECT_TRUE(Form().gcRemovePointGridHButton->isEnabled());
    EXPECT_TRUE(Form().gcRemovePointGridVButton->isEnabled());
    for (const Button& b : buttons) {
        // The checks are shared by all the buttons, so the object name is what tells which one
        // failed.
        SCOPED_TRACE(b.button->objectName().toStdString());
        const int before = Undo().count();
        b.button->click();
        // Fatal on purpose: without a new command, LastGridCommand() would return the one of the
        // previous button and the code check would mislead.
        ASSERT_EQ(Undo().count(), before + 1);
        ASSERT_NE(LastGridCommand(), nullptr);
        EXPECT_EQ(LastGridCommand()->code, b.code);
    }
    EXPECT_EQ(Columns(), 2);

    // Up to the most columns: no more columns, no added points; removing works.
    for (int i = 0; i < 40 && Form().gcAddPointGridHButton->isEnabled(); ++i)
        Form().gcAddPointGridHButton->click();
    // The loop ends at the disabled button, with 40 clicks as a bound in case it never gets
    // disabled. From 2 columns, 30 clicks adding one column each are enough for 32.
    EXPECT_GE(Columns(), 32);
    EXPECT_FALSE(Form().gcAddPointGridHButton->isEnabled());
    EXPECT_TRUE(Form().gcRemovePointGridHButton->isEnabled());
    // A point added freely brings both a column and a row, so the column limit alone blocks it,
    // while adding only a row stays possible.
    EXPECT_FALSE(Form().gcAddRandomPointButton->isEnabled());
    EXPECT_TRUE(Form().gcAddPointGridVButton->isEnabled());
}

TEST_F(GeometricCorrectionInspector, InterpolationButtonsAndTheSegmentEditorPushTheirKinds)
{
    // No point has been selected at this stage, so the button cannot depend on a selection. The
    // corner (0, 0) is read as a sample of the grid.
    Form().gcGridGlobalInterpolationCurvedButton->click();
    ASSERT_NE(LastGridCommand(), nullptr);
    EXPECT_EQ(LastGridCommand()->code, VirtScreenGridModCommand::kSetControlPointType);
    EXPECT_EQ(LastGridCommand()->controlPointType, CONTROLPOINT_CURVED);
    EXPECT_EQ(Grid().GetCoreData().GetControlPointPointer(0, 0)->type, CONTROLPOINT_CURVED);
    Form().gcGridGlobalInterpolationLinearButton->click();
    EXPECT_EQ(LastGridCommand()->controlPointType, CONTROLPOINT_STRAIGHT);
    EXPECT_EQ(Grid().GetCoreData().GetControlPointPointer(0, 0)->type, CONTROLPOINT_STRAIGHT);

    // A click on the segment editor's right arm, with one point selected.
    SelectPoints({{0, 0}});
    // The segment editor appears only after the selection has reached the panel, and a click
    // position computed from its size makes sense only once it is laid out.
    ASSERT_TRUE(ProcessUntil([] { return Form().gcSegmentInterpolationEditor->isVisible(); }));
    QoxSegmentInterpolationEditor& segments = *Form().gcSegmentInterpolationEditor;
    const int before = Undo().count();
    // Twenty pixels right of the centre lands on the right arm, which is segment 1 in the command
    // and in the editor.
    QTest::mouseClick(&segments, Qt::LeftButton, {}, QPoint(segments.width() / 2 + 20, segments.height() / 2));
    ASSERT_EQ(Undo().count(), before + 1);
    ASSERT_NE(LastGridCommand(), nullptr);
    EXPECT_EQ(LastGridCommand()->code, VirtScreenGridModCommand::kSetSegmentTypes);
    EXPECT_EQ(LastGridCommand()->gridElement, GRID_ELEMENT_SEGMENT_1);
    ASSERT_EQ(LastGridCommand()->controlPoints.size(), 1u);
    // Compared with what the editor shows after the click, so the check holds whichever type the
    // click switches to.
    EXPECT_EQ(LastGridCommand()->segmentTypes[1], segments.GetSegmentType(1));
}

TEST_F(GeometricCorrectionInspector, TheBoxesShowASharedCoordinateAndATypedValuePlacesEverySelectedPoint)
{
    // isVisibleTo() asks whether the panel would show if the window did, so the result rests on
    // the panel's own hidden state and not on the window being on screen.
    EXPECT_FALSE(Form().geometricalCorrectionInspectorPointContent->isVisibleTo(&Window()));
    // Two points of one column: one x, two y.
    const SWControlPoint& a = *Grid().GetCoreData().GetControlPointPointer(0, 0);
    const SWControlPoint& b = *Grid().GetCoreData().GetControlPointPointer(1, 0);
    ASSERT_FLOAT_EQ(a.position.x, b.position.x);
    ASSERT_NE(a.position.y, b.position.y);
    SelectPoints({{0, 0}, {1, 0}});
    EXPECT_TRUE(Form().geometricalCorrectionInspectorPointContent->isVisibleTo(&Window()));
    EXPECT_EQ(Inspector().GetSelectedControlPoints().size(), 2u);
    // The box counts output pixels from the left edge, so the grid's -1 reads as 0.
    EXPECT_DOUBLE_EQ(Form().gcPointXBox->value(), 0.0);
    // The text is checked and not the value, because a spin box has a number even when it displays
    // nothing. Two different y values leave no single one to show.
    EXPECT_TRUE(Form().gcPointYBox->text().isEmpty()) << Form().gcPointYBox->text().toStdString();
    EXPECT_FALSE(Form().gcPointXBox->text().isEmpty());

    // 200 output pixels from the left, for both, in one step.
    const int before = Undo().count();
    // setValue() emits valueChanged just as an edit in the box does. Both points have to move
    // within a single command.
    Form().gcPointXBox->setValue(200.0);
    ASSERT_EQ(Undo().count(), before + 1);
    const float width = float(wall->GetOutputIteratorBegin()->second->GetSpanResolution().x);
    // The grid's x runs from -1 to 1 over the width, hence the factor 2. With a width of 1000, 200
    // pixels give -1 + 400 / 1000 = -0.6.
    EXPECT_NEAR(a.position.x, -1.0f + 2.0f * 200.0f / width, 1e-4f);
    EXPECT_NEAR(b.position.x, -1.0f + 2.0f * 200.0f / width, 1e-4f);
    EXPECT_NE(a.position.y, b.position.y);
    Undo().undo();
    EXPECT_NEAR(a.position.x, -1.0f, 1e-5f);
    EXPECT_NEAR(b.position.x, -1.0f, 1e-5f);

    // Typing in the boxes never takes the application's shortcuts' keys.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Inspector().eventFilter(Form().gcPointXBox, &shortcut));
}

TEST_F(GeometricCorrectionInspector, TheSwitchTurnsTheCorrectionOfEveryDisplayOfTheGroup)
{
    // Collected before the switch is used, so that the display that is not shown gets checked as
    // well.
    const std::vector<QoxGeometricCorrection*> all = Corrections(*wall);
    ASSERT_EQ(all.size(), 2u);
    Form().gcEnableCheckbox->setChecked(true);
    for (const QoxGeometricCorrection* correction : all)
        EXPECT_TRUE(correction->IsEnabled());
    Form().gcEnableCheckbox->setChecked(false);
    for (const QoxGeometricCorrection* correction : all)
        EXPECT_FALSE(correction->IsEnabled());
    // Neither switching on nor switching off is an undo step.
    EXPECT_EQ(Undo().count(), 0);
    // Picking the other display shows its own state.
    all[1]->SetEnabled(true);
    Pick(*wall, 1);
    // Only the second display was enabled by hand, so a checkbox left over from the first one
    // would be unchecked and disagree.
    EXPECT_EQ(Form().gcEnableCheckbox->isChecked(), Shown().IsEnabled());
    all[1]->SetEnabled(false);
}

TEST_F(GeometricCorrectionInspector, TheAddPointButtonUnchecksOnceTheEditorAddedAPoint)
{
    Form().gcEnableCheckbox->setChecked(true);
    QoxGeometricCorrectionEditorController& editor = *Window().GetGeometricCorrectionEditorController();
    // The editor must work on the same correction as the panel, or the click below would add its
    // point to another grid.
    ASSERT_EQ(Manager().GetGeometricCorrectionEditor()->GetCurrentGeometryCorrection(), &Shown());
    Form().gcAddRandomPointButton->click();
    EXPECT_TRUE(Form().gcAddRandomPointButton->isChecked());
    EXPECT_TRUE(editor.IsAddPointModeOn());
    // One click in the middle of the correction view.
    QoxGeometricCorrectionEditorWidget& view = *Form().geometricCorrectionEditorWidget;
    // The view has to be on the visible page of the stack before its converter and the mouse
    // position are used.
    Form().stackedWidget->setCurrentIndex(0);
    ASSERT_TRUE(ProcessUntil([&] { return view.isVisible(); }));
    Zel::Vector2D<float> origin{0.0f, 0.0f};
    Zel::Vector2D<float> unit{0.0f, 0.0f};
    // The converter only goes from pixels to grid space, so its inverse is built from two samples:
    // pixel (0, 0) gives the offset and pixel (1, 1) the step per pixel. With an origin of -1 and
    // a step of 0.01, x = 0.3 lies at pixel 130.
    editor.GetConvertor().ConvertEditorToIdentitySpace(origin, {0.0f, 0.0f});
    editor.GetConvertor().ConvertEditorToIdentitySpace(unit, {1.0f, 1.0f});
    const QPoint at = QPointF((0.3f - origin.x) / (unit.x - origin.x), (0.2f - origin.y) / (unit.y - origin.y)).toPoint();
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
    EXPECT_FALSE(editor.IsAddPointModeOn());
    EXPECT_FALSE(Form().gcAddRandomPointButton->isChecked());
    // The new point cuts the 2 by 2 grid both ways, adding one column and one row.
    EXPECT_EQ(Columns(), 3);
    EXPECT_EQ(Rows(), 3);
    Form().gcEnableCheckbox->setChecked(false);
}
