/*
 * Replaces a file by filling a temporary file in the same folder, synchronising it and renaming it
 * over the target, so that whoever opens the name finds either the old content or the complete new
 * one. Both save functions run the same sequence: Prepare picks the target, mode and temporary
 * name, the bytes or the caller's writer fill the file, and Finish puts it in place. Failures
 * after the temporary file exists remove it and are reported through Fail. Two further functions
 * set a bad file aside under a free name, one by renaming and one by copying.
 */
#include "File/ZelAtomicSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "File/ZelUniqueFd.h"
#include "Log/ZelLog.h"

namespace Zel {
namespace {

namespace fs = std::filesystem;

// Returns 0 or an errno value. write may take only part: of 10 bytes it may accept 4, and the next
// round offers the other 6.
int WriteAll(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // No errno comes with a zero count, and trying again could loop forever.
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// The rename changes the folder, not the file, so the folder needs its own fsync to make the new
// entry durable. This is best effort: the file is already replaced by then, and a failure is not
// reported.
void SyncFolder(const fs::path& folder) noexcept
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

// The process's umask without changing it (umask(2) would race other threads).
mode_t CurrentUmask() noexcept
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                // The value is octal text after the six characters of "Umask:"; stoul skips the
                // white space, so "0022" gives 022.
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
                break;
            }
        }
    }
    return 022;
}

// Follows a chain of symbolic links to the file that is really replaced.
fs::path ResolveTarget(const fs::path& target) noexcept
{
    fs::path current = target;
    // The bound ends a cycle of links; the path reached by then is used as it is.
    for (int step = 0; step < 32; ++step) {
        std::error_code error;
        // A path that does not exist is no link either, so a dangling link resolves to the name it
        // points to, and the save creates that file.
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return current;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            return current;
        }
        // A relative link counts from the folder that holds it: /a/b pointing to ../c becomes
        // /a/../c.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

// What Prepare hands to Finish. The folder is the resolved target's own, because rename works only
// within one file system. The path is a string since mkostemp writes the final name into it.
struct Temporary {
    fs::path folder;
    fs::path target;
    std::string path;
    mode_t mode = 0644;
};

// Returns false in every case, so callers can return its result directly. The error comes in as a
// value because later calls may change errno.
bool Fail(const fs::path& target, const char* step, int error, const AtomicSaveOptions& options) noexcept
{
    if (options.failureCode != nullptr) {
        *options.failureCode = std::error_code(error, std::generic_category());
    }
    std::string* failure = options.failure;
    ZEL_LOG_ERROR("Could not save \"%s\": %s: %s", target.c_str(), step, std::strerror(error));
    if (failure != nullptr) {
        try {
            *failure = std::string(step) + ": " + std::strerror(error);
        } catch (...) {
            failure->clear();
        }
    }
    return false;
}

// Refuses unsuitable targets before anything is created, so its failures leave no file to remove.
// On success fd owns the open temporary file.
bool Prepare(const fs::path& requested, const AtomicSaveOptions& options, Temporary& temporary, UniqueFd& fd) noexcept
{
    if (!requested.has_filename()) {
        return Fail(requested, "not a file name", EINVAL, options);
    }
    temporary.target = ResolveTarget(requested);
    temporary.folder = temporary.target.has_parent_path() ? temporary.target.parent_path() : fs::path(".");
    struct stat existing {};
    if (::stat(temporary.target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return Fail(requested, "target is a folder", EISDIR, options);
        }
        // A device or pipe must never be renamed over: it is written in place
        // by its own users, and replacing it would break the system.
        if (!S_ISREG(existing.st_mode)) {
            return Fail(requested, "target is not a regular file", EINVAL, options);
        }
        // Keeps the permission bits of the file being replaced: 0100640 & 07777 is 0640.
        temporary.mode = existing.st_mode & 07777;
    } else {
        // mkostemp does not apply the caller's mode, so the umask is taken off here: 0666 with
        // umask 022 gives 0644.
        temporary.mode = options.newFileMode & ~CurrentUmask() & 07777;
    }
    // For data.txt the template is .data.txt.XXXXXX, where mkostemp replaces the six X in place.
    std::string name = ".";
    name += temporary.target.filename().string();
    name += ".XXXXXX";
    temporary.path = (temporary.folder / name).string();
    const int created = ::mkostemp(temporary.path.data(), O_CLOEXEC);
    if (created < 0) {
        return Fail(requested, "cannot create a temporary file", errno, options);
    }
    fd.reset(created);
    return true;
}

// Whether the file behind fd (read from its start) holds exactly the target's bytes.
bool SameBytes(int fd, const fs::path& target) noexcept
{
    UniqueFd other(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat written {};
    struct stat existing {};
    if (other.get() < 0 || ::fstat(fd, &written) != 0 || ::fstat(other.get(), &existing) != 0 ||
        !S_ISREG(existing.st_mode) || written.st_size != existing.st_size) {
        return false;
    }
    char mine[8192];
    char theirs[8192];
    for (off_t at = 0; at < written.st_size;) {
        // pread takes its own offset, so it does not matter that writing left fd at its end. A
        // short read of the target counts as a difference, which merely leads to a normal
        // replacement.
        const ssize_t read = ::pread(fd, mine, sizeof mine, at);
        if (read <= 0 || ::pread(other.get(), theirs, static_cast<size_t>(read), at) != read ||
            std::memcmp(mine, theirs, static_cast<size_t>(read)) != 0) {
            return false;
        }
        at += read;
    }
    // Kept only once its bytes are on the disk, as a replacement's would be.
    return ::fsync(other.get()) == 0;
}

// The order matters: mode and content must be settled and on the disk before the rename makes them
// visible under the target's name, and the folder is synchronised only after that.
bool Finish(const fs::path& requested, const Temporary& temporary, UniqueFd& fd,
            const AtomicSaveOptions& options) noexcept
{
    // The errno argument is evaluated before this body runs, so close and unlink cannot change the
    // error reported.
    auto abandon = [&](const char* step, int error) {
        fd.close();
        ::unlink(temporary.path.c_str());
        return Fail(requested, step, error, options);
    };
    // Leaves the existing file itself in place, with its inode and modification time.
    if (options.keepIdentical && SameBytes(fd.get(), temporary.target)) {
        fd.close();
        ::unlink(temporary.path.c_str());
        return true;
    }
    if (::fchmod(fd.get(), temporary.mode) != 0) {
        return abandon("cannot set the mode", errno);
    }
    // Without this, a power loss after the rename could leave the name on a file whose bytes never
    // reached the disk.
    if (::fsync(fd.get()) != 0) {
        return abandon("cannot synchronise", errno);
    }
    if (const int error = fd.close(); error != 0) {
        ::unlink(temporary.path.c_str());
        return Fail(requested, "cannot close", error, options);
    }
    if (::rename(temporary.path.c_str(), temporary.target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.path.c_str());
        return Fail(requested, "cannot rename over the file", error, options);
    }
    SyncFolder(temporary.folder);
    return true;
}

// Tries data.txt.bad, then data.txt.bad.1 up to data.txt.bad.9999; an empty path means that all
// are taken. Links are not followed, so a dangling link counts as taken, as does a name whose
// status cannot be read.
fs::path FreeBadName(const fs::path& file) noexcept
{
    std::error_code error;
    fs::path candidate = file;
    candidate += ".bad";
    for (int n = 1; fs::symlink_status(candidate, error).type() != fs::file_type::not_found; ++n) {
        if (n > 9999) {
            return {};
        }
        candidate = file;
        candidate += ".bad." + std::to_string(n);
    }
    return candidate;
}

} // namespace

bool SaveFileAtomically(const fs::path& target, std::string_view bytes, const AtomicSaveOptions& options) noexcept
{
    Temporary temporary;
    UniqueFd fd;
    if (!Prepare(target, options, temporary, fd)) {
        return false;
    }
    if (const int error = WriteAll(fd.get(), bytes); error != 0) {
        fd.close();
        ::unlink(temporary.path.c_str());
        return Fail(target, "cannot write", error, options);
    }
    return Finish(target, temporary, fd, options);
}

bool SaveFileAtomically(const fs::path& target, const std::function<bool(const fs::path& temporary)>& writeTemporary,
    const AtomicSaveOptions& options) noexcept
{
    Temporary temporary;
    UniqueFd fd;
    if (!Prepare(target, options, temporary, fd)) {
        return false;
    }
    bool written = false;
    try {
        // The writer gets a path, not the descriptor. An exception leaves written false and must
        // not escape, since this function is noexcept.
        written = writeTemporary(fs::path(temporary.path));
    } catch (const std::exception& exception) {
        ZEL_LOG_ERROR("Exception [%s]", exception.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
    if (!written) {
        fd.close();
        ::unlink(temporary.path.c_str());
        // The writer reports only true or false, so EIO stands in for a cause.
        return Fail(target, "the writer failed", EIO, options);
    }
    // The writer may have replaced the file by name: synchronise what is there now.
    fd.close();
    // Finish needs a descriptor of the file now under that name for its comparison, fchmod and
    // fsync. If the writer removed the file, this open fails and the target stays as it was.
    UniqueFd reopened(::open(temporary.path.c_str(), O_RDWR | O_CLOEXEC));
    if (reopened.get() < 0) {
        const int error = errno;
        ::unlink(temporary.path.c_str());
        return Fail(target, "cannot reopen the written file", error, options);
    }
    return Finish(target, temporary, reopened, options);
}

// Moves the file, so its original name is free afterwards. Returns the new path, or an empty one
// on failure, when the file stays where it was.
fs::path KeepAsBad(const fs::path& file, std::string_view reason) noexcept
{
    const fs::path kept = FreeBadName(file);
    if (kept.empty() || ::rename(file.c_str(), kept.c_str()) != 0) {
        // FreeBadName sets no errno when it runs out of names, so EEXIST is reported for that
        // case.
        ZEL_LOG_ERROR("Could not keep unreadable \"%s\" (%.*s): %s", file.c_str(), static_cast<int>(reason.size()),
            reason.data(), std::strerror(kept.empty() ? EEXIST : errno));
        return {};
    }
    ZEL_LOG_ERROR("\"%s\" could not be read (%.*s); kept as \"%s\"", file.c_str(), static_cast<int>(reason.size()),
        reason.data(), kept.c_str());
    return kept;
}

// Unlike KeepAsBad, this leaves the original in place under its name.
fs::path CopyAsBad(const fs::path& file, std::string_view reason) noexcept
{
    const fs::path kept = FreeBadName(file);
    std::error_code error;
    // With no copy option set, copy_file fails if the destination exists, so a name taken in the
    // meantime is not overwritten.
    if (kept.empty() || !fs::copy_file(file, kept, fs::copy_options::none, error)) {
        ZEL_LOG_ERROR("Could not copy \"%s\" aside (%.*s): %s", file.c_str(), static_cast<int>(reason.size()),
            reason.data(), kept.empty() ? "no free name" : error.message().c_str());
        return {};
    }
    ZEL_LOG_ERROR("\"%s\" cannot be written back unchanged (%.*s); copied to \"%s\"", file.c_str(),
        static_cast<int>(reason.size()), reason.data(), kept.c_str());
    return kept;
}

} // namespace Zel
