/*
 * Drives the output editor inside a real main window with synthetic mouse, key, drag and command
 * input, then checks the model, the selection and the widgets. The fixture shows the window and
 * picks the first output group; tests that need surfaces create them in that group through the
 * window's own commands. Mouse positions are given in editor coordinates and turned into widget
 * pixels with the controller's convertor. Much of the window's response arrives through the event
 * loop, so tests pump it with Process or wait with ProcessUntil between an input and its check.
 */
#include <chrono>
#include <set>
#include <tuple>

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QSlider>
#include <QToolButton>
#include <QtTest/QTest>

#include "Model/QoxOutputEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "OutputEditorControllerFixture.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxOutputEditorWidget.h"
// Last: they bring the X headers.
#include "MainWindowFixture.h"
#include "KeptScreenshot.h"

namespace {

// The output editor as the running editor's main window sets it up.
class OutputEditorWindow : public MainWindowFixture {
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so tests may use group and
    // Controller() without checking them again. The emptiness check has to precede front(), which
    // is undefined on an empty list.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_FALSE(Groups().empty());
        group = Groups().front();
        ASSERT_NE(Controller(), nullptr);
        Window().show();
        // The new mapping's first group is selected, whose page the header
        // shows; the surface editors are shown again.
        Form().stackedWidget->setCurrentWidget(Form().surfacesTab);
        // isVisible() is true only once the window and every parent are shown too, so this waits
        // for both the show() and the page change above.
        ASSERT_TRUE(ProcessUntil([] { return Form().outputEditorWidget->isVisible(); }));
    }
    static QoxOutputEditorController* Controller() { return Window().GetOutputEditorController(); }
    // Separators become "-", so a comparison covers the grouping of the entries as well as their
    // order.
    static QStringList Texts(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // Rotated rectangles added through the window's command.
    std::vector<QoxVirtualScreenOutput*> AddSurfaces(int count)
    {
        // The group is selected first so that the command has a group to add to. The slot is
        // looked up by name at run time: after a rename this still compiles, and only the returned
        // list is shorter. That list holds all surfaces of the group, not just the new ones.
        ItemIDInfo item;
        item.id = group->GetId();
        item.type = ITEM_OUTPUT_GROUP;
        Selection().GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{item}, {});
        for (int i = 0; i < count; ++i)
            QMetaObject::invokeMethod(&Window(), "CreateVirtualScreenRotRectangle");
        Process();
        return Surfaces(*group);
    }
    // The result depends on the view's current zoom and position, so work it out right before the
    // click that uses it. toPoint() rounds to the nearest pixel.
    static QPoint At(Zel::Vector2D<float> p)
    {
        return WidgetPixelOf(Controller()->GetConvertor(), p).toPoint();
    }
    static QoxOutputEditorWidget* View() { return Form().outputEditorWidget; }

    // Not owned; set anew by SetUp for each test.
    QoxOutputGroup* group = nullptr;
};

} // namespace

TEST_F(OutputEditorWindow, TheContextMenusHoldTheirEntriesInOrder)
{
    ASSERT_NE(Controller()->GetEditorMenu(), nullptr);
    ASSERT_NE(Controller()->GetSurfaceMenu(), nullptr);
    EXPECT_EQ(Texts(*Controller()->GetEditorMenu()),
              (QStringList{"Reset View", "-", "Show All", "Unlock All"}));
    EXPECT_EQ(Texts(*Controller()->GetSurfaceMenu()),
              (QStringList{"Send to Back", "Send Backward", "Bring Forward", "Bring to Front", "-", "Hide Surface",
                           "Lock Surface", "-", "Match Output Shape", "Match Input Shape", "-", "Hide Other Surfaces",
                           "Show All", "-"}));
}

TEST_F(OutputEditorWindow, ARightClickOnTheSelectionOpensTheSurfaceMenuWithTheZOrderTheSelectionAllows)
{
    const std::vector<QoxVirtualScreenOutput*> surfaces = AddSurfaces(2);
    ASSERT_EQ(surfaces.size(), 2u);
    ASSERT_EQ(Manager().GetOutputEditor()->GetCurrentOutputGroup(), group);
    QMenu* menu = Controller()->GetSurfaceMenu();
    for (size_t selected : {size_t(2), size_t(1)}) {
        // The click near the corner, away from the surfaces, drops what the previous pass
        // selected. Without it the pass for one surface would start with both still selected.
        QTest::mouseClick(View(), Qt::LeftButton, {}, At({-0.95f, 0.95f}));
        QTest::mouseClick(View(), Qt::LeftButton, {}, At(surfaces[1]->GetAABB().centre));
        if (selected == 2)
            Selection().SelectAllVirtualScreens(group->GetId());
        Process();
        ASSERT_EQ(Selection().GetSelectedVirtualScreenOutputs().size(), selected);
        QTest::mouseClick(View(), Qt::RightButton, {}, At(surfaces[1]->GetAABB().centre));
        ASSERT_TRUE(ProcessUntil([&] { return menu->isVisible(); }));
        // The expected states come from the selection itself, so this checks that the menu's
        // actions agree with it, whichever moves it allows.
        bool up = false;
        bool down = false;
        Selection().GetPossibleZorderOperationsForSelection(up, down);
        EXPECT_EQ(Form().actionBring_Surface_Forwards->isEnabled(), up) << selected;
        EXPECT_EQ(Form().actionBring_Surface_Top->isEnabled(), up) << selected;
        EXPECT_EQ(Form().actionSend_Surface_Backwards->isEnabled(), down) << selected;
        EXPECT_EQ(Form().actionSend_Surface_Bottom->isEnabled(), down) << selected;
        if (selected == 2) {
            EXPECT_FALSE(up || down) << "several surfaces move in no z-order";
        }
        // A menu left open would satisfy the next wait for isVisible() before the next click had
        // any effect.
        menu->hide();
        Process();
    }
    // A right release 1.5 pixels away is still a click; 2 pixels are a drag and open no menu.
    for (const auto& [offset, opens] : {std::pair<QPoint, bool>{QPoint(1, 1), true}, {QPoint(2, 0), false}}) {
        // Both offsets have a Manhattan length of 2, while their straight-line lengths are about
        // 1.41 and 2. A drag threshold measured with manhattanLength() would therefore treat them
        // alike and fail one of the two cases.
        const QPoint from = At(surfaces[1]->GetAABB().centre);
        QTest::mousePress(View(), Qt::RightButton, {}, from);
        // Built by hand so that the right button counts as held: a move has no button of its own,
        // hence NoButton, and the held ones go in the next argument.
        QMouseEvent move(QEvent::MouseMove, from + offset, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
        QTest::mouseRelease(View(), Qt::RightButton, {}, from + offset);
        if (opens) {
            EXPECT_TRUE(ProcessUntil([&] { return menu->isVisible(); })) << offset.x();
        } else {
            // Once open, the popup's own grab may close it again on a busy
            // server; only a drag's staying shut is looked at after a pass.
            Process();
            EXPECT_FALSE(menu->isVisible()) << offset.x();
        }
        menu->hide();
        Process();
    }
    // On empty canvas the editor menu opens and the selection goes.
    QTest::mouseClick(View(), Qt::RightButton, {}, At({-0.95f, 0.95f}));
    ASSERT_TRUE(ProcessUntil([&] { return Controller()->GetEditorMenu()->isVisible(); }));
    EXPECT_TRUE(Selection().GetSelectedVirtualScreenOutputs().empty());
    Controller()->GetEditorMenu()->hide();
    Process();
}

TEST_F(OutputEditorWindow, TheCheckerSliderShowsTruncatedHundredthsAndGivesThemBack)
{
    // 0.375 is exact in binary and gives 37.5 hundredths, so truncating shows 37 where rounding
    // would show 38.
    Manager().SetCheckerOverlayValue(0.375f);
    // The button does not own its menu, so the first controller's menu survives being replaced and
    // can be put back. The delete further down relies on the second Init having installed a menu
    // of its own; otherwise it would destroy this one.
    QMenu* kept = Form().pshCheckerBoard->menu();
    {
        QoxOutputEditorController second;
        ASSERT_TRUE(second.Init(&Window(), &Manager(), &Selection()));
        ASSERT_NE(second.GetCheckerSlider(), nullptr);
        EXPECT_EQ(second.GetCheckerSlider()->value(), 37);
        // QSlider emits valueChanged only on a real change. Setting 37 straight away would emit
        // nothing and leave 0.375 in the model, so the value goes through 36 first.
        second.GetCheckerSlider()->setValue(36);
        second.GetCheckerSlider()->setValue(37);
        EXPECT_FLOAT_EQ(Manager().GetCheckerOverlayValue(), 0.37f);
    }
    delete Form().pshCheckerBoard->menu();
    Form().pshCheckerBoard->setMenu(kept);
    // The running editor's buttons reach the model.
    const bool checker = Manager().GetCheckerOverlay();
    Form().pshCheckerBoard->click();
    EXPECT_NE(Manager().GetCheckerOverlay(), checker);
    // The second click switches the setting back to what it was.
    Form().pshCheckerBoard->click();
    const bool cursor = Manager().GetFullScreenMouse();
    Form().pshFSCursor->click();
    EXPECT_NE(Manager().GetFullScreenMouse(), cursor);
    Form().pshFSCursor->click();
    const float zoom = Manager().GetOutputEditor()->GetEditorSpaceSettings().zoom;
    Form().outputEditorZoomInButton->click();
    // Zooming in makes the zoom value smaller: one click takes 1.0 to 0.95.
    EXPECT_FLOAT_EQ(Manager().GetOutputEditor()->GetEditorSpaceSettings().zoom, zoom * 0.95f);
    Form().outputEditorResetViewButton->click();
    EXPECT_FLOAT_EQ(Manager().GetOutputEditor()->GetEditorSpaceSettings().zoom, 1.0f);
}

TEST_F(OutputEditorWindow, TheStackedFrameAlwaysKeepsOneEditorOpen)
{
    QCheckBox* crop = Form().cropEditorExpand;
    QCheckBox* surface = Form().surfaceEditorExpand;
    // Both boxes are checked explicitly, so the test does not depend on which editors were open at
    // the start.
    crop->setChecked(true);
    surface->setChecked(true);
    Process();
    crop->setChecked(false);
    EXPECT_FALSE(Form().croppingEditorFrame->isVisible());
    EXPECT_TRUE(Form().surfaceEditorFrame->isVisible());
    surface->setChecked(false);
    Process();
    EXPECT_TRUE(crop->isChecked()) << "closing the last open editor opens the other";
    EXPECT_TRUE(Form().croppingEditorFrame->isVisible());
    EXPECT_FALSE(Form().surfaceEditorFrame->isVisible());
    // Opening one editor must not close the other: at least one stays open, but they are not
    // exclusive.
    surface->setChecked(true);
    Process();
    EXPECT_TRUE(Form().surfaceEditorFrame->isVisible());
    EXPECT_TRUE(Form().croppingEditorFrame->isVisible());
}

TEST_F(OutputEditorWindow, AnythingDroppedOnTheOutputEditorIsAcceptedAndChangesNothing)
{
    AddSurfaces(1);
    const size_t surfaces = Surfaces(*group).size();
    const int steps = Undo().count();
    // The events keep only a pointer to the data, so it has to outlive both of them.
    QMimeData data;
    data.setText(QStringLiteral("anything at all"));
    // Drag events start out ignored, so isAccepted() shows that a handler took this one. The enter
    // must come before the drop, because Qt passes a drop on to the widget that accepted the
    // enter.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &drop);
    Process();
    EXPECT_EQ(Surfaces(*group).size(), surfaces);
    EXPECT_EQ(Undo().count(), steps);
}

TEST_F(OutputEditorWindow, TabNeverMovesTheFocusOutOfTheOutputEditor)
{
    AddSurfaces(1);
    // A widget has focus only while its window is active, and the window system grants that
    // asynchronously, hence the wait below.
    Window().activateWindow();
    View()->setFocus();
    ASSERT_TRUE(ProcessUntil([] { return View()->hasFocus(); }));
    // Press and release are sent separately so that the held state can be checked in between.
    QTest::keyPress(View(), Qt::Key_Tab);
    EXPECT_TRUE(View()->IsTabHeld());
    QTest::keyRelease(View(), Qt::Key_Tab);
    Process();
    EXPECT_FALSE(View()->IsTabHeld());
    EXPECT_TRUE(View()->hasFocus());
}

TEST_F(OutputEditorWindow, TheEngineDrawsASelectedWarpGridWithItsControlPoints)
{
    ItemIDInfo item;
    item.id = group->GetId();
    item.type = ITEM_OUTPUT_GROUP;
    Selection().GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{item}, {});
    // The "+" command makes a warp grid.
    QMetaObject::invokeMethod(&Window(), "CreateVirtualScreenRectangle");
    Process();
    ASSERT_EQ(Surfaces(*group).size(), 1u);
    QoxVirtualScreenOutput& surface = *Surfaces(*group).front();
    auto* grid = dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry());
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(View(), Qt::LeftButton, {}, At({-0.95f, 0.95f}));
    QTest::mouseClick(View(), Qt::LeftButton, {}, At(surface.GetAABB().centre));
    ASSERT_EQ(Selection().GetSelectedVirtualScreenOutputs().size(), 1u);
    // More columns and rows through the keyboard, then a point picked.
    int rows = 0;
    int columns = 0;
    grid->GetGrid().GetCoreData().GetControlPointArraySize(rows, columns);
    const int rowsBefore = rows;
    const int columnsBefore = columns;
    View()->setFocus();
    // Only growth in both directions is checked, not which key adds what or how much.
    for (int key : {Qt::Key_F1, Qt::Key_F1, Qt::Key_F3, Qt::Key_F3})
        QTest::keyClick(View(), Qt::Key(key));
    // Fetched again instead of trusting the pointer taken before the keys changed the grid.
    grid = dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry());
    grid->GetGrid().GetCoreData().GetControlPointArraySize(rows, columns);
    EXPECT_GT(rows, rowsBefore);
    EXPECT_GT(columns, columnsBefore);
    // A copy, so the click goes to where the point was before it was picked.
    const Zel::Vector2D<float> point = grid->GetGrid().GetCoreData().rows[1].points[1].position;
    QTest::mouseClick(View(), Qt::LeftButton, {}, At(point));
    EXPECT_TRUE(grid->GetGrid().GetCoreData().rows[1].points[1].selected);
    QWidget* drawn = View()->GetContainer();
    ZelTest::CapturedWindow shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int colours = 0;
    // The engine's picture may appear late, so the window is captured repeatedly until it shows
    // enough colours or 60 seconds have passed.
    while (colours < 6 && std::chrono::steady_clock::now() < deadline) {
        Process();
        shot.width = drawn->width();
        shot.height = drawn->height();
        shot.pixels = ZelTest::Screenshot(drawn->winId(), shot.width, shot.height);
        std::set<std::tuple<int, int, int>> seen;
        // Every seventh pixel each way is enough to count colours: 700 by 700 pixels give 10,000
        // samples. An empty capture is never indexed; it counts as 0 colours and the loop tries
        // again.
        for (int y = 0; y < shot.height && !shot.Empty(); y += 7)
            for (int x = 0; x < shot.width; x += 7)
                seen.emplace(shot.At(x, y).r, shot.At(x, y).g, shot.At(x, y).b);
        colours = int(seen.size());
    }
    EXPECT_GE(colours, 6) << "the view shows the grid: its picture, lines and points";
    // The check above is not fatal, so the last capture is kept even when it fails.
    KeepScreenshot(shot, "output-editor-warp-grid.png");
}
