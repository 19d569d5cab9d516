/*
 * Changes an output model through its manager and groups, then reads the rows of a QoxOutputTree
 * to check that the tree has followed. The fixture binds the tree before a test body runs, so
 * later changes have to reach rows that already exist. Row finds a group's row by id, and Children
 * reduces the rows below it to kind and name, which the tests compare as whole lists. The last two
 * tests differ: one hands the tree a move notification the model never made, the other binds a
 * second tree to a model that is already filled.
 */
#include <string>
#include <vector>

#include "CommandModelFixture.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxOutput.h"
#include "UI/Commands/QoxGroupCommands.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "ZelTest/CapturedLog.h"

namespace {

// The output tree over a real model, changed through the model's operations.
class OutputTreeModelTest : public CommandModelFixture {
protected:
    // The base fixture is constructed before this body runs, so the manager exists when the tree
    // binds to it.
    OutputTreeModelTest() { tree.Init(&manager); }

    // Returns the new output's id, which callers pass with the group's id to find the row.
    static Qoxuid AddOutput(QoxOutputGroup& into, const std::string& name)
    {
        GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
        settings->width_ = 800;
        settings->height_ = 600;
        return into.CreateNewOutput(name, settings, nullptr, 0, 0, nullptr);
    }
    // Matches by id and not by position, because rows change place. Returns null when the group
    // has no row.
    QTreeWidgetItem* Row(const QoxOutputGroup& of) const
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (static_cast<QoxItemWidget*>(tree.topLevelItem(i))->GetId() == of.GetId())
                return tree.topLevelItem(i);
        }
        return nullptr;
    }
    // The children of a group row as (item kind, name), in display order.
    std::vector<std::pair<int, std::string>> Children(const QoxOutputGroup& of) const
    {
        std::vector<std::pair<int, std::string>> children;
        QTreeWidgetItem* row = Row(of);
        // A missing group row gives an empty list, just like a row without children. Hidden rows
        // are counted too, so a lone output still appears in the expected lists.
        for (int i = 0; row != nullptr && i < row->childCount(); ++i) {
            auto* child = static_cast<QoxItemWidget*>(row->child(i));
            children.emplace_back(child->GetType(), child->GetSavedName());
        }
        return children;
    }
    // The name is set after the surface was added, so a listed name shows that the tree took up a
    // later change.
    QoxVirtualScreenOutput* Named(const std::string& name)
    {
        QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
        surface->SetName(name, true);
        return surface;
    }

    // As a member of the derived fixture, the tree is destroyed before the base and its manager.
    QoxOutputTree tree;
};

using Kids = std::vector<std::pair<int, std::string>>;

TEST_F(OutputTreeModelTest, GroupsComeAndGoWithTheModel)
{
    ASSERT_NE(Row(*group), nullptr);
    QoxOutputGroup* added = manager.CreateOutputGroup(false);
    ASSERT_NE(Row(*added), nullptr);
    // The fixture's own group and the added one.
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    // True takes the group out and false brings it back under the same id. Its id is read in
    // between, so the object has to outlive the removal.
    manager.RemoveGroup(true, added->GetId());
    EXPECT_EQ(Row(*added), nullptr);
    manager.RemoveGroup(false, added->GetId());
    EXPECT_NE(Row(*added), nullptr);
}

TEST_F(OutputTreeModelTest, SurfacesAreShownFromTheTopOfTheZOrderAndFollowRenamesMarksAndRemoval)
{
    const Qoxuid left = AddOutput(*group, "Left");
    QoxVirtualScreenOutput* a = Named("a");
    QoxVirtualScreenOutput* b = Named("b");
    QoxVirtualScreenOutput* c = Named("c");
    // Each new surface goes on top: a, b and c have z-positions 0, 1 and 2 and are shown as c, b,
    // a below the output.
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}, {2, "c"}, {2, "b"}, {2, "a"}}));

    // Position 2 is the top of three, so a rises from 0 to 2 while b and c drop to 0 and 1.
    group->MoveVirtualScreenOutputZOrder(a->GetId(), 2, true);
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}, {2, "a"}, {2, "c"}, {2, "b"}}));
    b->SetName("renamed", true);
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}, {2, "a"}, {2, "c"}, {2, "renamed"}}));

    // The role has the opposite sense of the model's flag: visible false becomes hidden true.
    c->SetVisible(false, true);
    c->SetLocked(true, true);
    QoxItemWidget* row = tree.GetItemWidget(c->GetId(), group->GetId());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->data(0, QoxItemWidget::kHiddenRole).toBool());
    EXPECT_TRUE(row->data(0, QoxItemWidget::kLockedRole).toBool());

    group->RemoveVirtualScreen(true, a->GetId());
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}, {2, "c"}, {2, "renamed"}}));
    // A sync of the whole tree leaves removed surfaces out too.
    tree.SyncVirtualScreens();
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}, {2, "c"}, {2, "renamed"}}));
    // The surface returns above c, where it stood before the removal.
    group->RemoveVirtualScreen(false, a->GetId());
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}, {2, "a"}, {2, "c"}, {2, "renamed"}}));
    // The one output of a group is not shown.
    EXPECT_TRUE(tree.GetItemWidget(left, group->GetId())->isHidden());
}

TEST_F(OutputTreeModelTest, AnOutputMovedToAnotherGroupKeepsItsNameAndAOneOutputGroupHidesIt)
{
    const Qoxuid left = AddOutput(*group, "Left");
    const Qoxuid right = AddOutput(*group, "Right");
    QoxOutputGroup* other = manager.CreateOutputGroup(false);
    // With two outputs in the group neither row is hidden; the move below leaves one in each
    // group.
    EXPECT_FALSE(tree.GetItemWidget(left, group->GetId())->isHidden());

    manager.OutputChangeGroup(group->GetId(), right, other->GetId());
    EXPECT_EQ(Children(*other), (Kids{{1, "Right"}}));
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}}));
    EXPECT_TRUE(tree.GetItemWidget(left, group->GetId())->isHidden());
    EXPECT_TRUE(tree.GetItemWidget(right, other->GetId())->isHidden());
    // The target row's own count has to follow the move, not just its children.
    EXPECT_EQ(static_cast<GroupItemWidget*>(Row(*other))->GetOutputCount(), 1);
}

TEST_F(OutputTreeModelTest, SurfacesMovedToAnotherGroupAreShownThere)
{
    QoxOutputGroup* other = manager.CreateOutputGroup(false);
    QoxVirtualScreenOutput* moved = Named("moved");
    const Qoxuid ids[] = {moved->GetId()};
    manager.VirtualScreenChangeGroup(group->GetId(), ids, other->GetId(), 0);
    EXPECT_EQ(Children(*group), Kids{});
    EXPECT_EQ(Children(*other), (Kids{{2, "moved"}}));
    // The lookup takes the surface and the group together, so the old pair finds nothing although
    // the surface still exists.
    EXPECT_EQ(tree.GetItemWidget(moved->GetId(), group->GetId()), nullptr);
}

TEST_F(OutputTreeModelTest, ARenamedGroupShowsItsNewNameAndUndoTheOldOne)
{
    group->SetName("Before", true);
    EXPECT_EQ(static_cast<QoxItemWidget*>(Row(*group))->GetSavedName(), "Before");
    // Pushing the command already carries out the rename: "After" is expected without a separate
    // redo.
    QoxUndoService::Instance().Push(new RenameItemCommand(ITEM_OUTPUT_GROUP, "Before", "After", Qoxuid(0), group->GetId()));
    EXPECT_EQ(static_cast<QoxItemWidget*>(Row(*group))->GetSavedName(), "After");
    Stack().undo();
    EXPECT_EQ(static_cast<QoxItemWidget*>(Row(*group))->GetSavedName(), "Before");
}

TEST_F(OutputTreeModelTest, MissingRowsAreLoggedAndTheTreeKeepsItsRows)
{
    // Capturing starts before the first failed lookup, since both messages are searched for at the
    // end.
    ZelTest::CapturedLog log;
    EXPECT_EQ(tree.GetItemWidget(Qoxuid(987654), Qoxuid(0)), nullptr);
    // An output move whose rows are not all there.
    const Qoxuid left = AddOutput(*group, "Left");
    QoxOutputManager::GroupManagementNotifier::Data move;
    move.kind = QoxOutputManager::kOutputMoved;
    // No row has this id, while the other group and the output are real. The tree can resolve only
    // part of the move and must leave "Left" where it is.
    move.groupId = Qoxuid(424242);
    move.secondGroupId = group->GetId();
    move.outputId = left;
    tree.GroupManagerChanged(manager.GetGroupManagementNotifier(), &move);
    EXPECT_EQ(Children(*group), (Kids{{1, "Left"}}));
    const std::string text = log.Text();
    EXPECT_NE(text.find(QoxOutputTree::kMissingRowText), std::string::npos);
    EXPECT_NE(text.find(QoxOutputTree::kMissingOutputText), std::string::npos);
}

TEST_F(OutputTreeModelTest, ATreeMadeOverAFilledModelShowsIt)
{
    AddOutput(*group, "Left");
    Named("x");
    QoxOutputTree later;
    later.Init(&manager);
    ASSERT_EQ(later.topLevelItemCount(), 1);
    // One output and one surface; childCount includes the output's row even when it is hidden.
    EXPECT_EQ(later.topLevelItem(0)->childCount(), 2);
}

} // namespace
