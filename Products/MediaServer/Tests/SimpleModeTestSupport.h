/*
 * Provides the fixture shared by the simple-mode tests, with a clock that moves only when told to.
 * SetUp installs the clock, renews the time service and registers fake effects; TearDown deletes
 * the singletons in a fixed order, so no state passes from one test to the next. Tests add the
 * default archive or their own layers only where they need them.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Application/EngineAdapter.h"
#include "Application/SimpleModePresets.h"
#include "EffectTestSupport.h"
#include "Model/Layer.h"
#include "Model/LayerDispatcher.h"
#include "Model/MasterControl.h"
#include "Model/SimpleModeShow.h"
#include "ProjectTestFixture.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "Utf16File.h"
#include "ZelTest/FileBytes.h"

// A clock the test moves by hand.
class ManualSysTime : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds.load(); }
    // Atomic, so another thread may read the time while the test advances it.
    std::atomic<int64_t> milliseconds{1000};
};

// The simple-mode show's surroundings: a library root, "res:" with the
// program's default preset archive, a hand-moved clock, an effect library
// with four effects ("Blur" at 0 ... "Wave" at 3), and fresh simple-mode
// singletons for each test.
class SimpleModeTest : public ProjectTestBase {
protected:
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        clock_ = std::make_shared<ManualSysTime>();
        SysTime::Install(clock_);
        // Drops any service left over, so that the one made next starts with the manual clock
        // installed just above.
        delete TimeService::Existing();
        TimeService::Instance();
        for (const wchar_t* name : {L"Blur", L"Glow", L"Mirror", L"Wave", L"Zoom"}) {
            EffectLibrary::GetInstance()->AddEffect(
                std::make_unique<FakeEffect>(name, std::vector<std::wstring>{}, &calls_), L"Test");
        }
        std::filesystem::create_directories(library_ / "SimpleModeShow");
    }

    void TearDown() override
    {
        // The show goes first because it takes its cells off the dispatcher, which must still
        // exist then. The clock is released only after the time service is gone.
        delete SimpleModeShow::Existing();
        delete LayerDispatcher::Existing();
        delete SimpleModePresetManager::Existing();
        delete MasterControl::Existing();
        delete EngineAdapter::Existing();
        delete EffectLibrary::Existing();
        delete TimeService::Existing();
        SysTime::Release();
        ProjectTestBase::TearDown();
    }

    void InstallDefaultArchive()
    {
        // This overload of copy_file reports an error when the target exists, so call it once per
        // test.
        std::filesystem::copy_file(std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "SimpleModeShow.dat",
                                   res_ / "SimpleModeShow.dat");
    }

    void AdvanceMilliseconds(int64_t milliseconds) { clock_->milliseconds += milliseconds; }
    double Now() { return TimeService::Instance()->GetElapsedSeconds(); }

    std::filesystem::path ShowFolder() const { return library_ / "SimpleModeShow"; }

    // Layers the dispatcher plays instead of the project's.
    void UseLayers(int count)
    {
        layers_.clear();
        std::vector<Layer*> pointers;
        for (int i = 0; i < count; ++i) {
            layers_.push_back(std::make_unique<Layer>(false));
            pointers.push_back(layers_.back().get());
        }
        // The dispatcher gets plain pointers; layers_ owns the layers and outlives the dispatcher,
        // which TearDown deletes before the fixture's members are destroyed.
        LayerDispatcher::Instance()->UseLayers(pointers);
    }

    std::shared_ptr<ManualSysTime> clock_;
    ProcessorCalls calls_;
    std::vector<std::unique_ptr<Layer>> layers_;
};
