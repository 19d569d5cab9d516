#pragma once

#include <string>
#include <vector>

#include "System/T_Singleton.h"

// Merges every MIDI input into one controller source for the simple mode,
// leaving out the inputs that the preferences name. The inputs it merges
// join it with the MIDI input; so far it keeps the list of those left out.
class MultiMIDIInputAdapter : public T_Singleton<MultiMIDIInputAdapter> {
public:
    ~MultiMIDIInputAdapter() override;

    bool Init();
    // The names of the MIDI inputs to leave out.
    void UpdateInputs(const std::vector<std::wstring>& inactiveInputs);
    const std::vector<std::wstring>& GetInactiveInputs() const noexcept { return inactiveInputs_; }

    // Takes the adapter out of the controller sources; a second call does nothing.
    void RemoveFromControllerSources();
    bool IsControllerSource() const noexcept { return controllerSource_; }

private:
    friend class T_Singleton<MultiMIDIInputAdapter>;
    MultiMIDIInputAdapter() = default;

    std::vector<std::wstring> inactiveInputs_;
    bool controllerSource_ = false;
};
