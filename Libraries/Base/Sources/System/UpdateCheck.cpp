#include "System/UpdateCheck.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>

#include "System/RegistryService.h"

namespace UpdateCheck {

int ReadHandledIndex(RegistryService* settings)
{
    std::wstring text;
    if (settings == nullptr || !settings->GetString(WebWrapper::kHandledUpdateIndexKey, text)) {
        return kFirstAnnouncedIndex;
    }
    errno = 0;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value > INT_MAX) {
        return kFirstAnnouncedIndex;
    }
    return std::max(static_cast<int>(std::max(value, static_cast<long>(INT_MIN))), kFirstAnnouncedIndex);
}

bool Evaluate(const LatestVersionInfo& latest, int ownMajor, RegistryService* settings, const Announce& announce)
{
    if (latest.resultCode != 0) {
        return false;
    }
    const int handled = ReadHandledIndex(settings);
    const bool announced = latest.major == ownMajor && latest.updateIndex > handled;
    if (announced && announce) {
        announce(latest);
    }
    if (settings != nullptr) {
        settings->SetString(WebWrapper::kHandledUpdateIndexKey, std::to_wstring(std::max(handled, latest.updateIndex)));
    }
    return announced;
}

} // namespace UpdateCheck
