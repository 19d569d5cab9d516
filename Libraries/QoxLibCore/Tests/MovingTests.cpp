/*
 * Exercises the manager's work across groups: generating free surface and copy names, and moving
 * outputs and surfaces between groups by merging, unmerging or single moves. The tests build
 * groups and surfaces through one manager and then read the result back from the groups. Where
 * notifications matter, a recorder is attached after the setup, so its list begins with the calls
 * being tested, and kinds are compared as raw numbers in the order sent.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"

namespace {

using GroupRecorder = QoxTest::PayloadRecorder<QoxOutputManager::GroupManagementNotifier::Data>;

// GoogleTest builds a new fixture object for each test, so groups, names and ids from one test are
// gone in the next.
class MovingTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(manager.Init(nullptr)); }

    QoxOutputGroup* NewGroup() { return manager.GetOutputGroup(manager.CreateNewOutputGroup(false, false)); }

    // Surfaces named as given, in the order given.
    void Named(QoxOutputGroup* group, const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // Creation goes through the manager by group id and the lookup goes through the group,
            // so the group has to belong to this fixture's manager.
            const Qoxuid id = manager.CreateNewVirtualScreen(group->GetId(), VSGEOM_ROTRECTANGLE);
            group->GetVirtualScreenOutput(id)->SetName(name, false);
        }
    }

    QoxOutputManager manager;
};

TEST_F(MovingTest, SurfaceNamesTakeTheFirstFreeNumber)
{
    struct Case {
        std::vector<std::string> names;
        std::string base;
        std::string expected;
    };
    // Each expected name is the lowest number not in use. A sign is read as part of the number, so
    // "Surface   +1" occupies 1, while "Surface -2" leaves 2 free. A number too large for 32 bits
    // occupies nothing, and the answer there is 1.
    const Case cases[] = {
        {{"Surface 1", "Surface 2"}, "Surface", "Surface 3"},
        // No space is white space too, and trailing text is ignored.
        {{"Surface1", "Surface 2 copy"}, "Surface", "Surface 3"},
        {{"Surface   +1", "Surface -2"}, "Surface", "Surface 2"},
        {{"Surface 99999999999"}, "Surface", "Surface 1"},
        // White space inside the base matches any run of white space.
        {{"Front  copy 1", "Front copy2"}, "Front copy", "Front copy 3"},
        // A "%" in the base is a character, not part of a pattern.
        {{"50% 1", "50%d 2"}, "50%", "50% 2"},
        {{"%n 1"}, "%n", "%n 2"},
    };
    for (const Case& c : cases) {
        QoxOutputGroup* group = NewGroup();
        Named(group, c.names);
        std::string out;
        manager.GenerateVirtualScreenNameWithID(c.base, out);
        EXPECT_EQ(out, c.expected) << c.base << " / " << c.names[0];
        // The name search is given no group, so surfaces left from one case could take numbers in
        // the next: a remaining "Surface 1" would spoil the case that expects exactly that name.
        manager.DestroyGroup(group->GetId());
    }
}

TEST_F(MovingTest, RemovedSurfacesFreeTheirName)
{
    QoxOutputGroup* group = NewGroup();
    Named(group, {"Surface 1"});
    const Qoxuid only = group->GetVirtualScreenOutputs().begin()->first;
    manager.RemoveVirtualScreen(true, group->GetId(), only);
    std::string out;
    manager.GenerateVirtualScreenName(out);
    EXPECT_EQ(out, "Surface 1");
}

TEST_F(MovingTest, CopyNames)
{
    QoxOutputGroup* group = NewGroup();
    Named(group, {"Surface 3", "Surface 3 copy 1"});
    // A source that already ends in "copy" with a number continues that series instead of gaining
    // a second "copy". "Surface 3 copy 1" is taken, so it gives 2, whereas "Surface 3 copy 2"
    // belongs to no surface and comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Surface 3", "Surface 3 copy 2"},
        {"Surface 3 copy 2", "Surface 3 copy 2"},
        {"Surface 3 copy 1", "Surface 3 copy 2"},
        {"Front   copy", "Front copy 1"},
        {"Front", "Front copy 1"},
    };
    for (const auto& [source, expected] : cases) {
        std::string out;
        manager.GenerateVirtualScreenCopyName(source, out);
        EXPECT_EQ(out, expected) << source;
    }
}

TEST_F(MovingTest, MergeAndUnmergeGiveEverythingBack)
{
    QoxOutputGroup* first = NewGroup();
    QoxOutputGroup* second = NewGroup();
    for (const char* name : {"A", "B"}) {
        first->CreateNewOutput(name, QoxTest::Settings(), nullptr, 0, 0, nullptr);
    }
    Named(first, {"One", "Two", "Three"});
    second->CreateNewOutput("C", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    Named(second, {"Four"});
    GroupRecorder recorder(manager.GetGroupManagementNotifier());

    QoxOutputManager::IdList surfaces;
    QoxOutputManager::IdList outputs;
    manager.MergeGroups(first->GetId(), second->GetId(), surfaces, outputs);
    // The three surfaces share one notification of kind 3, and the two outputs then send one of
    // kind 2 each.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{3, 2, 2}));
    EXPECT_EQ(surfaces.size(), 3u);
    EXPECT_EQ(outputs.size(), 2u);
    EXPECT_EQ(first->GetOutputCount(), 0);
    EXPECT_TRUE(first->GetVirtualScreenOutputs().empty());
    EXPECT_EQ(second->GetOutputCount(), 3);
    EXPECT_EQ(second->GetVirtualScreenOutputs().size(), 4u);
    // The moved surfaces sit at the bottom of the drawing order, in their order.
    EXPECT_EQ(second->GetVirtualScreenOutputZOrderIdx(surfaces[0]), 0);
    EXPECT_EQ(second->GetVirtualScreenOutputZOrderIdx(surfaces[2]), 2);
    EXPECT_EQ(second->GetVirtualScreenOutput(surfaces[1])->GetGroupId(), second->GetId());

    recorder.payloads.clear();
    // The two lists filled by the merge are what tells the moved items from those "second" had
    // before, so "C" and "Four" stay where they are.
    manager.UnMergeGroups(first->GetId(), second->GetId(), surfaces, outputs);
    // The way back runs in reverse, outputs before surfaces, and the first payload names the group
    // that receives the output.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{2, 2, 3}));
    EXPECT_EQ(recorder.payloads[0].groupId, first->GetId());
    EXPECT_EQ(first->GetOutputCount(), 2);
    EXPECT_EQ(first->GetVirtualScreenOutputs().size(), 3u);
    EXPECT_EQ(second->GetOutputCount(), 1);
    EXPECT_EQ(second->GetVirtualScreenOutputs().size(), 1u);
    // This order spans the whole manager: 3 + 1 surfaces give four entries, so moving there and
    // back left no duplicates.
    EXPECT_EQ(manager.GetSamplingZOrder().size(), 4u);
}

TEST_F(MovingTest, MovesWithAMissingGroupMoveNothing)
{
    QoxOutputGroup* group = NewGroup();
    group->CreateNewOutput("A", QoxTest::Settings(), nullptr, 0, 0, nullptr);
    Named(group, {"One"});
    const Qoxuid surface = group->GetVirtualScreenOutputs().begin()->first;
    const Qoxuid output = group->GetOutputIteratorBegin()->first;
    GroupRecorder recorder(manager.GetGroupManagementNotifier());

    const Qoxuid ids[] = {surface};
    manager.VirtualScreenChangeGroup(group->GetId(), ids, Qoxuid(77), 0);
    manager.OutputChangeGroup(group->GetId(), output, Qoxuid(77));
    QoxOutputManager::IdList surfaces;
    QoxOutputManager::IdList outputs;
    manager.MergeGroups(group->GetId(), Qoxuid(77), surfaces, outputs);
    // Three attempts leave a single notification of kind 3, so a recorded kind 3 does not prove
    // that something moved. The counts below do.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{3}));
    EXPECT_EQ(group->GetVirtualScreenOutputs().size(), 1u);
    EXPECT_EQ(group->GetOutputCount(), 1);
    EXPECT_EQ(manager.CreateNewVirtualScreen(Qoxuid(77), VSGEOM_GRID), Qoxuid());

    QoxOutputGroup* other = NewGroup();
    recorder.payloads.clear();
    manager.OutputChangeGroup(group->GetId(), output, other->GetId());
    ASSERT_EQ(recorder.Kinds(), (std::vector<uint8_t>{2}));
    EXPECT_EQ(recorder.payloads[0].outputId, output);
    // The second group in the payload is the one the output left; the output keeps its id in the
    // new group.
    EXPECT_EQ(recorder.payloads[0].secondGroupId, group->GetId());
    EXPECT_EQ(other->GetOutput(output)->GetGroupId(), other->GetId());
}

} // namespace
