// The outputs file ("Outputs.xml": render-layer numbers of the surfaces and
// the groups), read against a manager holding a few surfaces, in both
// display modes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "FuzzFolder.h"
#include "Model/RenderLayerManagerService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    const bool mapping = size > 0 && (data[0] & 1) != 0;
    folder.Write(mapping ? "Mirovane/Outputs.xml" : "Outputs.xml", data, size);
    RenderLayerManager manager;
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones;
    for (uint32_t id : {7u, 12u, 40u, 9000u}) {
        QOX_IPC_DATA::RenderZoneInfo zone{};
        zone.values[0] = zone.values[6] = 640;
        zone.values[1] = zone.values[7] = 480;
        zone.zoneId = id;
        zones.push_back(zone);
    }
    manager.GetEngine().SyncZones(zones);
    RenderLayerManagerService* service = RenderLayerManagerService::Instance();
    service->Init(&manager, folder.Root().wstring() + L"/", mapping ? 1 : 0);
    if (service->Load()) {
        service->AssignRenderLayers(true);
    }
    service->Detach();
    return 0;
}
