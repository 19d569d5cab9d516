#pragma once

#include <mutex>
#include <string_view>

#include "Services/Controllers/ControllerSource.h"
#include "System/Observer.h"
#include "System/T_Singleton.h"

// Level and spectrum of the audio input, read by the engine and offered as
// controller channels. The analysis joins it with the render engine; so far
// it follows the audio service.
class AudioAnalyzer : public T_Singleton<AudioAnalyzer>, public Observer {
public:
    ~AudioAnalyzer() override;

    static AudioAnalyzer* GetInstance() { return Instance(); }

    // Observes the installed audio service. True.
    bool Attach();
    // Resets the analysis and stops observing the audio service.
    void Detach();
    bool IsAttached() const;

protected:
    // On the audio thread.
    void Update(Observable* source, ObservableData* data) override;

private:
    friend class T_Singleton<AudioAnalyzer>;
    AudioAnalyzer() = default;

    // Recursive: the audio callback takes it too.
    mutable std::recursive_mutex mutex_;
    bool attached_ = false;
};

// The analyser's values as controller channels of kind "audio". No channel
// is offered until the analysis exists.
class AudioControllerSource final : public ControllerSource {
public:
    explicit AudioControllerSource(AudioAnalyzer* analyzer);
    ~AudioControllerSource() override;

    Channel* GetChannel(std::wstring_view) override { return nullptr; }
    void Poll(double) override {}

private:
    AudioAnalyzer* analyzer_;
};
