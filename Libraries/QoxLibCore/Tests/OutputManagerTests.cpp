/*
 * Exercises the output manager through its public calls: naming groups, handing out ids,
 * announcing changes, and saving and restoring the mapping as XML. Each test gets its own manager,
 * initialised without a GPU service, and fills it with groups that have one output and one
 * surface. Recorders attached to the manager's notifiers collect payloads in order, so a test
 * compares the list of kinds with the calls it made. Texts the manager logs are read back through
 * a captured log, which has to exist before the call that logs.
 */
#include <cmath>
#include <set>
#include <string>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "ZelTest/CapturedLog.h"

namespace {

using GroupRecorder = QoxTest::PayloadRecorder<QoxOutputManager::GroupManagementNotifier::Data>;
using OptionRecorder = QoxTest::PayloadRecorder<QoxOutputManager::GeneralOptionsNotifier::Data>;

class OutputManagerTest : public testing::Test {
protected:
    // A failed Init ends the test here, before its body runs, as this assertion is fatal.
    void SetUp() override { ASSERT_TRUE(manager.Init(nullptr)); }

    // A group with a disconnected output and one surface.
    QoxOutputGroup* FilledGroup()
    {
        // Creation returns an id, and the group itself is then looked up by that id. Both flags
        // are false, so the group takes the plain path, not the naming one used further down.
        QoxOutputGroup* group = manager.GetOutputGroup(manager.CreateNewOutputGroup(false, false));
        group->CreateNewOutput("Out", QoxTest::Settings(), nullptr, 0, 0, nullptr);
        group->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
        return group;
    }

    int GroupCount() const
    {
        return static_cast<int>(std::distance(manager.GetOutputGroupIteratorBegin(),
                                              manager.GetOutputGroupIteratorEnd()));
    }

    bool Restore(const char* text)
    {
        // The document is a member because the root element handed to Restore points into it. A
        // text that does not parse is reported as its own failure, apart from the manager's
        // answer.
        document.Clear();
        EXPECT_EQ(document.Parse(text), tinyxml2::XML_SUCCESS);
        return manager.Restore(document.RootElement());
    }

    QoxOutputManager manager;
    tinyxml2::XMLDocument document;
};

// The name chosen is the lowest free number, not one above the highest: with 1 and 3 given out,
// the next is 2, not 4.
TEST_F(OutputManagerTest, EmptyGroupNameTakesTheFirstFreeNumber)
{
    std::string name;
    manager.GenerateEmptyGroupName(name);
    EXPECT_EQ(name, "Draft Display 1");

    manager.SetOutputGroupName(manager.CreateNewOutputGroup(false, true), "Draft Display 1");
    const Qoxuid third = manager.CreateNewOutputGroup(false, true);
    manager.SetOutputGroupName(third, "Draft Display 3");
    // A removed group still holds its name.
    manager.RemoveGroup(true, third);
    manager.GenerateEmptyGroupName(name);
    EXPECT_EQ(name, "Draft Display 2");
    // Asking for a name reserves nothing. The call above already answered 2, and the group created
    // here still receives 2, because no group had taken it in between.
    EXPECT_EQ(manager.GetOutputGroup(manager.CreateNewOutputGroup(true, true))->GetName(), "Draft Display 2");
}

// Ids of one second share their upper half: two groups filled together
// would meet within a few hundred surfaces; the engine and a merge keep
// surfaces by id across groups.
TEST_F(OutputManagerTest, SurfacesMadeTogetherInTwoGroupsNeverShareAnId)
{
    // A set drops duplicates, so a repeated id shows up as a set smaller than the number of ids
    // inserted.
    std::set<uint32_t> ids;
    size_t made = 0;
    for (int g = 0; g < 2; ++g) {
        QoxOutputGroup* group = manager.GetOutputGroup(manager.CreateNewOutputGroup(false, false));
        group->CreateNewOutput("Out", QoxTest::Settings(), nullptr, 0, 0, nullptr);
        for (int s = 0; s < 300; ++s) {
            group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, false);
        }
        // Two ids are gathered per surface, that of the surface itself and that of its sampling
        // side, as both must be distinct.
        for (const auto& [id, side] : group->GetVirtualScreenOutputs()) {
            ids.insert(id.value);
            ids.insert(side->GetSampling()->GetId().value);
            made += 2;
        }
    }
    // Two groups of 300 surfaces with two ids each make 1200. This count proves that the loops saw
    // everything before uniqueness is judged. Were the lower 16 bits drawn blindly within one
    // second, 1200 ids would give about 1200 * 1199 / 2 / 65536, or 11, equal pairs.
    EXPECT_EQ(made, 1200u);
    EXPECT_EQ(ids.size(), made);
}

TEST_F(OutputManagerTest, GroupLifeIsAnnounced)
{
    GroupRecorder recorder(manager.GetGroupManagementNotifier());
    const Qoxuid a = manager.CreateNewOutputGroup(false, false);
    const Qoxuid b = manager.CreateNewOutputGroup(false, false);
    manager.RemoveGroup(true, a);
    // With false the call brings the removed group back, and that is announced with kind 0, the
    // same as a creation. The fourth payload therefore carries the id of the first group.
    manager.RemoveGroup(false, a);
    // An id that belongs to no group announces nothing, so the list below stops at four entries.
    manager.RemoveGroup(true, Qoxuid(12345));
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(recorder.payloads[3].groupId, a);

    // Cleared so that the next list holds the destruction alone, one payload of kind 1 for each of
    // the two groups.
    recorder.payloads.clear();
    manager.DestroyAllGroups();
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(GroupCount(), 0);
    EXPECT_EQ(manager.GetOutputGroup(b), nullptr);

    // From here the id is stale. Destroying or renaming by it must be harmless and leave a text in
    // the log.
    ZelTest::CapturedLog log;
    manager.DestroyGroup(b);
    manager.SetOutputGroupName(b, "Gone");
    EXPECT_NE(log.Text().find("Group doesn't exist"), std::string::npos);
    EXPECT_NE(log.Text().find("Group doesn't exist \"Gone\""), std::string::npos);
}

TEST_F(OutputManagerTest, OptionsAnnounceOnlyChanges)
{
    OptionRecorder recorder(manager.GetGeneralOptionsNotifier());
    // One row per switch: its setter, the value the manager starts with, and the kind it
    // announces. A changed default in the manager has to be followed here.
    struct Case {
        void (QoxOutputManager::*set)(bool);
        bool initial;
        uint8_t kind;
    };
    const Case cases[] = {
        {&QoxOutputManager::SetForceToBlack, false, 0},        {&QoxOutputManager::SetScreenIdentifiers, false, 1},
        {&QoxOutputManager::SetCheckerOverlay, false, 2},      {&QoxOutputManager::SetWireFrame, false, 3},
        {&QoxOutputManager::SetMultiSampled, false, 4},        {&QoxOutputManager::ShowVirtualScreenNames, true, 5},
        {&QoxOutputManager::SetFullScreenEditing, true, 6},    {&QoxOutputManager::SetFullScreenSelection, true, 7},
        {&QoxOutputManager::SetFullScreenMouse, false, 8},     {&QoxOutputManager::SetAnimationsEnabled, false, 10},
    };
    // Each setter first repeats the starting value, which must stay silent, and then flips it,
    // which must announce once. The flips are not undone, so every switch in the table ends up
    // opposite to its default.
    for (const Case& c : cases) {
        recorder.payloads.clear();
        (manager.*c.set)(c.initial);
        EXPECT_TRUE(recorder.payloads.empty()) << int(c.kind);
        (manager.*c.set)(!c.initial);
        // Fatal, because the next line reads the first payload and needs it to exist.
        ASSERT_EQ(recorder.Kinds(), (std::vector<uint8_t>{c.kind})) << int(c.kind);
        EXPECT_EQ(recorder.payloads[0].value, !c.initial) << int(c.kind);
    }

    recorder.payloads.clear();
    manager.SetCheckerOverlayValue(0.5f);
    EXPECT_TRUE(recorder.payloads.empty());
    // NaN is unequal even to itself, so a comparison with the held value sees a change both times
    // and two payloads follow. They use kind 2, as the overlay switch does, and carry the switch's
    // state, not the number.
    manager.SetCheckerOverlayValue(std::nanf(""));
    manager.SetCheckerOverlayValue(std::nanf(""));
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{2, 2}));
    EXPECT_TRUE(recorder.payloads[0].value);  // the overlay was switched on above
    manager.SetEnableGCTestPatternOutput(false);
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{2, 2, 12}));
}

TEST_F(OutputManagerTest, SaveLeavesOutRemovedAndEmptyGroups)
{
    FilledGroup();
    QoxOutputGroup* removed = FilledGroup();
    manager.RemoveGroup(true, removed->GetId());
    // The third group has neither output nor surface. Of the three made here only the first is
    // expected in the file.
    manager.CreateNewOutputGroup(false, false);

    tinyxml2::XMLDocument out;
    tinyxml2::XMLElement* root = out.NewElement("MIROVANE");
    out.InsertEndChild(root);
    manager.Save(root);
    const tinyxml2::XMLElement* saved = root->FirstChildElement("OUTPUTMANAGER");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->IntAttribute("VERSION"), 2);
    const tinyxml2::XMLElement* mapping = saved->FirstChildElement("MAPPING");
    ASSERT_NE(mapping, nullptr);
    int groups = 0;
    // Only the first step asks for a name; the later ones take whatever sibling follows, so an
    // unexpected element after the group would raise the count too.
    for (auto* group = mapping->FirstChildElement("OUTPUT_GROUP"); group; group = group->NextSiblingElement()) {
        ++groups;
    }
    EXPECT_EQ(groups, 1);
}

// A refused or failing load leaves the groups and surfaces in hand as they were.
TEST_F(OutputManagerTest, RefusedLoadKeepsTheMappingInHand)
{
    QoxOutputGroup* group = FilledGroup();
    struct Case {
        const char* document;
        const char* logged;
    };
    const Case cases[] = {
        {R"(<OUTPUTMANAGER VERSION="3"><MAPPING/></OUTPUTMANAGER>)", "file format too new"},
        {R"(<OUTPUTMANAGER VERSION="two"/>)", "but attribute has wrong type"},
        {R"(<OUTPUTMANAGER VERSION="2"><MAPPING><OUTPUT_GROUP/></MAPPING></OUTPUTMANAGER>)", ""},
    };
    // The cases run one after another on the same manager, so each also starts from what the
    // previous refusal left behind. The group pointer is read after every load and must still be
    // valid.
    for (const Case& c : cases) {
        ZelTest::CapturedLog log;
        EXPECT_FALSE(Restore(c.document)) << c.document;
        // An empty expected text is found in any log, so the third case checks only the result and
        // the mapping, not a message.
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.document;
        EXPECT_EQ(GroupCount(), 1) << c.document;
        EXPECT_EQ(group->GetVirtualScreenOutputs().size(), 1u) << c.document;
        EXPECT_EQ(manager.GetCanvas()->GetZones().size(), 1u) << c.document;
    }
}

TEST_F(OutputManagerTest, LoadPrunesTheGroupsItLeftEmpty)
{
    QoxOutputGroup* unbound = FilledGroup();
    // The id is copied before the load because the group is gone afterwards and its pointer can no
    // longer be asked.
    const Qoxuid unboundId = unbound->GetId();
    const Qoxuid bare = manager.CreateNewOutputGroup(false, false);
    const Qoxuid draft = manager.CreateNewOutputGroup(false, true);
    // Attached after the three groups exist, so their creation is not recorded and only the three
    // removals appear.
    GroupRecorder recorder(manager.GetGroupManagementNotifier());

    // Without "VERSION" the document is read as the oldest form.
    EXPECT_TRUE(Restore("<OUTPUTMANAGER><MAPPING/></OUTPUTMANAGER>"));
    // The disconnected output's group lost its surfaces and goes, as do the
    // group without outputs and the draft group without a surface.
    EXPECT_EQ(manager.GetOutputGroup(unboundId), nullptr);
    EXPECT_EQ(manager.GetOutputGroup(bare), nullptr);
    EXPECT_EQ(manager.GetOutputGroup(draft), nullptr);
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_TRUE(manager.GetCanvas()->GetZones().empty());
}

} // namespace
