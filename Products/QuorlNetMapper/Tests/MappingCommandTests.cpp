// The mapping, template, draft and node undo commands against a real device
// manager, the canvas following through the model's signals.
#include <gtest/gtest.h>

#include <QUndoStack>

#include "MapEditorFixture.h"
#include "UI/MappingCommands.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using QuorlMapperTest::MapEditorTest;

using MappingCommandTest = MapEditorTest;

// The template's assignments as "column,row:device id" in cell order.
QStringList Assignments(DeviceManager& devices, const QModelIndex& templateIndex)
{
    // The setup keeps two parallel lists: the device at index i sits in the cell at index i, so
    // both are read with the same index.
    const auto setup = devices.GetTemplateSetup(templateIndex);
    QStringList cells;
    for (int i = 0; i < setup->devices.size(); ++i) {
        cells << QString("%1,%2:%3").arg(setup->cells[i].x).arg(setup->cells[i].y).arg(
                     devices.GetUniqueID(setup->devices[i]));
    }
    // The order of the setup's own list must not matter when two snapshots are compared. The sort
    // is by text, so "10,0" comes before "2,0"; that is fine for equality, but not for reading the
    // cells in numeric order.
    cells.sort();
    return cells;
}

// Pairs each command with its expected text and id without pushing it. An id of -1 is the default
// of QUndoCommand and keeps QUndoStack from trying to merge a command with its neighbour; commands
// sharing another id are offered to mergeWith.
TEST_F(MappingCommandTest, TextsAndIds)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A fatal assertion inside a helper returns from that helper alone. The wrapper makes the test
    // stop as well, instead of going on with a network that is half set up.
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex a = Row(11);
    QuorlMapperTest::CommandTable cases;
    cases.Add(std::make_unique<CreateNewDeviceMappingCommand>(QList<QModelIndex>{a}, 1, 1, &devices_, scene_.get()),
        "Map Device(s)", 1241);
    cases.Add(std::make_unique<CreateNewTemplateCommand>(2, 2, 3, 1, false, &devices_, scene_.get()), "Create Template",
        1242);
    cases.Add(std::make_unique<TemplateMappingModeCommand>(&devices_, QPersistentModelIndex()), "Template Mapping", 1244);
    cases.Add(std::make_unique<QuorlForceGroupProtocolChangeCommand>(&devices_, 13, 0, 1, 5), "", -1);
    cases.Add(std::make_unique<QuorlForceGroupLEDComponentOrderChangeCommand>(&devices_, 13, 0, "RGB", "GRB"), "", -1);
    cases.Add(std::make_unique<QuorlForceOutputLengthChangeCommand>(&devices_, 13, 1, 3, 7), "", -1);
    cases.Add(std::make_unique<CreateNewDraftCommand>(4, 1, &devices_, scene_.get()), "", -1);
    cases.Add(std::make_unique<ReplaceDraftCommand>(a, Row(12), &devices_, scene_.get()), "", -1);
    cases.Check();
}

// Drops three unmapped devices at one cell while a fourth is mapped and selected, then repeats the
// command with a device that is mapped already.
TEST_F(MappingCommandTest, DroppedDevicesShareTheirFirstCellAndEndSelected)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QList<QModelIndex> rows{Row(11), Row(12), Row(13, 0)};
    Map(Row(13, 1), 3, 1, {10, 10});
    devices_.SetDeviceSelection(Row(13, 1), true);
    // Mapping the fourth device is part of the preparation, so the flag is cleared afterwards. The
    // check after the push then sees what the command itself set.
    devices_.unsavedChanges_ = false;
    stack_->push(new CreateNewDeviceMappingCommand(rows, 30, 40, &devices_, scene_.get()));
    EXPECT_TRUE(devices_.unsavedChanges_);
    // Expected width and height in the order of rows: Row(11) is 4 by 1, Row(12) is 2 by 2 and
    // Row(13, 0) is 3 by 1.
    const int sizes[][2] = {{4, 1}, {2, 2}, {3, 1}};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(devices_.GetDeviceMappedState(rows[i]));
        FirstCellPosition first;
        // The type of the second argument chooses which point is read. The first cell is the one
        // compared here because devices of different sizes share it, while their centres differ.
        devices_.GetObjectPosition(rows[i], first);
        EXPECT_EQ(first.x, 30);
        EXPECT_EQ(first.y, 40);
        float width = 0;
        float height = 0;
        Size(rows[i], width, height);
        EXPECT_FLOAT_EQ(width, static_cast<float>(sizes[i][0]));
        EXPECT_FLOAT_EQ(height, static_cast<float>(sizes[i][1]));
        // Fatal, because the next line dereferences the item.
        ASSERT_NE(Item(rows[i]), nullptr);
        EXPECT_TRUE(Item(rows[i])->isSelected());
    }
    EXPECT_FALSE(Item(Row(13, 1))->isSelected()) << "the dropped devices alone are selected";

    stack_->undo();
    for (const QModelIndex& row : rows) {
        EXPECT_FALSE(devices_.GetDeviceMappedState(row));
        EXPECT_EQ(Item(row), nullptr);
    }

    // Only mapped devices: an entry all the same, which maps nothing.
    stack_->push(new CreateNewDeviceMappingCommand({Row(13, 1)}, 70, 70, &devices_, scene_.get()));
    // Selection and flag are put into the opposite of the expected state before undo and redo, so
    // the checks below show the effect of the redo and not a leftover of the push.
    devices_.SetDeviceSelection(Row(13, 1), true);
    devices_.unsavedChanges_ = false;
    stack_->undo();
    stack_->redo();
    // Pushing after an undo discards the undone entry, so the first command is gone and index 0 is
    // the second one.
    ASSERT_EQ(stack_->count(), 1);
    EXPECT_EQ(stack_->command(0)->text(), "Map Device(s)");
    EXPECT_TRUE(devices_.unsavedChanges_);
    EXPECT_FALSE(Item(Row(13, 1))->isSelected()) << "the object selection is cleared";
    EXPECT_FLOAT_EQ(Centre(Row(13, 1)).x, 10) << "the mapped device stays where it was";
}

// Follows one template through creation, a stay in the mapping mode, two undos and a redo. The id
// and the cell list taken after the push are the reference for the later steps.
TEST_F(MappingCommandTest, TemplateUndoneAndRedoneKeepsItsCells)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    // The stack owns the command once it is pushed. The raw pointer stays usable below because the
    // command is still on the stack when it is called.
    auto* command = new CreateNewTemplateCommand(3, 2, 4, 2, true, &devices_, scene_.get());
    stack_->push(command);
    EXPECT_TRUE(devices_.unsavedChanges_);
    QModelIndex templateRow;
    for (int row = 0; row < devices_.deviceModel_->rowCount(); ++row) {
        // The command does not hand out the index of what it created, so the rows are searched for
        // object type 1, the type of a template.
        if (devices_.GetObjectType(row) == 1) {
            templateRow = devices_.deviceModel_->index(row, 0);
        }
    }
    ASSERT_TRUE(templateRow.isValid());
    // A plain QModelIndex is good for immediate use only. The persistent one follows its row
    // through the model changes made by the undos and redos below.
    const QPersistentModelIndex tpl(templateRow);
    const int64_t templateId = devices_.GetUniqueID(tpl);
    const QStringList cells = Assignments(devices_, tpl);
    EXPECT_EQ(cells.size(), 4) << "the four unmapped devices fill the first cells";
    ASSERT_NE(scene_->Controller().GetItem(templateId), nullptr);
    EXPECT_NE(Item(Row(11)), nullptr);

    // Entering the mode changes the editor's state but adds no entry; the entry is pushed on
    // leaving, which is why the count becomes 2 after EnableTemplateEditMode(false, ...).
    command->gotoTemplateMappingMode();
    EXPECT_TRUE(info_.templateMapping_);
    EXPECT_EQ(info_.templateUniqueId_, templateId);
    scene_->EnableTemplateEditMode(false, templateId, nullptr);
    ASSERT_EQ(stack_->count(), 2) << "the stay in the mode is a step of its own";
    EXPECT_EQ(stack_->command(1)->text(), "Template Mapping");
    // Takes back the stay in the mode. Nothing was reassigned during it, so the cells must equal
    // those from before.
    stack_->undo();
    EXPECT_EQ(Assignments(devices_, tpl), cells);

    // The second undo reaches the creation itself. The row has to survive it, since the redo
    // brings back the same template under the same id and does not make a new one.
    stack_->undo();
    EXPECT_FALSE(devices_.GetDeviceMappedState(tpl)) << "marked deleted";
    EXPECT_TRUE(devices_.FindRow(templateId).isValid()) << "but restorable";
    EXPECT_EQ(scene_->Controller().GetItem(templateId), nullptr);
    EXPECT_EQ(Item(Row(11)), nullptr) << "its devices leave the canvas with it";
    EXPECT_FALSE(devices_.GetDeviceMappedState(Row(11)));

    stack_->redo();
    EXPECT_TRUE(devices_.GetDeviceMappedState(tpl));
    EXPECT_NE(scene_->Controller().GetItem(templateId), nullptr);
    EXPECT_FALSE(info_.templateMapping_) << "a redo does not enter the mode";
    EXPECT_EQ(Assignments(devices_, tpl), cells);
    EXPECT_NE(Item(Row(11)), nullptr);
}

// The command takes its start state when constructed and its end state in StoreNewTemplateState,
// so the edits have to happen between these two calls. Undo and redo then switch between the two
// states.
TEST_F(MappingCommandTest, TemplateMappingUndoRestoresTheStartAssignments)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QPersistentModelIndex tpl(devices_.CreateTemplate(3, 1, 3, 1, false));
    ASSERT_TRUE(tpl.isValid());
    const QPersistentModelIndex a(Row(13, 0));
    const QPersistentModelIndex b(Row(13, 1));
    const QPersistentModelIndex c(Row(11));
    // The start state has one filled cell, a at 0,0.
    devices_.AssignDeviceToTemplate(a, tpl, 0, 0);
    const QStringList start = Assignments(devices_, tpl);
    auto command = std::make_unique<TemplateMappingModeCommand>(&devices_, tpl);
    devices_.AssignDeviceToTemplate(b, tpl, 2, 0);
    devices_.AssignDeviceToTemplate(c, tpl, 1, 0);
    // With a removed, the end state is c at 1,0 and b at 2,0: two entries, none of them in the
    // cell used at the start.
    devices_.UnmapDeviceFromTemplate(tpl, a);
    command->StoreNewTemplateState();
    const QStringList end = Assignments(devices_, tpl);
    ASSERT_EQ(end.size(), 2);
    devices_.unsavedChanges_ = false;
    // The push hands over ownership and runs redo at once, although the template is already in its
    // end state. That first redo must leave the assignments as they are and still set the flag.
    stack_->push(command.release());
    EXPECT_TRUE(devices_.unsavedChanges_);
    EXPECT_EQ(Assignments(devices_, tpl), end);
    stack_->undo();
    EXPECT_EQ(Assignments(devices_, tpl), start);
    // The canvas follows the assignments: a is back in the template and has an item again, while b
    // was unmapped and has lost its item.
    EXPECT_NE(Item(a), nullptr);
    EXPECT_EQ(Item(b), nullptr);
    stack_->redo();
    EXPECT_EQ(Assignments(devices_, tpl), end);
    EXPECT_EQ(Item(a), nullptr);

    // Left without changes: still an entry, which changes nothing.
    auto unchanged = std::make_unique<TemplateMappingModeCommand>(&devices_, tpl);
    unchanged->StoreNewTemplateState();
    stack_->push(unchanged.release());
    EXPECT_EQ(stack_->count(), 2);
    stack_->undo();
    EXPECT_EQ(Assignments(devices_, tpl), end);
}

// The draft's row outlives the undo. A redo maps that row again at its latest position, but with
// the size given to the command.
TEST_F(MappingCommandTest, DraftUndoLeavesItUnmappedAndRedoBringsItBackWhereItWas)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const int rows = devices_.deviceModel_->rowCount();
    stack_->push(new CreateNewDraftCommand(5, 2, &devices_, scene_.get()));
    ASSERT_EQ(devices_.deviceModel_->rowCount(), rows + 1);
    QModelIndex draft;
    for (int row = 0; row < devices_.deviceModel_->rowCount(); ++row) {
        if (devices_.IsDraft(devices_.deviceModel_->index(row, 0))) {
            draft = devices_.deviceModel_->index(row, 0);
        }
    }
    ASSERT_TRUE(draft.isValid());
    const QPersistentModelIndex kept(draft);
    EXPECT_TRUE(devices_.GetDeviceMappedState(kept));
    ASSERT_NE(Item(kept), nullptr);
    EXPECT_TRUE(Item(kept)->isSelected());
    EXPECT_TRUE(devices_.unsavedChanges_);
    // Size and position are changed past the undo stack, so the single undo below goes straight to
    // the creation. The values differ from the command's 5 by 2 to tell which of them the redo
    // restores.
    devices_.SetObjectMapSize(kept, 9, 9);
    devices_.SetObjectPosition(kept, CenterPosition(20, 30));

    stack_->undo();
    EXPECT_EQ(devices_.deviceModel_->rowCount(), rows + 1) << "the draft stays in the list";
    EXPECT_FALSE(devices_.GetDeviceMappedState(kept));
    EXPECT_EQ(Item(kept), nullptr);

    stack_->redo();
    EXPECT_EQ(devices_.deviceModel_->rowCount(), rows + 1) << "no second draft";
    EXPECT_TRUE(devices_.GetDeviceMappedState(kept));
    EXPECT_FLOAT_EQ(Centre(kept).x, 20);
    EXPECT_FLOAT_EQ(Centre(kept).y, 30);
    float width = 0;
    float height = 0;
    Size(kept, width, height);
    // The 9 by 9 set in between is dropped for the command's 5 by 2, whereas the centre at 20,30
    // is kept.
    EXPECT_FLOAT_EQ(width, 5);
    EXPECT_FLOAT_EQ(height, 2);
    ASSERT_NE(Item(kept), nullptr);
    EXPECT_DOUBLE_EQ(Item(kept)->pos().x(), 20);
    EXPECT_TRUE(Item(kept)->isSelected());
}

// A width of zero makes the creation fail. The entry must then do nothing on push, undo or redo:
// no row, no flag and no change of selection.
TEST_F(MappingCommandTest, DraftThatCouldNotBeMadeNeverComesLater)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const int rows = devices_.deviceModel_->rowCount();
    Map(Row(11), 4, 1, {10, 10});
    // Selected so that a redo that clears the selection on behalf of the missing draft would show
    // up.
    devices_.SetDeviceSelection(Row(11), true);
    devices_.unsavedChanges_ = false;
    stack_->push(new CreateNewDraftCommand(0, 2, &devices_, scene_.get()));
    stack_->undo();
    stack_->redo();
    EXPECT_EQ(devices_.deviceModel_->rowCount(), rows);
    EXPECT_FALSE(devices_.unsavedChanges_);
    EXPECT_TRUE(Item(Row(11))->isSelected()) << "no selection of an empty index";
}

// The replacement takes over position, rotation, map size and flips if both have the same pixel
// size. The draft of 4 by 1 matches Row(11), but not Row(12), which is 2 by 2.
TEST_F(MappingCommandTest, ReplacingADraftKeepsItsPlacementOnlyForTheSameSize)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QPersistentModelIndex draft(devices_.CreateDraft(4, 1));
    ASSERT_TRUE(draft.isValid());
    // The size on the map is doubled to 8 by 2 while the pixel size stays 4 by 1. The device must
    // be accepted by its pixels and then take the larger size.
    devices_.SetObjectMapSize(draft, 8, 2);
    devices_.SetObjectRotation(draft, 90);
    devices_.SetObjectPosition(draft, CenterPosition(40, 50));
    devices_.SetObjectFlipState(draft, 1, true);
    // The first cell's centre depends on size and rotation as well as on position, so comparing it
    // checks how they work together; the tolerance below allows for rounding.
    FirstCellCenterPosition before;
    devices_.GetObjectPosition(draft, before);
    const QPersistentModelIndex device(Row(11));

    stack_->push(new ReplaceDraftCommand(draft, device, &devices_, scene_.get()));
    EXPECT_FALSE(devices_.GetDeviceMappedState(draft));
    EXPECT_EQ(Item(draft), nullptr);
    ASSERT_TRUE(devices_.GetDeviceMappedState(device));
    FirstCellCenterPosition after;
    devices_.GetObjectPosition(device, after);
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);
    EXPECT_FLOAT_EQ(devices_.GetObjectRotation(device), 90);
    float width = 0;
    float height = 0;
    Size(device, width, height);
    EXPECT_FLOAT_EQ(width, 8);
    EXPECT_FLOAT_EQ(height, 2);
    // Both start with the opposite of the expected value, so the checks fail if the call leaves
    // either one unwritten.
    bool flipH = true;
    bool flipV = false;
    devices_.GetObjectFlipState(device, flipH, flipV);
    EXPECT_FALSE(flipH);
    EXPECT_TRUE(flipV);
    ASSERT_NE(Item(device), nullptr);
    EXPECT_TRUE(Item(device)->isSelected());

    stack_->undo();
    EXPECT_FALSE(devices_.GetDeviceMappedState(device));
    ASSERT_TRUE(devices_.GetDeviceMappedState(draft));
    EXPECT_FLOAT_EQ(Centre(draft).x, 40);
    EXPECT_FLOAT_EQ(Centre(draft).y, 50);
    EXPECT_TRUE(Item(draft)->isSelected());

    // Another pixel size: an entry that changes only the selection.
    devices_.unsavedChanges_ = false;
    auto* other = new ReplaceDraftCommand(draft, Row(12), &devices_, scene_.get());
    // The pixel sizes differ, so nothing is mapped or unmapped, yet the draft loses its selection
    // and the flag is set.
    stack_->push(other);
    EXPECT_EQ(other->text(), "");
    EXPECT_TRUE(devices_.GetDeviceMappedState(draft));
    EXPECT_FALSE(devices_.GetDeviceMappedState(Row(12)));
    EXPECT_FALSE(Item(draft)->isSelected());
    EXPECT_TRUE(devices_.unsavedChanges_);
}

// Runs each command directly through redo and undo and reads the node's value after each step.
// These settings belong to the node, so the mapping's unsaved flag must stay clear throughout.
TEST_F(MappingCommandTest, NodeSettingsUndoWithoutMarkingTheMappingUnsaved)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QString order = devices_.GetQuorlForceNodeGroupLEDComponentOrder(13, 0);
    // The order is changed to GRB below; if the node had that order already, the change could not
    // be seen.
    ASSERT_NE(order, "GRB");
    // Ties a command to a function that reads the value it changes, with the value expected before
    // the redo and after it. The undo must lead back to the first.
    struct Case {
        std::unique_ptr<QUndoCommand> command;
        std::function<QString()> read;
        QString before;
        QString after;
    };
    // Filled by push_back because a Case holds a unique_ptr and can be moved but not copied, which
    // an initializer list would need.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<QuorlForceGroupProtocolChangeCommand>(&devices_, 13, 0, 1, 5),
                     [&] { return QString::number(devices_.GetQuorlForceNodeGroupProtocol(13, 0)); }, "1", "5"});
    cases.push_back({std::make_unique<QuorlForceGroupLEDComponentOrderChangeCommand>(&devices_, 13, 0, order, "GRB"),
                     [&] { return devices_.GetQuorlForceNodeGroupLEDComponentOrder(13, 0); }, order, "GRB"});
    cases.push_back({std::make_unique<QuorlForceOutputLengthChangeCommand>(&devices_, 13, 1, 3, 7),
                     [&] { return QString::number(devices_.GetQuorlForceNodeOutputLength(13, 1)); }, "3", "7"});
    // A node that does not exist: nothing happens.
    cases.push_back({std::make_unique<QuorlForceOutputLengthChangeCommand>(&devices_, 99, 0, 3, 7),
                     [&] { return QString::number(devices_.GetQuorlForceNodeOutputLength(13, 0)); }, "3", "3"});
    devices_.unsavedChanges_ = false;
    // For the node 99 case the value read is that of node 13, which must stay at 3 and so show
    // that the command did not fall back to another node.
    for (Case& test : cases) {
        SCOPED_TRACE(test.after.toStdString());
        EXPECT_EQ(test.read(), test.before);
        test.command->redo();
        EXPECT_EQ(test.read(), test.after);
        test.command->undo();
        EXPECT_EQ(test.read(), test.before);
        EXPECT_FALSE(devices_.unsavedChanges_);
    }
}

} // namespace
