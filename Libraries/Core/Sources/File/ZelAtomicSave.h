#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>

namespace Zel {

// Every file the system writes goes through here, so a full disk, a crash or a
// failed write never leaves a truncated file behind: the new content is written
// to a temporary file in the target's own folder, every write and the close are
// checked, the file is synchronised, renamed over the target and the folder is
// synchronised. A target that is a symbolic link is followed, so the link stays
// and the file it names is replaced; an existing target keeps its mode. A
// target that is not a regular file (a device, a pipe) is refused.
// A failure logs one error line with the path and the reason, removes the
// temporary file and leaves the previous file untouched.
struct AtomicSaveOptions {
    // Mode of a file that does not exist yet (before the umask). Settings that
    // must stay private pass 0600.
    mode_t newFileMode = 0644;
    // When given, a failed save writes its step and reason here (as the log
    // line says them), for callers that tell the user.
    std::string* failure = nullptr;
    // When given, a failed save's reason is stored there as well.
    std::error_code* failureCode = nullptr;
    // A target that already holds exactly the new bytes is kept (synchronised,
    // not replaced): a save that changes nothing then costs no rewrite, and no
    // wait for the disk to take a new file.
    bool keepIdentical = false;
};

bool SaveFileAtomically(const std::filesystem::path& target, std::string_view bytes,
    const AtomicSaveOptions& options = {}) noexcept;

// For writers that produce the file themselves (archives, libraries that write
// by path): writeTemporary is handed the temporary file's path, fills it and
// returns whether it succeeded; the rest is as above.
bool SaveFileAtomically(const std::filesystem::path& target,
    const std::function<bool(const std::filesystem::path& temporary)>& writeTemporary,
    const AtomicSaveOptions& options = {}) noexcept;

// A file that exists but cannot be read or parsed is kept before defaults may
// replace it: it is renamed to "<name>.bad", or "<name>.bad.N" with the first
// free N, so an earlier copy is never overwritten. One error line names both
// paths and the reason. Returns the new path, or an empty path on failure
// (also when file does not exist).
std::filesystem::path KeepAsBad(const std::filesystem::path& file, std::string_view reason) noexcept;

// Same naming, but copies: for a file that parsed yet cannot be written back
// without loss, so its values stay in use while the original is preserved.
std::filesystem::path CopyAsBad(const std::filesystem::path& file, std::string_view reason) noexcept;

} // namespace Zel
