#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "ZelTest/FakeAudioBackend.h"
#include "ZelTest/FakeSysTime.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/AudioService.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"

namespace AudioTest {

using ZelTest::FakeSysTime;

// What the users of the audio input and output find at start-up: the time
// service on a clock the test sets, and an installed audio service on the
// in-process backend, whose devices the test lists.
class InstalledAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        clock_ = std::make_shared<FakeSysTime>();
        SysTime::Install(clock_);
        delete TimeService::Instance();
        TimeService::Instance();
        system_ = std::make_shared<FakeSystem>();
        service_ = std::make_shared<LinuxAlsaAudioService>(std::make_unique<FakeBackend>(system_));
        AudioService::Install(service_);
    }
    void TearDown() override
    {
        service_->Close();
        AudioService::Release();
        service_.reset();
        delete TimeService::Instance();
        SysTime::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    std::shared_ptr<FakeSysTime> clock_;
    std::shared_ptr<FakeSystem> system_;
    std::shared_ptr<LinuxAlsaAudioService> service_;
};

} // namespace AudioTest
