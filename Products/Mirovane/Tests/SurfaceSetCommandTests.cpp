/*
 * Drives the delete, duplicate, copy, cut and paste actions of the fixture's main window and
 * checks what the output groups and the undo stack hold afterwards. A test makes named surfaces,
 * reports a selection, triggers a form action and then compares ids. Shown and held surfaces are
 * told apart, because a removed surface can stay in its group while the history may still bring it
 * back. The last two tests push the move command themselves, with a surface or a group destroyed
 * along the way.
 */
#include <algorithm>
#include <set>

#include <QImage>

#include "MainWindowFixture.h"
#include "Model/QoxSpanElement.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"

namespace {

// Deleting, duplicating and pasting sets of surfaces through the running
// editor's menus, with undo.
class SurfaceSetCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // front() on an empty container is undefined, so a missing group must stop here;
        // GoogleTest then skips the test body.
        ASSERT_FALSE(Groups().empty());
        first_ = Groups().front();
    }

    static void Select(const std::vector<ItemIDInfo>& items) { Selection().GraphicalEditorSelectionChanged(items, {}); }
    static void SelectSurfaces(const std::vector<QoxVirtualScreenOutput*>& surfaces)
    {
        std::vector<ItemIDInfo> items;
        for (QoxVirtualScreenOutput* surface : surfaces)
            items.push_back(SurfaceItem(*surface));
        Select(items);
    }
    static std::set<uint32_t> Ids(const QoxOutputGroup& group)
    {
        std::set<uint32_t> ids;
        for (QoxVirtualScreenOutput* surface : Surfaces(group))
            ids.insert(surface->GetId().value);
        return ids;
    }
    // Every surface the group holds, removed or not.
    static std::set<uint32_t> Held(const QoxOutputGroup& group)
    {
        std::set<uint32_t> ids;
        for (const auto& [id, surface] : group.GetVirtualScreenOutputs())
            ids.insert(id.value);
        return ids;
    }
    // One-way difference: the ids found in after but not in before. From {1, 2} to {2, 5} it gives
    // {5}, and the lost 1 goes unreported; compare whole sets to catch a loss. set_difference
    // needs both ranges sorted, which std::set guarantees.
    static std::set<uint32_t> Added(const std::set<uint32_t>& before, const std::set<uint32_t>& after)
    {
        std::set<uint32_t> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::inserter(added, added.begin()));
        return added;
    }
    // dynamic_cast yields null both for no current row and for a row of another type; either case
    // returns a default-made id instead of dereferencing null.
    static Qoxuid CurrentTreeRow()
    {
        const auto* row = dynamic_cast<const QoxItemWidget*>(Form().OutputTree->currentItem());
        return row != nullptr ? row->GetId() : Qoxuid();
    }

    QoxOutputGroup& First() const { return *first_; }

    QoxOutputGroup* first_ = nullptr;
};

TEST_F(SurfaceSetCommands, DeletingThreeSurfacesOfTwoGroupsAndUndoingBringsAllBackWithTheThirdSelected)
{
    QoxVirtualScreenOutput* a = AddNamedSurface(First(), "a");
    QoxVirtualScreenOutput* b = AddNamedSurface(First(), "b");
    QoxOutputGroup* other = NewNamedGroup("Other", 1);
    QoxVirtualScreenOutput* c = AddNamedSurface(*other, "c");
    Process();

    SelectSurfaces({a, b, c});
    Trigger(Form().actionDeleteSelection);
    // The pointers stay usable after the delete, because the surfaces are just marked removed
    // while the history can still restore them.
    EXPECT_TRUE(a->IsRemoved());
    EXPECT_TRUE(b->IsRemoved());
    EXPECT_TRUE(c->IsRemoved());
    EXPECT_EQ(Undo().undoText(), QStringLiteral("Delete Virtual Screen(s)"));

    Undo().undo();
    Process();
    EXPECT_FALSE(a->IsRemoved());
    EXPECT_FALSE(b->IsRemoved());
    EXPECT_FALSE(c->IsRemoved());
    EXPECT_EQ(CurrentTreeRow(), c->GetId());

    // Deleted again, and the history dropped: gone for good.
    const Qoxuid ids[] = {a->GetId(), b->GetId(), c->GetId()};
    Undo().redo();
    // Clearing the stack destroys the removed surfaces, so a, b and c dangle from here on; their
    // ids were copied beforehand for the lookups.
    QoxUndoService::Instance().ClearStack();
    EXPECT_EQ(First().GetVirtualScreenOutput(ids[0]), nullptr);
    EXPECT_EQ(First().GetVirtualScreenOutput(ids[1]), nullptr);
    EXPECT_EQ(other->GetVirtualScreenOutput(ids[2]), nullptr);
}

// Selecting a group alone still makes a history entry: the stack grows by one, and neither that
// entry nor its undo touches the surfaces.
TEST_F(SurfaceSetCommands, DeletingASelectionWithoutSurfacesIsAnEntryThatChangesNothing)
{
    AddNamedSurface(First(), "kept");
    const std::set<uint32_t> before = Ids(First());
    Select({GroupItem(First())});
    const int history = Undo().count();
    Trigger(Form().actionDeleteSelection);
    EXPECT_EQ(Undo().count(), history + 1);
    EXPECT_EQ(Ids(First()), before);
    Undo().undo();
    EXPECT_EQ(Ids(First()), before);
}

TEST_F(SurfaceSetCommands, DuplicateUndoRedoShowsTheSameClonesAndANewEditDestroysThemOnceUndone)
{
    QoxVirtualScreenOutput* a = AddNamedSurface(First(), "a");
    QoxVirtualScreenOutput* b = AddNamedSurface(First(), "b");
    const std::set<uint32_t> before = Held(First());

    SelectSurfaces({a, b});
    Trigger(Form().actionDuplicate_Surface);
    const std::set<uint32_t> clones = Added(before, Held(First()));
    ASSERT_EQ(clones.size(), 2u);
    EXPECT_EQ(Added(before, Ids(First())), clones);
    // The clones are selected in the tree, the last one current.
    EXPECT_TRUE(clones.count(CurrentTreeRow().value) == 1);
    EXPECT_EQ(Undo().undoText(), QStringLiteral("Duplicate Surface"));

    Undo().undo();
    EXPECT_EQ(Ids(First()), before);
    // Redo must bring back the clones made the first time, with the same ids, both held and shown.
    // Fresh copies would carry other ids and fail the comparison.
    Undo().redo();
    EXPECT_EQ(Added(before, Held(First())), clones);
    EXPECT_EQ(Added(before, Ids(First())), clones);

    Undo().undo();
    // A new edit drops the undone duplicate from the history.
    Select({GroupItem(First())});
    // With a group selected this delete removes no surface, yet it pushes an entry, and a push
    // drops the undone entries from the stack. If the clones vanish from Held(), it is because the
    // duplicate's entry was dropped.
    Trigger(Form().actionDeleteSelection);
    EXPECT_EQ(Held(First()), before);
}

TEST_F(SurfaceSetCommands, APasteOfACopyIntoAnotherGroupClonesThereWithItsMaskAndKeepsTheTestScreens)
{
    ZelTest::TempDir dir;
    const std::filesystem::path maskFile = dir.path() / "mask.png";
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(maskFile.string())));
    QoxVirtualScreenOutput* masked = AddNamedSurface(First(), "masked");
    masked->SetMaskSource(Core().GetMaskSourcePool()->LoadSourceImage(maskFile.wstring()));
    ASSERT_NE(masked->GetMaskSource(), nullptr);
    QoxOutputGroup* other = NewNamedGroup("Other", 1);
    Trigger(Form().actionSet_Output_Test_Screen);
    ASSERT_NE(First().GetGroupOutputTestScreenSource(), nullptr);
    ASSERT_NE(other->GetGroupOutputTestScreenSource(), nullptr);

    SelectSurfaces({masked});
    Trigger(Form().actionCopy);
    // The selection names the paste target. The surface to clone has to come from the earlier
    // copy, as it is no longer selected.
    Select({GroupItem(*other)});
    const std::set<uint32_t> before = Held(*other);
    Trigger(Form().actionPaste);

    const std::set<uint32_t> clones = Added(before, Held(*other));
    ASSERT_EQ(clones.size(), 1u);
    QoxVirtualScreenOutput* clone = other->GetVirtualScreenOutput(Qoxuid(*clones.begin()));
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->IsRemoved());
    EXPECT_EQ(clone->GetGroupId(), other->GetId());
    EXPECT_EQ(First().GetVirtualScreenOutput(clone->GetId()), nullptr);
    ASSERT_NE(clone->GetMaskSource(), nullptr);
    EXPECT_EQ(clone->GetMaskSourcePath().GetPath(), maskFile.wstring());
    ASSERT_NE(masked->GetMaskSource(), nullptr);
    // A cast of null gives null, so this catches a test screen that was dropped as well as one of
    // another type; the bitmap check shows that its picture is still there.
    for (QoxOutputGroup* group : {&First(), other}) {
        const auto* screen = dynamic_cast<const QoxImageSource*>(group->GetGroupOutputTestScreenSource());
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen->GetBitmap(), nullptr);
    }
    // The original stays where it was.
    EXPECT_EQ(masked->GetGroupId(), First().GetId());
    EXPECT_FALSE(masked->IsRemoved());
}

// Unlike a pasted copy, a pasted cut moves the surfaces: they keep their ids, appear in the target
// and leave the former group altogether.
TEST_F(SurfaceSetCommands, CutTwoAndPasteIntoAnotherGroupThenUndoPutsThemBackShown)
{
    QoxVirtualScreenOutput* a = AddNamedSurface(First(), "a");
    QoxVirtualScreenOutput* b = AddNamedSurface(First(), "b");
    const Qoxuid ids[] = {a->GetId(), b->GetId()};
    QoxOutputGroup* other = NewNamedGroup("Other", 1);

    SelectSurfaces({a, b});
    Trigger(Form().actionCut);
    Select({GroupItem(*other)});
    Trigger(Form().actionPaste);
    for (const Qoxuid& id : ids) {
        ASSERT_NE(other->GetVirtualScreenOutput(id), nullptr);
        EXPECT_FALSE(other->GetVirtualScreenOutput(id)->IsRemoved());
        EXPECT_EQ(other->GetVirtualScreenOutput(id)->GetGroupId(), other->GetId());
        EXPECT_EQ(First().GetVirtualScreenOutput(id), nullptr);
    }

    // Takes back the paste alone, while the cut's entry stays applied. Even so the surfaces must
    // come back shown, not in the removed state the cut gave them.
    Undo().undo();
    for (const Qoxuid& id : ids) {
        EXPECT_EQ(other->GetVirtualScreenOutput(id), nullptr);
        ASSERT_NE(First().GetVirtualScreenOutput(id), nullptr);
        EXPECT_FALSE(First().GetVirtualScreenOutput(id)->IsRemoved());
        EXPECT_EQ(First().GetVirtualScreenOutput(id)->GetGroupId(), First().GetId());
    }
    // The cut below no longer holds them removed: dropping it keeps them.
    QoxUndoService::Instance().ClearStack();
    for (const Qoxuid& id : ids)
        EXPECT_NE(First().GetVirtualScreenOutput(id), nullptr);
}

TEST_F(SurfaceSetCommands, APasteWhoseSurfaceVanishedSaysSoAndPastesTheRest)
{
    QoxVirtualScreenOutput* kept = AddNamedSurface(First(), "kept");
    QoxVirtualScreenOutput* gone = AddNamedSurface(First(), "gone");
    QoxOutputGroup* other = NewNamedGroup("Other", 1);
    QoxSurfaceMap surfaces;
    surfaces.emplace(kept->GetId(), SurfaceItem(*kept));
    surfaces.emplace(gone->GetId(), SurfaceItem(*gone));
    const Qoxuid keptId = kept->GetId();
    // Destroyed after the map was filled, so the map holds an entry with no surface behind it, and
    // gone dangles from here on.
    Manager().DestroyVirtualScreen(First().GetId(), gone->GetId());

    // The move has already run when Push returns, which is why no redo() follows.
    QoxUndoService::Instance().Push(new MoveVirtualScreenOutputCommand(surfaces, other->GetId()));
    EXPECT_NE(LogText().find("Surface could not be detached"), std::string::npos);
    ASSERT_NE(other->GetVirtualScreenOutput(keptId), nullptr);
    EXPECT_EQ(First().GetVirtualScreenOutput(keptId), nullptr);
    Undo().undo();
    EXPECT_NE(First().GetVirtualScreenOutput(keptId), nullptr);
}

// With the former group destroyed, undo has nowhere to return the surface to. It must then stay in
// the target, shown, rather than be lost between the two groups.
TEST_F(SurfaceSetCommands, UndoingAPasteWhoseFormerGroupIsGoneKeepsTheSurfaceInTheTarget)
{
    QoxOutputGroup* former = NewNamedGroup("Former", 1);
    QoxVirtualScreenOutput* surface = AddNamedSurface(*former, "moved");
    const Qoxuid id = surface->GetId();
    QoxSurfaceMap surfaces;
    surfaces.emplace(id, SurfaceItem(*surface));
    QoxUndoService::Instance().Push(new MoveVirtualScreenOutputCommand(surfaces, First().GetId()));
    ASSERT_NE(First().GetVirtualScreenOutput(id), nullptr);
    Manager().DestroyGroup(former->GetId());
    Process();

    Undo().undo();
    ASSERT_NE(First().GetVirtualScreenOutput(id), nullptr);
    EXPECT_FALSE(First().GetVirtualScreenOutput(id)->IsRemoved());
}

} // namespace
