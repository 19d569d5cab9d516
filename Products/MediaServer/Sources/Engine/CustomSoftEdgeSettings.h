#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/SoftEdgeSettingsRecord.h"

class TiXmlElement;

// The fade of one projector edge.
struct SoftEdgeFade {
    bool enabled = false;
    // A flag of the soft-edge panel; stored only.
    bool gammaLock = true;
    float width = 0.0f;
    float fadeCurve = 1.0f;
    std::array<float, 3> gamma{2.2f, 2.2f, 2.2f};
    float centreLum = 1.0f;

    // Off, with the master width and curve (0 and 1 without them); gammaLock stays.
    void Reset(const SoftEdgeSettingsRecord* master);

    // The soft-edge panel's parameters by number: 0 width, 1 fadeCurve,
    // 2 centreLum, 3 to 5 gamma red, green, blue. Null (nothing changed) for
    // another number.
    float* GetParameter(int32_t number) noexcept;
    bool SetParameter(int32_t number, float value) noexcept;

    // The values that shape the fade: all but gammaLock.
    bool FadeEquals(const SoftEdgeFade& other) const noexcept;
    void CopyFadeFrom(const SoftEdgeFade& other) noexcept;

    void ReadXml(const TiXmlElement& element);
    void WriteXml(TiXmlElement& element) const;
};

// The four edges of one projector: left, top, right, bottom.
struct SoftEdgeScreenOutput {
    enum Edge : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

    std::array<SoftEdgeFade, 4> edges;

    // Resets every edge and enables exactly those that face a neighbour in an
    // array of columns x rows.
    void Reset(int32_t column, int32_t row, int32_t columns, int32_t rows, const SoftEdgeSettingsRecord* master);
};

// The custom edge blending of the projector array, kept in
// "CustomSoftEdgeSettings.xml" in the media library's root folder. While it
// is in use its values replace the master soft-edge controls.
//
// Changed on the user-interface thread and copied by the engine once per
// frame (TakeSnapshot): the operations here take the lock themselves, and
// whoever edits a projector's edges through GetOutput holds Lock() for the
// edit.
class CustomSoftEdgeSettings {
public:
    static constexpr const wchar_t* kFileName = L"CustomSoftEdgeSettings.xml";

    CustomSoftEdgeSettings() = default;
    CustomSoftEdgeSettings(const CustomSoftEdgeSettings&) = delete;
    CustomSoftEdgeSettings& operator=(const CustomSoftEdgeSettings&) = delete;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

    // False, changing nothing, when the file is missing or malformed (kept
    // as ".bad"). At most maxOutputs projectors are read.
    bool Load(int32_t maxOutputs = std::numeric_limits<int32_t>::max());
    bool Save() const;

    // UseCustomSettings, the resolution and every projector's fade values
    // (not UseSymetricValues, the global soft edge nor gammaLock).
    void CopyFrom(const CustomSoftEdgeSettings& other);
    // CopyFrom under the other's lock.
    void TakeSnapshot(const CustomSoftEdgeSettings& master);
    // The number of projectors or the use-custom flag differ.
    bool HasChangedFrom(const CustomSoftEdgeSettings& other) const;

    // Adds reset projectors or drops them from the end; existing ones stay.
    void SetResolution(int32_t columns, int32_t rows, const SoftEdgeSettingsRecord* master);
    // Resets every existing projector for the new array; their number stays.
    void Reset(int32_t columns, int32_t rows, const SoftEdgeSettingsRecord* master);
    void ClearOutputs();

    int32_t GetOutputCount() const noexcept { return static_cast<int32_t>(outputs_.size()); }
    // Null outside the list.
    SoftEdgeScreenOutput* GetOutput(int32_t index) const noexcept;
    int32_t GetResolutionX() const noexcept { return resolutionX_; }
    int32_t GetResolutionY() const noexcept { return resolutionY_; }

    bool GetUseCustomSettings() const noexcept { return useCustomSettings_; }
    void SetUseCustomSettings(bool use);
    bool GetUseSymetricValues() const noexcept { return useSymetricValues_; }
    void SetUseSymetricValues(bool use) noexcept { useSymetricValues_ = use; }
    SoftEdgeFade& GetGlobalSoftEdge() noexcept { return globalSoftEdge_; }

private:
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<SoftEdgeScreenOutput>> outputs_;
    int32_t resolutionX_ = 0;
    int32_t resolutionY_ = 0;
    bool useCustomSettings_ = false;
    bool useSymetricValues_ = true;
    SoftEdgeFade globalSoftEdge_;
};
