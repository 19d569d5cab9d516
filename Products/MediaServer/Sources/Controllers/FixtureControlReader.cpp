#include "Controllers/FixtureControlReader.h"

#include <charconv>
#include <limits>
#include <string_view>

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Services/DMX/DMXDevice.h"

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

bool FitsInt32(int64_t value)
{
    return value >= kInt32Min && value <= kInt32Max;
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    return text;
}

// A decimal integer after blanks and a sign; reading stops at the first
// other character. None without digits or beyond 64 bits.
std::optional<int64_t> ReadInteger(std::string_view text)
{
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

// A decimal number after blanks and a sign; 0 when there is none.
float ReadFloat(std::string_view text)
{
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0.0f;
}

// RANGE "a,b": levels a..b, or a*256 .. (b+1)*256-1 for 16 bits. False
// when the numbers or the band do not fit 32 bits.
bool ReadRange(std::string_view text, bool hires, ControllerRanger::Setup& band)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return true;
    }
    const std::optional<int64_t> a = ReadInteger(text.substr(0, comma));
    const std::optional<int64_t> b = ReadInteger(text.substr(comma + 1));
    if (!a || !b || !FitsInt32(*a) || !FitsInt32(*b)) {
        return false;
    }
    const int64_t low = hires ? *a * 256 : *a;
    const int64_t high = hires ? (*b + 1) * 256 - 1 : *b;
    if (!FitsInt32(low) || !FitsInt32(high)) {
        return false;
    }
    band.rangeLow = static_cast<int32_t>(low);
    band.rangeHigh = static_cast<int32_t>(high);
    return true;
}

// VALUE "x" or "x,y" in percent.
void ReadValueRun(std::string_view text, ControllerRanger::Setup& band)
{
    const std::size_t comma = text.find(',');
    const float atLow = ReadFloat(text.substr(0, comma));
    const float atHigh = comma == std::string_view::npos ? atLow : ReadFloat(text.substr(comma + 1));
    band.valueAtLow = atLow / 100.0f;
    band.valueAtHigh = atHigh / 100.0f;
}

} // namespace

namespace FixtureControlReader {

std::optional<Channels> ReadChannels(const TiXmlElement& control, int64_t base)
{
    const char* text = control.Attribute("CHANNELOFFSET");
    const std::optional<int64_t> offset = text != nullptr ? ReadInteger(text) : std::optional<int64_t>(-1);
    const bool hires = control.Attribute("HIRES") != nullptr;
    // In 64 bits: the base is a patch start, the offset any number of the
    // file, and the sum is compared before it is narrowed.
    const bool fits = offset && FitsInt32(*offset);
    const int64_t coarse = fits ? base + *offset : 0;
    const int64_t last = hires ? coarse + 1 : coarse;
    if (coarse < 1 || last > DMXDevice::kChannelsPerUniverse) {
        ZEL_LOG_ERROR("Fixture control channel offset \"%s\" at start channel %lld is out of range",
            text != nullptr ? text : "-1", static_cast<long long>(base + 1));
        return std::nullopt;
    }
    Channels channels;
    channels.coarse = static_cast<int32_t>(coarse);
    if (hires) {
        channels.fine = static_cast<int32_t>(coarse + 1);
    }
    return channels;
}

std::optional<ControllerRanger::Setup> ReadBand(const TiXmlElement& child, bool hires)
{
    ControllerRanger::Setup band;
    band.rangeHigh = hires ? 65535 : 255;
    if (const char* range = child.Attribute("RANGE"); range != nullptr && !ReadRange(range, hires, band)) {
        const char* parameter = child.Attribute("PARAM");
        ZEL_LOG_ERROR("Fixture control range \"%s\" of %s is out of range", range, parameter != nullptr ? parameter : "");
        return std::nullopt;
    }
    if (const char* value = child.Attribute("VALUE")) {
        ReadValueRun(value, band);
    }
    if (const char* scale = child.Attribute("SCALE")) {
        band.scale = ReadFloat(scale);
    }
    return band;
}

} // namespace FixtureControlReader
