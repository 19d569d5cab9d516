/*
 * Works out where the reports go and what is passed to the handler, without creating any files.
 * FromProcess reads the environment, UserCacheFolder picks the cache folder from it, and
 * PlanCrashReporter combines that with the options. An empty database path in the plan means that
 * no place was found.
 */
#include "Breakpad/CrashReporterSetup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace Zel::Crash {

namespace {

// An unset variable and an empty one look the same to the callers.
std::string getEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string homeFromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only found tells the difference.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

// The product names at most one folder: it must not climb out of the cache folder.
bool isSingleFolderName(const std::string& name)
{
    // An empty name passes; PlanCrashReporter then leaves out the product level.
    return name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

// Keys are written as key=value, so an "=" inside one would shift the border between the two.
bool IsValidAnnotationKey(const std::string& key)
{
    if (key.empty()) {
        return false;
    }
    for (const char c : key) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and fall below 0x20; the
        // cast makes it 195, so it is accepted.
        if (c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

CacheEnvironment CacheEnvironment::FromProcess()
{
    CacheEnvironment environment;
    environment.xdgCacheHome = getEnvironment("XDG_CACHE_HOME");
    environment.home = getEnvironment("HOME");
    if (!isAbsolute(environment.home)) {
        environment.home = homeFromPasswordDatabase();
    }
    return environment;
}

std::filesystem::path UserCacheFolder(const CacheEnvironment& environment)
{
    // A relative $XDG_CACHE_HOME is invalid and ignored.
    if (isAbsolute(environment.xdgCacheHome)) {
        return environment.xdgCacheHome;
    }
    if (isAbsolute(environment.home)) {
        return std::filesystem::path(environment.home) / ".cache";
    }
    return {};
}

CrashReporterPlan PlanCrashReporter(const CrashReporterOptions& options, const CacheEnvironment& environment)
{
    CrashReporterPlan plan;
    plan.annotations["prod"] = options.product;
    plan.annotations["product"] = options.product;
    plan.annotations["id"] = options.id;
    plan.annotations["revision"] = options.revision;
    plan.annotations["date"] = options.date;

    if (!options.logFile.empty()) {
        plan.annotations["logfile"] = options.logFile;
        // The log file's folder takes precedence: "/var/app/run.log" puts the database folder into
        // "/var/app", and the product name and cache folder play no part.
        plan.database = std::filesystem::path(options.logFile).parent_path() / kDatabaseFolderName;
    }
    if (!options.preferencesFile.empty()) {
        plan.annotations["preferencesfile"] = options.preferencesFile;
    }
    if (!options.settingsFile.empty()) {
        plan.annotations["settingsfile"] = options.settingsFile;
    }

    // Without a log file, a product such as "a/b" leaves the database path empty.
    if (plan.database.empty() && isSingleFolderName(options.product)) {
        const std::filesystem::path caches = UserCacheFolder(environment);
        if (!caches.empty()) {
            plan.database = options.product.empty() ? caches / kDatabaseFolderName
                                                    : caches / options.product / kDatabaseFolderName;
        }
    }
    if (plan.database.empty()) {
        // Switches and extra annotations are not filled in here, as CrashReporter::Start gives up
        // on such a plan.
        return plan;
    }

    if (!options.compressedUpload) {
        plan.handlerSwitches.emplace_back(kNoUploadGzipSwitch);
    }
    if (!options.rateLimit) {
        plan.handlerSwitches.emplace_back(kNoRateLimitSwitch);
    }
    for (const auto& [key, value] : options.extraAnnotations) {
        if (IsValidAnnotationKey(key)) {
            // Assignment lets an extra annotation replace a built-in one of the same key, such as
            // "product". The database path is already settled and does not follow a replaced
            // "logfile".
            plan.annotations[key] = value;
        } else {
            plan.rejectedAnnotationKeys.push_back(key);
        }
    }
    return plan;
}

} // namespace Zel::Crash
