/*
 * Holds the wanted state of the display outputs and ties it to the displays of a GPU layout. The
 * tie is the unique identifier: an output without one matches nothing. The static lookup finds the
 * display behind an output, and the resync uses it to learn which displays are already named
 * before it appends the rest. Cloning goes down through outputs, identifiers and window objects,
 * so that a copy can be edited without changing its source.
 */
#include "GPU/DisplaySettings.h"

#include <algorithm>

#include "GPU/Service/X11/X11OutputWindow.h"

namespace GPU {

DisplaySettingsOutput::DisplaySettingsOutput()
    : GPUObjectNew(kApiNone)
    , outputWindow_(std::make_unique<X11OutputWindow>())
{
}

// The base class cannot be copied, so it is built anew: the copy starts with a reference count of
// its own at zero, and the first handle raises it to 1. A null identifier or window stays null in
// the copy.
DisplaySettingsOutput::DisplaySettingsOutput(const DisplaySettingsOutput& other)
    : GPUObjectNew(kApiNone)
    , enabled_(other.enabled_)
    , usageType_(other.usageType_)
    , spareFlag_(other.spareFlag_)
    , width_(other.width_)
    , height_(other.height_)
    , refreshRate_(other.refreshRate_)
    , isGUIView_(other.isGUIView_)
    , uniqueIdentifier_(other.uniqueIdentifier_ ? other.uniqueIdentifier_->clone() : nullptr)
    , outputWindow_(other.outputWindow_ ? other.outputWindow_->clone() : nullptr)
{
}

DisplaySettingsOutput::~DisplaySettingsOutput() = default;

DisplaySettingsOutputPtr DisplaySettingsOutput::clone() const { return DisplaySettingsOutputPtr(new DisplaySettingsOutput(*this)); }

// Null entries are copied as null, so an index into outputs_ means the same entry in both objects.
boost::intrusive_ptr<DisplaySettings> DisplaySettings::clone() const
{
    boost::intrusive_ptr<DisplaySettings> copy(new DisplaySettings());
    for (const auto& output : outputs_) {
        copy->outputs_.push_back(output ? output->clone() : nullptr);
    }
    return copy;
}

// The first match wins, and the returned pointer belongs to the layout, so it must not outlive it.
// The indices are written only on a match: for the third output of the first adapter they become 0
// and 2, otherwise the caller's values stay.
const GPUAdapterOutput* DisplaySettings::GetCorrespondingGPUAdapterOutput(const GPULayout& layout,
                                                                          const DisplaySettingsOutput& output,
                                                                          int* adapterIndex, int* outputIndex)
{
    if (!output.uniqueIdentifier_) {
        return nullptr;
    }
    for (size_t a = 0; a < layout.adapters.size(); ++a) {
        const auto& outputs = layout.adapters[a]->outputs;
        for (size_t o = 0; o < outputs.size(); ++o) {
            if (outputs[o]->uniqueIdentifier && outputs[o]->uniqueIdentifier->IsTheSame(*output.uniqueIdentifier_)) {
                if (adapterIndex != nullptr) {
                    *adapterIndex = static_cast<int>(a);
                }
                if (outputIndex != nullptr) {
                    *outputIndex = static_cast<int>(o);
                }
                return outputs[o].get();
            }
        }
    }
    return nullptr;
}

// Returns a handle to this object's own entry, not a copy, so changes made through it change these
// settings.
DisplaySettingsOutputPtr DisplaySettings::GetDisplaySettingsOutputWithSameUniqueId(
    const DisplaySettingsOutput& output) const
{
    if (!output.uniqueIdentifier_) {
        return nullptr;
    }
    for (const auto& mine : outputs_) {
        if (mine && mine->uniqueIdentifier_ && mine->uniqueIdentifier_->IsTheSame(*output.uniqueIdentifier_)) {
            return mine;
        }
    }
    return nullptr;
}

int32_t DisplaySettings::ResyncWithGPULayout(const GPULayout& layout)
{
    // All lookups finish before anything is appended, because growing outputs_ while looping over
    // it would invalidate the loop. If the settings name display A and the layout has A and B,
    // known holds A, the second pass strikes A out and only B is appended.
    std::vector<const GPUAdapterOutput*> known;
    for (const auto& output : outputs_) {
        if (output) {
            if (const GPUAdapterOutput* found = GetCorrespondingGPUAdapterOutput(layout, *output)) {
                known.push_back(found);
            }
        }
    }
    for (const auto& adapter : layout.adapters) {
        for (const auto& adapterOutput : adapter->outputs) {
            const auto found = std::find(known.begin(), known.end(), adapterOutput.get());
            if (found != known.end()) {
                known.erase(found);
            } else {
                outputs_.push_back(adapterOutput->GenerateAdapterOutputDisplaySettings());
            }
        }
    }
    return 0;
}

} // namespace GPU
