/*
 * Sets up an output manager over scripted displays and gives tests a way to change the panels and
 * look up what the manager holds. Show changes the panels through the provider, and a test may
 * call it again after SetUp. Holder returns raw pointers taken from the manager, so they are for
 * use within the test only.
 */
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/PanelDisplays.h"

namespace QoxTest {

// A mapping over the scripted displays, set up as the editor sets it up.
class ScriptedMappingTest : public GPU2Test::ScriptedDisplaysTest {
protected:
    void SetUp() override
    {
        ScriptedDisplaysTest::SetUp();
        // Both panels are shown before Init, so the manager starts with them.
        Show({1, 2});
        manager_ = std::make_unique<QoxOutputManager>();
        ASSERT_TRUE(manager_->Init(scripted_.get()));
    }

    void TearDown() override
    {
        // The manager was given a raw pointer to scripted_, so it goes before the base class tears
        // down.
        manager_.reset();
        ScriptedDisplaysTest::TearDown();
    }

    void Show(const std::vector<uint32_t>& ids)
    {
        ZelTest::ShowPanels(*provider_, ids);
    }

    // The group and output that hold the display named, or nulls.
    std::pair<QoxOutputGroup*, QoxOutput*> Holder(const std::string& groupName) const
    {
        for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
            // A group with several outputs is passed over even when its name matches.
            if (it->second->GetName() == groupName && it->second->GetOutputCount() == 1) {
                return {it->second, it->second->GetOutputIteratorBegin()->second};
            }
        }
        return {nullptr, nullptr};
    }

    int GroupCount() const
    {
        return static_cast<int>(
            std::distance(manager_->GetOutputGroupIteratorBegin(), manager_->GetOutputGroupIteratorEnd()));
    }

    std::unique_ptr<QoxOutputManager> manager_;
};

} // namespace QoxTest
