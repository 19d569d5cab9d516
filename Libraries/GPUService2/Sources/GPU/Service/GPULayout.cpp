/*
 * Compares layouts, turns display identities into text and back, and sets the names of outputs.
 * Comparison has two levels: the first asks whether the same adapters and outputs sit at the same
 * positions, the second adds geometry, rate, flags and names. An X11 output carries its identity
 * twice, as displayIdentifier and inside its uniqueIdentifier object; GenerateUniqueIdentifier
 * copies the first into the second, so it has to run after displayIdentifier is set. Display
 * settings made from an output get their own clone of that object.
 */
#include "GPU/Service/GPULayout.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "GPU/DisplaySettings.h"
#include "Log/ZelLog.h"
#include "GPU/Renderer/OGL/GLHeaders.h"

namespace GPU {

bool DispSet_UniqueIdentifier_GUIView::IsTheSame(const DispSet_UniqueIdentifier& other) const
{
    // The cast yields null for an identifier of another type, so a view never equals a display,
    // even when their numbers match.
    const auto* same = dynamic_cast<const DispSet_UniqueIdentifier_GUIView*>(&other);
    return same != nullptr && same->window == window;
}

std::unique_ptr<DispSet_UniqueIdentifier> DispSet_UniqueIdentifier_GUIView::clone() const
{
    auto copy = std::make_unique<DispSet_UniqueIdentifier_GUIView>(window);
    // The constructor sets only the window and the kind, so the flag is carried over by hand.
    copy->isValid = isValid;
    return copy;
}

// Leaves both arguments as the caller passed them.
void DispSet_UniqueIdentifier_GUIView::SaveToString(std::unique_ptr<char[]>&, uint32_t&) const {}

int DispSet_UniqueIdentifier_GUIView::LoadFromString(const char*, uint32_t) { return 0; }

bool OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput::IsTheSame(const DispSet_UniqueIdentifier& other) const
{
    const auto* same = dynamic_cast<const OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput*>(&other);
    return other.GetKind() == kind_ && same != nullptr && same->displayIdentifier == displayIdentifier;
}

std::unique_ptr<DispSet_UniqueIdentifier> OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput::clone() const
{
    auto copy = std::make_unique<OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput>();
    copy->isValid = isValid;
    copy->kind_ = kind_;
    copy->displayIdentifier = displayIdentifier;
    return copy;
}

void OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput::SaveToString(std::unique_ptr<char[]>& text,
                                                                   uint32_t& length) const
{
    // The longest text, "-2147483648", takes 12 bytes with its terminating zero, so it fits. The
    // length handed back is the whole buffer's size, not the text's.
    constexpr uint32_t kBufferSize = 20;
    text = std::make_unique<char[]>(kBufferSize);
    // Written as a signed number: identifier 4294967295 becomes "-1", which LoadFromString casts
    // back to 4294967295.
    std::snprintf(text.get(), kBufferSize, "%d", static_cast<int32_t>(displayIdentifier));
    length = kBufferSize;
}

int OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput::LoadFromString(const char* text, uint32_t /*length*/)
{
    // Read as "%d" reads, leading white space, a sign and trailing text
    // included, but with a range check: any 32-bit value, signed as written
    // or unsigned as draft identifiers are printed, and nothing wider.
    if (text == nullptr) {
        return 0;
    }
    const char* at = text;
    while (std::isspace(static_cast<unsigned char>(*at)) != 0) {
        ++at;
    }
    // std::from_chars accepts a minus but no plus, so the plus is skipped here. The digit check
    // then keeps "+-5" from being read as -5.
    if (*at == '+') {
        ++at;
        if (std::isdigit(static_cast<unsigned char>(*at)) == 0) {
            return 0;
        }
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(at, at + std::strlen(at), value);
    // "12abc" gives 12, "abc" fails because nothing was consumed, and "4294967296" fails because
    // it is one past the range. A failed read leaves displayIdentifier as it was.
    if (error != std::errc() || end == at || value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX)) {
        return 0;
    }
    displayIdentifier = static_cast<uint32_t>(value);
    return 1;
}

void OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput::SetUniqueIdentifier(const GPUAdapterOutput* output)
{
    // An output that is null or of another type gives identifier 0.
    const auto* x11 = dynamic_cast<const OGLX11GPUAdapterOutput*>(output);
    displayIdentifier = x11 != nullptr ? x11->displayIdentifier : 0;
}

void OGLGPUAdapterCapabilities::fillCapabilitiesSpecific()
{
    // glGetIntegerv leaves its target alone when the query fails, so 4096 is then the size kept,
    // and 0 the sample count below.
    GLint size = 4096;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureWidth = size;
    maxTextureHeight = size;
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    maxMultisampleCount = samples;
}

GPUAdapterOutput::~GPUAdapterOutput() = default;

bool GPUAdapterOutput::IsExactlyTheSame(const GPUAdapterOutput& other) const
{
    // The identity check comes first and goes through the virtual method. The desktop extents and
    // the mode list take no part, so generating modes for one of two equal outputs leaves them
    // equal.
    return IsTheSameAdapterOutput(other) && desktopLeft == other.desktopLeft && desktopRight == other.desktopRight &&
           desktopTop == other.desktopTop && desktopBottom == other.desktopBottom && width == other.width &&
           height == other.height && refreshRate == other.refreshRate && bitsPerSample == other.bitsPerSample &&
           active == other.active && main == other.main && reservedValue == other.reservedValue &&
           deviceName == other.deviceName && displayName == other.displayName;
}

void GPUAdapterOutput::GenerateUniqueIdentifier()
{
    // An output without an identifier object, or with one of another family, is left unchanged.
    if (auto* identifier = dynamic_cast<DispSet_UniqueIdentifier_GPUAdapterOutput*>(uniqueIdentifier.get())) {
        identifier->SetUniqueIdentifier(this);
    }
}

boost::intrusive_ptr<DisplaySettingsOutput> GPUAdapterOutput::GenerateAdapterOutputDisplaySettings() const
{
    boost::intrusive_ptr<DisplaySettingsOutput> output(new DisplaySettingsOutput());
    // The settings start out disabled, with the output's present size and rate as their mode.
    output->enabled_ = false;
    output->usageType_ = DisplaySettingsOutputUsage::FullscreenOwnMode;
    output->width_ = width;
    output->height_ = height;
    output->refreshRate_ = refreshRate;
    output->isGUIView_ = false;
    if (uniqueIdentifier) {
        // Cloned because the output owns its identifier through a unique_ptr and the settings may
        // outlive this layout.
        output->uniqueIdentifier_ = uniqueIdentifier->clone();
    }
    return output;
}

void GPUAdapterOutput::SetNames(const std::string& name)
{
    // One byte a wide character, as the system hands the name over.
    auto copy = [&name](auto& field) {
        // Zeroing the field first supplies the terminator, since the loop stops one element short.
        // A 40-byte name is cut to 31 characters in deviceName and kept whole in displayName.
        field.fill(0);
        for (size_t i = 0; i < name.size() && i + 1 < field.size(); ++i) {
            // Going through unsigned char keeps bytes from 0x80 up positive where char is signed.
            field[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
        }
    };
    copy(deviceName);
    copy(displayName);
}

OGLX11GPUAdapterOutput::OGLX11GPUAdapterOutput(GPUAdapter* adapter) : GPUAdapterOutput(adapter)
{
    // Made here so that GenerateUniqueIdentifier finds an object to fill; it holds identifier 0
    // until then.
    uniqueIdentifier = GPULayout::GenerateEmptyGPUAdapterUniqueIdentifier();
}

bool OGLX11GPUAdapterOutput::IsTheSameAdapterOutput(const GPUAdapterOutput& other) const
{
    const auto* x11 = dynamic_cast<const OGLX11GPUAdapterOutput*>(&other);
    return x11 != nullptr && x11->displayIdentifier == displayIdentifier;
}

Zel::Vector2D<int> GPULayout::GetMaxTextureSize() const
{
    Zel::Vector2D<int> size(-1, -1);
    for (const auto& adapter : adapters) {
        // An adapter replaces the best so far only when it is larger both ways: after 8192 x 8192,
        // one of 16384 x 4096 changes nothing. Without a usable adapter the result stays (-1, -1),
        // while one whose limits were not read gives (0, 0).
        if (adapter && adapter->capabilities && adapter->capabilities->maxTextureWidth > size.x &&
            adapter->capabilities->maxTextureHeight > size.y) {
            size = {adapter->capabilities->maxTextureWidth, adapter->capabilities->maxTextureHeight};
        }
    }
    return size;
}

bool GPULayout::HasTheSameNumberOfAdaptersAndOutputs(const GPULayout& newer) const
{
    if (adapters.size() != newer.adapters.size()) {
        ZEL_LOG_INFO(newer.adapters.size() < adapters.size() ? "GPULayout::GPU Adapter Removed!"
                                                              : "GPULayout::GPU Adapter Added!");
        return false;
    }
    // Adapters and outputs are paired by position, so the same displays listed in another order
    // count as a change. Entries are dereferenced directly and must not be null in either layout.
    for (size_t a = 0; a < adapters.size(); ++a) {
        const GPUAdapter& mine = *adapters[a];
        const GPUAdapter& theirs = *newer.adapters[a];
        if (!mine.IsTheSameAdapter(theirs)) {
            ZEL_LOG_INFO("GPULayout::GPU Adapter Change Detected!");
            return false;
        }
        if (mine.outputs.size() != theirs.outputs.size()) {
            ZEL_LOG_INFO(theirs.outputs.size() < mine.outputs.size() ? "GPULayout::Display Device Removed!"
                                                                     : "GPULayout::Display Device Added!");
            return false;
        }
        for (size_t o = 0; o < mine.outputs.size(); ++o) {
            if (!mine.outputs[o]->IsTheSameAdapterOutput(*theirs.outputs[o])) {
                ZEL_LOG_INFO("GPULayout::Display Device Change Detected!");
                return false;
            }
        }
    }
    return true;
}

bool GPULayout::IsExactlyTheSame(const GPULayout& other) const
{
    // This has to pass first: it proves the counts equal, which keeps the indexes into the other
    // layout below in range. It also means a difference in the set of displays is logged from
    // here.
    if (!HasTheSameNumberOfAdaptersAndOutputs(other)) {
        return false;
    }
    for (size_t a = 0; a < adapters.size(); ++a) {
        if (!adapters[a]->IsExactlyTheSame(*other.adapters[a])) {
            return false;
        }
        for (size_t o = 0; o < adapters[a]->outputs.size(); ++o) {
            if (!adapters[a]->outputs[o]->IsExactlyTheSame(*other.adapters[a]->outputs[o])) {
                return false;
            }
        }
    }
    return true;
}

std::unique_ptr<DispSet_UniqueIdentifier> GPULayout::GenerateEmptyGPUAdapterUniqueIdentifier()
{
    return std::make_unique<OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput>();
}

} // namespace GPU
