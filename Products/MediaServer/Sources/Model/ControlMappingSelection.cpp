#include "Model/ControlMappingSelection.h"

namespace {

// A field that differs from the merged one takes its default and is marked.
template <typename T>
void MergeField(T& field, const T& other, const T& fallback, bool& mixed)
{
    if (field != other) {
        field = fallback;
        mixed = true;
    }
}

} // namespace

// ---- MidiMappingSelection ----

MidiMappingSelection MidiMappingSelection::FromMapping(const MidiMapping& mapping)
{
    MidiMappingSelection selection;
    selection.values_ = mapping;
    return selection;
}

void MidiMappingSelection::Merge(const MidiMapping& mapping)
{
    const MidiMapping defaults;
    MergeField(values_.interface, mapping.interface, defaults.interface, mixed_.interface);
    MergeField(values_.midiChannel, mapping.midiChannel, defaults.midiChannel, mixed_.midiChannel);
    MergeField(values_.messageType, mapping.messageType, defaults.messageType, mixed_.messageType);
    MergeField(values_.number, mapping.number, defaults.number, mixed_.number);
    MergeField(values_.ccEncoding, mapping.ccEncoding, defaults.ccEncoding, mixed_.ccEncoding);
    MergeField(values_.circular, mapping.circular, defaults.circular, mixed_.circular);
    MergeField(values_.min, mapping.min, defaults.min, mixed_.min);
    MergeField(values_.max, mapping.max, defaults.max, mixed_.max);
    MergeField(values_.sensitivity, mapping.sensitivity, defaults.sensitivity, mixed_.sensitivity);
    MergeField(values_.latch, mapping.latch, defaults.latch, mixed_.latch);
    MergeField(values_.active, mapping.active, defaults.active, mixed_.active);
}

void MidiMappingSelection::AddMarks(const Mixed& marks)
{
    mixed_.interface |= marks.interface;
    mixed_.midiChannel |= marks.midiChannel;
    mixed_.messageType |= marks.messageType;
    mixed_.number |= marks.number;
    mixed_.ccEncoding |= marks.ccEncoding;
    mixed_.circular |= marks.circular;
    mixed_.min |= marks.min;
    mixed_.max |= marks.max;
    mixed_.sensitivity |= marks.sensitivity;
    mixed_.latch |= marks.latch;
    mixed_.active |= marks.active;
}

bool MidiMappingSelection::IsBindingMixed() const
{
    return mixed_.interface || mixed_.midiChannel || mixed_.messageType || mixed_.number || mixed_.latch ||
        mixed_.active;
}

bool MidiMappingSelection::IsResponseMixed() const
{
    return mixed_.ccEncoding || mixed_.circular || mixed_.min || mixed_.max || mixed_.sensitivity;
}

void MidiMappingSelection::SetChannel(int32_t channel)
{
    values_.SetChannel(channel);
    mixed_.midiChannel = false;
}

void MidiMappingSelection::SetType(std::string_view type)
{
    values_.SetType(type);
    mixed_.messageType = false;
}

void MidiMappingSelection::SetNumber(int32_t number)
{
    values_.SetNumber(number);
    mixed_.number = false;
}

void MidiMappingSelection::SetCcEncoding(int32_t encoding)
{
    Store(&MidiMapping::ccEncoding, encoding, &Mixed::ccEncoding);
}

void MidiMappingSelection::SetCircular(bool circular)
{
    Store(&MidiMapping::circular, circular, &Mixed::circular);
}

void MidiMappingSelection::SetMin(float min)
{
    Store(&MidiMapping::min, min, &Mixed::min);
}

void MidiMappingSelection::SetMax(float max)
{
    Store(&MidiMapping::max, max, &Mixed::max);
}

void MidiMappingSelection::SetSensitivity(float sensitivity)
{
    Store(&MidiMapping::sensitivity, sensitivity, &Mixed::sensitivity);
}

void MidiMappingSelection::SetLatch(bool latch)
{
    Store(&MidiMapping::latch, latch, &Mixed::latch);
}

void MidiMappingSelection::SetActive(bool active)
{
    Store(&MidiMapping::active, active, &Mixed::active);
}

void MidiMappingSelection::ResetBinding()
{
    values_.SetBinding(MidiMapping());
    mixed_.interface = mixed_.midiChannel = mixed_.messageType = mixed_.number = mixed_.latch = mixed_.active = false;
}

void MidiMappingSelection::ResetResponse()
{
    const MidiMapping defaults;
    values_.ccEncoding = defaults.ccEncoding;
    values_.circular = defaults.circular;
    values_.min = defaults.min;
    values_.max = defaults.max;
    values_.sensitivity = defaults.sensitivity;
    mixed_.ccEncoding = mixed_.circular = mixed_.min = mixed_.max = mixed_.sensitivity = false;
}

void MidiMappingSelection::ApplyTo(MidiMapping& mapping) const
{
    if (!IsBindingMixed()) {
        mapping.SetBinding(values_);
    }
    if (!IsResponseMixed()) {
        mapping.ccEncoding = values_.ccEncoding;
        mapping.circular = values_.circular;
        mapping.min = values_.min;
        mapping.max = values_.max;
        mapping.sensitivity = values_.sensitivity;
    }
}

// ---- ControlMappingSelection ----

ControlMappingSelection ControlMappingSelection::FromEntry(const ControlMappingEntry& entry)
{
    ControlMappingSelection selection;
    selection.target_ = entry.target;
    selection.midi_ = MidiMappingSelection::FromMapping(entry.midi);
    selection.keyboard_ = KeyboardMappingSelection::FromMapping(entry.keyboard);
    selection.dmx_ = DmxMappingSelection::FromMapping(entry.dmx);
    return selection;
}

void ControlMappingSelection::MergeEntry(const ControlMappingEntry& entry)
{
    MergeField(target_, entry.target, std::string(), targetMixed_);
    midi_.Merge(entry.midi);
    keyboard_.Merge(entry.keyboard);
    dmx_.Merge(entry.dmx);
}

void ControlMappingSelection::MergeSelection(const ControlMappingSelection& other)
{
    targetMixed_ = targetMixed_ || other.targetMixed_;
    midi_.AddMarks(other.midi_.GetMixed());
    keyboard_.AddMarks(other.keyboard_.GetMixed());
    dmx_.AddMarks(other.dmx_.GetMixed());
    // A field the other marks holds its default there, so a value here that
    // differs from it falls back to the default as well.
    ControlMappingEntry values;
    values.target = other.target_;
    values.midi = other.midi_.GetMapping();
    values.keyboard = other.keyboard_.GetMapping();
    values.dmx = other.dmx_.GetMapping();
    MergeEntry(values);
}

void ControlMappingSelection::SetTarget(std::string_view target)
{
    target_ = target;
    targetMixed_ = false;
}

void ControlMappingSelection::ClearTarget()
{
    target_.clear();
    targetMixed_ = false;
}

void ControlMappingSelection::ApplyTo(ControlMappingEntry& entry) const
{
    if (!targetMixed_) {
        entry.target = target_;
    }
    midi_.ApplyTo(entry.midi);
    keyboard_.ApplyTo(entry.keyboard);
    dmx_.ApplyTo(entry.dmx);
}
