#include "Services/DMX/DMXDevice.h"

#include <algorithm>
#include <optional>

#include "Services/Controllers/AddressNumber.h"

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
        number = ReadAddressNumber(text);
    } else {
        universe = ReadAddressNumber(text.substr(0, colon));
        number = ReadAddressNumber(text.substr(colon + 1));
    }
    if (!universe || !number || *number < 1 || *number > kChannelsPerUniverse) {
        return nullptr;
    }

    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Table>& table = tables_[*universe];
    if (!table) {
        table = std::make_unique<Table>();
    }
    std::unique_ptr<DMXChannel>& slot = table->channels[static_cast<std::size_t>(*number - 1)];
    if (!slot) {
        slot = std::make_unique<DMXChannel>(text);
    }
    return slot.get();
}

void DMXDevice::Poll(double /*time*/)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [universe, table] : tables_) {
        if (!table->pending) {
            continue;
        }
        table->pending = false;
        for (std::unique_ptr<DMXChannel>& channel : table->channels) {
            if (channel) {
                channel->NotifyIfChanged();
            }
        }
    }
}

void DMXDevice::SetUniverseData(int32_t universe, const uint8_t* bytes, std::ptrdiff_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    bool& changed = changedMarks_[universe];
    changed = false;
    auto found = tables_.find(universe);
    if (found == tables_.end() || bytes == nullptr || length <= 0) {
        return;
    }
    const std::ptrdiff_t count = std::min<std::ptrdiff_t>(length, kChannelsPerUniverse);
    Table& table = *found->second;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (DMXChannel* channel = table.channels[static_cast<std::size_t>(i)].get()) {
            channel->SetValue(true, static_cast<float>(bytes[i]) / 255.0f);
            if (channel->HasChanged()) {
                changed = true;
                table.pending = true;
            }
        }
    }
}

bool DMXDevice::HasChangedUniverse()
{
    std::lock_guard<std::mutex> lock(mutex_);
    bool any = false;
    for (auto& [universe, changed] : changedMarks_) {
        any = any || changed;
        changed = false;
    }
    return any;
}

bool DMXDevice::OverlapsInputUniverses(const std::vector<uint16_t>& universes) const noexcept
{
    const int64_t first = firstUniverse_;
    const int64_t end = first + universeCount_;
    for (const uint16_t universe : universes) {
        if (universe >= first && universe < end) {
            return true;
        }
    }
    return false;
}

void DMXDevice::TouchAllChannels()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [universe, table] : tables_) {
        table->pending = true;
        for (std::unique_ptr<DMXChannel>& channel : table->channels) {
            if (channel) {
                channel->SetChanged();
            }
        }
    }
}
