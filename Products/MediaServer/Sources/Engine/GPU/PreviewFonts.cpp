/*
 * Loads the number and time fonts and turns them into the pixel measures from which the preview
 * grid is laid out. Load first renews the labels, because the number widths are taken from them,
 * and then fills one table entry per variant. The getters hand out copies made under the same
 * mutex, so another thread can measure while fonts are being loaded. ReleaseGPU leaves the entries
 * in place, and the measures remain available after it.
 */
#include "Engine/GPU/PreviewFonts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Log/ZelLog.h"
#include "System/Path.h"
#include "System/WideText.h"

namespace {

// The position in both tables is the variant number, bold adding 1 and outline 2, so the order
// must match PreviewFonts::Variant.
constexpr const wchar_t* kNumberFonts[4] = {L"font:number.fnt", L"font:number_b.fnt", L"font:number_o.fnt",
    L"font:number_bo.fnt"};
constexpr const wchar_t* kTimeFonts[4] = {L"font:time.fnt", L"font:time_b.fnt", L"font:time_o.fnt",
    L"font:time_bo.fnt"};

// The glyphs whose tops decide a time font's height, and the widest time.
constexpr std::string_view kHeightSample = "ER0123456789'\":";
constexpr std::string_view kWidthSample = "E:00:00'00\"";

std::shared_ptr<GPUFont> LoadFont(const wchar_t* name, GPU_OLD::Renderer* renderer)
{
    const Path path(name, true);
    auto font = std::make_shared<GPUFont>();
    if (!font->Load(path, renderer)) {
        ZEL_LOG_INFO("Could not load font file %ls", Path(name).GetPath().c_str());
        return nullptr;
    }
    return font;
}

} // namespace

PreviewFonts& PreviewFonts::Shared()
{
    static PreviewFonts fonts;
    return fonts;
}

bool PreviewFonts::Load(int32_t layerCount, GPU_OLD::Renderer* renderer)
{
    {
        // The block ends the lock before the fonts are loaded, so readers do not wait for file
        // access. A negative layer count is taken as 0, and an unchanged count keeps the labels.
        const std::lock_guard lock(mutex_);
        const auto count = static_cast<std::size_t>(std::max(layerCount, 0));
        if (labels_.size() != count) {
            labels_.clear();
            for (std::size_t i = 0; i < count; ++i) {
                labels_.push_back(std::to_string(i + 1));
            }
        }
    }
    for (int variant = 0; variant < 4; ++variant) {
        auto font = LoadFont(kNumberFonts[variant], renderer);
        if (!font) {
            return false;
        }
        // Taken after loading but before the loop, which reads labels_. The widest label decides
        // the width, rounded up so that it is not cut short.
        const std::lock_guard lock(mutex_);
        float widest = 0.0f;
        for (const std::string& label : labels_) {
            widest = std::max(widest, font->GetTextWidth(label, label.size(), nullptr, nullptr, 0.0F));
        }
        numbers_[static_cast<std::size_t>(variant)] = {font, 0, static_cast<int32_t>(std::ceil(widest))};
    }
    for (int variant = 0; variant < 4; ++variant) {
        auto font = LoadFont(kTimeFonts[variant], renderer);
        if (!font) {
            return false;
        }
        float highest = 0.0f;
        font->GetTextWidth(kHeightSample, kHeightSample.size(), nullptr, &highest, 0.0F);
        // The height is cut to whole pixels, while the width gets a fifth extra: a sample 52 wide
        // reserves 62.
        const auto height = static_cast<int32_t>(highest + font->GetBaselineOffset());
        const auto width = static_cast<int32_t>(1.2f * font->GetTextWidth(kWidthSample, kWidthSample.size(), nullptr, nullptr, 0.0F));
        const std::lock_guard lock(mutex_);
        times_[static_cast<std::size_t>(variant)] = {font, height, width};
    }
    return true;
}

// Holds the lock to the end, so no getter or table update runs between unloading the fonts and
// releasing the shaders they share.
void PreviewFonts::ReleaseGPU()
{
    const std::lock_guard lock(mutex_);
    for (auto* table : {&numbers_, &times_}) {
        for (Entry& entry : *table) {
            if (entry.font) {
                entry.font->Unload();
            }
        }
    }
    GPUFont::ReleaseSharedShaders();
}

PreviewFonts::Measures PreviewFonts::GetMeasures(int variant) const
{
    const std::lock_guard lock(mutex_);
    // Keeps the two low bits, so the index stays within the four entries whatever is passed; 5
    // reads entry 1.
    const auto index = static_cast<std::size_t>(variant & 3);
    const Entry& number = numbers_[index];
    const Entry& time = times_[index];
    Measures measures;
    measures.numberHeight = number.height;
    measures.numberWidth = number.width;
    measures.timeHeight = time.height;
    measures.timeWidth = time.width;
    // Before a font is loaded its entry gives height 0 and width 16, and the line height is 0
    // here, so an arrangement can be computed without fonts.
    measures.timeLineHeight = time.font ? static_cast<int32_t>(time.font->GetLineHeight()) : 0;
    measures.numberBaselineOffset = number.font ? static_cast<int32_t>(number.font->GetBaselineOffset()) : 0;
    return measures;
}

// The copy shares ownership of the font, which therefore outlives a later Load that replaces the
// entry.
PreviewFonts::Entry PreviewFonts::GetNumberFont(int variant) const
{
    const std::lock_guard lock(mutex_);
    return numbers_[static_cast<std::size_t>(variant & 3)];
}

PreviewFonts::Entry PreviewFonts::GetTimeFont(int variant) const
{
    const std::lock_guard lock(mutex_);
    return times_[static_cast<std::size_t>(variant & 3)];
}

std::string PreviewFonts::GetLabel(int32_t layer) const
{
    const std::lock_guard lock(mutex_);
    return layer >= 0 && static_cast<std::size_t>(layer) < labels_.size() ? labels_[static_cast<std::size_t>(layer)]
                                                                          : std::string();
}

std::size_t PreviewFonts::GetLabelCount() const
{
    const std::lock_guard lock(mutex_);
    return labels_.size();
}
