#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeQoxIntegration.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"
#include "StringService/ZelStringService.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/DynamicSymbols.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

// The linked integration library, as the project calls it.
TEST(QoxIntegrationLibrary, RefusesAMissingPathOrResult)
{
    auto* const sentinel = reinterpret_cast<IQoxIntegrationService*>(std::uintptr_t{0x10});
    IQoxIntegrationService* service = sentinel;
    bool flags[3] = {true, true, true};
    EXPECT_EQ(CreateQoxIntegrationService(nullptr, nullptr, nullptr, nullptr, nullptr, &service, &flags[0], &flags[1],
                                          &flags[2]),
              -3);
    EXPECT_EQ(CreateQoxIntegrationService(nullptr, nullptr, nullptr, nullptr, L"/res", nullptr, &flags[0], &flags[1],
                                          &flags[2]),
              -3);
    EXPECT_EQ(service, sentinel);
}

// The host's four services as the program hands them over; the crash
// reporter is only counted, never called, so a stand-in owner serves.
struct HostServices {
    std::shared_ptr<Zel::StringService> strings = std::make_shared<Zel::StringService>();
    std::shared_ptr<System> system = std::make_shared<LinuxSystem>();
    std::shared_ptr<int> crashOwner = std::make_shared<int>(0);
    std::shared_ptr<Breakpad> crashReporter{crashOwner, nullptr};

    int32_t Create(IQoxIntegrationService** service, bool (&flags)[3])
    {
        return CreateQoxIntegrationService(&Zel::Singleton<Zel::Log>::instance_, &strings, &system, &crashReporter,
                                           L"/res/", service, &flags[0], &flags[1], &flags[2]);
    }
    // Only the host holds them: the library let go of every one.
    void ExpectReleased() const
    {
        EXPECT_EQ(strings.use_count(), 1);
        EXPECT_EQ(system.use_count(), 1);
        EXPECT_EQ(crashReporter.use_count(), 2); // the host's pointer and its owner
    }
};

TEST(QoxIntegrationLibrary, AGPUServiceThatCannotStartAnswersMinusOneAndKeepsNoService)
{
    ZelTest::CapturedLog log;
    HostServices host;
    IQoxIntegrationService* service = nullptr;
    bool flags[3] = {true, true, true};
    {
        // No X server there: OpenGL cannot be loaded.
        const ZelTest::ScopedEnvironment display("DISPLAY", ":4093");
        EXPECT_EQ(host.Create(&service, flags), -1);
    }
    EXPECT_EQ(service, nullptr);
    host.ExpectReleased();
    for (const bool flag : flags) {
        EXPECT_FALSE(flag);
    }
    // The library's line went to the host's log, which it then let go of.
    EXPECT_EQ(Zel::Singleton<Zel::Log>::instance_.use_count(), 1);
    EXPECT_NE(log.Text().find("Failed to load OpenGL. Update Video Drivers!"), std::string::npos);
}

TEST(QoxIntegrationLibrary, MappingsKeepTheirServiceAndNoEngineRunsWithoutFullscreenWindows)
{
    // A screen of the test's own, whose right edge the host window stands on.
    ZelTest::PrivateDisplay screen("1280x800x24");
    ASSERT_TRUE(screen.IsRunning());
    ZelTest::CapturedLog log;
    HostServices host;
    IQoxIntegrationService* service = nullptr;
    bool flags[3] = {true, true, true};
    ASSERT_EQ(host.Create(&service, flags), 0);
    ASSERT_NE(service, nullptr);
    for (const bool flag : flags) {
        EXPECT_FALSE(flag);
    }
    EXPECT_GT(host.strings.use_count(), 1);
    EXPECT_GT(host.crashReporter.use_count(), 2);

    QOXINTEGRATION_MAPPING_DESC desc{};
    std::strcpy(desc.mappingPath, "/nowhere/Mirovane/Mapping.xml");
    IQoxMappingObject* mapping = nullptr;
    // The host window's display is left out of the temporary mapping, its
    // edges included: nothing is left to show.
    EXPECT_EQ(service->CreateQoxMapping(desc, &mapping, 1280, 0), 0);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->AddRef(), 2);
    EXPECT_EQ(mapping->Release(), 1);
    EXPECT_EQ(mapping->GetRenderZoneCount(), 0);
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones;
    EXPECT_EQ(mapping->GetRenderZones(zones), 0);
    EXPECT_FALSE(mapping->AreThereAnyFullscreenWindowsEnabled());

    // -3 cases: no out pointer, a path without its NUL, no mapping, no record.
    IQoxMappingObject* untouched = mapping;
    EXPECT_EQ(service->CreateQoxMapping(desc, nullptr, 0, 0), -3);
    QOXINTEGRATION_MAPPING_DESC unterminated;
    std::memset(unterminated.mappingPath, 'a', sizeof(unterminated.mappingPath));
    EXPECT_EQ(service->CreateQoxMapping(unterminated, &untouched, 0, 0), -3);
    EXPECT_EQ(untouched, mapping);
    QOXINTEGRATION_INTEGRATION_OPTIONS options{1, 0, {0, 0}, 8};
    EXPECT_EQ(service->InitEngine(options, nullptr), -3);
    EXPECT_EQ(service->LaunchEngine(nullptr), -3);

    EXPECT_EQ(service->InitEngine(options, mapping), -9);
    EXPECT_FALSE(service->EngineNeedsToBeCreatedInMessagePumpThread());
    // Nothing to draw on: no renderer, no graph, no frame.
    QOXINTEGRATION_RENDERER_INFO renderer{0, 0, 0};
    EXPECT_EQ(service->LaunchEngine(&renderer), -6);
    EXPECT_EQ(renderer.rendererKind, 0u);
    EXPECT_EQ(service->InitQoxGraph(), -1);
    EXPECT_EQ(service->BeginFrame(), -7);
    service->ResetRenderZoneTextures();
    QOXINTEGRATION_RENDERZONE_TEXTURE texture{7, 16, 16};
    service->SetRenderZoneTexture(3, &texture);
    EXPECT_EQ(service->EndFrameAndPresent(), -7);
    EXPECT_FALSE(service->DoesUserWantsToExitFullscreen());
    service->DestroyQoxGraph();
    service->StopEngine();
    service->UninitEngine();
    service->Blackout(true);

    // The mapping's reference keeps the service until the mapping goes.
    EXPECT_EQ(service->Release(), 1);
    EXPECT_GT(host.strings.use_count(), 1);
    EXPECT_EQ(mapping->Release(), 0);
    host.ExpectReleased();

    const std::string text = log.Text();
    EXPECT_NE(text.find("QoxIntegrationService: created"), std::string::npos);
    EXPECT_NE(text.find("Qox Engine:: Failed to create renderer!"), std::string::npos);
}

// Only the C entries leave the library (the service's, and the presenter's
// figures for measuring): none of its own classes, nor those of the
// foundation, GPU and drawing code it carries, can clash with the host's.
TEST(QoxIntegrationLibrary, ExportsItsEntryAndNoneOfItsOwnNames)
{
    const std::vector<std::string> names = ZelTest::DefinedDynamicSymbols(
        ZelTest::SharedObjectOf(reinterpret_cast<const void*>(&CreateQoxIntegrationService)));
    ASSERT_FALSE(names.empty());
    const std::vector<std::string> entries = {"CreateQoxIntegrationService", "QoxIntegrationGetPresenterStats"};
    for (const std::string& entry : entries) {
        EXPECT_EQ(std::count(names.begin(), names.end(), entry), 1) << entry;
    }
    for (const std::string& name : names) {
        const bool entry = std::find(entries.begin(), entries.end(), name) != entries.end();
        for (const char* own : {"Qox", "EngineAdapter", "3Zel", "3GPU", "System", "AweSome"}) {
            EXPECT_EQ(entry || name.find(own) == std::string::npos, true) << name;
        }
    }
}

// The host and the library are built apart: each operation must sit in the
// slot of the interface's table that the other side calls. Called here by
// slot number, the fake library (built from the same header) names what was
// reached.
TEST(QoxIntegrationLibrary, TheInterfacesKeepTheirSlotOrder)
{
    FakeQoxIntegration::Reset({});
    std::shared_ptr<Zel::Log> log;
    IQoxIntegrationService* service = nullptr;
    bool flags[3] = {};
    ASSERT_EQ(FakeQoxIntegration::Entry(&log, nullptr, nullptr, nullptr, L"/res/", &service, &flags[0], &flags[1],
                                        &flags[2]),
              0);
    QOXINTEGRATION_MAPPING_DESC desc{};
    IQoxMappingObject* mapping = nullptr;
    ASSERT_EQ(service->CreateQoxMapping(desc, &mapping, 0, 0), 0);

    enum Result { kBool, kInt, kNone };
    struct Slot {
        void* object;
        int index;
        const char* name;
        Result result;
    };
    const std::vector<Slot> slots = {
        {service, 5, "EngineNeedsToBeCreatedInMessagePumpThread", kBool},
        {service, 8, "InitQoxGraph", kInt},
        {service, 9, "BeginFrame", kInt},
        {service, 10, "ResetRenderZoneTextures", kNone},
        {service, 12, "EndFrameAndPresent", kInt},
        {service, 13, "DoesUserWantsToExitFullscreen", kBool},
        {service, 14, "DestroyQoxGraph", kNone},
        {service, 15, "StopEngine", kNone},
        {service, 16, "UninitEngine", kNone},
        {mapping, 4, "RegenerateGPULayout", kNone},
        {mapping, 5, "AreThereAnyFullscreenWindowsEnabled", kBool},
        {mapping, 6, "GetRenderZoneCount", kInt},
    };
    for (const Slot& slot : slots) {
        SCOPED_TRACE(slot.name);
        FakeQoxIntegration::Reset({});
        void* entry = (*static_cast<void***>(slot.object))[slot.index];
        switch (slot.result) {
        case kBool:
            reinterpret_cast<bool (*)(void*)>(entry)(slot.object);
            break;
        case kInt:
            reinterpret_cast<int32_t (*)(void*)>(entry)(slot.object);
            break;
        case kNone:
            reinterpret_cast<void (*)(void*)>(entry)(slot.object);
            break;
        }
        const auto calls = FakeQoxIntegration::Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, slot.name);
    }
    // Slot 17 takes the one-byte flag; slots 1 and 0 count in 64 bits.
    FakeQoxIntegration::Reset({});
    reinterpret_cast<void (*)(void*, bool)>((*reinterpret_cast<void***>(service))[17])(service, true);
    ASSERT_EQ(FakeQoxIntegration::Calls().size(), 1u);
    EXPECT_EQ(FakeQoxIntegration::Calls()[0].name, "Blackout");
    EXPECT_EQ(FakeQoxIntegration::Calls()[0].arguments, (std::vector<int64_t>{1}));
    void** table = *reinterpret_cast<void***>(mapping);
    EXPECT_EQ(reinterpret_cast<int64_t (*)(void*)>(table[1])(mapping), 2);
    EXPECT_EQ(reinterpret_cast<int64_t (*)(void*)>(table[0])(mapping), 1);
    EXPECT_EQ(mapping->Release(), 0);
    EXPECT_EQ(service->Release(), 0);
    EXPECT_EQ(FakeQoxIntegration::Seen().liveObjects, 0);
}

} // namespace
