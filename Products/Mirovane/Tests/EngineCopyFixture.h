/*
 * Builds a two-group mapping in the model and, on request, an engine-side GraphData copy of it, so
 * that a test can change the model and compare the two. The constructor fills the groups; Start
 * then creates the copy, ties it to the inbox's queue and puts the glue between model, selection
 * and inbox. Copy and the two Ids overloads reduce both sides to comparable lists of ids. TearDown
 * takes Start's objects down in reverse and skips the copy when there is none.
 */
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/ThreadMessageInbox.h"
#include "GlueStandIn.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxSelectionController.h"

// A mapping of two groups with surfaces of every geometry, and the engine's
// copy of it fed through the ring as the editor feeds it. Over Base's
// set-up (a Mesa context for the tests that make render targets).
template <typename Base>
class EngineCopyFixtureOver : public Base {
protected:
    static constexpr EVIRTSCREENTGEOMTYPE kGeometries[] = {VSGEOM_TRIANGLE, VSGEOM_RECTANGLE, VSGEOM_ROTRECTANGLE,
                                                           VSGEOM_GRID};

    EngineCopyFixtureOver()
    {
        // The pointers are already set here, since member initialisers run before the
        // constructor's body. Both groups get the same output and one surface per entry of
        // kGeometries, so four each.
        for (QoxOutputGroup* group : {left, right}) {
            GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
            settings->width_ = 1280;
            settings->height_ = 720;
            group->CreateNewOutput("Out", settings, nullptr, 0, 0, nullptr);
            for (EVIRTSCREENTGEOMTYPE type : kGeometries)
                group->CreateAndInitVirtualScreen(type, type, true);
        }
    }

    // The engine starts: the copy is built, then the ring is listened to.
    void Start(boost::intrusive_ptr<GPU::Renderer> renderer = nullptr, AweSome::AweSomeRenderer* drawing = nullptr)
    {
        data = MakeGraphData<GraphData>(GraphDataInitParams{renderer, drawing}, manager, selection,
                                        manager.GetDisplaySettings(), manager.GetGPULayout());
        ASSERT_EQ(data->Init(&pool), 0);
        data->RegisterToMessageQueue(inbox.GetQueue());
        glue = std::make_unique<GlueStandIn>(manager, selection, inbox);
    }

    void TearDown() override
    {
        glue.reset();
        if (data) {
            data->UnregisterToMessageQueue(inbox.GetQueue());
            data->Destroy();
            data.reset();
        }
        pool.Destroy();
        Base::TearDown();
    }

    // Dereferences the looked-up group unchecked, so Start must have run and the copy must know
    // the group's id.
    GraphOutputGroupData& Copy(QoxOutputGroup* group) { return *data->GetGroup(group->GetId()); }

    static std::vector<Qoxuid> Ids(const GraphOutputGroupData::SurfaceList& list)
    {
        // An empty entry becomes a default id instead of being dropped, so positions in the two
        // lists still line up.
        std::vector<Qoxuid> ids;
        for (const auto& s : list)
            ids.push_back(s ? s->GetId() : Qoxuid());
        return ids;
    }
    static std::vector<Qoxuid> Ids(const std::vector<QoxVirtualScreenOutput*>& list)
    {
        std::vector<Qoxuid> ids;
        for (auto* s : list)
            ids.push_back(s ? s->GetId() : Qoxuid());
        return ids;
    }

    ItemIDInfo SurfaceItem(QoxOutputGroup* group, Qoxuid id, EITEMTYPE kind = ITEM_VS_OUTPUT)
    {
        ItemIDInfo item;
        item.id = id;
        item.parentId = group->GetId();
        item.type = kind;
        return item;
    }

    QoxOutputManager manager;
    // Must stay below manager, whose CreateOutputGroup these initialisers call.
    QoxOutputGroup* left = manager.CreateOutputGroup(false);
    QoxOutputGroup* right = manager.CreateOutputGroup(false);
    QoxSelectionController selection;
    QoxInputSourcePool pool;
    ThreadMessageInbox inbox;
    boost::intrusive_ptr<GraphData> data;
    std::unique_ptr<GlueStandIn> glue;
};

using EngineCopyFixture = EngineCopyFixtureOver<testing::Test>;
