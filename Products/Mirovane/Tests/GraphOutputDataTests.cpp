/*
 * Checks the engine's copy of the output manager, which data_ builds from manager_ and the
 * scripted display settings. Start() makes the first copies. Later changes to the model or to a
 * display's size reach them through SyncDataGraph(), so the tests make a change, synchronise and
 * compare. Anything meant to be in the first copy, such as a restored mapping or a changed usage
 * type, has to be set before Start().
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxSelectionController.h"
#include "ZelTest/CapturedLog.h"
#include "ScriptedOutputsFixture.h"
#include "ZelTest/GPU2Mesa.h"

namespace {

using GraphOutputDataTest = ScriptedOutputsFixture;

TEST_F(GraphOutputDataTest, OutputsFollowTheirDisplayAndItsPlaceInTheLayout)
{
    // Start() builds the copies, one for each of the three scripted displays. The count is
    // asserted first because the loop below would pass without checking anything if the map were
    // empty.
    Start();
    ASSERT_EQ(data_->GetOutputs().size(), 3u);
    const GPU::GPULayout& layout = *manager_->GetGPULayout();
    for (const auto& [id, output] : data_->GetOutputs()) {
        ASSERT_NE(output->GetAdapterOutput(), nullptr);
        // The cast to size_t turns a negative index into a huge number, so this one comparison
        // rejects both ends of the range before the index is used on the layout. The output index
        // is guarded in the same way.
        ASSERT_LT(size_t(output->GetAdapterIndex()), layout.adapters.size());
        const auto& outputs = layout.adapters[output->GetAdapterIndex()]->outputs;
        ASSERT_LT(size_t(output->GetAdapterOutputIndex()), outputs.size());
        // Addresses are compared, so the indices have to lead to the very display object the copy
        // holds and not to an equal one.
        EXPECT_EQ(outputs[output->GetAdapterOutputIndex()].get(), output->GetAdapterOutput());
        // Each output is the only one of its group, and joined it.
        ASSERT_NE(output->GetParent(), nullptr);
        EXPECT_TRUE(output->IsSingleOutputInGroup());
        EXPECT_EQ(output->GetParent()->GetOutputData(id), output.get());
    }
    GraphOutputData* third = CopyOf("Panel 3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetIdentifierPicture().size(), QSize(1280, 720));
    // Indices count from zero, so the third display of the adapter has index 2.
    EXPECT_EQ(third->GetAdapterOutputIndex(), 2);
}

TEST_F(GraphOutputDataTest, TheIdentifierIsPaintedOnceWhileDisplayAndIndicesStay)
{
    Start();
    GraphOutputData* first = CopyOf("Panel 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetIdentifierBuilds(), 1);
    // One synchronisation and two frames with nothing changed: the build count has to stay at the
    // 1 that Start() left.
    data_->SyncDataGraph();
    data_->ProcessFrame(1.0);
    data_->ProcessFrame(2.0);
    EXPECT_EQ(first->GetIdentifierBuilds(), 1);
    // A new display size paints it again at the next resynchronisation.
    first->GetDisplayOutput()->width_ = 1600;
    data_->SyncDataGraph();
    // One painting from Start() and one from the synchronisation after the width changed make 2.
    EXPECT_EQ(first->GetIdentifierBuilds(), 2);
    EXPECT_EQ(first->GetIdentifierPicture().width(), 1600);
}

TEST_F(GraphOutputDataTest, ADisabledDisplayKeepsItsCopyButIsNotUsed)
{
    Start();
    GraphOutputData* first = CopyOf("Panel 1");
    ASSERT_NE(first, nullptr);
    // The flag is written on the display itself and IsUsed() follows without a synchronisation, so
    // the copy reads it through the display and keeps no value of its own.
    first->GetDisplayOutput()->enabled_ = true;
    EXPECT_TRUE(first->IsUsed());
    first->GetDisplayOutput()->enabled_ = false;
    data_->SyncDataGraph();
    // The copy found by name has to be the same object as before the synchronisation, since others
    // may hold a pointer to it while its display is off.
    EXPECT_EQ(CopyOf("Panel 1"), first);
    EXPECT_FALSE(first->IsUsed());
}

TEST_F(GraphOutputDataTest, AViewDisplayIsRefusedWithALogLine)
{
    // The capture has to exist before Start(), because the refusal is logged while the copies are
    // first made.
    ZelTest::CapturedLog log;
    for (const auto& settings : manager_->GetDisplaySettings()->outputs_) {
        // The width picks out one display: the first test shows that 1280 belongs to "Panel 3".
        // The two others keep their usage type and still get their copies.
        if (settings->width_ == 1280)
            settings->usageType_ = GPU::DisplaySettingsOutputUsage::GUIView;
    }
    Start();
    EXPECT_EQ(data_->GetOutputs().size(), 2u);
    EXPECT_EQ(CopyOf("Panel 3"), nullptr);
    EXPECT_NE(log.Text().find("GraphData: Invalid DisplaySettingsOutput usage type!"), std::string::npos);
}

TEST_F(GraphOutputDataTest, ARemovedGroupTakesItsOutputsWithIt)
{
    Start();
    GraphOutputData* first = CopyOf("Panel 1");
    ASSERT_NE(first, nullptr);
    // The id is taken by value while the group exists. After the synchronisation below, neither
    // the output's copy nor its parent may be reached through the old pointers.
    const Qoxuid group = first->GetParent()->GetId();
    // Start() has already changed the graph data. Clearing the flag here makes the later check
    // speak for the removal alone.
    data_->ClearGraphChanged();
    manager_->DestroyGroup(group);
    data_->SyncDataGraph();
    EXPECT_TRUE(data_->IsGraphChanged());
    // Each group holds a single output, so losing one group leaves 3 - 1 = 2 outputs.
    EXPECT_EQ(data_->GetOutputs().size(), 2u);
    EXPECT_EQ(data_->GetGroup(group), nullptr);
}

TEST_F(GraphOutputDataTest, ASavedMappingIsCopiedWholeByOneResync)
{
    // Two groups over three outputs, every geometry, masks, grids and
    // geometric corrections, as the editor saved them.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile(MIROVANE_MAPPING_FIXTURES "/Mappings/Version2.xml"), tinyxml2::XML_SUCCESS);
    // The mapping is restored into the model before Start(), so the engine meets it complete and
    // no further SyncDataGraph() call is needed.
    ASSERT_TRUE(manager_->Restore(document.RootElement()->FirstChildElement("OUTPUTMANAGER")));
    Start();

    size_t outputs = 0;
    // A set counts each geometry type once, however many surfaces use it, so its size is the
    // number of different types that were copied.
    std::set<int> geometries;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* group = it->second;
        GraphOutputGroupData* copy = data_->GetGroup(group->GetId());
        ASSERT_NE(copy, nullptr) << group->GetName();
        ASSERT_EQ(copy->GetOutputSurfaces().size(), group->GetVirtualScreenOutputs().size()) << group->GetName();
        ASSERT_EQ(copy->GetSamplingSurfaces().size(), group->GetVirtualScreenSamplings().size());
        // The sizes have to match before the loop below, which indexes both lists with the same i.
        // The drawing order is compared place by place through the ids.
        ASSERT_EQ(copy->GetOutputZOrder().size(), group->GetDrawingOrder().size());
        for (size_t i = 0; i < group->GetDrawingOrder().size(); ++i)
            EXPECT_EQ(copy->GetOutputZOrder()[i]->GetId(), group->GetDrawingOrder()[i]->GetId());
        for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
            GraphVirtualScreenData* side = copy->getVirtualScreenOutput(id);
            ASSERT_NE(side, nullptr);
            EXPECT_EQ(side->GetGeometryType(), surface->GetGeometryType());
            EXPECT_EQ(side->GetName(), surface->GetName());
            EXPECT_EQ(side->IsMaskInverted(), surface->IsMaskInverted());
            EXPECT_EQ(side->GetMaskMode(), surface->GetMaskMode());
            geometries.insert(side->GetGeometryType());
        }
        // Summed over the groups and compared at the end with the number of all copies: an output
        // that joined no group would leave the sum too small.
        outputs += copy->GetOutputs().size();
    }
    EXPECT_GE(geometries.size(), 3u);
    // Each bound output has one correction copy per display span, found by its id.
    int corrections = 0, enabled = 0;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        for (auto o = it->second->GetOutputIteratorBegin(); o != it->second->GetOutputIteratorEnd(); ++o) {
            auto found = data_->GetOutputs().find(o->first);
            // An output of the mapping that is bound to no display has no copy, so there is
            // nothing to compare.
            if (found == data_->GetOutputs().end())
                continue;
            ASSERT_EQ(found->second->GetSpans().size(), o->second->GetSpanElements().size());
            for (QoxSpanElement* span : o->second->GetSpanElements()) {
                GraphSEGCData* copy = found->second->GetGeometricCorrectionData(span->GetId());
                ASSERT_NE(copy, nullptr);
                // The group and the output have to hand out the same correction object, not two
                // copies that could drift apart.
                EXPECT_EQ(data_->GetGroup(it->first)->GetGeometricCorrectionData(o->first, span->GetId()), copy);
                // A span without a correction counts as switched off, and its copy has to say so
                // too.
                const bool on = span->GetGeometricCorrection() && span->GetGeometricCorrection()->IsEnabled();
                EXPECT_EQ(copy->IsGeometryCorrectionEnabled(), on);
                EXPECT_EQ(copy->GetViewportSize(), span->GetViewportSize());
                if (span->GetGeometricCorrection()) {
                    int rows = 0, columns = 0;
                    copy->GetGridData()->GetCoreData().GetControlPointArraySize(rows, columns);
                    // The copy reports rows and columns, the model a total. A grid of 3 by 4
                    // points, for example, has to give 12 on both sides.
                    EXPECT_EQ(rows * columns, span->GetGeometricCorrection()->GetCorrectionGrid()->GetGrid().GetCoreData().GetControlPointCount());
                }
                ++corrections;
                enabled += on;
            }
        }
    }
    // These lower bounds make sure the loops really met spans, among them one with its correction
    // on. Without them a mapping with no bound output would pass unnoticed.
    EXPECT_GE(corrections, 2);
    EXPECT_GE(enabled, 1);
    // Every output bound to a display has its copy; each joined its group.
    EXPECT_EQ(outputs, data_->GetOutputs().size());
    EXPECT_GE(outputs, 2u);
    EXPECT_EQ(data_->GetSamplingById().size(), manager_->GetSamplingZOrder().size());
}

} // namespace
