#pragma once

#include "Model/QoxIntegration/QoxHostPreferences.h"
#include "System/T_CallbackObserver.h"

class Observable;
class ObservableData;

// The media server's preferences as the integration client and the render
// layers read them; their notices are passed on with the same kinds.
class QoxPreferencesAdapter final : public QoxHostPreferences, public T_CallbackObserver<QoxPreferencesAdapter> {
public:
    // Follows the preferences' notices until Shutdown.
    bool Init();
    void Shutdown();
    ~QoxPreferencesAdapter() override;

    uint8_t GetDisplayOutputMode() const override;
    std::wstring GetLibraryRootFolder() const override;
    std::string GetSharedMemoryName() const override;
    bool GetStrandelOutputActive() const override;
    bool GetQuorlNetOutputActive() const override;
    std::pair<int32_t, int32_t> GetMainDisplaySize() const override;
    std::pair<int32_t, int32_t> GetVideoMappingResolution() const override;
    void SetVideoMappingResolution(int32_t width, int32_t height) override;
    void SetVideoMappingGpuAdapterPreference(int32_t adapter) override;

private:
    void OnPreferencesChanged(Observable* source, ObservableData* data);

    Observable* preferences_ = nullptr;
};
