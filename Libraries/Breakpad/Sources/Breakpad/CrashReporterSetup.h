#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Zel::Crash {

using Annotations = std::map<std::string, std::string>;

inline constexpr const char* kDatabaseFolderName = "crashlogs";
inline constexpr const char* kNoUploadGzipSwitch = "--no-upload-gzip";
inline constexpr const char* kNoRateLimitSwitch = "--no-rate-limit";

// What the program tells the crash reporter, all texts in UTF-8; an empty text
// means the item is not given.
struct CrashReporterOptions {
    std::string handlerPath;
    std::string product;
    std::string logFile;
    std::string preferencesFile;
    std::string settingsFile;
    std::string id;
    std::string revision;
    std::string date;
    std::string uploadEndpoint;
    bool uploadsEnabled = false;
    bool compressedUpload = true;
    bool rateLimit = true;
    Annotations extraAnnotations;
};

// Where the user's cache folder lies: $XDG_CACHE_HOME, else $HOME/.cache.
struct CacheEnvironment {
    std::string xdgCacheHome;
    std::string home;

    // From this process's environment; the password database stands in for
    // a missing or relative $HOME.
    static CacheEnvironment FromProcess();
};

// The user's cache folder; empty when neither location is an absolute path.
std::filesystem::path UserCacheFolder(const CacheEnvironment& environment);

// What starting the crash reporter amounts to.
struct CrashReporterPlan {
    std::filesystem::path database; // empty: no crash reporter runs
    Annotations annotations;
    std::vector<std::string> handlerSwitches;
    std::vector<std::string> rejectedAnnotationKeys; // extra keys that cannot cross the command line
};

// A key is one non-empty token without "=" or control characters.
bool IsValidAnnotationKey(const std::string& key);

CrashReporterPlan PlanCrashReporter(const CrashReporterOptions& options, const CacheEnvironment& environment);

} // namespace Zel::Crash
