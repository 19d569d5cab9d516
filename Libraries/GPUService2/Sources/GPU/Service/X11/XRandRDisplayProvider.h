#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GPU/Service/DisplayProvider.h"

namespace GPU {

class X11Connection;

// Hertz from a mode's timings; 0 when the totals are 0.
uint32_t RefreshRateOf(unsigned long dotClock, unsigned horizontalTotal, unsigned verticalTotal);
// The monitor-name descriptor of an EDID block; empty without one.
std::string MonitorNameFromEdid(const std::vector<uint8_t>& edid);
// Stable over server starts, unlike RandR's ids: a hash of the EDID, or of
// the connector's name without one.
uint32_t DisplayIdentifierOf(const std::vector<uint8_t>& edid, const std::string& connectorName);

// The connected, lit outputs of the X server's RandR extension.
class XRandRDisplayProvider final : public DisplayProvider {
public:
    explicit XRandRDisplayProvider(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

    std::optional<std::vector<ProvidedDisplay>> ListDisplays() override;
    std::optional<std::vector<ProvidedDisplayMode>> ListModes(uint32_t identifier) override;
    // Sets the display's CRTC to the output's mode of this size (of this rate
    // when not 0, else the fastest), the screen grown when the mode needs it.
    bool SwitchMode(uint32_t identifier, const ProvidedDisplayMode& mode) override;

private:
    std::shared_ptr<X11Connection> connection_;
};

} // namespace GPU
