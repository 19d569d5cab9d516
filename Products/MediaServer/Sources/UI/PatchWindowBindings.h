#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "Services/Controllers/ControlLatch.h"
#include "System/T_CallbackObserver.h"
#include "UI/ControllerAdapterSet.h"

// The show controls of the simple-mode patch window: "TOGGLELATCH" flips the
// latch, "PATCHDISPLAYOFFSET" scrolls the cell strip and "PATCHSELECTOR"
// chooses the patch, each from a DMX channel, a MIDI message and a key of
// the show's control mappings.
//
// The adapters call back on the thread that feeds their controller channel,
// so each request is only recorded, in atomics, and the window takes it at
// idle time on the user-interface thread: the latest scroll and the latest
// patch win, latch flips are applied one by one in the order they came.
// The latch itself is read by the cells' adapters on any thread.
class PatchWindowBindings : public ControlLatch, public T_CallbackObserver<PatchWindowBindings> {
public:
    static constexpr int kKeyboard = BindingKind::kKeyboard;
    static constexpr int kMidi = BindingKind::kMidi;
    static constexpr int kDmx = BindingKind::kDmx;
    static constexpr int kAll = BindingKind::kAll;
    static constexpr int32_t kCellCount = 128;
    static constexpr int32_t kPatchCount = 64;

    // What came in since the last take; -1 for no request.
    struct Requests {
        int32_t scroll = -1;
        int32_t patch = -1;
        int32_t latchFlips = 0;
        bool operator==(const Requests& other) const = default;
    };

    PatchWindowBindings() = default;
    ~PatchWindowBindings() override;

    PatchWindowBindings(const PatchWindowBindings&) = delete;
    PatchWindowBindings& operator=(const PatchWindowBindings&) = delete;

    // User-interface thread.
    void UpdateControlBindings(int flags);
    void UnbindControls(int flags);

    bool IsLatchOn() const override { return latch_.load(std::memory_order_acquire); }
    void SetLatch(bool on) { latch_.store(on, std::memory_order_release); }
    // The cells the strip shows, for the scroll range.
    void SetVisibleCount(int32_t count) { visibleCount_.store(count, std::memory_order_release); }

    // At idle: the pending requests, reset; a patch beyond 63 gives 63.
    Requests TakeRequests();

    // The patch index of a DMX adapter value (0..1) and of a MIDI or key
    // value, for a range of patches (clamped into 1..64).
    static int32_t PatchFromDmx(float value, int32_t range);
    static int32_t PatchFromMidi(float value, int32_t range);

    enum Control { kToggleLatch, kDisplayOffset, kPatchSelector, kControlCount };
    const ControlChannelAdapter& GetAdapter(Control control, int kind) const;

private:
    using Adapters = ControllerAdapterSet;
    using Method = T_CallbackObserver<PatchWindowBindings>::Method;

    void OnToggleLatchControl(Observable* source, ObservableData* data);
    void OnPatchDisplayOffsetControl(Observable* source, ObservableData* data);
    void OnPatchSelectorDMX(Observable* source, ObservableData* data);
    void OnPatchSelectorMidi(Observable* source, ObservableData* data);

    std::array<Adapters, kControlCount> adapters_;
    std::atomic<bool> latch_{false};
    std::atomic<bool> pendingControl_{false};
    std::atomic<int32_t> pendingScroll_{-1};
    std::atomic<int32_t> pendingPatch_{-1};
    std::atomic<int32_t> pendingLatchFlips_{0};
    std::atomic<int32_t> visibleCount_{0};
    // Taken from the show when binding, so no other thread reads the show.
    std::atomic<int32_t> dmxRange_{kPatchCount};
    std::atomic<int32_t> midiRange_{kPatchCount};
};
