#pragma once

#include "Pointers/T_Installable.h"

// The MIDI inputs and outputs of the machine. The platform start-up installs
// the one implementation; the devices, their messages and the controller
// channels they feed join this interface with the MIDI input.
class MidiService : public T_Installable<MidiService> {
public:
    ~MidiService() override = default;
};
