/*
 * Reads displays and their modes from the RandR extension and switches a display to another mode.
 * ListDisplays, ListModes and SwitchMode walk the outputs through ForEachConnected, which owns the
 * RandR records and frees them after each visit. A display is found again by a hash computed anew
 * from its EDID or connector name at each call, so no state is kept between calls beyond the
 * connection. The helpers for rates, names and hashes work on plain values and need no server.
 * During a switch the X error handler is replaced for the whole process.
 */
#include "GPU/Service/X11/XRandRDisplayProvider.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <functional>

#include "GPU/Service/X11/X11OutputWindow.h"

namespace GPU {

uint32_t RefreshRateOf(unsigned long dotClock, unsigned horizontalTotal, unsigned verticalTotal)
{
    // Widened before multiplying, so that large totals do not overflow. A dot clock of 148500000
    // with totals 2200 x 1125 gives 60; the division drops fractions, so 59.94 Hz becomes 59.
    const unsigned long long totals = static_cast<unsigned long long>(horizontalTotal) * verticalTotal;
    return totals == 0 ? 0 : static_cast<uint32_t>(dotClock / totals);
}

std::string MonitorNameFromEdid(const std::vector<uint8_t>& edid)
{
    constexpr size_t kFirstDescriptor = 54;
    constexpr size_t kDescriptorSize = 18;
    // Visits the four descriptors at 54, 72, 90 and 108. The size check keeps every read below
    // inside the block, so a short or empty EDID gives an empty name.
    for (size_t at = kFirstDescriptor; at + kDescriptorSize <= edid.size() && at < 126; at += kDescriptorSize) {
        // A detailed timing starts with a pixel clock that is not 0; two zero bytes mark a
        // descriptor of another kind, and tag 0xFC the one with the monitor's name.
        if (edid[at] != 0 || edid[at + 1] != 0 || edid[at + 3] != 0xFC) {
            continue;
        }
        std::string name;
        // The text takes at most 13 bytes; a shorter one ends with a line feed and is padded with
        // spaces, which are stripped below.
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
    // The exclusive-or comes before the multiplication, and the product wraps at 32 bits as the
    // hash needs. Changing either changes the identifier of every display.
    auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    // The connector's name counts only without an EDID, so a monitor with one keeps its identifier
    // when plugged in elsewhere.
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
    // True asks for an existing atom only: if no client has ever named the property, None comes
    // back and the EDID stays empty.
    const Atom atom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
    if (atom == None) {
        return edid;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is in units of 32 bits, so up to 1024 bytes are read: a base block of 128 and
    // seven extensions.
    if (XRRGetOutputProperty(display, output, atom, 0, 256, False, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
        data != nullptr) {
        // Data of another format is dropped but still freed below.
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
    // Returns the configuration the server already knows, without making it probe the outputs
    // again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) {
        return false;
    }
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info == nullptr) {
            continue;
        }
        // An output without a CRTC is connected but shows nothing; it has no position or current
        // mode to report.
        if (info->connection == RR_Connected && info->crtc != 0) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
                // The records are freed right after the visit, so a visitor must copy what it
                // wants to keep.
                visit(*resources, Connected{resources->outputs[i], info, crtc});
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return true;
}

// RandR lists modes once for the whole screen, and outputs and CRTCs refer to them by id. Null
// when the id is not listed, as for a CRTC whose mode is None.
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
    // No value means that the displays could not be asked for; an empty list means that none is
    // connected and lit.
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
        // Covers a missing EDID, one without a name descriptor and a name made only of spaces.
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
        // Depths of 24 and more, 30 included, count as 8 bits; below that the depth is split in
        // three, so both 16 and 15 give 5.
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
        // The first match answers; later outputs with the same identifier are passed over.
        if (modes || IdentifierOf(display, connected) != identifier) {
            return;
        }
        // Engaged before any mode is added, so a known display without usable modes gives an empty
        // list and an unknown one no value.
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

namespace {

// Failed requests of a switch are answered with X errors, which would
// otherwise end the program: they are counted while the switch runs.
int failedRequests = 0;

// Xlib ignores the returned value; what matters is that the handler returns, which lets the
// program go on.
int CountError(Display*, XErrorEvent*)
{
    ++failedRequests;
    return 0;
}

// Counts the X errors raised during its lifetime. Xlib's handler and the counter belong to the
// whole process, so two of these must not overlap, and errors from other connections are counted
// as well.
class ErrorCount {
public:
    explicit ErrorCount(Display* display) : display_(display)
    {
        // Errors of earlier requests are brought in first, so they reach the previous handler and
        // are not blamed on the switch.
        XSync(display_, False);
        failedRequests = 0;
        previous_ = XSetErrorHandler(CountError);
    }
    ~ErrorCount()
    {
        // Waits for the last errors of the switch before the previous handler, which may end the
        // program, is put back.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorCount(const ErrorCount&) = delete;
    ErrorCount& operator=(const ErrorCount&) = delete;

    bool Failed()
    {
        // Requests are sent without waiting for their outcome; the count is complete only after
        // this round trip.
        XSync(display_, False);
        return failedRequests != 0;
    }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

// The output's mode of the size, of the rate when asked, else the fastest.
const XRRModeInfo* BestMode(const XRRScreenResources& resources, const XRROutputInfo& output,
                            const ProvidedDisplayMode& wanted)
{
    const XRRModeInfo* best = nullptr;
    uint32_t bestRate = 0;
    for (int i = 0; i < output.nmode; ++i) {
        const XRRModeInfo* mode = ModeOf(resources, output.modes[i]);
        if (mode == nullptr || static_cast<int32_t>(mode->width) != wanted.width ||
            static_cast<int32_t>(mode->height) != wanted.height) {
            continue;
        }
        const uint32_t rate = RefreshRateOf(mode->dotClock, mode->hTotal, mode->vTotal);
        // Compares whole hertz as RefreshRateOf cuts them, the same figures ListModes gives: a
        // mode of 59.94 Hz is found by asking for 59, not 60.
        if (wanted.refreshRate != 0 && rate != static_cast<uint32_t>(wanted.refreshRate)) {
            continue;
        }
        // At equal rates the mode listed first stays. The null test lets a mode whose rate is 0 be
        // chosen too.
        if (best == nullptr || rate > bestRate) {
            best = mode;
            bestRate = rate;
        }
    }
    return best;
}

} // namespace

bool XRandRDisplayProvider::SwitchMode(uint32_t identifier, const ProvidedDisplayMode& wanted)
{
    if (!connection_) {
        return false;
    }
    Display* display = connection_->GetDisplay();
    bool switched = false;
    ForEachConnected(display, [&](XRRScreenResources& resources, const Connected& connected) {
        if (switched || IdentifierOf(display, connected) != identifier) {
            return;
        }
        const XRRModeInfo* mode = BestMode(resources, *connected.info, wanted);
        if (mode == nullptr) {
            return;
        }
        // Already showing the wanted mode counts as success, and no request is sent.
        if (mode->id == connected.crtc->mode) {
            switched = true;
            return;
        }
        ErrorCount errors(display);
        const Window root = DefaultRootWindow(display);
        const int screen = DefaultScreen(display);
        // The root window has the screen's size as it is now; the size the
        // connection keeps is the one it started with.
        Window parent = 0;
        int rootX = 0;
        int rootY = 0;
        unsigned screenWidth = 0;
        unsigned screenHeight = 0;
        unsigned border = 0;
        unsigned depth = 0;
        XGetGeometry(display, root, &parent, &rootX, &rootY, &screenWidth, &screenHeight, &border, &depth);
        // The far edges the CRTC will have: at x 1920 a mode 1280 wide reaches 3200. The server
        // refuses a CRTC reaching beyond the screen, so the screen has to grow before the CRTC is
        // set.
        const unsigned right = static_cast<unsigned>(connected.crtc->x) + mode->width;
        const unsigned bottom = static_cast<unsigned>(connected.crtc->y) + mode->height;
        if (right > screenWidth || bottom > screenHeight) {
            // Each side grows on its own and neither shrinks, so the other displays keep their
            // room.
            const unsigned width = std::max(right, screenWidth);
            const unsigned height = std::max(bottom, screenHeight);
            // The physical size keeps the screen's resolution.
            const double millimetresPerPixelX =
                static_cast<double>(DisplayWidthMM(display, screen)) / DisplayWidth(display, screen);
            const double millimetresPerPixelY =
                static_cast<double>(DisplayHeightMM(display, screen)) / DisplayHeight(display, screen);
            // Adding 0.5 rounds to the nearest millimetre. A screen of 1280 pixels and 338 mm,
            // grown to 1920 pixels, becomes 507 mm wide.
            XRRSetScreenSize(display, root, static_cast<int>(width), static_cast<int>(height),
                             static_cast<int>(width * millimetresPerPixelX + 0.5),
                             static_cast<int>(height * millimetresPerPixelY + 0.5));
        }
        // Only the mode changes: position, rotation and the full list of outputs are passed back
        // as read, so outputs mirrored on this CRTC stay on it.
        const Status status =
            XRRSetCrtcConfig(display, &resources, connected.info->crtc, CurrentTime, connected.crtc->x,
                             connected.crtc->y, mode->id, connected.crtc->rotation, connected.crtc->outputs,
                             connected.crtc->noutput);
        // Both are needed: the status answers for the CRTC alone, while a refused screen size has
        // no reply and shows up only as an X error.
        switched = status == RRSetConfigSuccess && !errors.Failed();
    });
    return switched;
}

} // namespace GPU
