/*
 * Prepares a private folder and stores settings and reports in it. Init has to succeed first: it
 * alone sets folder_, and the writers refuse to work while that is empty. WriteFile replaces a
 * file by name, while WriteReport fills a hidden temp file through writeTemp and then links it to
 * a name not yet taken. Failures come back as false or an empty string, with the text kept in
 * lastError_.
 */
#include "Breakpad/CrashDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "File/ZelUniqueFd.h"
#include "File/ZelAtomicSave.h"

namespace Zel::Crash {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// One write may take only part of the content, so each round drops what was taken and goes on with
// the rest. A signal that arrives before any byte is written just repeats the call.
bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

bool CrashDatabase::fail(const std::string& what, int error)
{
    lastError_ = what + ": " + std::strerror(error);
    return false;
}

bool CrashDatabase::Init(const std::filesystem::path& folder, Parents parents)
{
    // Cleared first, so that a failed Init also ends the use of an earlier folder.
    folder_.clear();
    if (folder.empty()) {
        lastError_ = "no database folder";
        return false;
    }
    if (parents == Parents::kMake && folder.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (ec) {
            return fail("cannot create " + folder.parent_path().string(), ec.value());
        }
    }
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        return fail("cannot create " + folder.string(), errno);
    }
    struct stat status {};
    // lstat does not follow a symbolic link in the folder's own place, so such a link fails the
    // folder test below.
    if (::lstat(folder.c_str(), &status) != 0) {
        return fail("cannot inspect " + folder.string(), errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return fail("not a folder: " + folder.string(), ENOTDIR);
    }
    if (status.st_uid != ::geteuid()) {
        return fail("folder of another user: " + folder.string(), EPERM);
    }
    // mkdir is narrowed by the umask only; an older folder may be wider.
    if ((status.st_mode & 07777) != kFolderMode && ::chmod(folder.c_str(), kFolderMode) != 0) {
        return fail("cannot restrict " + folder.string(), errno);
    }
    folder_ = folder;
    return true;
}

bool CrashDatabase::SetUploadsEnabled(bool enabled)
{
    return WriteFile(kSettingsFileName, enabled ? "uploads_enabled=1\n" : "uploads_enabled=0\n");
}

std::string CrashDatabase::writeTemp(const std::string& name, std::string_view content)
{
    if (folder_.empty()) {
        lastError_ = "database not initialised";
        return {};
    }
    std::string temp = (folder_ / ("." + name + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) {
        fail("cannot create a file in " + folder_.string(), errno);
        return {};
    }
    // The content is flushed to disk before WriteReport gives the file its final name.
    const bool written = ::fchmod(fd.get(), kFileMode) == 0 && writeAll(fd.get(), content) && ::fsync(fd.get()) == 0;
    // Kept now because the clean-up below can overwrite errno.
    const int writeError = errno;
    fd.reset();
    if (!written) {
        ::unlink(temp.c_str());
        fail("cannot write " + (folder_ / name).string(), writeError);
        return {};
    }
    return temp;
}

bool CrashDatabase::WriteFile(const std::string& name, std::string_view content)
{
    if (folder_.empty()) {
        lastError_ = "database not initialised";
        return false;
    }
    const std::filesystem::path target = folder_ / name;
    if (!Zel::SaveFileAtomically(target, content, { .newFileMode = kFileMode })) {
        lastError_ = "cannot write " + target.string();
        return false;
    }
    return true;
}

std::string CrashDatabase::WriteReport(std::string_view kind, long pid, std::string_view content)
{
    // For example, kind "dump" and pid 42 at second 1700000000 give the stem
    // "dump-1700000000-42-", and number 0 makes the name "dump-1700000000-42-0.txt".
    const std::string stem = std::string(kind) + "-" + std::to_string(static_cast<long long>(std::time(nullptr)))
        + "-" + std::to_string(pid) + "-";
    const std::string temp = writeTemp(stem + "report", content);
    if (temp.empty()) {
        return {};
    }
    // A restarted handler counts from 0 again: link() refuses to overwrite an
    // earlier report of the same second, so take the next number instead.
    constexpr int kAttempts = 1000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = stem + std::to_string(sequence_.fetch_add(1)) + kReportExtension;
        if (::link(temp.c_str(), (folder_ / name).c_str()) == 0) {
            ::unlink(temp.c_str());
            return name;
        }
        // Only a taken name is worth another number; other errors would come back on the next try.
        if (errno != EEXIST) {
            fail("cannot store " + (folder_ / name).string(), errno);
            break;
        }
    }
    ::unlink(temp.c_str());
    return {};
}

} // namespace Zel::Crash
