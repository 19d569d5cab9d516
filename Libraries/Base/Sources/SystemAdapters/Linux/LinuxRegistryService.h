#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "System/RegistryService.h"

// The settings store on Linux: one configuration file per preferences domain,
// "<domain>.ini" in $XDG_CONFIG_HOME/Zelkor/<product> (default
// ~/.config/Zelkor/<product>). Every write replaces the file atomically and
// is on disk when it returns, so a new store sees it at once.
//
// Domains and the product name become file names: only letters, digits, '.',
// '-' and '_' are accepted in a domain (reverse-DNS identifiers), and neither
// may name a folder; anything else fails the operation.
class LinuxRegistryService : public RegistryService {
public:
    // Reads the environment now; the string service must be installed.
    explicit LinuxRegistryService(std::wstring_view productName);
    ~LinuxRegistryService() override;

    // The domain that every operation uses unless a read names another.
    void SetApplicationId(std::wstring_view applicationId);

    bool SetString(std::wstring_view key, std::wstring_view value) override;
    // Values longer than kMaxValueBytes of UTF-8 are cut there, between characters.
    bool GetString(std::wstring_view key, std::wstring& out, std::wstring_view domain = {}) override;
    bool DeleteKey(std::wstring_view key) override;

    // Empty when no configuration folder was found or the product name was refused.
    const std::filesystem::path& GetFolder() const noexcept { return folder_; }

    static constexpr std::size_t kMaxValueBytes = 8191;

private:
    // Empty when the domain cannot name a file.
    std::filesystem::path DomainFile(std::wstring_view domain) const;

    std::wstring applicationId_;
    std::filesystem::path folder_;
    // Writes read, change and replace a whole file: one at a time.
    std::mutex mutex_;
};
