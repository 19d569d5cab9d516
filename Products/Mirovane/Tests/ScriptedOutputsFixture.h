/*
 * Gives tests an output manager fed by three scripted displays, and on request the engine's graph
 * data built from it. SetUp describes the displays and starts the manager; a test may then adjust
 * the mapping, call Start, and look up the engine's outputs with CopyOf.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <gtest/gtest.h>

#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxSelectionController.h"
#include "ZelTest/GPU2Mesa.h"

// A mapping bound to scripted displays, as the editor binds it at start.
class ScriptedOutputsFixture : public GPU2Test::ScriptedDisplaysTest {
protected:
    void SetUp() override
    {
        ScriptedDisplaysTest::SetUp();
        std::vector<GPU::ProvidedDisplay> displays;
        for (uint32_t id : {1u, 2u, 3u}) {
            GPU::ProvidedDisplay display;
            display.identifier = id;
            // Lays the displays side by side, at x 0, 1920 and 3840. The third is smaller, 1280 by
            // 720, so a mix-up of displays shows in the sizes.
            display.x = static_cast<int32_t>(id - 1) * 1920;
            display.width = id == 3 ? 1280 : 1920;
            display.height = id == 3 ? 720 : 1080;
            display.refreshRate = 60;
            display.name = "Panel " + std::to_string(id);
            displays.push_back(display);
            provider_->SetModes(id, {{display.width, display.height, 60}});
        }
        provider_->SetDisplays(displays);
        manager_ = std::make_unique<QoxOutputManager>();
        ASSERT_TRUE(manager_->Init(scripted_.get()));
        manager_->DisplayHasReconfigured();
    }

    void TearDown() override
    {
        // The graph data was built from references to the manager and its settings, so it goes
        // first. It is null in a test that did not call Start.
        if (data_) {
            data_->Destroy();
            data_.reset();
        }
        manager_.reset();
        ScriptedDisplaysTest::TearDown();
    }

    void Start()
    {
        data_ = MakeGraphData<GraphData>(GraphDataInitParams{}, *manager_, selection_, manager_->GetDisplaySettings(),
                                         manager_->GetGPULayout());
        ASSERT_EQ(data_->Init(nullptr), 0);
    }

    // The engine's copy of the output that shows the display named.
    GraphOutputData* CopyOf(const std::string& display) const
    {
        // Needs Start to have run, since it reads data_. The display name leads to an output's id,
        // and that id to the engine's entry; null means that no output shows the display or that
        // the engine has no entry for it.
        for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
            for (auto o = it->second->GetOutputIteratorBegin(); o != it->second->GetOutputIteratorEnd(); ++o) {
                auto* adapterOutput = o->second->GetGPUAdapterOutput();
                if (adapterOutput && QString::fromWCharArray(adapterOutput->displayName.data()).toStdString() == display) {
                    auto found = data_->GetOutputs().find(o->first);
                    return found == data_->GetOutputs().end() ? nullptr : found->second.get();
                }
            }
        }
        return nullptr;
    }

    std::unique_ptr<QoxOutputManager> manager_;
    QoxSelectionController selection_;
    boost::intrusive_ptr<GraphData> data_;
};
