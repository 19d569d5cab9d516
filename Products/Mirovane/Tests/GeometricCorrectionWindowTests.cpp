/*
 * Checks the correction editor as wired into the main window, from the toolbar actions and buttons
 * through the controller to the model's editor, and a whole mouse drag with its undo. The fixture
 * takes the first span of the first output it finds and waits until the view has a usable size,
 * because mouse positions are derived from the view's current conversion. The drag test makes that
 * span current in the editor itself, and the fixture clears it again afterwards.
 */
#include <QPushButton>
#include <QtTest/QTest>

#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"
// Last: they bring the X headers.
#include "MainWindowFixture.h"

namespace {

// The correction editor as the running editor's main window sets it up,
// editing the first display of the mapping's first group.
class GeometricCorrectionWindow : public MainWindowFixture {
protected:
    // Every pointer is asserted before the next one is taken from it, so an empty mapping stops
    // here instead of crashing in a test body.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_FALSE(Groups().empty());
        group = Groups().front();
        ASSERT_GT(group->GetOutputCount(), 0);
        output = group->GetOutputIteratorBegin()->second;
        ASSERT_FALSE(output->GetSpanElements().empty());
        span = output->GetSpanElements().front();
        correction = span->GetGeometricCorrection();
        ASSERT_NE(correction, nullptr);
        ASSERT_NE(Controller(), nullptr);
        Window().show();
        // Waiting for visibility alone is not enough: the width shows that the layout has run, and
        // pixel positions depend on it.
        ASSERT_TRUE(ProcessUntil([] { return View()->isVisible() && View()->width() > 100; }));
    }
    // gtest runs this even after SetUp has failed, so the correction may still be null here.
    void TearDown() override
    {
        if (correction != nullptr)
            correction->SetEnabled(false);
        // Empty ids leave the editor without a current geometry, so it does not carry the span
        // over to whatever runs next.
        Manager().GetGeometricCorrectionEditor()->SetCurrentGeometryId(Qoxuid(), Qoxuid(), Qoxuid());
    }
    static QoxGeometricCorrectionEditorController* Controller() { return Window().GetGeometricCorrectionEditorController(); }
    static QoxGeometricCorrectionEditorWidget* View() { return Form().geometricCorrectionEditorWidget; }
    static QoxGeometricCorrectionEditor& Editor() { return *Manager().GetGeometricCorrectionEditor(); }
    // Inverts the converter, which only maps pixels to grid space, from its values at pixels (0,
    // 0) and (1, 1). This relies on each axis being linear, and the result is rounded to whole
    // pixels. Zoom and size enter through the converter, so a position must be computed after they
    // have settled.
    static QPoint At(Zel::Vector2D<float> p)
    {
        const QoxCoordinateConvertor& convertor = Controller()->GetConvertor();
        Zel::Vector2D<float> origin{0.0f, 0.0f};
        Zel::Vector2D<float> unit{0.0f, 0.0f};
        convertor.ConvertEditorToIdentitySpace(origin, {0.0f, 0.0f});
        convertor.ConvertEditorToIdentitySpace(unit, {1.0f, 1.0f});
        return QPointF((p.x - origin.x) / (unit.x - origin.x), (p.y - origin.y) / (unit.y - origin.y)).toPoint();
    }

    QoxOutputGroup* group = nullptr;
    QoxOutput* output = nullptr;
    QoxSpanElement* span = nullptr;
    QoxGeometricCorrection* correction = nullptr;
};

} // namespace

TEST_F(GeometricCorrectionWindow, TheWindowRegistersTheCorrectionViewAndItsButtonsAndSnapReachTheEditor)
{
    EXPECT_EQ(Controller()->GetEditor(), &Editor());
    ASSERT_TRUE(Editor().GetView());
    EXPECT_EQ(View()->GetController(), Controller());
    EXPECT_EQ(View()->GetBackgroundColor(), QColor(0, 0, 0, 255));
    // The view's size reaches the model's view.
    EXPECT_EQ(Editor().GetView()->width_, View()->width());

    // The starting state is read and not assumed, and the second trigger puts the action back as
    // it was.
    const bool snap = Form().actionSnap->isChecked();
    Form().actionSnap->trigger();
    EXPECT_EQ(Controller()->IsSnapping(), !snap);
    Form().actionSnap->trigger();
    EXPECT_EQ(Controller()->IsSnapping(), snap);

    Form().gcEditorZoomInButton->click();
    EXPECT_FLOAT_EQ(Editor().GetEditorSpaceSettings().zoom, 0.95f);
    Form().gcEditorZoomOutButton->click();
    Form().gcEditorZoomOutButton->click();
    // Zooming in multiplies by 0.95 and out by 1.05, so the steps do not cancel: one in and one
    // out give 0.9975, and the second step out gives about 1.0474. Only the reset returns to
    // exactly 1.
    EXPECT_NEAR(Editor().GetEditorSpaceSettings().zoom, 0.95f * 1.05f * 1.05f, 1e-6f);
    Form().gcEditorResetViewButton->click();
    EXPECT_FLOAT_EQ(Editor().GetEditorSpaceSettings().zoom, 1.0f);
}

TEST_F(GeometricCorrectionWindow, AMouseDragOnTheViewMovesACornerPointAndTheWindowsUndoPutsItBack)
{
    correction->SetEnabled(true);
    Editor().SetCurrentGeometryId(group->GetId(), output->GetId(), span->GetId());
    Process();
    auto* geometry = dynamic_cast<QoxGeometryGrid*>(correction->GetGeometry());
    ASSERT_NE(geometry, nullptr);
    SWControlPoint& corner = *geometry->GetGrid().GetCoreData().GetControlPointPointer(0, 0);
    // A copy, because corner is a live reference that the drag moves.
    const Zel::Vector2D<float> start = corner.position;
    const QPoint from = At(start);
    const QPoint to = At({start.x * 0.5f, start.y * 0.5f});
    QTest::mousePress(View(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        // Qt reports a move with no changed button but with the held ones in the buttons state.
        // Without the left button there, the view could not tell a drag from hovering.
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
    }
    QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    // The tolerance leaves room for the rounding of both mouse positions to whole pixels.
    EXPECT_NEAR(corner.position.x, start.x * 0.5f, 0.02f);
    EXPECT_NEAR(corner.position.y, start.y * 0.5f, 0.02f);
    // Press, four moves and release must merge into one command, so that a single undo brings the
    // corner all the way back.
    ASSERT_EQ(Undo().count(), 1);
    Window().GetUndoAction()->trigger();
    EXPECT_NEAR(corner.position.x, start.x, 1e-5f);
    EXPECT_NEAR(corner.position.y, start.y, 1e-5f);
}
