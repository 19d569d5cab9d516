#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Services/Controllers/Channel.h"
#include "System/Observer.h"

// Maps the level of one DMX channel, or of a coarse and a fine channel for
// 16-bit control, into a parameter's value run: a level inside the band
// rangeLow..rangeHigh gives a value from valueAtLow to valueAtHigh, divided by
// scale; a level outside the band leaves the value alone.
//
// The ranger observes its controller channels from construction until Detach
// or destruction, and notifies its own observers on the thread that notifies
// those channels.
class ControllerRanger final : public Channel, public Observer {
public:
    struct Setup {
        std::wstring name;
        // Gives the level, or its high byte with a fine channel; may be null
        // when the address named no channel, and then the ranger stays still.
        Channel* coarseChannel = nullptr;
        // The low byte of a 16-bit level; null for 8-bit control.
        Channel* fineChannel = nullptr;
        int32_t rangeLow = 0;
        int32_t rangeHigh = 255;
        float valueAtLow = 0.0f;
        float valueAtHigh = 1.0f;
        float scale = 1.0f;
    };

    explicit ControllerRanger(const Setup& setup);
    ~ControllerRanger() override;

    ControllerRanger(const ControllerRanger&) = delete;
    ControllerRanger& operator=(const ControllerRanger&) = delete;

    // Stops observing the controller channels. The channels whose
    // unregistration waits for their running notification (DMX channels)
    // guarantee that nothing reaches the ranger through them afterwards.
    void Detach();

    // The setup with the channels that are still attached.
    Setup GetSetup() const;

    // The level that the controller channels give now: trunc(v x 255 + 0.5)
    // of the coarse value, times 256 plus that of the fine value for 16 bits.
    int64_t ReadLevel() const;

protected:
    // Either channel changed: recomputes from both.
    void Update(Observable* source, ObservableData* data) override;

private:
    void Attach(Channel* channel, std::weak_ptr<const void>& alive);
    static void Leave(Channel* channel, const std::weak_ptr<const void>& alive, Observer* observer);

    Channel* fineChannel_;
    Channel* coarseChannel_;
    int32_t rangeLow_;
    int32_t rangeHigh_;
    float valueAtLow_;
    float valueAtHigh_;
    float scale_;
    // Expire with the channels, so a ranger that outlives its input source
    // does not touch the freed channels when it leaves them.
    std::weak_ptr<const void> fineAlive_;
    std::weak_ptr<const void> coarseAlive_;
};
