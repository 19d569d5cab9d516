// A mapping document ("Mapping.xml"), restored into an output manager that
// holds a mapping already, then saved again. The displays come from the
// scripted provider, as in the editor's tests, so that outputs whose display
// is missing take the disconnected-output path. The input's first byte picks
// the displays: bits 0 and 1 connect "Panel 1" and "Panel 2" while the
// document loads, bits 2 and 3 the same after a display change that follows
// it (the mapping is saved again then). In the corpus it is a printable
// character: '0' no display, '?' both throughout, '3' both unplugged after
// the load, '<' both plugged in after it. The rest is the document.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tinyxml2.h>
#include <vector>

#include "GPU/GPUService.h"
#include "GPU/Service/DisplayProvider.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/PanelDisplays.h"
#include "ZelTest/PrivateDisplay.h"

namespace {

// Made once: an X server of the program's own (the service opens its EGL
// display there) and a service over the scripted displays. Without either,
// the manager runs without a service and every output is disconnected.
class ScriptedDisplays {
public:
    ScriptedDisplays()
    {
        ZelTest::KeepGLDriverLoaded();
        auto provider = std::make_unique<GPU::ScriptedDisplayProvider>();
        provider_ = provider.get();
        service_ = std::make_unique<GPU::GPUService>(std::move(provider));
        bool switchableGraphicsUnused = false;
        bool referenceDriver = false;
        bool extendedRuntimeMissing = false;
        ready_ = display_.IsRunning() &&
                 service_->Init(switchableGraphicsUnused, referenceDriver, extendedRuntimeMissing) == 0;
    }
    ~ScriptedDisplays() { service_->Destroy(); }
    ScriptedDisplays(const ScriptedDisplays&) = delete;
    ScriptedDisplays& operator=(const ScriptedDisplays&) = delete;

    // The service with the panels of the two bits connected, or null.
    GPU::GPUService* Show(std::uint8_t bits)
    {
        if (!ready_) {
            return nullptr;
        }
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 1; id <= 2; ++id) {
            if ((bits & (1u << (id - 1))) != 0) {
                ids.push_back(id);
            }
        }
        ZelTest::ShowPanels(*provider_, ids);
        return service_.get();
    }

private:
    ZelTest::PrivateDisplay display_;
    GPU::ScriptedDisplayProvider* provider_ = nullptr;
    std::unique_ptr<GPU::GPUService> service_;
    bool ready_ = false;
};

void Save(const QoxOutputManager& manager)
{
    tinyxml2::XMLDocument out;
    tinyxml2::XMLElement* saved = out.NewElement("MIROVANE");
    out.InsertEndChild(saved);
    manager.Save(saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint8_t atLoad = data[0] & 3u;
    const std::uint8_t afterLoad = (data[0] >> 2) & 3u;
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data + 1), size - 1) != tinyxml2::XML_SUCCESS ||
        document.RootElement() == nullptr) {
        return 0;
    }
    static ScriptedDisplays displays;
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* mapping = root->FirstChildElement("OUTPUTMANAGER");
    QoxOutputManager manager;
    GPU::GPUService* service = displays.Show(atLoad);
    manager.Init(service);
    // As the editor starts: the displays' groups first, then the document.
    manager.DisplayHasReconfigured();
    QoxOutputGroup* held = manager.CreateOutputGroup(false);
    held->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, true);
    manager.Restore(mapping != nullptr ? mapping : root);
    Save(manager);
    if (service != nullptr && afterLoad != atLoad) {
        displays.Show(afterLoad);
        manager.DisplayHasReconfigured();
        Save(manager);
    }
    return 0;
}
