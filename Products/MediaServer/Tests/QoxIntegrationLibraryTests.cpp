#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FakeQoxIntegration.h"
#include "Log/ZelLog.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"
#include "StringService/ZelStringService.h"

namespace {

// The linked integration library, as the project calls it.
TEST(QoxIntegrationLibrary, RefusesAMissingPathOrResult)
{
    IQoxIntegrationService* service = nullptr;
    bool flags[3] = {true, true, true};
    EXPECT_EQ(CreateQoxIntegrationService(nullptr, nullptr, nullptr, nullptr, nullptr, &service, &flags[0], &flags[1],
                                          &flags[2]),
              -3);
    EXPECT_EQ(CreateQoxIntegrationService(nullptr, nullptr, nullptr, nullptr, L"/res", nullptr, &flags[0], &flags[1],
                                          &flags[2]),
              -3);
    EXPECT_EQ(service, nullptr);
}

// Until the video-mapping engine joins the library, every mapping is empty:
// no engine starts and the frame calls draw nothing.
TEST(QoxIntegrationLibrary, MakesEmptyMappingsOnWhichNoEngineStarts)
{
    auto strings = std::make_shared<Zel::StringService>();
    std::shared_ptr<Zel::Log> log;
    IQoxIntegrationService* service = nullptr;
    bool unusedDiscreteGpu = true;
    bool invalid = true;
    bool third = true;
    ASSERT_EQ(CreateQoxIntegrationService(&log, &strings, nullptr, nullptr, L"/res/", &service, &unusedDiscreteGpu,
                                          &invalid, &third),
              0);
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(unusedDiscreteGpu);
    EXPECT_FALSE(invalid);
    EXPECT_FALSE(third);

    QOXINTEGRATION_MAPPING_DESC desc{};
    std::strcpy(desc.mappingPath, "/nowhere/Mirovane/Mapping.xml");
    IQoxMappingObject* mapping = nullptr;
    EXPECT_EQ(service->CreateQoxMapping(desc, &mapping, 1920, 0), 0);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->AddRef(), 2);
    EXPECT_EQ(mapping->Release(), 1);
    EXPECT_EQ(mapping->GetRenderZoneCount(), 0);
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones;
    EXPECT_EQ(mapping->GetRenderZones(zones), 0);
    EXPECT_FALSE(mapping->AreThereAnyFullscreenWindowsEnabled());

    QOXINTEGRATION_INTEGRATION_OPTIONS options{1, 0, {0, 0}, 8};
    EXPECT_EQ(service->InitEngine(options, mapping), -9);
    EXPECT_EQ(service->InitEngine(options, nullptr), -3);
    EXPECT_FALSE(service->EngineNeedsToBeCreatedInMessagePumpThread());
    QOXINTEGRATION_RENDERER_INFO renderer{0, 0, 0};
    EXPECT_EQ(service->LaunchEngine(&renderer), 0);
    EXPECT_EQ(service->InitQoxGraph(), 0);
    EXPECT_EQ(service->BeginFrame(), 0);
    service->ResetRenderZoneTextures();
    QOXINTEGRATION_RENDERZONE_TEXTURE texture{7, 16, 16};
    service->SetRenderZoneTexture(3, &texture);
    EXPECT_EQ(service->EndFrameAndPresent(), 0);
    EXPECT_FALSE(service->DoesUserWantsToExitFullscreen());
    service->DestroyQoxGraph();
    service->StopEngine();
    service->UninitEngine();
    service->Blackout(true);

    EXPECT_EQ(mapping->Release(), 0);
    EXPECT_EQ(service->CreateQoxMapping(desc, nullptr, 0, 0), -3);
    EXPECT_EQ(service->Release(), 0);
    // The library let go of the host's string service with its service.
    EXPECT_EQ(strings.use_count(), 1);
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
