/*
 * Gives the tests a table with known content and short ways to read it. SetUpNetwork() starts the
 * controllers, the device manager and the second server, and returns once discovery has filled the
 * model. Row() and Segments() then find rows by device and output number, and the other helpers
 * read cells and positions from such rows.
 */
#pragma once

// A real device manager on a real protocol server, with emulated controllers
// and a second server (the player's) on loopback addresses; the tests run it
// in a private network namespace of their own.
#include <gtest/gtest.h>

#include <QModelIndex>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Devices/DeviceManager.h"
#include "MapperHome.h"
#include "Quorl/QuorlServer.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

namespace QuorlMapperTest {

using namespace std::chrono_literals;
using ZelTest::QuorlController;

constexpr const char* kPlayer = "127.0.0.5";

using MapperTest::Home;

class DeviceManagerTest : public testing::Test {
protected:
    // Called from the test body and not from SetUp(), because the test enters its private network
    // first. The assertions only leave this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void SetUpNetwork()
    {
        controllers_.push_back(std::make_unique<QuorlController>(QuorlController::Node("127.0.0.2", 11, {{4, 1}})));
        controllers_.push_back(std::make_unique<QuorlController>(QuorlController::Node("127.0.0.3", 12, {{2, 2}})));
        controllers_.push_back(std::make_unique<QuorlController>(QuorlController::Node("127.0.0.4", 13, {{3, 1}, {3, 1}}, true)));
        for (const auto& controller : controllers_) {
            ASSERT_TRUE(controller->IsBound());
        }
        ASSERT_TRUE(devices_.Init(DeviceManager::kPravion));
        Quorl::QuorlSettings settings;
        settings.name = "Pravion";
        settings.address = kPlayer;
        settings.discoveryTargets = {"127.0.0.1"};
        settings.discoveryIntervalMs = 50;
        settings.peerTimeoutMs = 600;
        ASSERT_TRUE(player_.Init(settings));
        // Controllers 11 and 12 bring one row each and node 13 brings two, which makes 4; the one
        // server is player_.
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            devices_.UpdateModel();
            return devices_.deviceModel_->rowCount() == 4 && devices_.GetServerNumber() == 1;
        }, 10s));
        devices_.SetCanvasSize(8, 2);
    }

    // The id text is device * 100 + output, so output 1 of device 13 is "1301". A split output has
    // several such rows and the first in the table is returned; without a match the index is
    // invalid.
    QModelIndex Row(uint32_t device, uint32_t output = 0) const
    {
        for (int row = 0; row < devices_.deviceModel_->rowCount(); ++row) {
            if (devices_.deviceModel_->item(row, DeviceModel::kId)->text() == QString::number(device * 100 + output)) {
                return devices_.deviceModel_->index(row, 0);
            }
        }
        return {};
    }

    QString Cell(const QModelIndex& row, int column) const { return devices_.deviceModel_->item(row.row(), column)->text(); }

    // The rows of one output, segment by segment.
    std::vector<QModelIndex> Segments(uint32_t device, uint32_t output = 0) const
    {
        std::vector<QModelIndex> rows;
        for (int row = 0; row < devices_.deviceModel_->rowCount(); ++row) {
            if (devices_.deviceModel_->item(row, DeviceModel::kId)->text() == QString::number(device * 100 + output) &&
                devices_.GetObjectType(row) == 0) {
                rows.push_back(devices_.deviceModel_->index(row, 0));
            }
        }
        // Tests read this result as segment 0, 1 and so on, which relies on the unique ids of one
        // output rising with the segment when compared as unsigned numbers.
        std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            return static_cast<uint64_t>(devices_.GetUniqueID(a)) < static_cast<uint64_t>(devices_.GetUniqueID(b));
        });
        return rows;
    }
    QStringList Sizes(uint32_t device, uint32_t output = 0) const
    {
        QStringList sizes;
        for (const QModelIndex& row : Segments(device, output)) {
            sizes << Cell(row, DeviceModel::kSize);
        }
        return sizes;
    }
    CenterPosition Centre(const QModelIndex& row)
    {
        CenterPosition centre;
        devices_.GetObjectPosition(row, centre);
        return centre;
    }

    // Declared before devices_, so it is built first and destroyed after the device manager.
    Home home_;
    DeviceManager devices_;
    Quorl::QuorlServer player_;
    std::vector<std::unique_ptr<QuorlController>> controllers_;
};

} // namespace QuorlMapperTest
