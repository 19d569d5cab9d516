#include "Services/DMX/DMXDevice.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <optional>

namespace {

// Like the C library's decimal reading of at most 31 characters: leading
// blanks and a sign, digits up to the first other character, no digits 0.
// None when the value does not fit a signed 32-bit integer.
std::optional<int32_t> ReadNumber(std::wstring_view text)
{
    constexpr std::size_t kMaxCharacters = 31;
    text = text.substr(0, kMaxCharacters);
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

} // namespace

DMXDevice::DMXDevice(std::wstring_view name)
    : ControllerSource(L"dmx", name)
{
}

DMXDevice::~DMXDevice() = default;

Channel* DMXDevice::GetChannel(std::wstring_view text)
{
    std::optional<int32_t> universe = 0;
    std::optional<int32_t> number;
    const std::size_t colon = text.find(L':');
    if (colon == std::wstring_view::npos) {
        number = ReadNumber(text);
    } else {
        universe = ReadNumber(text.substr(0, colon));
        number = ReadNumber(text.substr(colon + 1));
    }
    if (!universe || !number || *number < 1 || *number > kChannelsPerUniverse) {
        return nullptr;
    }

    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Table>& table = tables_[*universe];
    if (!table) {
        table = std::make_unique<Table>();
    }
    std::unique_ptr<DMXChannel>& slot = (*table)[static_cast<std::size_t>(*number - 1)];
    if (!slot) {
        slot = std::make_unique<DMXChannel>(text);
    }
    return slot.get();
}

void DMXDevice::Poll(double /*time*/)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [universe, table] : tables_) {
        for (std::unique_ptr<DMXChannel>& channel : *table) {
            if (channel) {
                channel->NotifyIfChanged();
            }
        }
    }
}

void DMXDevice::SetUniverseData(int32_t universe, const uint8_t* bytes, std::ptrdiff_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = tables_.find(universe);
    if (found == tables_.end() || bytes == nullptr || length <= 0) {
        return;
    }
    const std::ptrdiff_t count = std::min<std::ptrdiff_t>(length, kChannelsPerUniverse);
    Table& table = *found->second;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (DMXChannel* channel = table[static_cast<std::size_t>(i)].get()) {
            channel->SetValue(true, static_cast<float>(bytes[i]) / 255.0f);
        }
    }
}

void DMXDevice::TouchAllChannels()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [universe, table] : tables_) {
        for (std::unique_ptr<DMXChannel>& channel : *table) {
            if (channel) {
                channel->SetChanged();
            }
        }
    }
}
