#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

namespace Zel::Crash {

inline constexpr const char* kSettingsFileName = "settings";
inline constexpr const char* kReportExtension = ".txt";

// The folder that receives the reports. It is private to the user (0700) and
// every file in it is written whole (temp file, then rename) with mode 0600.
class CrashDatabase {
public:
    CrashDatabase() = default;
    CrashDatabase(const CrashDatabase&) = delete;
    CrashDatabase& operator=(const CrashDatabase&) = delete;

    // Whether Init may make the folders the database's folder lies in.
    enum class Parents { kMake, kMustExist };

    // Creates the folder when missing; an existing one must be a real folder
    // of this user and is narrowed to 0700.
    bool Init(const std::filesystem::path& folder, Parents parents = Parents::kMake);

    const std::filesystem::path& Folder() const { return folder_; }
    const std::string& LastError() const { return lastError_; }

    // Reports stay on this machine; the setting is kept for the record only.
    bool SetUploadsEnabled(bool enabled);

    // Replaces a file of that name.
    bool WriteFile(const std::string& name, std::string_view content);

    // Writes "<kind>-<seconds>-<pid>-<n>.txt", never over an existing report;
    // returns its name, empty on failure.
    std::string WriteReport(std::string_view kind, long pid, std::string_view content);

private:
    bool fail(const std::string& what, int error);
    // Writes a temp file; returns its path, empty on failure.
    std::string writeTemp(const std::string& name, std::string_view content);

    std::filesystem::path folder_;
    std::string lastError_;
    std::atomic<unsigned> sequence_{0};
};

} // namespace Zel::Crash
