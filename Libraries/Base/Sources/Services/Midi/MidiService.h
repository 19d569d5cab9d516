#pragma once

#include <memory>
#include <vector>

#include "Pointers/T_Installable.h"
#include "Services/Midi/MidiDevice.h"
#include "Services/Midi/MidiOutDevice.h"

// The MIDI inputs and outputs of the machine, fixed when the service is made.
// The platform start-up installs the one implementation, which owns every
// device it lists.
class MidiService : public T_Installable<MidiService> {
public:
    ~MidiService() override;

    // False when the device is listed already.
    bool AddInput(std::unique_ptr<MidiDevice> device);
    bool AddOutput(std::unique_ptr<MidiOutDevice> device);

    const std::vector<std::unique_ptr<MidiDevice>>& GetInputs() const noexcept { return inputs_; }
    const std::vector<std::unique_ptr<MidiOutDevice>>& GetOutputs() const noexcept { return outputs_; }
    // The input of that exact name, or null.
    MidiDevice* FindInput(std::wstring_view name) const;

protected:
    // Inputs first, then outputs; for implementations whose devices need
    // their platform client while they go.
    void DeleteDevices();

private:
    std::vector<std::unique_ptr<MidiDevice>> inputs_;
    std::vector<std::unique_ptr<MidiOutDevice>> outputs_;
};
