// The geometry undo commands as tables against a real device manager, with
// the canvas following through the model's signals.
#include <gtest/gtest.h>

#include <QUndoStack>

#include <chrono>
#include <cmath>
#include <thread>

#include "MapEditorFixture.h"
#include "UI/GeometryCommands.h"
#include "UI/GraphCanvas.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using QuorlMapperTest::MapEditorTest;

using GeometryCommandTest = MapEditorTest;

// Persistent indexes move with their rows when the model inserts or removes others, and turn
// invalid once their own row is gone. The commands hold these, so a command on the stack can
// outlive the device it was made for.
QList<QPersistentModelIndex> Persistent(std::initializer_list<QModelIndex> rows)
{
    QList<QPersistentModelIndex> list;
    for (const QModelIndex& row : rows) {
        list.append(QPersistentModelIndex(row));
    }
    return list;
}

// The table takes a command with its expected text and id. QUndoStack offers a new command to the
// one before it for merging only when both ids are equal and not -1, so the equal ids of two moves
// are the case the last loop has to try.
TEST_F(GeometryCommandTest, TextsAndIdsNeverMerge)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex a = Row(11);
    Map(a, 4, 1, {50, 50});
    const auto objects = Persistent({a});
    // The positions run parallel to the objects, one old centre for each index, in the same order.
    auto move = std::make_unique<MoveCommand>(objects, std::vector<CenterPosition>{{50, 50}}, &devices_);
    EXPECT_EQ(move->text(), "") << "a move is named only when its caller asks";
    move->updateText();
    QuorlMapperTest::CommandTable cases;
    cases.Add(std::move(move), "Move Fixture", 1234);
    cases.Add(std::make_unique<RemoveRectangleCommand>(objects, &devices_, scene_.get(), stack_.get()), "Remove Rectangle Fixture", 1235);
    cases.Add(std::make_unique<SizeRectangleCommand>(objects, &devices_, 4), "Resize Fixture", 2);
    cases.Add(std::make_unique<RotateRectangleCommand>(objects, std::vector<float>{0}, &devices_), "Rotate Fixture", 3);
    cases.Add(std::make_unique<FlipRectangleCommand>(objects, 0, QList<bool>{false}, &devices_), "Flip Fixture", 4);
    const char* const aligns[] = {"Align Left", "Align Center", "Align Right", "Align Top", "Align Middle",
                                  "Align Bottom"};
    for (int mode = 0; mode < 6; ++mode) {
        cases.Add(std::make_unique<AlignRectangleCommand>(objects, &devices_, mode), aligns[mode], 1239);
    }
    // Modes 0 to 5 have a text. Mode 6 lies past the end of that row of names and leaves the text
    // empty while the id stays 1239; mode 2 of the distribute command does the same with 1240.
    cases.Add(std::make_unique<AlignRectangleCommand>(objects, &devices_, 6), "", 1239);
    cases.Add(std::make_unique<AlignDistributeRectangleCommand>(objects, &devices_, 0), "Distribute Horizontally", 1240);
    cases.Add(std::make_unique<AlignDistributeRectangleCommand>(objects, &devices_, 1), "Distribute Vertically", 1240);
    cases.Add(std::make_unique<AlignDistributeRectangleCommand>(objects, &devices_, 2), "", 1240);
    // An invalid index is enough here, since text and id have to be ready without a template to
    // look at.
    cases.Add(std::make_unique<InterspaceCommand>(QPersistentModelIndex(), &devices_), "Change Template Interspace", 1243);
    cases.Check();
    // Two moves of the same objects stay two steps.
    for (int i = 0; i < 2; ++i) {
        auto step = std::make_unique<MoveCommand>(objects, std::vector<CenterPosition>{{50, 50}}, &devices_);
        step->SetNewPosition({1, 0});
        step->updateText();
        // push takes ownership and runs redo at once, so both the offset and the text are set
        // before it. Had the second move merged into the first, the count would be 1.
        stack_->push(step.release());
    }
    EXPECT_EQ(stack_->count(), 2);
}

// Horizontally, a spans 0 to 10, b 30 to 50 and c, taken unrotated, 85 to 115. The span of 115
// less the widths 10 + 20 + 30 leaves 55, so each gap is 27.5 and b starts at 37.5, centre 47.5.
// With c's turned box, 2 wide, b would land at 54.5 instead.
TEST_F(GeometryCommandTest, AlignAndDistributeUseTheUnrotatedBoxes)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex a = Row(11);
    const QModelIndex b = Row(12);
    const QModelIndex c = Row(13, 0);
    Map(a, 10, 2, {5, 20});
    Map(b, 20, 2, {40, 30});
    Map(c, 30, 2, {100, 40}, 90);
    // Placing the objects may have set the flag, so it is cleared for the command alone to answer
    // for it.
    devices_.unsavedChanges_ = false;
    AlignDistributeRectangleCommand alone(Persistent({a}), &devices_, 0);
    alone.redo();
    EXPECT_FALSE(devices_.unsavedChanges_) << "one object is not distributed";

    // The objects come in as c, a, b: the command has to order them by position itself, as b must
    // end between the outer two.
    stack_->push(new AlignDistributeRectangleCommand(Persistent({c, a, b}), &devices_, 0));
    EXPECT_TRUE(devices_.unsavedChanges_);
    EXPECT_FLOAT_EQ(Centre(a).x, 5);
    EXPECT_FLOAT_EQ(Centre(b).x, 47.5F);
    EXPECT_FLOAT_EQ(Centre(c).x, 100);
    EXPECT_FLOAT_EQ(Centre(b).y, 30) << "the other axis stays";
    EXPECT_DOUBLE_EQ(Item(b)->pos().x(), 47.5) << "the canvas follows the model";
    stack_->undo();
    EXPECT_FLOAT_EQ(Centre(b).x, 40);

    devices_.SetObjectPosition(a, CenterPosition(10, 20));
    devices_.SetObjectPosition(b, CenterPosition(50, 30));
    devices_.SetObjectMapSize(a, 10, 2);
    // The leftmost edge belongs to a: 10 - 5 = 5. With its width of 20, b gets its centre at 5 +
    // 10 = 15. This command lives on the test's own stack frame, so redo and undo are called
    // directly; an undo stack would delete it.
    AlignRectangleCommand left(Persistent({a, b}), &devices_, 0);
    left.redo();
    EXPECT_FLOAT_EQ(Centre(a).x, 10);
    EXPECT_FLOAT_EQ(Centre(b).x, 15);
    left.undo();
    EXPECT_FLOAT_EQ(Centre(b).x, 50);
}

TEST_F(GeometryCommandTest, ResizeKeepsTheOppositeEdgeAndRotateStaysContinuous)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex a = Row(11);
    Map(a, 20, 20, {50, 50});
    struct Case {
        int handle;
        // The offsets are added to the size whichever side the handle is on, so a positive one
        // enlarges the object at handle 0 as well as at handle 4.
        float offsetWidth;
        float offsetHeight;
        float width;
        float height;
        float x;
        float y;
    };
    // Handle 4 with +10 keeps the left edge at 40 and moves the right from 60 to 70, centre 55.
    // Handle 0 keeps the right and bottom edges at 60, so the centre goes to 45, 45. At handle 3 a
    // width of 19.5 becomes 19, and the centre moves by half of that whole pixel, to 49.5.
    const std::vector<Case> cases = {
        {4, 10, 0, 30, 20, 55, 50}, {0, 10, 10, 30, 30, 45, 45}, {3, -0.5F, 0, 19, 20, 49.5F, 50},
        {7, -10, 0, 10, 20, 55, 50}, {4, -30, 0, 1, 20, 35, 50}, // never below a pixel
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.handle);
        auto* resize = new SizeRectangleCommand(Persistent({a}), &devices_, test.handle);
        // The offsets have to be in place before the push, whose redo applies them.
        resize->offsetWidth_ = test.offsetWidth;
        resize->offsetHeight_ = test.offsetHeight;
        stack_->push(resize);
        float width = 0;
        float height = 0;
        Size(a, width, height);
        EXPECT_FLOAT_EQ(width, test.width);
        EXPECT_FLOAT_EQ(height, test.height);
        EXPECT_FLOAT_EQ(Centre(a).x, test.x);
        EXPECT_FLOAT_EQ(Centre(a).y, test.y);
        EXPECT_FLOAT_EQ(Item(a)->Width(), test.width);
        // The undo puts back 20 x 20 at 50, 50, so every case is worked out from the same start.
        stack_->undo();
        Size(a, width, height);
        EXPECT_FLOAT_EQ(width, 20);
        EXPECT_FLOAT_EQ(Centre(a).x, 50);
    }

    struct Angle {
        float delta;
        float initial;
        float result;
    };
    // The sum is brought back into one turn: 0 + 200 becomes -160 and 350 + 20 becomes 10. The
    // third argument is written too and must hold the same angle as the return value.
    for (const Angle& test : std::vector<Angle>{{-20, 10, -10}, {200, 0, -160}, {20, 350, 10}, {0, 0, 0}}) {
        float current = test.initial;
        EXPECT_FLOAT_EQ(RotateRectangleCommand::correctAngle(test.delta, test.initial, current), test.result)
            << test.initial << " + " << test.delta;
        EXPECT_FLOAT_EQ(current, test.result);
    }

    // Rotate Right 90: redo before the push and once in it, one turn.
    auto* right = new RotateRectangleCommand(Persistent({a}), {0}, &devices_);
    right->angle_ = 90;
    // redo has to work from the angle given at the start, 0. If it added 90 to the model's present
    // rotation, the second run would end at 180.
    right->redo();
    stack_->push(right);
    EXPECT_FLOAT_EQ(devices_.GetObjectRotation(QPersistentModelIndex(a)), 90);
    EXPECT_FLOAT_EQ(Item(a)->Rotation(), 90);
    stack_->undo();
    EXPECT_FLOAT_EQ(devices_.GetObjectRotation(QPersistentModelIndex(a)), 0);
    stack_->redo();
    EXPECT_FLOAT_EQ(devices_.GetObjectRotation(QPersistentModelIndex(a)), 90);

    // Axis 1 is the vertical flip, as FlipV shows below. The list holds the state of each object
    // before the flip, which undo returns to, while newState_ is what redo sets.
    auto* flip = new FlipRectangleCommand(Persistent({a}), 1, {false}, &devices_);
    flip->newState_ = true;
    stack_->push(flip);
    EXPECT_TRUE(Item(a)->FlipV());
    stack_->undo();
    EXPECT_FALSE(Item(a)->FlipV());
}

TEST_F(GeometryCommandTest, RemovingATemplateRestoresItsCellsOrForgetsItForGood)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex templateRow = devices_.CreateTemplate(3, 1, 3, 1, false);
    ASSERT_TRUE(templateRow.isValid());
    const QPersistentModelIndex tpl(templateRow);
    const QPersistentModelIndex first(Row(13, 1));
    const QPersistentModelIndex second(Row(13, 0));
    // The first device gets cell 2 and the second cell 0, so a restore that swapped the two or
    // packed them together would show.
    devices_.AssignDeviceToTemplate(first, tpl, 2, 0);
    devices_.AssignDeviceToTemplate(second, tpl, 0, 0);
    const auto before = devices_.GetTemplateSetup(tpl);
    ASSERT_EQ(before->devices.size(), 2);
    // The id is kept as a plain number, because the persistent index can no longer name the
    // template once its row is deleted.
    const int64_t templateId = devices_.GetUniqueID(tpl);
    ASSERT_NE(scene_->Controller().GetItem(templateId), nullptr);
    ASSERT_NE(Item(first), nullptr);

    stack_->push(new RemoveRectangleCommand({tpl}, &devices_, scene_.get(), stack_.get()));
    EXPECT_EQ(scene_->Controller().GetItem(templateId), nullptr);
    EXPECT_EQ(Item(first), nullptr) << "the template's devices leave the canvas with it";
    EXPECT_FALSE(devices_.GetDeviceMappedState(tpl));
    stack_->undo();
    EXPECT_NE(scene_->Controller().GetItem(templateId), nullptr);
    EXPECT_TRUE(devices_.GetDeviceMappedState(tpl));
    const auto after = devices_.GetTemplateSetup(tpl);
    // The sizes must agree before the loop, which reads both setups by the same index and so
    // checks the order of the devices as well.
    ASSERT_EQ(after->devices.size(), before->devices.size());
    for (int i = 0; i < before->devices.size(); ++i) {
        EXPECT_EQ(after->devices[i], before->devices[i]) << i;
        EXPECT_EQ(after->cells[i].x, before->cells[i].x) << i;
    }
    ASSERT_NE(Item(first), nullptr);
    EXPECT_NE(Item(first)->pos(), Item(second)->pos());

    // Undone, then dropped from the history: nothing is deleted.
    stack_->push(new RemoveRectangleCommand({tpl}, &devices_, scene_.get(), stack_.get()));
    stack_->undo();
    // After the undo the command still waits to be redone, and clear destroys it there. It has to
    // know that its removal is not in effect and leave the row alone.
    stack_->clear();
    EXPECT_TRUE(devices_.FindRow(templateId).isValid());
    // In effect when the history drops it: deleted for good.
    stack_->push(new RemoveRectangleCommand({tpl}, &devices_, scene_.get(), stack_.get()));
    // clear destroys commands without undoing them, so here the command goes while its removal
    // stands, and its end takes the row out of the model.
    stack_->clear();
    EXPECT_FALSE(devices_.FindRow(templateId).isValid());
}

TEST_F(GeometryCommandTest, UndoAfterForgettingAllDevicesTouchesNothingThatHasGone)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QModelIndex a = Row(11);
    const QModelIndex b = Row(12);
    Map(a, 4, 1, {50, 50});
    Map(b, 2, 2, {80, 50});
    const auto objects = Persistent({a, b});
    auto* move = new MoveCommand(objects, {{50, 50}, {80, 50}}, &devices_);
    move->SetNewPosition({5, 5});
    stack_->push(move);
    auto* resize = new SizeRectangleCommand(objects, &devices_, 4);
    resize->offsetWidth_ = 3;
    stack_->push(resize);
    stack_->push(new RemoveRectangleCommand(objects, &devices_, scene_.get(), stack_.get()));
    // The controllers go silent first: a reply still on its way would find
    // them again the moment they are forgotten.
    controllers_.clear();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    devices_.ClearDevices();
    // These checks make sure that the commands below really run on dead indexes; with live rows
    // the loops would prove nothing.
    ASSERT_FALSE(objects[0].isValid());
    ASSERT_FALSE(objects[1].isValid());
    // All three commands go back and forth once with no device left. Each must pass over its
    // invalid indexes, and redoing or undoing may not bring an item back to the canvas.
    while (stack_->canUndo()) {
        stack_->undo();
    }
    while (stack_->canRedo()) {
        stack_->redo();
    }
    EXPECT_TRUE(scene_->MappingObjects().isEmpty());
    // Clearing destroys the removal while it is in effect and its rows are gone, so that path has
    // to bear invalid indexes too.
    stack_->clear();
}

} // namespace
