/*
 * Runs the undoable commands on output groups and their surfaces against a live model and compares
 * that model after each push, undo and redo. The tests add groups, outputs and surfaces to the
 * fixture's model, push commands through the shared undo service and read the outcome back, mostly
 * by id. Deletion has two stages: the object is first marked as removed but stays in the model,
 * and it is destroyed when the command that removed it is dropped from the history. That history
 * holds 15 commands, so 15 filler pushes force the second stage, after which raw pointers to the
 * object must not be used.
 */
#include <functional>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "CommandModelFixture.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "UI/Commands/QoxGroupCommands.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/OutputTree/QoxOutputTree.h"

namespace {

class GroupCommandTest : public CommandModelFixture {
protected:
    GroupCommandTest()
    {
        tree.Init(&manager);
        // The clipboard is shared by the whole process, so it is emptied before and after each
        // test; otherwise a record left by one cut could show up in the next test's checks.
        QGuiApplication::clipboard()->clear();
    }
    ~GroupCommandTest() override { QGuiApplication::clipboard()->clear(); }

    // The service takes the command over: callers do not delete it, and a test that keeps the
    // pointer may read it only while the command is still in the history.
    static void Push(QoxCommand* command, bool cut = false) { QoxUndoService::Instance().Push(command, cut); }
    // Commands that change nothing, to push older ones out of the history.
    static void PushFillers(int count)
    {
        // A rename of kind ITEM_OUTPUT leaves every name alone, yet takes a slot in the history.
        // With one command pushed before, 14 fillers keep it (1 + 14 = 15) and the 15th drops it.
        // After an undo, the first filler already discards the undone command.
        for (int i = 0; i < count; ++i)
            Push(new RenameItemCommand(ITEM_OUTPUT, "", "", Qoxuid(0), Qoxuid(0)));
    }
    static Qoxuid AddOutput(QoxOutputGroup& into)
    {
        // Allocated anew per call, so no two outputs are handed the same settings object.
        GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
        settings->width_ = 800;
        settings->height_ = 600;
        return into.CreateNewOutput("Out", settings, nullptr, 0, 0, nullptr);
    }
    QoxOutputGroup* NewGroup() { return manager.CreateOutputGroup(false); }
    static std::vector<Qoxuid> Outputs(const QoxOutputGroup& of)
    {
        // The order is that of the group's iterator. Callers compare it directly with lists sorted
        // by ascending id, so it must not depend on when an output was added.
        std::vector<Qoxuid> ids;
        for (auto it = of.GetOutputIteratorBegin(); it != of.GetOutputIteratorEnd(); ++it)
            ids.push_back(it->first);
        return ids;
    }
    static std::vector<Qoxuid> Shown(const QoxOutputGroup& of)
    {
        std::vector<Qoxuid> ids;
        for (const auto& [id, surface] : of.GetVirtualScreenOutputs()) {
            // A removed surface is still listed by the group and still found by id; the flag alone
            // tells it from a visible one.
            if (!surface->IsRemoved())
                ids.push_back(id);
        }
        return ids;
    }
    static bool Soft(const QoxOutputGroup& of)
    {
        QoxSoftEdgeMatrix matrix;
        of.GetSEMatrix(matrix);
        return matrix.softEdgesEnabled;
    }
    static void SetSoft(QoxOutputGroup& of)
    {
        QoxSoftEdgeMatrix matrix;
        // The current matrix is read first so that writing it back changes the flag and nothing
        // else.
        of.GetSEMatrix(matrix);
        matrix.softEdgesEnabled = true;
        of.SetSEMatrix(matrix, true);
    }
    static QString ClipboardText()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Missing clipboard data reads as an empty string, so a cleared clipboard passes an
        // isEmpty check whether or not the platform still returns a data object.
        return data != nullptr ? data->text() : QString();
    }

    QoxOutputTree tree;
};

// The commands are built and destroyed without being pushed, so their ids need not name anything
// in the model, and passing the same group as source and target does no harm.
TEST_F(GroupCommandTest, NewCommandsHaveTheirFixedIdsAndTexts)
{
    const Qoxuid g = group->GetId();
    struct Case {
        std::function<QoxCommand*()> make;
        int id;
        const char* text;
    };
    // Holds one id in spite of its name; the move command takes a list of the surfaces to move.
    const Qoxuid none[] = {Qoxuid(1)};
    const std::vector<Case> cases = {
        {[&] { return new RenameItemCommand(0, "a", "b", Qoxuid(0), g); }, 1, "Rename Item"},
        {[&] { return new EjectOutputCommand(g, Qoxuid(1), &tree); }, 5, "Eject Output"},
        {[&] { return new MoveVirtualScreenGroupCommand(g, none, g, 0, 0); }, 11, ""},
        {[&] { return new MergeOutputGroupsCommand(g, g, &tree); }, 14, "Group Outputs"},
        {[&] { return new UnmergeGroupCommand(g, &tree); }, 15, "Unmerge Group"},
        {[&] { return new ResetOutputSoftEdgeMatrixCommand(g); }, 16, ""},
        {[&] { return new CreateVirtualScreenCommand(7, VSGEOM_GRID, g, Qoxuid(0)); }, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<QoxCommand> command(c.make());
        EXPECT_EQ(command->id(), c.id);
        EXPECT_EQ(command->text().toStdString(), c.text);
    }
}

// A group is named by its own id as the item, with 0 as its group, while a surface needs the id of
// its group as well. Two cases must change nothing: a kind that cannot be renamed, and a real
// surface looked up in group 12345, which does not hold it.
TEST_F(GroupCommandTest, RenameAppliesToGroupsAndSurfacesOnly)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    surface->SetName("Old", false);
    group->SetName("Old", false);
    const std::string groupBefore = group->GetName();
    struct Case {
        int kind;
        Qoxuid groupId;
        Qoxuid itemId;
        std::string expectedGroup;
        std::string expectedSurface;
    };
    const std::vector<Case> cases = {
        {ITEM_OUTPUT_GROUP, Qoxuid(0), group->GetId(), "New", "Old"},
        {ITEM_VS_OUTPUT, group->GetId(), surface->GetId(), "Old", "New"},
        {ITEM_OUTPUT, group->GetId(), group->GetId(), "Old", "Old"},
        {ITEM_VS_OUTPUT, Qoxuid(12345), surface->GetId(), "Old", "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Push(new RenameItemCommand(c.kind, "Old", "New", c.groupId, c.itemId));
        EXPECT_EQ(group->GetName(), c.expectedGroup);
        EXPECT_EQ(surface->GetName(), c.expectedSurface);
        // Undone even where the rename had no effect: that undo must be harmless too, and the next
        // case counts on both names being "Old".
        Stack().undo();
        EXPECT_EQ(group->GetName(), "Old");
        EXPECT_EQ(surface->GetName(), "Old");
    }
}

// When a command is destroyed, the surface goes with it only if the command has it removed at that
// moment: a deletion in force or a creation undone. A surface that is visible then must survive,
// because nothing could bring it back.
TEST_F(GroupCommandTest, CreateAndDeleteDestroyTheirSurfaceOnlyWhileTheyHoldItRemoved)
{
    struct Case {
        const char* name;
        // Passed on as the command's first argument: 1 creates a surface, 0 removes an existing
        // one.
        int32_t type;
        std::function<void()> then;
        // Tells whether the group still finds the surface by id at the end; the removed flag is
        // compared only if it does.
        bool alive;
        bool removed;
    };
    // The limit is tested from both sides. A deletion and 14 fillers make 15 commands, so the 15th
    // undo reaches the deletion and the surface returns. With 15 fillers the deletion falls out
    // and takes the surface along. Undoing a creation and pushing once destroys the creation, as a
    // new push discards undone commands.
    const std::vector<Case> cases = {
        {"create, undo, redo, 15 pushes", 1, [] { Stack().undo(); Stack().redo(); PushFillers(15); }, true, false},
        {"create, undo, another push", 1, [] { Stack().undo(); PushFillers(1); }, false, false},
        {"create, 15 pushes", 1, [] { PushFillers(15); }, true, false},
        {"delete, 15 pushes", 0, [] { PushFillers(15); }, false, false},
        {"delete, undo, 15 pushes", 0, [] { Stack().undo(); PushFillers(15); }, true, false},
        {"delete, 14 pushes, 15 undos", 0, [] { PushFillers(14); for (int i = 0; i < 15; ++i) Stack().undo(); }, true,
         false},
        {"delete, undo, redo", 0, [] { Stack().undo(); Stack().redo(); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qoxuid id;
        if (c.type == 1) {
            auto* create = new CreateVirtualScreenCommand(1, VSGEOM_ROTRECTANGLE, group->GetId(), Qoxuid(0));
            Push(create);
            // Copied now because the steps of the case may destroy the command; later checks go by
            // this id.
            id = create->GetCreatedId();
            ASSERT_NE(group->GetVirtualScreenOutput(id), nullptr);
        } else {
            id = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
            Push(new CreateVirtualScreenCommand(0, VSGEOM_RECTANGLE, group->GetId(), id));
            ASSERT_TRUE(group->GetVirtualScreenOutput(id)->IsRemoved());
        }
        c.then();
        // Looked up again after the steps, since an earlier pointer could refer to a destroyed
        // surface.
        const QoxVirtualScreenOutput* surface = group->GetVirtualScreenOutput(id);
        EXPECT_EQ(surface != nullptr, c.alive);
        if (surface != nullptr) {
            EXPECT_EQ(surface->IsRemoved(), c.removed);
        }
        // Destroys this case's commands here, so that none of them is undone or dropped in the
        // middle of a later case.
        QoxUndoService::Instance().ClearStack();
    }
}

// The merge switches the target's soft edges off and merely marks the emptied source as removed.
// The source pointer therefore stays usable through undo and redo, until the fillers drop the
// command.
TEST_F(GroupCommandTest, MergingAOneOutputGroupEmptiesAndRemovesItAndUndoRestoresBothSoftEdgeMatrices)
{
    QoxOutputGroup* source = NewGroup();
    const Qoxuid sourceOutput = AddOutput(*source);
    const Qoxuid targetOutput = AddOutput(*group);
    const Qoxuid surface = AddSurface(*source, VSGEOM_ROTRECTANGLE)->GetId();
    const Qoxuid kept = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
    SetSoft(*source);
    SetSoft(*group);
    // Makes sure the flags really were set; otherwise the check that the merge turned the target's
    // flag off could pass without the merge doing anything.
    ASSERT_TRUE(Soft(*source));
    ASSERT_TRUE(Soft(*group));

    Push(new MergeOutputGroupsCommand(source->GetId(), group->GetId(), &tree));
    EXPECT_EQ(Outputs(*group).size(), 2u);
    EXPECT_TRUE(Outputs(*source).empty());
    EXPECT_NE(group->GetVirtualScreenOutput(surface), nullptr);
    EXPECT_TRUE(source->IsRemoved());
    EXPECT_FALSE(Soft(*group));

    Stack().undo();
    EXPECT_FALSE(source->IsRemoved());
    EXPECT_EQ(Outputs(*source), std::vector<Qoxuid>{sourceOutput});
    EXPECT_EQ(Outputs(*group), std::vector<Qoxuid>{targetOutput});
    EXPECT_NE(source->GetVirtualScreenOutput(surface), nullptr);
    EXPECT_EQ(Shown(*group), std::vector<Qoxuid>{kept});
    EXPECT_TRUE(Soft(*source));
    EXPECT_TRUE(Soft(*group));

    // Redone and pushed out of the history, the emptied group goes for good.
    Stack().redo();
    // Must be read before the fillers run, because they destroy the group that source points to.
    const Qoxuid sourceId = source->GetId();
    PushFillers(15);
    EXPECT_EQ(manager.GetOutputGroup(sourceId), nullptr);
    EXPECT_EQ(Outputs(*group).size(), 2u);
}

// Both outputs reach the target, 1 + 2 = 3, but unlike a source with a single output this one is
// not marked as removed.
TEST_F(GroupCommandTest, MergingAGroupOfTwoOutputsKeepsItInTheModel)
{
    QoxOutputGroup* source = NewGroup();
    AddOutput(*source);
    AddOutput(*source);
    AddOutput(*group);
    Push(new MergeOutputGroupsCommand(source->GetId(), group->GetId(), &tree));
    EXPECT_EQ(Outputs(*group).size(), 3u);
    EXPECT_FALSE(source->IsRemoved());
}

// The lowest output id stays in the original group, as do the surfaces, and each further output
// gets a group of its own.
TEST_F(GroupCommandTest, UnmergingThreeOutputsMakesTwoGroupsByAscendingOutputIdAndUndoDestroysThem)
{
    std::vector<Qoxuid> outputs = {AddOutput(*group), AddOutput(*group), AddOutput(*group)};
    std::sort(outputs.begin(), outputs.end());
    const Qoxuid surface = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
    const size_t before = std::distance(manager.GetOutputGroupIteratorBegin(), manager.GetOutputGroupIteratorEnd());

    Push(new UnmergeGroupCommand(group->GetId(), &tree));
    EXPECT_EQ(Outputs(*group), std::vector<Qoxuid>{outputs[0]});
    EXPECT_NE(group->GetVirtualScreenOutput(surface), nullptr);
    std::vector<Qoxuid> made;
    std::vector<std::vector<Qoxuid>> held;
    for (auto it = manager.GetOutputGroupIteratorBegin(); it != manager.GetOutputGroupIteratorEnd(); ++it) {
        // Every group except the original counts as made by the command, so this relies on the
        // fixture's group being the only one beforehand.
        if (!(it->first == group->GetId())) {
            made.push_back(it->first);
            held.push_back(Outputs(*it->second));
        }
    }
    ASSERT_EQ(made.size(), 2u);
    // Sorted because it is not fixed which new group receives which output; each must hold exactly
    // one of the two.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::vector<Qoxuid>>{{outputs[1]}, {outputs[2]}}));

    Stack().undo();
    EXPECT_EQ(Outputs(*group), outputs);
    EXPECT_EQ(static_cast<size_t>(std::distance(manager.GetOutputGroupIteratorBegin(), manager.GetOutputGroupIteratorEnd())),
              before);
    // Undo destroys these groups outright instead of marking them as removed, so a lookup by id
    // finds nothing.
    for (const Qoxuid& id : made)
        EXPECT_EQ(manager.GetOutputGroup(id), nullptr);
}

TEST_F(GroupCommandTest, EjectUndoRedoPutsTheOutputInAGroupWithANewId)
{
    AddOutput(*group);
    const Qoxuid ejected = AddOutput(*group);
    auto* eject = new EjectOutputCommand(group->GetId(), ejected, &tree);
    Push(eject);
    // A copy is needed because redo builds another group and overwrites the field. Code that wants
    // the current group has to read createdGroupId again after each redo.
    const Qoxuid first = eject->createdGroupId;
    ASSERT_NE(manager.GetOutputGroup(first), nullptr);
    EXPECT_EQ(Outputs(*manager.GetOutputGroup(first)), std::vector<Qoxuid>{ejected});
    EXPECT_EQ(Outputs(*group).size(), 1u);

    Stack().undo();
    EXPECT_EQ(manager.GetOutputGroup(first), nullptr);
    EXPECT_EQ(Outputs(*group).size(), 2u);

    Stack().redo();
    ASSERT_NE(manager.GetOutputGroup(eject->createdGroupId), nullptr);
    EXPECT_NE(eject->createdGroupId, first);
    EXPECT_EQ(Outputs(*manager.GetOutputGroup(eject->createdGroupId)), std::vector<Qoxuid>{ejected});
}

TEST_F(GroupCommandTest, DeletingAGroupRemovesItsShownSurfacesAndDestroysThemWhenTheCommandGoes)
{
    QoxOutputGroup* doomed = NewGroup();
    const Qoxuid id = doomed->GetId();
    const Qoxuid shown = AddSurface(*doomed, VSGEOM_ROTRECTANGLE)->GetId();
    QoxVirtualScreenOutput* hidden = AddSurface(*doomed, VSGEOM_ROTRECTANGLE);
    // Removed by hand before the command runs. The command has to remember which surfaces it took
    // away itself, or its undo would revive this one as well.
    doomed->RemoveVirtualScreen(true, hidden->GetId());

    Push(new DeleteEmptyOutputGroupCommand(id, &tree));
    EXPECT_TRUE(doomed->IsRemoved());
    EXPECT_TRUE(doomed->GetVirtualScreenOutput(shown)->IsRemoved());
    Stack().undo();
    EXPECT_FALSE(doomed->IsRemoved());
    EXPECT_EQ(Shown(*doomed), std::vector<Qoxuid>{shown});
    // The surface removed before stays so.
    EXPECT_TRUE(hidden->IsRemoved());

    Stack().redo();
    // Drops the command and with it the group, so doomed and hidden are dangling from here on and
    // the check goes by id.
    PushFillers(15);
    EXPECT_EQ(manager.GetOutputGroup(id), nullptr);
}

TEST_F(GroupCommandTest, ZOrderMovesAndUndoPutsTheSurfaceBack)
{
    std::vector<Qoxuid> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(AddSurface(VSGEOM_ROTRECTANGLE)->GetId());
    struct Case {
        int from;
        int to;
        int landed;
    };
    // The last case shows the upper bound: with four surfaces the highest index is 3, so a move
    // from 1 to 9 lands at 3, and undo must still return the surface to 1.
    const std::vector<Case> cases = {{2, 1, 1}, {1, 2, 2}, {0, 3, 3}, {3, 0, 0}, {1, 9, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // The surface now at the starting index.
        Qoxuid moved;
        // Searched for in each case, so the test does not assume that surfaces are stacked in the
        // order of their creation.
        for (const Qoxuid& id : ids) {
            if (group->GetVirtualScreenOutputZOrderIdx(id) == c.from)
                moved = id;
        }
        Push(new MoveVirtualscreenOutputZOrderCommand(group->GetId(), moved, c.from, c.to));
        EXPECT_EQ(group->GetVirtualScreenOutputZOrderIdx(moved), c.landed);
        Stack().undo();
        EXPECT_EQ(group->GetVirtualScreenOutputZOrderIdx(moved), c.from);
    }
}

// The moved surface has a neighbour on either side, at 0 and 2, so undo must restore the exact
// index 1 and not just append. In the target it goes in at 1, which leaves a at 0 and pushes b
// from 1 to 2.
TEST_F(GroupCommandTest, ASurfaceMovesToAnotherGroupAtTheIndexAndBack)
{
    QoxOutputGroup* target = NewGroup();
    const Qoxuid a = AddSurface(*target, VSGEOM_ROTRECTANGLE)->GetId();
    const Qoxuid b = AddSurface(*target, VSGEOM_ROTRECTANGLE)->GetId();
    AddSurface(VSGEOM_ROTRECTANGLE);
    const Qoxuid moved = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
    AddSurface(VSGEOM_ROTRECTANGLE);
    const int sourceIndex = group->GetVirtualScreenOutputZOrderIdx(moved);
    ASSERT_EQ(sourceIndex, 1);
    const Qoxuid list[] = {moved};

    Push(new MoveVirtualScreenGroupCommand(group->GetId(), list, target->GetId(), sourceIndex, 1));
    EXPECT_EQ(group->GetVirtualScreenOutput(moved), nullptr);
    EXPECT_EQ(target->GetVirtualScreenOutputZOrderIdx(moved), 1);
    EXPECT_EQ(target->GetVirtualScreenOutputZOrderIdx(a), 0);
    EXPECT_EQ(target->GetVirtualScreenOutputZOrderIdx(b), 2);

    Stack().undo();
    EXPECT_EQ(target->GetVirtualScreenOutput(moved), nullptr);
    EXPECT_EQ(group->GetVirtualScreenOutputZOrderIdx(moved), sourceIndex);
    Stack().redo();
    EXPECT_EQ(target->GetVirtualScreenOutputZOrderIdx(moved), 1);
}

TEST_F(GroupCommandTest, CutThenUndoBringsTheSurfacesBackAndEmptiesTheClipboard)
{
    const Qoxuid a = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
    const Qoxuid b = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
    const Qoxuid g = group->GetId();
    // The two lists run in parallel: entry i of the first names the group that holds surface i of
    // the second, hence g twice.
    Push(new CutVirtualScreenCommand({g, g}, {a, b}), true);
    EXPECT_TRUE(Shown(*group).empty());
    EXPECT_FALSE(ClipboardText().isEmpty());
    Stack().undo();
    // Written as min and max because the group lists its surfaces by ascending id, whichever was
    // added first.
    EXPECT_EQ(Shown(*group), (std::vector<Qoxuid>{std::min(a, b), std::max(a, b)}));
    EXPECT_TRUE(ClipboardText().isEmpty());
}

// On its way out of the history the command may clear the clipboard only if its own record is
// still there; anything copied in the meantime belongs to the user.
TEST_F(GroupCommandTest, ACutPushedOutOfTheHistoryDestroysItsSurfacesAndClearsOnlyItsOwnRecord)
{
    struct Case {
        const char* name;
        bool copiedSince;
    };
    for (const Case c : {Case{"record still there", false}, Case{"user text copied since", true}}) {
        SCOPED_TRACE(c.name);
        const Qoxuid a = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
        Push(new CutVirtualScreenCommand({group->GetId()}, {a}), true);
        if (c.copiedSince)
            QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
        PushFillers(15);
        EXPECT_EQ(group->GetVirtualScreenOutput(a), nullptr);
        EXPECT_EQ(ClipboardText(), c.copiedSince ? QStringLiteral("the user's own text") : QString());
        QoxUndoService::Instance().ClearStack();
    }
}

// Undo follows the same rule: the surface returns, but text that replaced the cut's record stays.
TEST_F(GroupCommandTest, UndoingACutKeepsTextCopiedSince)
{
    const Qoxuid a = AddSurface(VSGEOM_ROTRECTANGLE)->GetId();
    Push(new CutVirtualScreenCommand({group->GetId()}, {a}), true);
    QGuiApplication::clipboard()->setText(QStringLiteral("copied later"));
    Stack().undo();
    EXPECT_EQ(ClipboardText(), QStringLiteral("copied later"));
    EXPECT_FALSE(group->GetVirtualScreenOutput(a)->IsRemoved());
}

} // namespace
