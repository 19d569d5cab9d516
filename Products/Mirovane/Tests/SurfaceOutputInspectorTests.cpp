/*
 * Runs the inspector that edits a surface's output side, and the mask thumbnail widget, inside the
 * test process with simulated mouse input. The thumbnail tests use a bare widget, while the others
 * share a fixture that builds the main window, adds a surface to the first group and picks it as
 * the output editor would. Each step then goes through a button, the grid or the undo history.
 * Afterwards the test compares the model, the widgets and the number of undo steps, since an edit
 * must reach all three. Events have to be processed between an action and its checks, which most
 * fixture helpers do themselves.
 */
#include <memory>
#include <vector>

#include <QDoubleSpinBox>
#include <QMenu>
#include <QSettings>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ApplicationMode.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxMaskThumbnailWidget.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxSegmentInterpolationEditor.h"
#include "UI/QoxVirtualScreenOutputInspectorController.h"
// Last: it brings the X server's headers.
#include "MainWindowFixture.h"

namespace {

// The thumbnail is rendered alone into an image, so single pixels can be compared without a main
// window.
TEST(MaskThumbnail, AnEmptyThumbnailIsAGreySquareAndAPictureIsDrawnAtTheOrigin)
{
    QoxMaskThumbnailWidget thumbnail;
    thumbnail.resize(64, 64);
    // Only DrawChildren is passed, so the widget's window background is left out, and whatever the
    // widget does not paint keeps the transparent fill that the alpha check further down relies
    // on.
    const auto shot = [&] {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        thumbnail.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage empty = shot();
    // The points start one pixel in from the left and top but reach the last pixel at the right
    // and bottom, so an outline is allowed on the first row and column only.
    for (const QPoint at : {QPoint(1, 1), QPoint(32, 32), QPoint(63, 63), QPoint(63, 1), QPoint(1, 63)})
        EXPECT_EQ(empty.pixel(at), qRgb(100, 100, 100)) << at.x() << ", " << at.y();
    // The painter's own pen outlines the square.
    EXPECT_EQ(empty.pixel(0, 0), qRgb(0, 0, 0));

    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(qRgb(200, 20, 30));
    thumbnail.SetThumbNail(&picture);
    EXPECT_TRUE(thumbnail.HasThumbNail());
    // Repainting the source after handing it over tells a copy from a kept pointer: a widget that
    // still read this image would now show blue.
    picture.fill(qRgb(0, 0, 255));
    const QImage shown = shot();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(200, 20, 30)) << "the widget keeps its own copy";
    EXPECT_EQ(shown.pixel(15, 7), qRgb(200, 20, 30));
    // The picture is 16 x 8, so (20, 20) lies outside it, and the grey square must not be painted
    // behind a picture either.
    EXPECT_EQ(qAlpha(shown.pixel(20, 20)), 0) << "nothing beyond the picture";

    // Null takes the picture away and brings the grey square back.
    thumbnail.SetThumbNail(nullptr);
    EXPECT_FALSE(thumbnail.HasThumbNail());
    EXPECT_EQ(shot().pixel(32, 32), qRgb(100, 100, 100));
}

TEST(MaskThumbnail, TheLeftButtonClicksAndTheRightButtonRightClicks)
{
    QoxMaskThumbnailWidget thumbnail;
    thumbnail.resize(64, 64);
    int clicks = 0;
    int rightClicks = 0;
    QObject::connect(&thumbnail, &QoxMaskThumbnailWidget::clicked, [&] { ++clicks; });
    QObject::connect(&thumbnail, &QoxMaskThumbnailWidget::rightclicked, [&] { ++rightClicks; });
    QTest::mouseClick(&thumbnail, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&thumbnail, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(&thumbnail, Qt::MiddleButton, {}, QPoint(10, 10));
    // This press has no release, so the count has to stay at the one full left click; the middle
    // button before it adds to neither counter.
    QTest::mousePress(&thumbnail, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1) << "a press alone is no click";
    EXPECT_EQ(rightClicks, 1);
}

// The running editor with a surface of the mapping's first group picked as
// the output editor picks it.
class SurfaceOutputInspector : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The assertion ends SetUp before front() is called on an empty list.
        ASSERT_FALSE(Groups().empty());
        group_ = Groups().front();
    }

    // The surface is made on the group itself and not through a command, so the undo history is
    // still empty when a test starts counting steps.
    QoxVirtualScreenOutput* AddSurface(EVIRTSCREENTGEOMTYPE type) const
    {
        QoxVirtualScreenOutput* surface =
            group_->GetVirtualScreenOutput(group_->CreateAndInitVirtualScreen(type, VSGEOM_ROTRECTANGLE, true));
        Process();
        return surface;
    }
    // Reports the surface together with its sampling, the item of its input side, as one selection
    // change. The sampling item carries its own id but names the surface's group as parent.
    static void Pick(QoxVirtualScreenOutput& surface)
    {
        ItemIDInfo sampling;
        sampling.object = surface.GetSampling();
        sampling.id = surface.GetSampling()->GetId();
        sampling.parentId = surface.GetGroupId();
        sampling.type = ITEM_VS_SAMPLING;
        const ItemIDInfo outputs[] = {SurfaceItem(surface)};
        const ItemIDInfo samplings[] = {sampling};
        Selection().GraphicalEditorSelectionChanged(outputs, samplings);
        Process();
    }
    // The surface must hold a grid at the time of the call: for a rotated rectangle the cast gives
    // null, which must not be dereferenced.
    static QoxGeometryGrid& Grid(QoxVirtualScreen& surface)
    {
        return *dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry());
    }
    // Returns a reference into the live model, which lets SelectPoints write to the points. The
    // tests ask for it again at each check instead of keeping it across clicks and undos.
    static SWGridObjectCoreData& Core(QoxVirtualScreen& surface) { return Grid(surface).GetGrid().GetCoreData(); }
    // Selects these (row, column) points as a click in the output editor does.
    static void SelectPoints(QoxVirtualScreen& surface, std::vector<std::pair<int, int>> points)
    {
        // Clearing first makes the selection exactly the points passed in, whatever an earlier
        // call had selected.
        Grid(surface).GetGrid().DeSelectAllControlPoints();
        for (const auto& [row, column] : points)
            Core(surface).GetControlPointPointer(row, column)->selected = true;
        // The flags were written straight into the points, so the update has to be sent by hand
        // for the inspector to hear of the new selection.
        Grid(surface).SendControlPointSelectionUpdate();
        Process();
    }
    static void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(widget, button, {}, widget->rect().center());
        Process();
    }
    // The grid command at that index of the history.
    static const VirtScreenGridModCommand* GridCommand(int index)
    {
        // Index 0 is the oldest command, so the newest is at count minus one. The result is null
        // for a command of another kind, and the callers assert the count before they use an
        // index.
        return dynamic_cast<const VirtScreenGridModCommand*>(Undo().command(index));
    }

    // Null until SetUp has found a group; AddSurface needs it.
    QoxOutputGroup* group_ = nullptr;
};

TEST_F(SurfaceOutputInspector, ThirtyTwoColumnsStopAddingAndTwoRowsStopRemoving)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    // isVisibleTo asks whether the widget would show if the window did, so the answer does not
    // depend on the window being on screen.
    ASSERT_TRUE(f.vsOutputInspectorContentGlobalInterpolation->isVisibleTo(&Window()));

    int clicks = 0;
    while (f.addPointGridHButton->isEnabled() && clicks < 40) {
        Click(f.addPointGridHButton);
        ++clicks;
    }
    // Each click puts a column between every two.
    EXPECT_GE(Core(*surface).dimension.x, 32);
    // The last click starts from at most 31 columns and puts one into each gap, giving at most 61.
    // A new grid has 2 columns and goes through 3, 5, 9 and 17 to 33.
    EXPECT_LT(Core(*surface).dimension.x, 64);
    EXPECT_EQ(Undo().count(), clicks) << "each column added is one undo step";
    EXPECT_FALSE(f.addPointGridHButton->isEnabled());
    EXPECT_TRUE(f.removePointGridHButton->isEnabled());
    // The limit counts for each direction: full columns also block adding a single point, but rows
    // can still be added.
    EXPECT_FALSE(f.pshOutputGridAddRandomPoint->isEnabled());
    EXPECT_TRUE(f.addPointGridVButton->isEnabled());

    clicks = 0;
    // A new grid already has two rows, so the check below must hold whether or not a click was
    // needed. The bound of 40 ends the loop if the button never turns off.
    while (f.removePointGridVButton->isEnabled() && clicks < 40) {
        Click(f.removePointGridVButton);
        ++clicks;
    }
    EXPECT_EQ(Core(*surface).dimension.y, 2);
    EXPECT_FALSE(f.removePointGridVButton->isEnabled());
    EXPECT_TRUE(f.addPointGridVButton->isEnabled());

    Click(f.removePointGridHButton);
    // One click has to take away more than one column: from 33, losing a single one would leave 32
    // and fail, while reversing the last addition leaves 17.
    EXPECT_LT(Core(*surface).dimension.x, 32);
    EXPECT_TRUE(f.addPointGridHButton->isEnabled());
    EXPECT_TRUE(f.pshOutputGridAddRandomPoint->isEnabled());

    const int before = Undo().count();
    Click(f.pshOutputGridReset);
    ASSERT_EQ(Undo().count(), before + 1);
    // The count before the click is also the index of the command that the click pushes.
    EXPECT_EQ(GridCommand(before)->code, VirtScreenGridModCommand::kReset);
}

TEST_F(SurfaceOutputInspector, TheCurveButtonsAndTheSegmentEditorPushTheirGridKinds)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    // A column and a row more: a 3 x 3 grid whose middle point has four links.
    Click(f.addPointGridHButton);
    Click(f.addPointGridVButton);
    // The size is asserted because point (1, 1) is used below as an inner point, which a 2 x 2
    // grid does not have.
    ASSERT_EQ(Core(*surface).dimension.x, 3);
    ASSERT_EQ(Core(*surface).dimension.y, 3);
    ASSERT_EQ(Undo().count(), 2);

    Click(f.gridGlobalInterpolationCurvedButton);
    ASSERT_EQ(Undo().count(), 3);
    // The two additions are commands 0 and 1, so the first curve button's command is number 2.
    EXPECT_EQ(GridCommand(2)->code, VirtScreenGridModCommand::kSetControlPointType);
    EXPECT_EQ(Core(*surface).GetControlPoint(1, 1).type, CONTROLPOINT_CURVED);
    Click(f.gridGlobalInterpolationLinearButton);
    ASSERT_EQ(Undo().count(), 4);
    EXPECT_EQ(GridCommand(3)->controlPointType, CONTROLPOINT_STRAIGHT);
    EXPECT_EQ(Core(*surface).GetControlPoint(1, 1).type, CONTROLPOINT_STRAIGHT);

    // One selected point shows the cross; its centre makes the point and
    // its four links curved.
    EXPECT_FALSE(f.vsOutputInspectorInterpolationContent->isVisibleTo(&Window()));
    SelectPoints(*surface, {{1, 1}});
    EXPECT_TRUE(f.vsOutputInspectorInterpolationContent->isVisibleTo(&Window()));
    EXPECT_TRUE(f.vsOutputInspectorPointContent->isVisibleTo(&Window()));
    QoxSegmentInterpolationEditor& cross = *f.segmentInterpolationEditor;
    EXPECT_TRUE(cross.GetZone(GRID_ELEMENT_ALL_SEGMENTS).enabled);
    // The middle of the cross is the zone for all segments. Selecting the point pushed nothing, so
    // this click makes the fifth command, at index 4.
    QTest::mouseClick(&cross, Qt::LeftButton, {}, QPoint(cross.width() / 2, cross.height() / 2));
    Process();
    ASSERT_EQ(Undo().count(), 5);
    EXPECT_EQ(GridCommand(4)->code, VirtScreenGridModCommand::kSetSegmentTypes);
    EXPECT_EQ(GridCommand(4)->gridElement, GRID_ELEMENT_ALL_SEGMENTS);
    // The point is copied after the click, so its type and its four link pointers are those the
    // command left behind.
    const SWControlPoint point = Core(*surface).GetControlPoint(1, 1);
    EXPECT_EQ(point.type, CONTROLPOINT_CURVED);
    for (const SWControlSegment* link :
         {point.nextRowSegment, point.nextColumnSegment, point.previousRowSegment, point.previousColumnSegment}) {
        ASSERT_NE(link, nullptr) << Core(*surface).dimension.x << " x " << Core(*surface).dimension.y;
        EXPECT_EQ(link->type, CONTROLPOINT_CURVED);
    }
    EXPECT_EQ(cross.GetZone(GRID_ELEMENT_SEGMENT_0).state, QoxSegmentInterpolationEditor::kCurved)
        << "the model's change comes back to the cross";

    Undo().undo();
    Process();
    // Straight is what the linear button had set before the cross was clicked, so one undo takes
    // back only the cross's command.
    EXPECT_EQ(Core(*surface).GetControlPoint(1, 1).type, CONTROLPOINT_STRAIGHT);
}

TEST_F(SurfaceOutputInspector, TwoPointsOnOneRowShowTheirYAndAnEmptyX)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    const SWControlPoint first = Core(*surface).GetControlPoint(0, 0);
    const SWControlPoint second = Core(*surface).GetControlPoint(0, 1);
    // The test needs two points that share y and differ in x: a shared value is shown, a mixed one
    // leaves its box empty.
    ASSERT_EQ(first.position.y, second.position.y);
    ASSERT_NE(first.position.x, second.position.x);

    SelectPoints(*surface, {{0, 0}, {0, 1}});
    EXPECT_TRUE(f.vsOutputInspectorPointPositionContent->isVisibleTo(&Window()));
    EXPECT_TRUE(f.vsOutputXBox->cleanText().isEmpty());
    EXPECT_FALSE(f.vsOutputYBox->cleanText().isEmpty());
    const Zel::Vector2D<int> pixels = group_->GetGroupResolutionWithOverlap();
    // Grid positions run from -1 to 1 with y upwards, while the box counts pixels from the top.
    // With a height of 1080, y = 0.5 gives 0.5 * 0.5 * 1080 = 270.
    EXPECT_NEAR(f.vsOutputYBox->value(), (1.0 - first.position.y) * 0.5 * pixels.y, 0.01);

    SelectPoints(*surface, {{0, 1}});
    // For x both directions agree, so only the range shifts: with a width of 1920, x = 0 shows
    // 960.
    EXPECT_NEAR(f.vsOutputXBox->value(), (second.position.x + 1.0) * 0.5 * pixels.x, 0.01);
    EXPECT_EQ(Undo().count(), 0) << "showing values pushes nothing";
}

TEST_F(SurfaceOutputInspector, EditGridSwitchesTheShapeAsOneUndoStep)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    ASSERT_TRUE(f.vsOutputEditGridCheckBox->isVisibleTo(&Window()));
    EXPECT_FALSE(f.vsOutputEditGridCheckBox->isChecked());
    EXPECT_FALSE(f.vsOutputInspectorContentGlobalInterpolation->isVisibleTo(&Window()));

    // click() toggles the box directly, while the mouse helper aims at the widget's centre, which
    // in a wide check box can lie beside the part that reacts.
    f.vsOutputEditGridCheckBox->click();
    Process();
    EXPECT_EQ(surface->GetGeometryType(), VSGEOM_GRID);
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_TRUE(f.vsOutputInspectorContentGlobalInterpolation->isVisibleTo(&Window())) << "the grid's buttons show";
    EXPECT_TRUE(f.vsOutputEditGridCheckBox->isChecked());

    Undo().undo();
    Process();
    EXPECT_EQ(surface->GetGeometryType(), VSGEOM_ROTRECTANGLE);
    EXPECT_FALSE(f.vsOutputEditGridCheckBox->isChecked()) << "the box follows the model without a command";
    EXPECT_EQ(Undo().count(), 1);
    // The count alone would not prove it: a command pushed while the box followed would replace
    // the undone one, leaving the count at 1 but the index at 1 too.
    EXPECT_EQ(Undo().index(), 0);
}

TEST_F(SurfaceOutputInspector, TheAddPointButtonSwitchesTheOutputEditorsModeAndFollowsIt)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    QoxOutputEditorController& editor = *Window().GetOutputEditorController();
    Click(f.pshOutputGridAddRandomPoint);
    EXPECT_TRUE(editor.IsAddPointModeOn());
    EXPECT_TRUE(f.pshOutputGridAddRandomPoint->isChecked());
    // The mode is now changed from the editor's side, and the button has to follow although nobody
    // clicked it.
    editor.EnableGridAddControlPointMode(false);
    Process();
    EXPECT_FALSE(f.pshOutputGridAddRandomPoint->isChecked());
}

// Three small pictures in a folder of the test's own.
class SurfaceOutputInspectorMasks : public SurfaceOutputInspector {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since it starts the editor and finds the group.
        SurfaceOutputInspector::SetUp();
        const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int i = 0; i < 3; ++i) {
            QImage picture(32, 32, QImage::Format_RGB32);
            picture.fill(colours[i]);
            const QString file = QString::fromStdString((folder_.path() / ("mask" + std::to_string(i) + ".png")).string());
            ASSERT_TRUE(picture.save(file));
            // The list keeps the order mask0, mask1, mask2, which the tests use to tell which
            // picture was applied last.
            files_ << file;
        }
    }
    static std::wstring MaskPath(const QoxVirtualScreenOutput& surface)
    {
        return surface.GetMaskSourcePath().GetPath();
    }

    ZelTest::TempDir folder_;
    QStringList files_;
};

TEST_F(SurfaceOutputInspectorMasks, OpeningThreePicturesMakesThreeStepsAndTheThirdIsTheMask)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    QString title;
    {
        // The answer is in place before the click opens the dialog. It notes the title first, then
        // passes the dialog on to the helper that chooses the files.
        ModalAnswer answer(ModalAnswer::Answer([&](QWidget* dialog) {
            title = dialog->windowTitle();
            ModalAnswer::Files(files_)(dialog);
        }));
        Click(f.openMaskButton);
        // Both conditions are needed: one dialog must have been answered, and its three files must
        // have become three commands.
        ASSERT_TRUE(ProcessUntil([&] { return answer.answered == 1 && Undo().count() == 3; }));
    }
    EXPECT_EQ(title, QStringLiteral("Open Mask"));
    EXPECT_EQ(Undo().count(), 3);
    EXPECT_EQ(MaskPath(*surface), files_[2].toStdWString());
    EXPECT_TRUE(surface->IsMaskEnabled());
    EXPECT_TRUE(f.vsMaskThumbnail->HasThumbNail());
    EXPECT_TRUE(f.vsMaskCheckEnable->isChecked());
    const QoxVirtualScreenOutputInspectorController& inspector = *Window().GetSurfaceOutputInspectorController();
    // The controller keeps the folder with a slash at its end, which the test's own path lacks.
    EXPECT_EQ(inspector.GetMaskFolder(), QString::fromStdString(folder_.path().string()) + QLatin1Char('/'));

    Undo().undo();
    Process();
    EXPECT_EQ(MaskPath(*surface), files_[1].toStdWString()) << "each picture was a step of its own";

    // A cancelled dialog changes nothing; the thumbnail opens it too.
    const int before = Undo().count();
    {
        ModalAnswer cancel(ModalAnswer::Answer([](QWidget* dialog) { dialog->close(); }));
        Click(f.vsMaskThumbnail);
        ASSERT_TRUE(ProcessUntil([&] { return cancel.answered == 1; }));
    }
    Process();
    EXPECT_EQ(Undo().count(), before);

    // The window keeps the last folder in its settings store.
    QSettings* store = ApplicationMode::Instance().GetSettings();
    ASSERT_NE(store, nullptr);
    // The folder is compared only after the window has been told to write its settings.
    Window().WriteSettings();
    EXPECT_EQ(store->value(QStringLiteral("MaskSourcePath")).toString(), inspector.GetMaskFolder());
}

TEST_F(SurfaceOutputInspectorMasks, BlackClickedWhileCheckedSwitchesToTransparent)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    // The mode is set on the model before the pick, so the inspector opens with Black checked and
    // the history stays empty.
    surface->SetMaskMode(VSMASKMODE_BLACK);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    ASSERT_TRUE(f.vsMaskModeBlack->isChecked());
    ASSERT_FALSE(f.vsMaskModeTransparent->isChecked());

    // A click on the button that is already checked does not leave the mode as it was, but moves
    // to the other one.
    Click(f.vsMaskModeBlack);
    EXPECT_EQ(surface->GetMaskMode(), VSMASKMODE_TRANSPARENT);
    EXPECT_FALSE(f.vsMaskModeBlack->isChecked());
    EXPECT_TRUE(f.vsMaskModeTransparent->isChecked());
    EXPECT_EQ(Undo().count(), 1);

    Click(f.vsMaskModeBlack);
    EXPECT_EQ(surface->GetMaskMode(), VSMASKMODE_BLACK);
    EXPECT_FALSE(f.vsMaskModeTransparent->isChecked());
    Click(f.vsMaskModeTransparent);
    EXPECT_EQ(surface->GetMaskMode(), VSMASKMODE_TRANSPARENT);

    Click(f.vsMaskInvert);
    EXPECT_TRUE(surface->IsMaskInverted());
    Click(f.vsMaskCheckEnable);
    // The model is compared with the box rather than with a fixed value, so the test does not
    // depend on whether the mask started enabled.
    EXPECT_EQ(surface->IsMaskEnabled(), f.vsMaskCheckEnable->isChecked());
    // Three mode changes, the inversion and the enable box make five steps.
    EXPECT_EQ(Undo().count(), 5);

    // The first undo takes back the enable box and the second the inversion; the mode changes
    // stay.
    Undo().undo();
    Undo().undo();
    Process();
    EXPECT_FALSE(surface->IsMaskInverted());
    EXPECT_FALSE(f.vsMaskInvert->isChecked()) << "the buttons follow the model";
}

TEST_F(SurfaceOutputInspectorMasks, TheRightButtonOffersClearMask)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    Pick(*surface);
    Ui_QoxMainWindow& f = Form();
    {
        // The block ends the dialog's answer before the right click, which opens a menu instead.
        ModalAnswer answer(ModalAnswer::Files({files_[0]}));
        Click(f.vsMaskThumbnail);
        ASSERT_TRUE(ProcessUntil([&] { return Undo().count() == 1; }));
    }
    ASSERT_EQ(MaskPath(*surface), files_[0].toStdWString());

    Click(f.vsMaskThumbnail, Qt::RightButton);
    QMenu* menu = Window().GetSurfaceOutputInspectorController()->GetMaskMenu();
    ASSERT_TRUE(ProcessUntil([&] { return menu->isVisible(); }));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Clear Mask"));
    menu->actions().front()->trigger();
    // Triggering the action from code does not close the menu, so it is hidden by hand.
    menu->hide();
    Process();
    EXPECT_TRUE(MaskPath(*surface).empty());
    EXPECT_FALSE(f.vsMaskThumbnail->HasThumbNail());
    EXPECT_EQ(Undo().count(), 2);
    // Clearing is a command like the others, so undoing it brings back the path of the first
    // picture.
    Undo().undo();
    Process();
    EXPECT_EQ(MaskPath(*surface), files_[0].toStdWString());
}

} // namespace
