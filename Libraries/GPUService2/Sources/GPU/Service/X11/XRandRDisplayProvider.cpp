#include "GPU/Service/X11/XRandRDisplayProvider.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <functional>

#include "GPU/Service/X11/X11OutputWindow.h"

namespace GPU {

uint32_t RefreshRateOf(unsigned long dotClock, unsigned horizontalTotal, unsigned verticalTotal)
{
    const unsigned long long totals = static_cast<unsigned long long>(horizontalTotal) * verticalTotal;
    return totals == 0 ? 0 : static_cast<uint32_t>(dotClock / totals);
}

std::string MonitorNameFromEdid(const std::vector<uint8_t>& edid)
{
    constexpr size_t kFirstDescriptor = 54;
    constexpr size_t kDescriptorSize = 18;
    for (size_t at = kFirstDescriptor; at + kDescriptorSize <= edid.size() && at < 126; at += kDescriptorSize) {
        if (edid[at] != 0 || edid[at + 1] != 0 || edid[at + 3] != 0xFC) {
            continue;
        }
        std::string name;
        for (size_t i = at + 5; i < at + kDescriptorSize && edid[i] != 0x0A; ++i) {
            name.push_back(static_cast<char>(edid[i]));
        }
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        return name;
    }
    return {};
}

uint32_t DisplayIdentifierOf(const std::vector<uint8_t>& edid, const std::string& connectorName)
{
    // FNV-1a.
    uint32_t hash = 2166136261u;
    auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    if (!edid.empty()) {
        for (uint8_t byte : edid) {
            add(byte);
        }
    } else {
        for (char c : connectorName) {
            add(static_cast<uint8_t>(c));
        }
    }
    return hash;
}

namespace {

std::vector<uint8_t> EdidOf(Display* display, RROutput output)
{
    std::vector<uint8_t> edid;
    const Atom atom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
    if (atom == None) {
        return edid;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XRRGetOutputProperty(display, output, atom, 0, 256, False, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
        data != nullptr) {
        if (format == 8) {
            edid.assign(data, data + count);
        }
        XFree(data);
    }
    return edid;
}

struct Connected {
    RROutput output;
    XRROutputInfo* info;
    XRRCrtcInfo* crtc;
};

// Calls back for each connected output with a CRTC; false when the server
// gives no screen resources.
bool ForEachConnected(Display* display, const std::function<void(XRRScreenResources&, const Connected&)>& visit)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) {
        return false;
    }
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info == nullptr) {
            continue;
        }
        if (info->connection == RR_Connected && info->crtc != 0) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
                visit(*resources, Connected{resources->outputs[i], info, crtc});
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return true;
}

const XRRModeInfo* ModeOf(const XRRScreenResources& resources, RRMode id)
{
    for (int i = 0; i < resources.nmode; ++i) {
        if (resources.modes[i].id == id) {
            return &resources.modes[i];
        }
    }
    return nullptr;
}

uint32_t IdentifierOf(Display* display, const Connected& connected)
{
    return DisplayIdentifierOf(EdidOf(display, connected.output),
                               std::string(connected.info->name, static_cast<size_t>(connected.info->nameLen)));
}

} // namespace

std::optional<std::vector<ProvidedDisplay>> XRandRDisplayProvider::ListDisplays()
{
    if (!connection_) {
        return std::nullopt;
    }
    Display* display = connection_->GetDisplay();
    const RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    const int depth = DefaultDepth(display, DefaultScreen(display));
    std::vector<ProvidedDisplay> displays;
    const bool listed = ForEachConnected(display, [&](XRRScreenResources& resources, const Connected& connected) {
        ProvidedDisplay entry;
        const std::vector<uint8_t> edid = EdidOf(display, connected.output);
        const std::string connector(connected.info->name, static_cast<size_t>(connected.info->nameLen));
        entry.identifier = DisplayIdentifierOf(edid, connector);
        entry.name = MonitorNameFromEdid(edid);
        if (entry.name.empty()) {
            entry.name = connector;
        }
        entry.x = connected.crtc->x;
        entry.y = connected.crtc->y;
        entry.width = static_cast<int32_t>(connected.crtc->width);
        entry.height = static_cast<int32_t>(connected.crtc->height);
        if (const XRRModeInfo* mode = ModeOf(resources, connected.crtc->mode)) {
            entry.refreshRate = RefreshRateOf(mode->dotClock, mode->hTotal, mode->vTotal);
        }
        entry.bitsPerSample = static_cast<uint32_t>(depth >= 24 ? 8 : depth / 3);
        entry.active = connected.crtc->mode != None;
        // Without a primary output, the one at the desktop's origin.
        entry.main = primary != None ? connected.output == primary : (entry.x == 0 && entry.y == 0);
        displays.push_back(entry);
    });
    if (!listed) {
        return std::nullopt;
    }
    return displays;
}

std::optional<std::vector<ProvidedDisplayMode>> XRandRDisplayProvider::ListModes(uint32_t identifier)
{
    if (!connection_) {
        return std::nullopt;
    }
    Display* display = connection_->GetDisplay();
    const int depth = DefaultDepth(display, DefaultScreen(display));
    std::optional<std::vector<ProvidedDisplayMode>> modes;
    ForEachConnected(display, [&](XRRScreenResources& resources, const Connected& connected) {
        if (modes || IdentifierOf(display, connected) != identifier) {
            return;
        }
        modes.emplace();
        for (int i = 0; i < connected.info->nmode; ++i) {
            if (const XRRModeInfo* mode = ModeOf(resources, connected.info->modes[i])) {
                modes->push_back({static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height),
                                  static_cast<int32_t>(RefreshRateOf(mode->dotClock, mode->hTotal, mode->vTotal)),
                                  depth >= 24 ? 32 : depth});
            }
        }
    });
    return modes;
}

} // namespace GPU
