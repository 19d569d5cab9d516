#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where the layout manager learns the machine's displays: the X server's
// RandR outputs, or a script standing for several displays.
namespace GPU {

struct ProvidedDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    // Hertz; 0 when the server reports none.
    int32_t refreshRate = 0;
    int32_t bitsPerPixel = 32;
};

struct ProvidedDisplay {
    // Stable over server starts.
    uint32_t identifier = 0;
    std::string name;
    // Desktop rectangle, origin at the main display's top-left, y downwards.
    int64_t x = 0;
    int64_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t bitsPerSample = 8;
    bool active = true;
    bool main = false;
};

class DisplayProvider {
public:
    virtual ~DisplayProvider() = default;
    // Empty when the display list cannot be read.
    virtual std::optional<std::vector<ProvidedDisplay>> ListDisplays() = 0;
    // Empty when the display's mode list cannot be read.
    virtual std::optional<std::vector<ProvidedDisplayMode>> ListModes(uint32_t identifier) = 0;
    // To the display's best mode of this size (and rate, when not 0); false when none fits or the switch fails.
    virtual bool SwitchMode(uint32_t /*identifier*/, const ProvidedDisplayMode& /*mode*/) { return false; }
};

// Displays given by the caller, since a virtual X server offers only one.
class ScriptedDisplayProvider : public DisplayProvider {
public:
    void SetDisplays(std::vector<ProvidedDisplay> displays) { displays_ = std::move(displays); }
    void SetListFails(bool fails) { listFails_ = fails; }
    // A display without modes set has no mode list.
    void SetModes(uint32_t identifier, std::vector<ProvidedDisplayMode> modes) { modes_[identifier] = std::move(modes); }

    std::optional<std::vector<ProvidedDisplay>> ListDisplays() override
    {
        if (listFails_) {
            return std::nullopt;
        }
        return displays_;
    }

    std::optional<std::vector<ProvidedDisplayMode>> ListModes(uint32_t identifier) override
    {
        const auto found = modes_.find(identifier);
        if (found == modes_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // Every switch asked for, in order; each succeeds.
    bool SwitchMode(uint32_t identifier, const ProvidedDisplayMode& mode) override
    {
        switches.emplace_back(identifier, mode);
        return true;
    }
    std::vector<std::pair<uint32_t, ProvidedDisplayMode>> switches;

private:
    std::vector<ProvidedDisplay> displays_;
    std::map<uint32_t, std::vector<ProvidedDisplayMode>> modes_;
    bool listFails_ = false;
};

} // namespace GPU
