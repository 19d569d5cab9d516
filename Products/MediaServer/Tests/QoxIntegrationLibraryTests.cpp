#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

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

} // namespace
