#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Services/Controllers/ControllerSource.h"
#include "Services/DMX/DMXChannel.h"

// A DMX input interface as a controller source of kind "dmx". It keeps, for
// each universe somebody asked for, 512 channel slots that are filled on
// request; the interface's reader only delivers bytes, and the engine's poll
// turns them into channel values and notifications.
//
// Channels are asked for on the user-interface thread and filled and notified
// on the engine thread; one mutex guards the tables. Observers run with it
// held, so they must not call back into the same device.
class DMXDevice : public ControllerSource {
public:
    static constexpr int32_t kChannelsPerUniverse = 512;

    explicit DMXDevice(std::wstring_view name);
    ~DMXDevice() override;

    // "U:N" is channel N (1..512) of universe U, "N" channel N of universe 0.
    // Made on the first request, named by that request's text; null for a
    // channel outside 1..512 or a number that does not fit 32 bits.
    Channel* GetChannel(std::wstring_view text) override;
    // Notifies the channels that changed, in universe and channel order.
    // Interfaces override it to deliver their bytes first, then call this.
    void Poll(double time) override;

    // Open the interface and query it; true when it can be started.
    virtual bool Init() = 0;
    // Stop reading when running, close the interface.
    virtual void Uninit() = 0;
    // Start receiving; the source counts as open from then on.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // 0 Art-Net, 1 Enttec USB Pro, 2 Vesk USB.
    virtual int32_t GetInterfaceKind() = 0;
    virtual bool HasFeedbackLoop(double /*time*/) { return false; }

    // Byte i becomes the level of channel i+1 of the universe, for the
    // channels that exist; nothing for a universe nobody asked for.
    void SetUniverseData(int32_t universe, const uint8_t* bytes, std::ptrdiff_t length);
    // Every existing channel reports itself changed at the next poll.
    void TouchAllChannels();
    // Whether some universe's data changed a channel since the last ask:
    // the marks are taken, so a console that stops moving reads as still.
    bool HasChangedUniverse();
    // Whether one of the universes lies in the range this device listens to.
    bool OverlapsInputUniverses(const std::vector<uint16_t>& universes) const noexcept;

    int32_t GetFirstUniverse() const noexcept { return firstUniverse_; }
    int32_t GetUniverseCount() const noexcept { return universeCount_; }

protected:
    void SetUniverses(int32_t first, int32_t count) noexcept
    {
        firstUniverse_ = first;
        universeCount_ = count;
    }

private:
    struct Table {
        std::array<std::unique_ptr<DMXChannel>, kChannelsPerUniverse> channels;
        // Some channel may have a change to notify; the poll skips the others,
        // so a steady universe costs no channel work.
        bool pending = false;
    };

    int32_t firstUniverse_ = 0;
    int32_t universeCount_ = 1;
    std::mutex mutex_;
    std::map<int32_t, std::unique_ptr<Table>> tables_;
    std::map<int32_t, bool> changedMarks_;
};
