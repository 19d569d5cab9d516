/*
 * Checks how aspect ratios are named, how the identifier panel draws and selects displays, and
 * which displays get an identifier window. The panel tests share a fixture with two scripted
 * displays of 1920 x 1080, a real output manager and a selection controller. Selection is tested
 * in both directions: picking a rectangle must reach the controller, and a selection made
 * elsewhere must light the rectangles of its group. Scene coordinates are desktop pixels divided
 * by 100, which explains the fractional numbers expected below.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QGraphicsView>
#include <gtest/gtest.h>

#include "Engine/EngineAdapter.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "TestApplication.h"
#include "UI/QoxAspectRatioHelper.h"
#include "UI/QoxIdentifierDisplayPanel.h"
#include "UI/QoxMonitorIdentifierController.h"
#include "UI/QoxSelectionController.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/PanelDisplays.h"

namespace {

struct FractionCase {
    unsigned width;
    unsigned height;
    // If false, the expected numbers are both 7, the value the outputs hold before the call, so
    // the helper must leave them untouched.
    bool known;
    unsigned numerator;
    unsigned denominator;
};

// Ratios are named in lowest terms: 1920 x 1200 divides by 240 to 8:5, not 16:10. 1366 x 768 comes
// down to 683:384, which has no name. Portrait 1080 x 1920 is not recognised as a turned 16:9, and
// a height of zero must be refused.
TEST(AspectRatioFraction, FamiliarResolutionsAreNamedAndOthersAreNot)
{
    const FractionCase cases[] = {
        {1920, 1080, true, 16, 9}, {1024, 768, true, 4, 3},  {1280, 1024, true, 5, 4}, {1920, 1200, true, 8, 5},
        {800, 480, true, 5, 3},    {1600, 1024, true, 25, 16}, {1440, 960, true, 3, 2}, {1366, 768, false, 7, 7},
        {1080, 1920, false, 7, 7}, {1920, 0, false, 7, 7},
    };
    for (const FractionCase& c : cases) {
        // Reset for each case so that a result from the case before cannot pass for an untouched
        // value.
        unsigned numerator = 7;
        unsigned denominator = 7;
        EXPECT_EQ(QoxAspectRatioHelper::getAspectRatioFraction(c.width, c.height, numerator, denominator), c.known)
            << c.width << " x " << c.height;
        EXPECT_EQ(numerator, c.numerator) << c.width << " x " << c.height;
        EXPECT_EQ(denominator, c.denominator) << c.width << " x " << c.height;
    }
}

// The panel over a mapping bound to two scripted full-HD displays side by
// side, as the main window sets it up.
class IdentifierPanel : public GPU2Test::ScriptedDisplaysTest {
protected:
    void SetUp() override
    {
        ScriptedDisplaysTest::SetUp();
        ZelTest::ShowPanels(*provider_, {1u, 2u});
        manager_ = std::make_unique<QoxOutputManager>();
        ASSERT_TRUE(manager_->Init(scripted_.get()));
        // The controller gets by with the manager alone here; its other four arguments stay null.
        selection_.Init(nullptr, nullptr, nullptr, nullptr, manager_.get());
        panel_ = std::make_unique<QoxIdentifierDisplayPanel>();
        view_ = std::make_unique<QGraphicsView>();
        view_->resize(300, 100);
        panel_->Init(manager_.get(), &selection_, view_.get());
        // Comes last, when manager, selection and panel are already connected, so the tests start
        // with the panel's elements in place.
        manager_->DisplayHasReconfigured();
    }
    void TearDown() override
    {
        // Objects go in reverse order of dependence: callbacks are detached while the manager
        // still exists, then the view goes before the panel, the panel before the manager, and the
        // scripted displays last.
        panel_->UnregisterCallbacks();
        view_.reset();
        panel_.reset();
        manager_.reset();
        ScriptedDisplaysTest::TearDown();
    }

    // Left to right.
    std::vector<QoxIdentifierDisplayElement*> Elements() const
    {
        // Sorted by position because the panel's own order is not relied on; index 0 is the left
        // display in all the tests below.
        std::vector<QoxIdentifierDisplayElement*> elements(panel_->GetElements().begin(), panel_->GetElements().end());
        std::sort(elements.begin(), elements.end(),
                  [](const auto* a, const auto* b) { return a->pos().x() < b->pos().x(); });
        return elements;
    }
    QoxOutputGroup* GroupOf(const QoxIdentifierDisplayElement& element) const
    {
        // Looked up by id on each call; the result can be null, so callers check it.
        return manager_->GetOutputGroup(element.groupId);
    }
    std::vector<bool> Lit() const
    {
        std::vector<bool> lit;
        for (QoxIdentifierDisplayElement* element : Elements())
            lit.push_back(element->isSelected());
        return lit;
    }

    std::unique_ptr<QoxOutputManager> manager_;
    QoxSelectionController selection_;
    std::unique_ptr<QoxIdentifierDisplayPanel> panel_;
    std::unique_ptr<QGraphicsView> view_;
};

TEST_F(IdentifierPanel, TwoFullHDDisplaysBecomeTwoRectanglesSideBySide)
{
    const std::vector<QoxIdentifierDisplayElement*> elements = Elements();
    ASSERT_EQ(elements.size(), 2u);
    for (size_t i = 0; i < elements.size(); ++i) {
        const QRectF rect = elements[i]->sceneBoundingRect();
        // 1920 / 100 gives a width of 19.2, so the second rectangle starts at 19.2, where the
        // first one ends.
        EXPECT_NEAR(rect.x(), 19.2 * static_cast<double>(i), 1e-4) << i;
        EXPECT_NEAR(rect.y(), 0.0, 1e-4) << i;
        EXPECT_NEAR(rect.width(), 19.2, 1e-4) << i;
        EXPECT_NEAR(rect.height(), 10.8, 1e-4) << i;
        const std::string name = "Panel " + std::to_string(i + 1);
        // Only the first line of the tooltip is compared; any further lines are left open.
        EXPECT_EQ(elements[i]->toolTip().section('\n', 0, 0).toStdString(), name + "   1920 x 1080 (16:9)");
        ASSERT_NE(elements[i]->label, nullptr);
        EXPECT_EQ(elements[i]->label->text(), QString::fromStdString("A" + std::to_string(i + 1)));
        EXPECT_TRUE(elements[i]->flags() & QGraphicsItem::ItemIsSelectable);
    }
    ASSERT_NE(panel_->GetCursorElement(), nullptr);
    EXPECT_EQ(panel_->GetCursorElement()->zValue(), 1.0);
    EXPECT_EQ(panel_->GetCursorElement()->boundingRect(), QRectF(0, 0, 0.5, 0.5));
}

TEST_F(IdentifierPanel, TheCursorCircleFollowsThePointer)
{
    QoxCursorElement* cursor = panel_->GetCursorElement();
    ASSERT_NE(cursor, nullptr);
    for (const QPoint at : {QPoint(250, 120), QPoint(731, 402)}) {
        QCursor::setPos(at);
        const QPointF expected(at.x() / 100.0, at.y() / 100.0);
        // The circle moves while events are processed, so the test waits instead of reading the
        // position at once. Pointer position 250, 120 becomes 2.5, 1.2 in the scene, and a second
        // point rules out a circle that merely happened to be in place.
        EXPECT_TRUE(TestApplication::ProcessUntil([&] {
            return std::abs(cursor->pos().x() - expected.x()) < 1e-4 && std::abs(cursor->pos().y() - expected.y()) < 1e-4;
        })) << at.x() << ", " << at.y() << " gave " << cursor->pos().x() << ", " << cursor->pos().y();
    }
}

TEST_F(IdentifierPanel, APickSelectsTheGroupOfTheDisplayOnce)
{
    const std::vector<QoxIdentifierDisplayElement*> elements = Elements();
    ASSERT_EQ(elements.size(), 2u);
    elements[1]->setSelected(true);
    ASSERT_EQ(selection_.GetSelectedItems().size(), 1u);
    EXPECT_EQ(selection_.GetSelectedItems()[0].id, elements[1]->groupId);
    EXPECT_EQ(selection_.GetSelectedItems()[0].type, ITEM_OUTPUT_GROUP);
    // The hand-over does not come back: only the picked rectangle is lit.
    EXPECT_EQ(Lit(), (std::vector<bool>{false, true}));
    // setSelected leaves the other rectangle selected, so both are picked now.
    elements[0]->setSelected(true);
    std::vector<Qoxuid> groups;
    for (const ItemIDInfo& item : selection_.GetSelectedItems())
        groups.push_back(item.id);
    // The two displays may share a group. That group must then be reported once, so its id is
    // added a second time only if it differs.
    std::vector<Qoxuid> expected{elements[0]->groupId};
    if (elements[1]->groupId != elements[0]->groupId)
        expected.push_back(elements[1]->groupId);
    std::sort(groups.begin(), groups.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(groups, expected);
    panel_->GetScene().clearSelection();
    EXPECT_TRUE(selection_.GetSelectedItems().empty());
}

TEST_F(IdentifierPanel, ASelectedSurfaceLightsTheDisplaysOfItsGroup)
{
    const std::vector<QoxIdentifierDisplayElement*> elements = Elements();
    ASSERT_EQ(elements.size(), 2u);
    QoxOutputGroup* group = GroupOf(*elements[1]);
    ASSERT_NE(group, nullptr);
    // The surface belongs to the right display's group and is described by hand as an editor would
    // report it, with the group in parentId.
    const Qoxuid id = group->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    ItemIDInfo surface;
    surface.object = group->GetVirtualScreenOutput(id);
    surface.id = id;
    surface.parentId = group->GetId();
    surface.type = ITEM_VS_OUTPUT;
    selection_.GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{surface}, {});
    std::vector<bool> expected;
    // Computed from the group ids instead of written out, so it also holds if both displays belong
    // to one group.
    for (QoxIdentifierDisplayElement* element : elements)
        expected.push_back(element->groupId == group->GetId());
    EXPECT_EQ(Lit(), expected);
    selection_.GraphicalEditorSelectionChanged({}, {});
    EXPECT_EQ(Lit(), (std::vector<bool>{false, false}));
}

TEST_F(IdentifierPanel, ADisplayTheEngineCoversFullScreenGetsNoIdentifierWindow)
{
    // An engine not yet launched stands in full-screen mode.
    QoxInputSourcePool pool;
    EngineAdapter adapter(*scripted_, *manager_, pool, L"/nonexistent/");
    // A precondition: the enabled flags set below are meant to decide who gets a window while the
    // engine is in this mode.
    ASSERT_EQ(adapter.GetMode(), EENGINEADAPTERMODE_FULLSCREEN);
    std::vector<QoxOutput*> outputs;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it)
        for (auto o = it->second->GetOutputIteratorBegin(); o != it->second->GetOutputIteratorEnd(); ++o)
            outputs.push_back(o->second);
    ASSERT_EQ(outputs.size(), 2u);
    // Which display comes first does not matter, since all expected values are taken from free.
    QoxOutput* covered = outputs[0];
    QoxOutput* free = outputs[1];
    ASSERT_TRUE(covered->GetDisplaySettingsOutput() && free->GetDisplaySettingsOutput());
    covered->GetDisplaySettingsOutput()->enabled_ = true;
    free->GetDisplaySettingsOutput()->enabled_ = false;
    QoxMonitorIdentifierController identifiers(nullptr, manager_.get(), &adapter);
    identifiers.ShowMonitorIdentifiers();
    ASSERT_EQ(identifiers.GetWidgets().size(), 1u);
    // A letter for the adapter and a number counted from 1: adapter 0 with output 1 gives "A2",
    // the same scheme as the panel's labels.
    const QString expected = QStringLiteral("%1%2")
                                 .arg(QChar(static_cast<char16_t>(u'A' + free->GetAdapterIndex())))
                                 .arg(free->GetOutputIndex() + 1);
    EXPECT_EQ(identifiers.GetWidgets()[0]->GetText(), expected);
    const GPU::GPUAdapterOutput* display = free->GetGPUAdapterOutput();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(identifiers.GetWidgets()[0]->geometry(),
              QRect(int(display->desktopLeft), int(display->desktopTop), 1920, 1080));
    EXPECT_TRUE(manager_->GetScreenIdentifiers());
    // A window closed by the window system clears its own entry.
    identifiers.GetWidgets()[0]->close();
    // Closing leaves a null entry in place instead of shortening the list, so code that walks the
    // widgets must allow for null, as hiding them does next.
    EXPECT_EQ(identifiers.GetWidgets()[0], nullptr);
    identifiers.HideMonitorIdentifiers();
    EXPECT_FALSE(manager_->GetScreenIdentifiers());
    EXPECT_TRUE(identifiers.GetWidgets().empty());
    adapter.Destroy();
}

} // namespace
