#pragma once

#include "Services/Midi/MidiService.h"

// The MIDI service on Linux, over the ALSA sequencer once the MIDI input is
// built; until then it lists no device.
class LinuxMidiService final : public MidiService {
};
