// A fixture personality a user adds to the fixture folder: its head read as
// the fixture list does, then its controls routed by the control room as the
// layer and the master fixture, through the resources service as the program
// reads fixtures.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Controllers/ControlRoom.h"
#include "FuzzFolder.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureList.h"
#include "Model/Preferences.h"
#include "System/ZelResourcesService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    if (ZelResourcesService::Get() == nullptr) {
        ZelResourcesService::Create();
    }
    folder.Write("Fixtures/Fuzz.xml", data, size);
    FixtureList fixtures;
    fixtures.LoadFolder(Path((folder.Root() / "Fixtures").wstring()), L"*.xml");
    const Fixture* fixture = fixtures.GetFirst();
    if (fixture == nullptr) {
        return 0;
    }
    PreferencesSettingsRecord settings = Preferences::MakeDefaults();
    settings.layersFixture = fixture->GetName();
    settings.masterFixture = fixture->GetName();
    settings.layerAddresses = {PreferencesSettingsRecord::LayerAddress{0, 1},
                               PreferencesSettingsRecord::LayerAddress{1, 400}};
    ControlRoom* room = ControlRoom::Instance();
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
        room->BuildRouting(ControlRoom::RoutingSources{&fixtures, &fixtures,
                                                       std::make_shared<const PreferencesSettingsRecord>(settings), mode});
        room->Reset();
    }
    FixtureEffectLibraryService::GetInstance()->Clear();
    return 0;
}
