/*
 * Ownership runs downwards: a layout owns its adapters, an adapter its outputs and capabilities,
 * and an output its identifier object, while the output's adapter pointer leads back up without
 * owning. Outputs and identifiers have abstract bases with X11 forms, and their comparisons cast
 * to the concrete type before looking at the identifier. A layout manager fills the plain public
 * fields after construction, so outputs and capabilities hold defaults until then. Modes come in a
 * separate, later step, marked by displayModesGenerated.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/GPUObject.h"
#include "Math/ZelVector.h"

// A snapshot of the machine's adapters and the displays attached to them.
namespace GPU {

class GPUAdapter;
class GPUAdapterOutput;
class DisplaySettingsOutput;

// The identity of a display or view, kept in the mapping document.
class DispSet_UniqueIdentifier {
public:
    // The kind tells identifiers apart without a cast; the X11 display identifier compares it
    // along with the type.
    static constexpr uint8_t kKindAdapterOutput = 1;
    static constexpr uint8_t kKindGUIView = 3;

    explicit DispSet_UniqueIdentifier(uint8_t kind) : kind_(kind) {}
    virtual ~DispSet_UniqueIdentifier() = default;
    virtual bool IsTheSame(const DispSet_UniqueIdentifier& other) const = 0;
    virtual std::unique_ptr<DispSet_UniqueIdentifier> clone() const = 0;
    // The text and the size of its buffer.
    virtual void SaveToString(std::unique_ptr<char[]>& text, uint32_t& length) const = 0;
    // The number of values read: 1 on success.
    virtual int LoadFromString(const char* text, uint32_t length) = 0;

    // Starts false and is copied by clone; the comparisons ignore it.
    bool isValid = false;
    uint8_t GetKind() const { return kind_; }

protected:
    // Protected so that outside code holding a base reference copies through clone, which keeps
    // the concrete type.
    DispSet_UniqueIdentifier(const DispSet_UniqueIdentifier&) = default;
    uint8_t kind_;
};

// The part of the identity that can be taken from an output, which GPUAdapterOutput reaches
// without knowing the window system.
class DispSet_UniqueIdentifier_GPUAdapterOutput : public DispSet_UniqueIdentifier {
public:
    DispSet_UniqueIdentifier_GPUAdapterOutput() : DispSet_UniqueIdentifier(kKindAdapterOutput) {}
    virtual void SetUniqueIdentifier(const GPUAdapterOutput* output) = 0;
};

// A display of the X server, known by its stable display identifier.
class OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput final : public DispSet_UniqueIdentifier_GPUAdapterOutput {
public:
    OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput() = default;
    bool IsTheSame(const DispSet_UniqueIdentifier& other) const override;
    std::unique_ptr<DispSet_UniqueIdentifier> clone() const override;
    void SaveToString(std::unique_ptr<char[]>& text, uint32_t& length) const override;
    int LoadFromString(const char* text, uint32_t length) override;
    void SetUniqueIdentifier(const GPUAdapterOutput* output) override;

    // Saved as signed text and compared as an unsigned number; 0 until set or loaded.
    uint32_t displayIdentifier = 0;
};

// A view of the user interface, known by the native window it shows in.
// Views are made anew with their widgets: the identifier is never saved.
class DispSet_UniqueIdentifier_GUIView final : public DispSet_UniqueIdentifier {
public:
    explicit DispSet_UniqueIdentifier_GUIView(unsigned long window = 0)
        : DispSet_UniqueIdentifier(kKindGUIView), window(window)
    {
    }
    bool IsTheSame(const DispSet_UniqueIdentifier& other) const override;
    std::unique_ptr<DispSet_UniqueIdentifier> clone() const override;
    void SaveToString(std::unique_ptr<char[]>& text, uint32_t& length) const override;
    int LoadFromString(const char* text, uint32_t length) override;

    unsigned long window;
};

// Limits of one adapter. They stay 0 until an API-specific subclass reads them from a live
// context.
class GPUAdapterCapabilities {
public:
    explicit GPUAdapterCapabilities(SZELGPUAPI api) : api(api) {}
    virtual ~GPUAdapterCapabilities() = default;

    int32_t maxTextureWidth = 0;
    int32_t maxTextureHeight = 0;
    int32_t maxMultisampleCount = 0;
    SZELGPUAPI api;
};

class OGLGPUAdapterCapabilities final : public GPUAdapterCapabilities {
public:
    OGLGPUAdapterCapabilities() : GPUAdapterCapabilities(kApiOpenGL) {}
    // With an OpenGL context current.
    void fillCapabilitiesSpecific();
};

// Two modes are equal only when the rate matches too, so 1920 x 1080 at 60 and at 0 differ.
struct GPUAdapterOutput_DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
    bool operator==(const GPUAdapterOutput_DisplayMode&) const = default;
};

// One display as it was when the layout was made. It cannot be copied, since it owns its
// identifier and belongs to one adapter.
class GPUAdapterOutput {
public:
    // Both lengths count the terminating zero, leaving room for 31 and 63 characters.
    static constexpr size_t kDeviceNameLength = 32;
    static constexpr size_t kDisplayNameLength = 64;

    explicit GPUAdapterOutput(GPUAdapter* adapter) : adapter(adapter) {}
    GPUAdapterOutput(const GPUAdapterOutput&) = delete;
    GPUAdapterOutput& operator=(const GPUAdapterOutput&) = delete;
    virtual ~GPUAdapterOutput();
    virtual bool IsTheSameAdapterOutput(const GPUAdapterOutput& other) const = 0;
    virtual bool IsExactlyTheSame(const GPUAdapterOutput& other) const;

    void GenerateUniqueIdentifier();
    boost::intrusive_ptr<DisplaySettingsOutput> GenerateAdapterOutputDisplaySettings() const;
    // Cut to the field, the terminating zero included.
    void SetNames(const std::string& name);

    std::array<wchar_t, kDeviceNameLength> deviceName{};
    std::array<wchar_t, kDisplayNameLength> displayName{};
    // Right and bottom lie one past the last pixel: a display at x 1920 with width 2560 has
    // desktopRight 4480.
    int64_t desktopLeft = 0;
    int64_t desktopRight = 0;
    int64_t desktopTop = 0;
    int64_t desktopBottom = 0;
    // The lowest bottom and highest top over all displays of the layout, so each output of one
    // layout holds the same pair.
    int64_t desktopExtentBottom = 0;
    int64_t desktopExtentTop = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t bitsPerSample = 0;
    uint8_t active = 0;
    uint8_t main = 0;
    uint32_t reservedValue = 1;
    // Set to 1 once the mode list has been read, even if that list is empty, which tells "no
    // modes" from "not asked yet".
    uint8_t displayModesGenerated = 0;
    std::vector<GPUAdapterOutput_DisplayMode> displayModes;
    // Not owned; the adapter holds this output in its outputs and so outlives it there.
    GPUAdapter* adapter;
    std::unique_ptr<DispSet_UniqueIdentifier> uniqueIdentifier;
};

class OGLX11GPUAdapterOutput final : public GPUAdapterOutput {
public:
    explicit OGLX11GPUAdapterOutput(GPUAdapter* adapter);
    // Compares the display identifiers.
    bool IsTheSameAdapterOutput(const GPUAdapterOutput& other) const override;

    // Must be set before GenerateUniqueIdentifier, which copies it into uniqueIdentifier.
    uint32_t displayIdentifier = 0;
};

class GPUAdapter {
public:
    GPUAdapter() = default;
    GPUAdapter(const GPUAdapter&) = delete;
    GPUAdapter& operator=(const GPUAdapter&) = delete;
    virtual ~GPUAdapter() = default;
    virtual bool IsTheSameAdapter(const GPUAdapter& other) const = 0;
    // Looks at the description alone; GPULayout::IsExactlyTheSame compares the outputs itself.
    virtual bool IsExactlyTheSame(const GPUAdapter& other) const { return description == other.description; }
    virtual void GetUniqueIdtentifier(std::unique_ptr<char[]>& text, uint32_t& length) const = 0;

    // Compared over its full 2048 bytes, so whatever follows a terminator counts as well; it
    // starts zeroed.
    std::array<uint8_t, 2048> description{};
    std::vector<std::unique_ptr<GPUAdapterOutput>> outputs;
    std::unique_ptr<GPUAdapterCapabilities> capabilities;
};

// Every display of the X server belongs to this one adapter.
class OGLX11GPUAdapter final : public GPUAdapter {
public:
    // The capabilities object exists from the start, with zero limits, so a later probe only has
    // to fill it.
    OGLX11GPUAdapter() { capabilities = std::make_unique<OGLGPUAdapterCapabilities>(); }
    bool IsTheSameAdapter(const GPUAdapter&) const override { return true; }
    void GetUniqueIdtentifier(std::unique_ptr<char[]>& text, uint32_t& length) const override
    {
        // This adapter has no identifier text: the caller gets a null buffer and length 0.
        text.reset();
        length = 0;
    }
};

class GPULayout final : public GPUObjectNew {
public:
    explicit GPULayout(SZELGPUAPI api) : GPUObjectNew(api) {}

    Zel::Vector2D<int> GetMaxTextureSize() const;
    // This is the older layout; logs the first difference.
    bool HasTheSameNumberOfAdaptersAndOutputs(const GPULayout& newer) const;
    // Also logs when the adapters or outputs differ, but stays silent when only their details do.
    bool IsExactlyTheSame(const GPULayout& other) const;
    static std::unique_ptr<DispSet_UniqueIdentifier> GenerateEmptyGPUAdapterUniqueIdentifier();

    // The order matters, because layouts are compared position by position.
    std::vector<std::unique_ptr<GPUAdapter>> adapters;
};

using GPULayoutPtr = boost::intrusive_ptr<GPULayout>;

} // namespace GPU
