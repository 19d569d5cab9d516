/*
 * Builds a layout for the OpenGL API from the service's display provider and later fills in the
 * modes of each display. CreateGPULayout makes one adapter, gives it an output per listed display
 * and reads the adapter's limits through a probe context. GenerateAvailableDisplayModes then asks
 * the provider again, using the displayIdentifier stored in each output. Both return 0 on success
 * and a negative number on failure.
 */
#include <algorithm>

#include <EGL/egl.h>

#include "GPU/GPUService.h"
#include "Log/ZelLog.h"
#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/Service/GPULayoutManager.h"
#include "GPU/Service/OGL/OGLAPIManager.h"

namespace GPU {

std::unique_ptr<GPULayoutManager> GPULayoutManager::Create(GPUService& service)
{
    if (service.GetAPI() != kApiOpenGL) {
        return nullptr;
    }
    return std::make_unique<OGLGPULayoutManager>(service);
}

namespace {

// Logs the adapter's strings and reads its limits with a context on the
// service's display; the capabilities keep their values without one.
void ProbeCapabilities(void* eglDisplay, OGLGPUAdapterCapabilities& capabilities)
{
    EGLProbeContext probe(eglDisplay);
    if (!probe.IsCurrent()) {
        return;
    }
    auto text = [](GLenum name) {
        // glGetString may return null, which must not reach the "%s" in the log calls.
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return value != nullptr ? value : "";
    };
    ZEL_LOG_INFO("\navailable GPU:\n");
    ZEL_LOG_INFO("%s\n", text(GL_RENDERER));
    ZEL_LOG_INFO("%s\n", text(GL_VENDOR));
    ZEL_LOG_INFO("%s\n", text(GL_VERSION));
    ZEL_LOG_INFO("\n");
    capabilities.fillCapabilitiesSpecific();
}

} // namespace

int32_t OGLGPULayoutManager::CreateGPULayout(GPULayoutPtr& out)
{
    out = new GPULayout(kApiOpenGL);
    auto adapterOwner = std::make_unique<OGLX11GPUAdapter>();
    // The raw pointer stays usable after the move below, since moving the unique_ptr does not move
    // the adapter.
    OGLX11GPUAdapter* adapter = adapterOwner.get();
    out->adapters.push_back(std::move(adapterOwner));
    DisplayProvider* provider = service_.GetDisplayProvider();
    std::optional<std::vector<ProvidedDisplay>> displays;
    if (provider != nullptr) {
        displays = provider->ListDisplays();
    }
    // A missing provider and an unreadable list end the same way, with out null. An empty list is
    // no failure: it gives an adapter without outputs.
    if (!displays) {
        ZEL_LOG_INFO("GPULayout: Error: getting active display list!");
        out.reset();
        return -3;
    }
    int64_t maxBottom = 0;
    // Starts high so that the tops of the displays lower it. With one display from 0 to 1080 and
    // another from -200 to 1000, the extent becomes -200 to 1080.
    int64_t minTop = 10000000;
    size_t count = 0;
    for (const ProvidedDisplay& display : *displays) {
        // Displays past the first kMaxDisplays are dropped: the 65th raises the count to 65 and
        // ends the loop.
        if (++count > kMaxDisplays) {
            break;
        }
        // Runs inside the loop, so with no display listed the limits stay 0.
        if (auto* capabilities = dynamic_cast<OGLGPUAdapterCapabilities*>(adapter->capabilities.get())) {
            ProbeCapabilities(service_.GetEGLDisplay(), *capabilities);
        }
        auto output = std::make_unique<OGLX11GPUAdapterOutput>(adapter);
        output->SetNames(display.name);
        output->width = display.width;
        output->height = display.height;
        output->refreshRate = display.refreshRate;
        output->bitsPerSample = display.bitsPerSample;
        output->desktopLeft = display.x;
        output->desktopRight = display.x + display.width;
        output->desktopTop = display.y;
        output->desktopBottom = display.y + display.height;
        output->active = display.active ? 1 : 0;
        output->main = display.main ? 1 : 0;
        output->displayIdentifier = display.identifier;
        // Has to follow the displayIdentifier assignment, whose value it copies.
        output->GenerateUniqueIdentifier();
        maxBottom = std::max(maxBottom, output->desktopBottom);
        minTop = std::min(minTop, output->desktopTop);
        adapter->outputs.push_back(std::move(output));
    }
    // A second pass, because the extents are known only after the last display has been seen.
    for (const auto& each : out->adapters) {
        for (const auto& output : each->outputs) {
            output->desktopExtentBottom = maxBottom;
            output->desktopExtentTop = minTop;
        }
    }
    return 0;
}

int32_t OGLGPULayoutManager::GenerateAvailableDisplayModes(const GPULayoutPtr& layout)
{
    if (!layout) {
        return -3;
    }
    DisplayProvider* provider = service_.GetDisplayProvider();
    for (const auto& adapter : layout->adapters) {
        for (const auto& output : adapter->outputs) {
            const auto* x11 = dynamic_cast<const OGLX11GPUAdapterOutput*>(output.get());
            std::optional<std::vector<ProvidedDisplayMode>> modes;
            if (provider != nullptr && x11 != nullptr) {
                modes = provider->ListModes(x11->displayIdentifier);
            }
            // Stops at the first display without a readable list. Outputs before it already have
            // their new modes, while this one and those after it keep what they had.
            if (!modes) {
                return -100;
            }
            output->displayModes.clear();
            output->displayModesGenerated = 0;
            for (const ProvidedDisplayMode& mode : *modes) {
                if (mode.bitsPerPixel != 32) {
                    continue;
                }
                // A mode without a rate adds nothing to a size already listed.
                if (mode.refreshRate == 0 &&
                    std::any_of(output->displayModes.begin(), output->displayModes.end(), [&](const auto& listed) {
                        return listed.width == mode.width && listed.height == mode.height;
                    })) {
                    continue;
                }
                output->displayModes.push_back({mode.width, mode.height, mode.refreshRate});
            }
            // Set even when no mode passed the filters, so an empty list still counts as
            // generated.
            output->displayModesGenerated = 1;
        }
    }
    return 0;
}

} // namespace GPU
