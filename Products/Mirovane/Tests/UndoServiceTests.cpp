/*
 * Pins down how QoxUndoService and its stack treat commands: the limit of 15, the order of running
 * and deleting, merging, ids and texts, and what happens to surfaces when commands are destroyed.
 * Journal commands leave the model alone and only record their redo, undo and destruction, which
 * makes the order visible. The other tests push or build real surface commands and read the effect
 * from the output group, the canvas or the command itself. The service is one shared instance, so
 * the fixture clears its stack when a test ends.
 */
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <QAction>

#include "CommandModelFixture.h"
#include "Model/QoxCanvas.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"

namespace {

// A command that writes what happens to it into a shared journal.
class JournalCommand : public QoxCommand {
public:
    JournalCommand(std::vector<std::string>& journal, std::string name)
        : journal_(journal)
        , name_(std::move(name))
    {
    }
    // Deletion by the stack leaves no other trace, so the destructor writes an entry of its own.
    ~JournalCommand() override { journal_.push_back("~" + name_); }
    void redo() override { journal_.push_back("redo " + name_); }
    void undo() override { journal_.push_back("undo " + name_); }
    // QUndoStack considers a merge when neighbouring commands share an id other than -1. With one
    // fixed id here, a merge would show up as a lower count.
    int id() const override { return 6; }

private:
    // Held by reference, so the journal has to outlive each command, including those the stack
    // still owns.
    std::vector<std::string>& journal_;
    std::string name_;
};

class UndoServiceTest : public CommandModelFixture {
protected:
    // The commands still held write into the journal as they go.
    ~UndoServiceTest() override { QoxUndoService::Instance().ClearStack(); }
    // Members are destroyed after the destructor body has run, which is why the stack is cleared
    // there; in the base fixture's destructor it would be too late.
    std::vector<std::string> journal;
};

TEST_F(UndoServiceTest, TheSixteenthPushDropsTheFirstCommand)
{
    for (int i = 1; i <= 15; ++i)
        QoxUndoService::Instance().Push(new JournalCommand(journal, std::to_string(i)));
    EXPECT_EQ(Stack().count(), 15);
    QoxUndoService::Instance().Push(new JournalCommand(journal, "16"));
    // Command 16 runs first and room is made afterwards, so the journal ends with "redo 16", "~1"
    // and the count stays at 15.
    EXPECT_EQ(Stack().count(), 15);
    EXPECT_EQ(journal.back(), "~1");
    EXPECT_EQ(journal[journal.size() - 2], "redo 16");
    int undone = 0;
    // The undos run from 16 down to 2, which makes 15; command 1 is out of reach.
    while (Stack().canUndo()) {
        Stack().undo();
        ++undone;
    }
    EXPECT_EQ(undone, 15);
    EXPECT_EQ(journal.back(), "undo 2");
}

TEST_F(UndoServiceTest, APushAfterTwoUndosDeletesTheUndoneCommandsBeforeTheNewOneRuns)
{
    for (const char* name : {"a", "b", "c"})
        QoxUndoService::Instance().Push(new JournalCommand(journal, name));
    Stack().undo();
    Stack().undo();
    // Emptied so that the indexes below count from the push of "d" alone.
    journal.clear();
    QoxUndoService::Instance().Push(new JournalCommand(journal, "d"));
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[2], "redo d");
    // Compared as a set because the order between the two deletions does not matter, only that
    // both come before "redo d".
    EXPECT_EQ(std::set<std::string>(journal.begin(), journal.begin() + 2), (std::set<std::string>{"~b", "~c"}));
    // What remains is "a" and "d".
    EXPECT_EQ(Stack().count(), 2);
}

TEST_F(UndoServiceTest, CommandsOfTheSameIdNeverMerge)
{
    // Three surfaces give the bottom one room to move from index 0 to 1 and then to 2.
    QoxVirtualScreenOutput* bottom = AddSurface(VSGEOM_ROTRECTANGLE);
    AddSurface(VSGEOM_ROTRECTANGLE);
    AddSurface(VSGEOM_ROTRECTANGLE);
    QoxUndoService& service = QoxUndoService::Instance();
    service.Push(new MoveVirtualscreenOutputZOrderCommand(group->GetId(), bottom->GetId(), 0, 1));
    service.Push(new MoveVirtualscreenOutputZOrderCommand(group->GetId(), bottom->GetId(), 1, 2));
    // Merged into one, the two moves would become a step from 0 to 2, and an undo could no longer
    // stop at index 1.
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(group->GetVirtualScreenOutputZOrderIdx(bottom->GetId()), 2);
    QoxSurfaceMap one = {{bottom->GetId(), Output(*bottom)}};
    // The duplicate command reports the same id as the move below it, which checks that different
    // kinds of command with one id stay apart as well.
    service.Push(new DuplicateVirtualScreenCommand(one, group->GetId()));
    EXPECT_EQ(Stack().count(), 3);
    EXPECT_EQ(group->GetVirtualScreenOutputs().size(), 4u);
    // This undo takes back the duplicate, so the order index stays 2; the next one takes back the
    // second move and gives 1.
    Stack().undo();
    EXPECT_EQ(group->GetVirtualScreenOutputZOrderIdx(bottom->GetId()), 2);
    Stack().undo();
    EXPECT_EQ(group->GetVirtualScreenOutputZOrderIdx(bottom->GetId()), 1);
}

TEST_F(UndoServiceTest, APushStampsTheContextAndACutIsRemembered)
{
    QoxUndoService& service = QoxUndoService::Instance();
    auto* command = new MoveVirtualScreenOutputCommand({}, group->GetId());
    service.Push(command);
    // Neither pointer was passed to the constructor; both are there once Push() has returned.
    EXPECT_EQ(command->outputManager, &manager);
    EXPECT_EQ(command->undoService, &service);
    EXPECT_EQ(service.currentCutCommand, nullptr);
    auto* cut = new CutVirtualScreenCommand({}, {});
    // The second argument marks the command as the current cut; the push above, without it, left
    // none remembered.
    service.Push(cut, true);
    EXPECT_EQ(service.currentCutCommand, cut);
    service.ClearStack();
    // The stack owns the cut command and has just deleted it, so the remembered pointer has to be
    // reset with it.
    EXPECT_EQ(service.currentCutCommand, nullptr);
}

TEST_F(UndoServiceTest, EveryCommandHasItsFixedIdAndText)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxMaskSourcePool pool;
    const ItemIDInfo record = Output(*surface);
    // make is a factory, so each command is built just before its check and destroyed right after
    // it. None is pushed, so no redo() touches the model.
    struct Case {
        std::function<QoxCommand*()> make;
        int id;
        const char* text;
    };
    const Qoxuid g = group->GetId();
    // Ids need not be unique: changing the order and duplicating both report 6. The first argument
    // of CreateVirtualScreenCommand, 1 or 0, switches the text between creating and deleting while
    // the id stays 2.
    const std::vector<Case> cases = {
        {[&] { return new CreateVirtualScreenCommand(1, VSGEOM_GRID, g, Qoxuid(0)); }, 2, "Create Virtual Screen"},
        {[&] { return new CreateVirtualScreenCommand(0, VSGEOM_GRID, g, Qoxuid(0)); }, 2, "Delete Virtual Screen"},
        {[&] { return new MoveVirtualscreenOutputZOrderCommand(g, surface->GetId(), 0, 0); }, 6, "Change Surface Order"},
        {[&] { return new DuplicateVirtualScreenCommand({}, g); }, 6, "Duplicate Surface"},
        {[&] { return new CutVirtualScreenCommand({}, {}); }, 7, "Cut Surface(s)"},
        {[&] { return new MoveVirtualScreenOutputCommand({}, g); }, 8, ""},
        {[&] { return new DeleteEmptyOutputGroupCommand(g, nullptr); }, 9, ""},
        {[&] { return new DeleteVirtualScreenSetCommand({}); }, 10, "Delete Virtual Screen(s)"},
        {[&] { return new VirtScreenMoveCommand(manager, selection, ITEM_VS_OUTPUT); }, 65, "Move Virtual Screen"},
        {[&] { return new VirtScreenResizeCommand(manager, selection, ITEM_VS_OUTPUT); }, 66, "Resize Surface"},
        {[&] { return new VirtScreenTriangleModCommand(manager, selection); }, 67, "Modify Triangle"},
        {[&] { return new VirtScreenRotRectangleModCommand(manager, selection); }, 68, "Modify Rectangle"},
        {[&] { return new VirtScreenModGeometryModifierCommand(manager, selection, record, VSGEOM_GRID, false); }, 70,
         "Warp/Unwarp"},
        {[&] { return new VirtScreenSetWidthHeightCommand(manager, selection, ITEM_VS_OUTPUT); }, 71, "Resize Surface"},
        {[&] { return new VirtScreenMaskCommand(manager, selection, pool); }, 72, "Virtual Screen Masking"},
        {[&] { return new VirtScreenCopyCommands(manager, selection, {}); }, 74, "Copy Geometry"},
        {[&] { return new VirtScreenGridModCommand(manager, selection, record, VirtScreenGridModCommand::kReset, false); },
         80, "Modify Grid"},
        {[&] { return new VirtScreenGridCtrpMoveCommand(manager, selection, record, false); }, 81,
         "Move Control Point"},
        {[&] { return new VirtScreenGridCtrpAbsoluteMoveCommand(manager, selection, record); }, 82,
         "Move Control Point"},
        {[&] { return new VirtScreenGridResizeCommand(manager, selection, record); }, 85, "Resize Grid"},
        {[&] { return new VirtScreenRotateCommand(manager, selection, {}, ITEM_VS_OUTPUT); }, 331, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<QoxCommand> command(c.make());
        EXPECT_EQ(command->id(), c.id);
        EXPECT_EQ(command->text().toStdString(), c.text);
        // The command is offered to itself, the closest match in type and id there can be, and
        // must still refuse.
        EXPECT_FALSE(command->mergeWith(command.get()));
    }
}

TEST_F(UndoServiceTest, ACommandWithoutTextShowsTheBareUndoEntry)
{
    // Created without a parent, so the unique_ptr has to own the action.
    std::unique_ptr<QAction> undo(Stack().createUndoAction(nullptr, QStringLiteral("&Undo")));
    QoxUndoService::Instance().Push(new MoveVirtualScreenOutputCommand({}, group->GetId()));
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo"));
    // The entry follows the top of the stack: the prefix, a space and the command's text.
    QoxUndoService::Instance().Push(new VirtScreenMoveCommand(manager, selection, ITEM_VS_OUTPUT));
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Move Virtual Screen"));
}

TEST_F(UndoServiceTest, ClearingDestroysTheSurfacesTheTopCommandDeletedAndKeepsCreatedOnes)
{
    QoxVirtualScreenOutput* kept = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenOutput* doomed = AddSurface(VSGEOM_ROTRECTANGLE);
    // Kept by value because the surface itself is gone after ClearStack().
    const Qoxuid doomedId = doomed->GetId();
    QoxUndoService& service = QoxUndoService::Instance();
    service.Push(new DeleteVirtualScreenSetCommand({Output(*doomed)}));
    ASSERT_NE(group->GetVirtualScreenOutput(doomedId), nullptr);
    // Deleting only marks the surface and leaves it in the group, so that an undo can bring it
    // back; it goes for good when the command is destroyed while still done.
    EXPECT_TRUE(group->GetVirtualScreenOutput(doomedId)->IsRemoved());
    service.ClearStack();
    EXPECT_EQ(group->GetVirtualScreenOutput(doomedId), nullptr);

    auto* create = new CreateVirtualScreenCommand(1, VSGEOM_ROTRECTANGLE, group->GetId(), Qoxuid(0));
    service.Push(create);
    // Read before the clear, which deletes the command.
    const Qoxuid created = create->GetCreatedId();
    service.ClearStack();
    ASSERT_NE(group->GetVirtualScreenOutput(created), nullptr);
    EXPECT_FALSE(group->GetVirtualScreenOutput(created)->IsRemoved());

    // An undone deletion leaves its surfaces alone when it goes.
    service.Push(new DeleteVirtualScreenSetCommand({Output(*kept)}));
    Stack().undo();
    service.ClearStack();
    ASSERT_NE(group->GetVirtualScreenOutput(kept->GetId()), nullptr);
    EXPECT_FALSE(kept->IsRemoved());
}

TEST_F(UndoServiceTest, UndoingADeletionAcrossGroupsShowsEverySurfaceAgainWithOneZoneRebuildAGroup)
{
    QoxOutputGroup* second = manager.CreateOutputGroup(false);
    const std::vector<QoxVirtualScreenOutput*> surfaces = {AddSurface(VSGEOM_ROTRECTANGLE), AddSurface(VSGEOM_GRID),
                                                           AddSurface(VSGEOM_ROTRECTANGLE),
                                                           AddSurface(*second, VSGEOM_ROTRECTANGLE),
                                                           AddSurface(*second, VSGEOM_ROTRECTANGLE)};
    QoxCanvas* canvas = manager.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    // One zone a surface: three in the first group and two in the second.
    ASSERT_EQ(canvas->GetZones().size(), 5u);
    // The first surface of each group stays.
    QoxUndoService::Instance().Push(
        new DeleteVirtualScreenSetCommand({Output(*surfaces[1]), Output(*surfaces[2]), Output(*surfaces[4])}));
    EXPECT_EQ(canvas->GetZones().size(), 2u);
    // Taken after the deletion, so that the difference below covers the undo alone.
    const int32_t revision = canvas->GetZoneRevision();
    Stack().undo();
    for (const QoxVirtualScreenOutput* surface : surfaces)
        EXPECT_FALSE(surface->IsRemoved());
    EXPECT_EQ(canvas->GetZones().size(), 5u);
    // One rebuild of the zones a group, not one a surface: with 201 surfaces
    // a rebuild each made the undo take many times the redo.
    EXPECT_EQ(canvas->GetZoneRevision() - revision, 2);
    Stack().redo();
    EXPECT_TRUE(surfaces[1]->IsRemoved() && surfaces[2]->IsRemoved() && surfaces[4]->IsRemoved());
    EXPECT_FALSE(surfaces[0]->IsRemoved() || surfaces[3]->IsRemoved());
}

} // namespace
