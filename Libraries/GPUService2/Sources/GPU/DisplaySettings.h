#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/GPUObject.h"
#include "GPU/Service/GPULayout.h"

// Where the mapping is shown: one output per display (a full-screen window)
// or per view of the editor.
namespace GPU {

// X11 defines None as a macro.
#pragma push_macro("None")
#undef None
enum class DisplaySettingsOutputUsage : uint8_t {
    None = 0,
    // The renderer switches the display to the output's mode.
    FullscreenOwnMode = 1,
    FullscreenDesktopMode = 2,
    GUIView = 3,
    EmbeddedOutputView = 4,
};
#pragma pop_macro("None")

struct ZEL_OUTPUTWINDOW_PROPS {
    // When false the pointer is hidden over the full-screen windows.
    bool showCursor = true;
};

class DisplaySettingsOutput;

// The native window (or view) of an output.
class DisplaySettingsOutputWindow {
public:
    DisplaySettingsOutputWindow() = default;
    DisplaySettingsOutputWindow(const DisplaySettingsOutputWindow&) = delete;
    DisplaySettingsOutputWindow& operator=(const DisplaySettingsOutputWindow&) = delete;
    virtual ~DisplaySettingsOutputWindow() = default;

    virtual void CreateWindow_From_GPUAdapterOutput(const DisplaySettingsOutput& output,
                                                    const GPUAdapterOutput& adapterOutput,
                                                    const ZEL_OUTPUTWINDOW_PROPS& properties) = 0;
    virtual void CreateWindow_Dummy(const ZEL_OUTPUTWINDOW_PROPS& /*properties*/) {}
    virtual void ResizeWindow(int32_t width, int32_t height) = 0;
    // Desktop coordinates of the window's top-left corner.
    virtual void MoveWindow(int32_t x, int32_t y) = 0;
    // Shares the native objects without owning them.
    virtual std::unique_ptr<DisplaySettingsOutputWindow> clone() const = 0;
};

class DisplaySettingsOutput final : public GPUObjectNew {
public:
    DisplaySettingsOutput();
    DisplaySettingsOutput(const DisplaySettingsOutput& other);
    ~DisplaySettingsOutput() override;

    boost::intrusive_ptr<DisplaySettingsOutput> clone() const;

    bool enabled_ = false;
    DisplaySettingsOutputUsage usageType_ = DisplaySettingsOutputUsage::FullscreenOwnMode;
    bool spareFlag_ = false;
    int32_t width_ = 800;
    int32_t height_ = 600;
    uint32_t refreshRate_ = 60;
    bool isGUIView_ = false;
    std::unique_ptr<DispSet_UniqueIdentifier> uniqueIdentifier_;
    std::unique_ptr<DisplaySettingsOutputWindow> outputWindow_;
};

using DisplaySettingsOutputPtr = boost::intrusive_ptr<DisplaySettingsOutput>;

class DisplaySettings final : public GPUObjectNew {
public:
    DisplaySettings() : GPUObjectNew(kApiNone) {}

    boost::intrusive_ptr<DisplaySettings> clone() const;

    // Appends an output for every display of the layout that none of these
    // outputs names; outputs of absent displays stay.
    int32_t ResyncWithGPULayout(const GPULayout& layout);
    static const GPUAdapterOutput* GetCorrespondingGPUAdapterOutput(const GPULayout& layout,
                                                                    const DisplaySettingsOutput& output,
                                                                    int* adapterIndex = nullptr,
                                                                    int* outputIndex = nullptr);
    DisplaySettingsOutputPtr GetDisplaySettingsOutputWithSameUniqueId(const DisplaySettingsOutput& output) const;

    std::vector<DisplaySettingsOutputPtr> outputs_;
};

using DisplaySettingsPtr = boost::intrusive_ptr<DisplaySettings>;

} // namespace GPU
