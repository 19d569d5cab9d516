#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "Model/FourCharCode.h"
#include "System/T_CallbackObserver.h"
#include "UI/ControllerAdapterSet.h"

class ControlLatch;
class ControlMappingSelection;
class SimpleModeCell;

// The controller bindings of one simple-mode cell widget: the keyboard, MIDI
// and DMX adapters of the cell's intensity, of its movie pause and of its
// three parameter knobs, bound from the show's control mappings for the
// cell the widget shows.
//
// Binding and unbinding run on the user-interface thread. The adapters call
// back on the thread that feeds their controller channel and touch only the
// model's thread-safe setters; releasing an adapter returns once no callback
// of it runs any more, so after UnbindControls (7) no callback reaches the
// cell that was shown.
class SimpleModeCellBindings : public T_CallbackObserver<SimpleModeCellBindings> {
public:
    static constexpr int kKeyboard = BindingKind::kKeyboard;
    static constexpr int kMidi = BindingKind::kMidi;
    static constexpr int kDmx = BindingKind::kDmx;
    static constexpr int kAll = BindingKind::kAll;
    static constexpr int kSlotCount = 3;

    // The intensity binding as the cell's label shows it.
    struct Texts {
        std::wstring keyboard = L" ";
        std::wstring dmx;
        std::wstring midi;
        bool operator==(const Texts& other) const = default;
    };

    // What a knob slot shows.
    enum class KnobFace { kKnob, kLyricsNext, kLyricsPrevious, kLyricsReset };
    using KnobFaces = std::array<KnobFace, kSlotCount>;

    // The intensity adapters latch while the latch (the patch window's) is
    // on; it must outlive this object.
    explicit SimpleModeCellBindings(const ControlLatch* latch);
    ~SimpleModeCellBindings() override;

    SimpleModeCellBindings(const SimpleModeCellBindings&) = delete;
    SimpleModeCellBindings& operator=(const SimpleModeCellBindings&) = delete;

    // Releases every binding, then follows that cell (null for none); bind
    // again with UpdateControlBindings.
    void SetCell(SimpleModeCell* cell);
    SimpleModeCell* GetCell() const noexcept { return cell_.load(std::memory_order_acquire); }

    void UnbindControls(int flags);
    // Binds the adapters of those kinds from the show's control mappings and
    // rebuilds the texts. True when the knob codes changed, so the widget
    // shows its knobs again.
    bool UpdateControlBindings(int flags);
    const Texts& GetTexts() const noexcept { return texts_; }

    // The knob codes the callbacks use, taken again from the cell (after an
    // edit of its slots).
    void SyncKnobCodes();
    FourCharCode GetKnobCode(int slot) const noexcept;
    // A knob or knob button of the widget: the slot's parameter, when the
    // slot has one. Not saved.
    void SetKnobValue(int slot, float value);

    // The cell plays a text file of a lyrics folder (249..253); slotHoldsFile
    // tells whether its library slot holds a file.
    static bool IsLyricsVisual(const SimpleModeCell& cell, bool slotHoldsFile);
    // Empty slots of a lyrics visual become its three buttons, and those
    // buttons become empty slots again when the visual goes. The faces when
    // the slots are to be laid out again (forced, or the codes changed);
    // nothing otherwise. The codes are written into the cell, not saved.
    std::optional<KnobFaces> UpdateKnobKinds(bool slotHoldsFile, bool force);

    const KeyboardControlChannelAdapter& GetIntensityKeyboard() const noexcept { return intensity_.keyboard; }
    const MidiControlChannelAdapter& GetIntensityMidi() const noexcept { return intensity_.midi; }
    const DMXControlChannelAdapter& GetIntensityDmx() const noexcept { return intensity_.dmx; }
    // The slot's adapter of one kind follows a controller.
    bool IsKnobBound(int slot, int kind) const;

private:
    using Adapters = ControllerAdapterSet;
    using Method = T_CallbackObserver<SimpleModeCellBindings>::Method;

    void UnbindAll(Adapters& adapters, int flags);
    void BindTarget(Adapters& adapters, const ControlMappingSelection& selection, int flags, Method callback);
    void BindIntensity(int flags);
    void BindPause(int flags);
    bool BindKnobs(int flags);
    // The slot's adapter already follows a channel an earlier slot follows.
    bool FollowsEarlierSlot(int slot, int kind) const;
    const ControlChannelAdapter& KnobAdapter(int slot, int kind) const;

    void OnIntensityBinding(Observable* source, ObservableData* data);
    void OnPauseBinding(Observable* source, ObservableData* data);
    void OnKnobBinding(Observable* source, ObservableData* data);

    std::atomic<SimpleModeCell*> cell_{nullptr};
    Adapters intensity_;
    Adapters pause_;
    std::array<Adapters, kSlotCount> knobs_;
    // Copies of the cell's slot codes for the adapters' threads.
    std::array<std::atomic<FourCharCode>, kSlotCount> knobCodes_{};
    Texts texts_;
};
