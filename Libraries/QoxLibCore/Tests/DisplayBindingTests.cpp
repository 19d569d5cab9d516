/*
 * Checks how the manager ties outputs to the displays of the GPU layout when displays appear,
 * vanish and return. The fixture scripts which displays exist; Show changes that set, and
 * DisplayHasReconfigured or a forced RegenerateGPULayout makes the manager act on it. An output
 * outlives the display it is bound to, so tests keep output pointers across a reconfiguration and
 * check the binding again. Draft outputs stay outside this matching.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "ScriptedMappingSupport.h"

namespace {

using GroupRecorder = QoxTest::PayloadRecorder<QoxOutputManager::GroupManagementNotifier::Data>;
using LayoutRecorder = QoxTest::PayloadRecorder<QoxOutputManager::GPULayoutNotifier::Data>;

using DisplayBindingTest = QoxTest::ScriptedMappingTest;

TEST_F(DisplayBindingTest, FirstLayoutMakesOneGroupPerDisplay)
{
    GroupRecorder groups(manager_->GetGroupManagementNotifier());
    LayoutRecorder layout(manager_->GetGPULayoutNotifier());
    manager_->DisplayHasReconfigured();

    // One layout change sends kinds 0 and 1 as a pair, while the groups send kind 0 once per group
    // made.
    EXPECT_EQ(layout.Kinds(), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(groups.Kinds(), (std::vector<uint8_t>{0, 0}));
    ASSERT_EQ(GroupCount(), 2);
    for (const char* name : {"Panel 1", "Panel 2"}) {
        auto [group, output] = Holder(name);
        ASSERT_NE(output, nullptr) << name;
        EXPECT_TRUE(output->IsConnected()) << name;
        EXPECT_NE(output->GetGPUAdapterOutput(), nullptr) << name;
    }

    // The same displays again: nothing to announce, every output bound as before.
    const GPU::GPUAdapterOutput* bound = Holder("Panel 1").second->GetGPUAdapterOutput();
    manager_->DisplayHasReconfigured();
    EXPECT_EQ(layout.Kinds(), (std::vector<uint8_t>{0, 1}));
    // Addresses are compared, so an unchanged set of displays must leave the adapter output object
    // itself in place.
    EXPECT_EQ(Holder("Panel 1").second->GetGPUAdapterOutput(), bound);
    // Forced: announced and bound into the new layout.
    manager_->RegenerateGPULayout(true);
    EXPECT_EQ(layout.Kinds(), (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(GroupCount(), 2);
    // After a forced run the earlier pointer is no longer a measure; the binding is checked
    // against the layout the manager holds now.
    EXPECT_EQ(Holder("Panel 1").second->GetGPUAdapterOutput(),
              manager_->GetGPULayout()->adapters[0]->outputs[0].get());
}

TEST_F(DisplayBindingTest, ReconfigurationRebindsByIdentifier)
{
    manager_->DisplayHasReconfigured();
    QoxOutput* first = Holder("Panel 1").second;
    QoxOutput* second = Holder("Panel 2").second;

    // Display 2 goes and 3 arrives in one step, so matching by position would wrongly hand the
    // second output to display 3.
    Show({1, 3});
    GroupRecorder groups(manager_->GetGroupManagementNotifier());
    manager_->DisplayHasReconfigured();

    EXPECT_TRUE(first->IsConnected());
    EXPECT_EQ(first->GetGPUAdapterOutput(), manager_->GetGPULayout()->adapters[0]->outputs[0].get());
    EXPECT_FALSE(second->IsConnected());
    EXPECT_EQ(second->GetGPUAdapterOutput(), nullptr);
    // The output loses its adapter pointer but keeps its GPU name and its group, hence three
    // groups below.
    EXPECT_EQ(second->GetGPUName(), "X1");
    EXPECT_EQ(groups.Kinds(), (std::vector<uint8_t>{0}));
    ASSERT_NE(Holder("Panel 3").second, nullptr);
    EXPECT_EQ(GroupCount(), 3);

    // The display comes back and its old output takes it again.
    Show({1, 2, 3});
    manager_->DisplayHasReconfigured();
    // No fourth group is made for the returning display.
    EXPECT_TRUE(second->IsConnected());
    EXPECT_EQ(GroupCount(), 3);
}

TEST_F(DisplayBindingTest, OwnerOfASavedIdentifier)
{
    manager_->DisplayHasReconfigured();
    auto [group, output] = Holder("Panel 2");
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    // The lookup takes the identifier in its saved text form. The buffer belongs to text, which
    // must live until the lookup is done.
    output->GetDisplaySettingsOutput()->uniqueIdentifier_->SaveToString(text, length);

    QoxOutputGroup* foundGroup = nullptr;
    QoxOutput* foundOutput = nullptr;
    manager_->GetGroupOwnerOutput(text.get(), &foundGroup, &foundOutput);
    EXPECT_EQ(foundGroup, group);
    EXPECT_EQ(foundOutput, output);

    QoxOutputGroup* untouchedGroup = group;
    manager_->GetGroupOwnerOutput("424242", &untouchedGroup, &foundOutput);
    // An unknown identifier leaves the group argument as it was, so a caller must preset it to
    // null to tell a miss from a hit.
    EXPECT_EQ(untouchedGroup, group);
}

TEST_F(DisplayBindingTest, DraftOutputsAreNumbered)
{
    // Without a layout there is nothing to give a draft group an output.
    const Qoxuid early = manager_->CreateDraftOutput();
    EXPECT_EQ(manager_->GetOutputGroup(early)->GetOutputCount(), 0);
    // Destroyed so that it does not add to the group count at the end; the numbering below still
    // starts at 1.
    manager_->DestroyGroup(early);

    manager_->DisplayHasReconfigured();
    for (const char* name : {"Draft Display 1", "Draft Display 2"}) {
        QoxOutputGroup* group = manager_->GetOutputGroup(manager_->CreateDraftOutput());
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->IsDraft());
        EXPECT_EQ(group->GetName(), name);
        ASSERT_EQ(group->GetOutputCount(), 1);
        const QoxOutput* output = group->GetOutputIteratorBegin()->second;
        EXPECT_EQ(output->GetName(), "Draft OutPut");
        EXPECT_FALSE(output->IsConnected());
        EXPECT_EQ(group->GetGroupResolution(), (Zel::Vector2D<int>{800, 600}));
        EXPECT_EQ(group->GetDisplayInfo().currentResolution.refreshRate, 60u);
    }
    // A draft output is never taken for a display and gets no group of its own.
    manager_->RegenerateGPULayout(true);
    // Two groups for the panels and two drafts: the forced run adds none.
    EXPECT_EQ(GroupCount(), 4);
}

} // namespace
