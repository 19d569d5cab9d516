#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPersistentModelIndex>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Devices/DeviceManager.h"
#include "Devices/DeviceModel.h"
#include "MapperHome.h"
#include "OffscreenApplication.h"
#include "UI/QUORLMMain.h"
#include "UI/QUORLMapperApp.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/QuorlController.h"

namespace MapperTest {

// The editor as its entry makes it (device manager, application, main
// window, Init), in this process, on an X server of its own, inside the
// test's private network with emulated controllers beside it.
class MapperWindow {
public:
    // Two stand-alone strips and a configurable node of two outputs.
    static std::vector<ZelTest::QuorlController::Config> Controllers()
    {
        using ZelTest::QuorlController;
        return {QuorlController::Node("127.0.0.2", 11, {{4, 1}}), QuorlController::Node("127.0.0.3", 12, {{2, 2}}),
                QuorlController::Node("127.0.0.4", 13, {{3, 1}, {3, 1}}, true)};
    }

    testing::AssertionResult Start(const std::vector<ZelTest::QuorlController::Config>& controllers = Controllers(),
                                   const std::vector<std::string>& arguments = {})
    {
        display_.emplace("1280x1024x24");
        ZelTest::KeepGLDriverLoaded();
        if (!display_->IsRunning()) {
            return testing::AssertionFailure() << "no X server";
        }
        for (const auto& config : controllers) {
            controllers_.push_back(std::make_unique<ZelTest::QuorlController>(config));
            if (!controllers_.back()->IsBound()) {
                return testing::AssertionFailure() << "controller at " << config.address << " cannot bind";
            }
        }
        arguments_ = {"QuorlNetMapperTests"};
        arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
        for (std::string& argument : arguments_) {
            argv_.push_back(argument.data());
        }
        argv_.push_back(nullptr);
        argc_ = static_cast<int>(arguments_.size());
        devices_ = std::make_unique<DeviceManager>();
        QuorlMapperTest::EndOffscreenApplication();
        application_ = std::make_unique<QUORLMapperApp>(argc_, argv_.data(), devices_.get());
        application_->Init(argc_, argv_.data());
        return testing::AssertionSuccess();
    }

    ~MapperWindow()
    {
        if (application_) {
            application_->DeleteMainWindow();
            QuorlMapperTest::FinishToolkitAnimations();
            // Before its X server goes, as the program ends it at its end.
            application_.reset();
            devices_.reset();
        }
    }

    QUORLMMain& Window() { return *application_->MainWindow(); }
    DeviceManager& Devices() { return *devices_; }
    QUORLMapperApp& Application() { return *application_; }
    const Home& Folders() const { return home_; }
    ZelTest::QuorlController& Controller(size_t i) { return *controllers_.at(i); }
    const ZelTest::QuorlController& Controller(size_t n) const { return *controllers_.at(n); }

    // The model row of the device output (id x 100 + output), once the
    // window's model updates found it; invalid after a minute without.
    QPersistentModelIndex Row(int64_t deviceId)
    {
        QModelIndex found;
        ProcessUntil([&] {
            for (int r = 0; r < devices_->deviceModel_->rowCount(); ++r) {
                if (devices_->GetDeviceID(r) == deviceId) {
                    found = devices_->deviceModel_->index(r, 0);
                }
            }
            return found.isValid();
        });
        return QPersistentModelIndex(found);
    }

    // Runs the event loop until done holds (a minute at most).
    static bool ProcessUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeout.count()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    Home home_;
    std::optional<ZelTest::PrivateDisplay> display_;
    std::vector<std::unique_ptr<ZelTest::QuorlController>> controllers_;
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<DeviceManager> devices_;
    std::unique_ptr<QUORLMapperApp> application_;
};

} // namespace MapperTest
