#include "Services/Controllers/ControllerService.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "Services/Controllers/ControllerSource.h"

namespace {

// The device field as a device index: its decimal value when it is all digits
// (an empty field counts as 0), -1 for a name; none when the number does not
// fit a signed 32-bit integer.
std::optional<int64_t> DeviceIndex(std::wstring_view field)
{
    constexpr std::size_t kMaxDigits = 31;
    if (!std::all_of(field.begin(), field.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return -1;
    }
    int64_t index = 0;
    for (wchar_t c : field.substr(0, kMaxDigits)) {
        index = index * 10 + (c - L'0');
        if (index > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
    }
    return index;
}

} // namespace

ControllerService::ControllerService()
{
    existing_ = this;
}

ControllerService::~ControllerService()
{
    existing_ = nullptr;
}

void ControllerService::Register(ControllerSource* source)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
        sources_.push_back(source);
    }
}

void ControllerService::Unregister(ControllerSource* source)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto at = std::find(sources_.begin(), sources_.end(), source);
    if (at != sources_.end()) {
        sources_.erase(at);
    }
}

Channel* ControllerService::GetChannel(std::wstring_view address) const
{
    const std::size_t first = address.find(L':');
    if (first == std::wstring_view::npos) {
        return nullptr;
    }
    const std::size_t second = address.find(L':', first + 1);
    if (second == std::wstring_view::npos) {
        return nullptr;
    }
    const std::wstring_view kind = address.substr(0, first);
    const std::wstring_view device = address.substr(first + 1, second - first - 1);
    const std::wstring_view rest = address.substr(second + 1);

    // A device number too large for the index names no source.
    std::optional<int64_t> index = DeviceIndex(device);
    if (!index) {
        return nullptr;
    }
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (ControllerSource* source : sources_) {
        if (source->GetKind() != kind || !source->IsOpen()) {
            continue;
        }
        if (*index == 0) {
            return source->GetChannel(rest);
        }
        --*index;
        if (source->GetDeviceName() == device) {
            return source->GetChannel(rest);
        }
    }
    return nullptr;
}

void ControllerService::Update(double time)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // By index: a source made from inside a poll on this thread may grow the set.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        ControllerSource* source = sources_[i];
        if (source->IsOpen()) {
            source->Poll(time);
        }
    }
}
