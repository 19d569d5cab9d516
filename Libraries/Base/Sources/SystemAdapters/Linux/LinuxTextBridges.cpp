/*
 * Turns the system's UTF-8 texts and folder names into wide strings and finds the user's folders.
 * Each folder lookup prefers what the user's environment or settings say, then falls back to a
 * place below the home folder. Folder names are widened with Zel::WideFileName, while other texts
 * go through the installed string service, which must exist first. The functions keep no state of
 * their own, so a changed setting shows at the next call.
 */
#include "System/TextBridges.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <glib.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/ScopedAutoReleasePool.h"

namespace {

std::string EnvironmentValue(const char* name)
{
    // Unset and empty variables look the same to the callers. The value is copied at once, because
    // a later change of the environment may invalidate the pointer.
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string PasswordDatabaseHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means that the buffer is too small for the entry, so it doubles and asks again. From
    // 4096 bytes that takes at most eight doublings to 1 MiB, where it gives up.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // A user without an entry is no error for getpwuid_r: it returns 0 and leaves found null.
    // pw_dir points into the buffer, so the return has to copy it.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

// Keeps a lone "/" so the root folder stays a folder.
void StripTrailingSlashes(std::string& path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
}

// May be empty when neither HOME nor the password database names a folder; callers must test for
// that before appending to it.
std::string HomeDirectoryUtf8()
{
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) {
        home = PasswordDatabaseHome();
    }
    StripTrailingSlashes(home);
    return home;
}

std::wstring ToWide(std::string_view utf8)
{
    std::wstring wide;
    ConvertNSStringToWide(utf8, wide);
    return wide;
}

} // namespace

void ConvertNSStringToWide(std::string_view utf8, std::wstring& out)
{
    const auto& service = Zel::Singleton<Zel::StringService>::instance_;
    assert(service && "the string service must be installed before texts are converted");
    // Reached where asserts are compiled out: the text is logged and out is emptied, so the caller
    // does not go on with an old value.
    if (!service) {
        ZEL_LOG_ERROR("No string service installed to convert: %.*s", static_cast<int>(utf8.size()), utf8.data());
        out.clear();
        return;
    }
    out = service->Convert(utf8);
}

std::wstring GetHomeDirectory()
{
    ScopedAutoReleasePool pool;
    return Zel::WideFileName(HomeDirectoryUtf8());
}

std::wstring GetDocumentsFolder()
{
    // The library reads the user folders from $HOME and keeps their bytes;
    // read again, as the user may have changed them since the last call.
    g_reload_user_special_dirs_cache();
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // No documents folder set, or one that is not absolute, leads to "Documents" below the home
    // folder.
    if (documents != nullptr && documents[0] == '/') {
        std::string folder = documents;
        StripTrailingSlashes(folder);
        return Zel::WideFileName(folder);
    }
    const std::string home = HomeDirectoryUtf8();
    // A home of "/" is left out so that the result is "/Documents" and not "//Documents". Without
    // a home the result is empty.
    return home.empty() ? std::wstring() : Zel::WideFileName((home == "/" ? std::string() : home) + "/Documents");
}

std::wstring GetApplicationSupportFolder()
{
    ScopedAutoReleasePool pool;
    // A relative value is invalid by the base-directory rules and is ignored.
    std::string folder = EnvironmentValue("XDG_DATA_HOME");
    if (folder.empty() || folder.front() != '/') {
        const std::string home = HomeDirectoryUtf8();
        folder = home.empty() ? std::string() : (home == "/" ? std::string() : home) + "/.local/share";
    }
    StripTrailingSlashes(folder);
    // Unlike GetHomeDirectory and GetDocumentsFolder, this one never returns an empty text for a
    // missing home: it gives the root, so a caller can append to it directly.
    if (folder.empty()) {
        return L"/";
    }
    return Zel::WideFileName(folder);
}

std::wstring GetOSVersionText()
{
    ScopedAutoReleasePool pool;
    utsname names{};
    if (::uname(&names) != 0) {
        return L"Unknown";
    }
    // System name, release and build text with a blank between them, beginning for instance "Linux
    // 6.1.0-18-amd64".
    return ToWide(std::string(names.sysname) + " " + names.release + " " + names.version);
}
