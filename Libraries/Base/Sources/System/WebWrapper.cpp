#include "System/WebWrapper.h"

#include <string_view>

#include "System/RegistryService.h"

std::wstring WebWrapper::ReadServiceAddress()
{
    RegistryService* settings = RegistryService::Get();
    std::wstring address;
    if (settings == nullptr || !settings->GetString(kServiceAddressKey, address)) {
        return {};
    }
    // A deleted key reads back as one blank.
    constexpr std::wstring_view kBlanks = L" \t\r\n";
    const std::size_t first = address.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) {
        return {};
    }
    return address.substr(first, address.find_last_not_of(kBlanks) - first + 1);
}
