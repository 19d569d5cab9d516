#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <boost/container/static_vector.hpp>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/SoftEdgeSettingsRecord.h"
#include "Model/ControlVariable.h"
#include "Model/FourCharCode.h"
#include "Model/ProjectorGridStore.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/Observer.h"
#include "System/T_Singleton.h"

class Preferences;
class VisualSource;

// The master parameters of the media server: global mask, output keystone,
// contrast and brightness, soft edges, master volume and blackout, the
// selected layer and the LED-mapping merger. A table of control variables
// that the master fixture, the master panels and the show-control server
// drive. It also owns the projector-grid settings that the preferences load
// and save.
//
// Values are atomic words, read by the engine every frame. Observers hear of
// changes once per user-interface tick, through NotifyObservers; the observer
// list has no lock and is used on the user-interface thread.
class MasterControl : public T_Singleton<MasterControl>,
                      public ObservableBase<ObserverSmallVector<16>>,
                      public Observer {
public:
    // The rows of the table, in table order.
    enum Parameter : int32_t {
        kMask,
        kKeystoneX1, kKeystoneY1, kKeystoneX2, kKeystoneY2,
        kKeystoneX3, kKeystoneY3, kKeystoneX4, kKeystoneY4,
        kContrast, kBrightness,
        kSoftEdgeWidth, kSoftEdgeCurve, kSoftEdgeSetup,
        kMasterVolume, kMasterBlackout, kLayerSelect,
        kStrandelMode, kMergerIntensity,
        kParameterCount
    };

    // Corners 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, handed
    // out in this order.
    struct KeystoneCorners {
        float topLeftX, topLeftY;
        float bottomLeftX, bottomLeftY;
        float bottomRightX, bottomRightY;
        float topRightX, topRightY;
    };

    // The media-library folder that holds the mask pictures.
    static constexpr int32_t kMaskFolder = 255;

    ~MasterControl() override;

    int32_t GetVariableCount() const noexcept { return static_cast<int32_t>(variables_.size()); }
    // Null after ClearVariables.
    ControlVariable* GetVariable(Parameter row) noexcept;
    // Null for unknown codes and names.
    ControlVariable* FindVariable(FourCharCode code) noexcept;
    ControlVariable* FindVariableByName(std::wstring_view name) noexcept;

    // The mask's slot in folder 255: floor(MASK x 255 + 0.4); 0 is no mask.
    int32_t GetMaskIndex() const noexcept;
    // The source in that slot; null for 0, an empty slot or no library.
    VisualSource* GetMaskVisual() const;

    void GetKeystoneCorners(KeystoneCorners& corners) const noexcept;
    // Fills the record and returns SOFTEDGE_SETUP.
    float GetSoftEdgeSettings(SoftEdgeSettingsRecord& settings) const;
    float GetContrast() const noexcept { return Value(kContrast); }
    float GetBrightness() const noexcept { return Value(kBrightness); }
    float GetMasterVolume() const noexcept { return Value(kMasterVolume); }
    // MASTER_BLACKOUT above 0.5.
    bool IsBlackout() const noexcept { return Value(kMasterBlackout) > 0.5f; }

    // The layer of the project that LAYER_SELECT points at, within the
    // project's layers; 0 without layers.
    int32_t GetSelectedLayer() const;
    // LAYER_SELECT := the middle of layer i's band; nothing without layers.
    void SelectLayer(int32_t index);

    // Steps the set-up display through off, 1, 2, 3 and off again; whether
    // it is on afterwards.
    bool CycleSoftEdgeSetup();

    GeometricCorrectionSettings& GetGeometricCorrectionSettings() noexcept { return geometricCorrection_; }
    CustomSoftEdgeSettings& GetCustomSoftEdgeSettings() noexcept { return customSoftEdges_; }

    // Called on every heartbeat: tells the observers once when anything
    // changed since the last call.
    void NotifyObservers() { ObservableBase::NotifyObservers(nullptr); }

    // Stops observing and destroys every variable.
    void ClearVariables();

protected:
    friend class T_Singleton<MasterControl>;
    MasterControl();

    // A variable changed: only marks the master control.
    void Update(Observable* source, ObservableData* data) override;

private:
    // The projector-grid files, loaded and saved with the preferences.
    class GridFiles : public ProjectorGridStore {
    public:
        explicit GridFiles(MasterControl& owner) noexcept
            : owner_(owner)
        {
        }
        void LoadProjectorGrid(int32_t columns, int32_t rows) override;
        bool SaveProjectorGrid(int32_t columns, int32_t rows) override;

    private:
        MasterControl& owner_;
    };

    float Value(Parameter row) const noexcept;
    void Set(Parameter row, float value);

    boost::container::static_vector<ControlVariable, kParameterCount> variables_;
    GeometricCorrectionSettings geometricCorrection_;
    CustomSoftEdgeSettings customSoftEdges_;
    GridFiles gridFiles_{*this};
    Preferences* preferences_ = nullptr;
    std::weak_ptr<const void> preferencesLifetime_;
};
