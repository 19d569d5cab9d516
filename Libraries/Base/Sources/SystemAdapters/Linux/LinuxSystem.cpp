#include "SystemAdapters/Linux/LinuxSystem.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include <wx/image.h>
#include <wx/log.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "Process/ZelProcessLiveness.h"
#include "StringService/ZelStringService.h"
#include "System/ApplicationBase.h"
#include "System/Path.h"
#include "System/ScopedAutoReleasePool.h"
#include "System/SysFileSystem.h"
#include "System/TextBridges.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/Linux/LinuxMonitorService.h"
#include "SystemAdapters/Linux/LinuxProcessLauncher.h"
#include "SystemAdapters/WXW/ToolkitLog.h"
#include "SystemAdapters/WXW/WXWMemory.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysTime.h"

// Stays 0 until CreateLinuxSystem sets it, and is 0 as well when uname fails, so 0 means "not
// known" and not an old kernel.
int32_t LinuxSystemVersion = 0;

namespace {

constexpr const wchar_t* kUnknown = L"Unknown";
constexpr const char* kOpenCommand = "xdg-open";

// Needs the string service that CreateLinuxSystem creates; without it the conversion asserts, or
// gives an empty text where asserts are off.
std::wstring Wide(std::string_view utf8)
{
    std::wstring wide;
    ConvertNSStringToWide(utf8, wide);
    return wide;
}

// sysconf reports failure as -1, so both values must be positive before the casts: a negative one
// would turn into a huge unsigned number. The product is taken in 64 bits: 4194304 pages of 4096
// bytes give 17179869184.
std::optional<uint64_t> PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::string Trimmed(std::string text)
{
    // The unsigned char parameter matters: isspace is undefined for negative values, which bytes
    // above 127 become where char is signed.
    const auto notSpace = [](unsigned char c) { return std::isspace(c) == 0; };
    // base() of the reverse iterator points just behind the last character to keep. For a text of
    // blanks only it is begin(), so everything goes and the next step works on an empty string.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    return text;
}

// The first line of a small text file, trimmed; empty when unreadable.
std::string FirstLine(const char* path)
{
    std::ifstream file(path);
    std::string line;
    // A file that did not open makes getline fail and leaves the line empty, so no separate check
    // is needed.
    std::getline(file, line);
    return Trimmed(line);
}

// The value of the first "key : value" line of /proc/cpuinfo with that key.
std::string CpuInfoValue(std::string_view key)
{
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        const size_t colon = line.find(':');
        // The key is padded with tabs before the colon, hence the trim before comparing. Only the
        // first colon splits the line, so a value may contain further ones.
        if (colon != std::string::npos && Trimmed(line.substr(0, colon)) == key) {
            return Trimmed(line.substr(colon + 1));
        }
    }
    return {};
}

// Whether the text begins with a URL scheme (a letter, then letters, digits,
// '+', '-' or '.', then ':'). Such a text never begins with '-'.
bool HasUrlScheme(std::string_view text)
{
    if (text.empty() || std::isalpha(static_cast<unsigned char>(text.front())) == 0) {
        return false;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') {
            return true;
        }
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

// Serves OpenFile and OpenURL alike: the text itself decides, not the caller, so a text without a
// scheme is treated as a file even when it came through OpenURL.
int OpenWithDefaultHandler(const std::wstring& text)
{
    // A file's name goes as the file system holds it; an address is UTF-8 either way.
    const std::string utf8 = Zel::FileNameBytes(text);
    const std::string target = HasUrlScheme(utf8) ? utf8 : LinuxProcessLauncher::MakeAbsolute(utf8);
    return LinuxProcessLauncher::Run({kOpenCommand, target});
}

// folder + "/" + name without doubling the root's separator.
std::wstring Join(const std::wstring& folder, std::wstring_view name)
{
    if (!folder.empty() && folder.back() == L'/') {
        return folder + std::wstring(name);
    }
    // An empty folder ends up here too and gives "/name", a path below the root.
    return folder + L"/" + std::wstring(name);
}

std::wstring CompanyName()
{
    // Folder names are needed even when no application object exists, so a fixed name stands in
    // for the missing one.
    if (ApplicationBase* application = ApplicationBase::Get()) {
        return application->GetCompanyName();
    }
    return L"Zelkor";
}

int32_t KernelVersion()
{
    utsname names{};
    if (::uname(&names) != 0) {
        return 0;
    }
    // Zeroed first, because sscanf leaves the parts it cannot read untouched: a release of "6.1"
    // counts as 6.1.0.
    std::array<unsigned, 3> parts{};
    // The release reads "6.1.0-18-amd64": the leading numbers count.
    std::sscanf(names.release, "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
    // Each part has eight bits in the result. Unclamped, the 300 of 5.4.300 would spill into the
    // minor number and read as 5.5; clamped it packs to 0x0504FF. 6.1.0 gives 0x060100.
    for (unsigned& part : parts) {
        part = std::min(part, 255u);
    }
    return static_cast<int32_t>(parts[0] << 16 | parts[1] << 8 | parts[2]);
}

std::string ExecutablePath()
{
    std::array<char, PATH_MAX> buffer{};
    // The link leads to the real executable, so the tree is found even when the program was
    // started through a symbolic link. readlink writes no terminator, which is why the string is
    // built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer.data(), static_cast<size_t>(length));
}

void PrepareToolkit()
{
    wxImage::AddHandler(new wxPNGHandler()); // the toolkit owns its handlers
    ToolkitLog::Install();
}

} // namespace

int LinuxSystem::GetEndian()
{
    return 0;
}

uint64_t LinuxSystem::GetPhysicalMemory()
{
    return PhysicalMemoryBytes().value_or(1024);
}

uint64_t LinuxSystem::GetApplicationMemory()
{
    // mallinfo2 reports in size_t, so heaps above 2 GiB do not wrap. The sum covers malloc's
    // blocks in use and its mapped blocks, in whole MiB rounded down: 3670016 bytes give 3.
    const struct mallinfo2 info = ::mallinfo2();
    return (info.uordblks + info.hblkhd) / 1048576u;
}

int LinuxSystem::OpenFile(const std::wstring& path)
{
    return OpenWithDefaultHandler(path);
}

std::wstring LinuxSystem::GetMachineName()
{
    std::array<char, HOST_NAME_MAX + 1> name{};
    // gethostname may leave a cut name without a terminator; the zeroed array and the byte held
    // back guarantee one.
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return kUnknown;
    }
    return Wide(name.data());
}

std::wstring LinuxSystem::GetMachineModel()
{
    const std::string model = FirstLine(kProductNameFile);
    if (model.empty()) {
        return L"Unknown Computer Model"; // no machine model in the firmware tables
    }
    return Wide(model);
}

std::wstring LinuxSystem::GetMemorySize()
{
    const std::optional<uint64_t> bytes = PhysicalMemoryBytes();
    return bytes ? std::to_wstring(*bytes) : kUnknown;
}

std::wstring LinuxSystem::GetProcessorCount()
{
    // Counts the configured processors, including those that are offline at the moment.
    const long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? std::to_wstring(count) : kUnknown;
}

std::wstring LinuxSystem::GetProcessorName()
{
    // Only the first processor's entry is used. Some architectures list no "model name", which
    // gives the unknown text.
    const std::string name = CpuInfoValue("model name");
    return name.empty() ? kUnknown : Wide(name);
}

std::wstring LinuxSystem::GetOSVersion()
{
    return GetOSVersionText();
}

std::wstring LinuxSystem::GetArchitecture()
{
    return L"64";
}

int LinuxSystem::LaunchApplication(const std::string& utf8Path)
{
    // Refused here, before an empty path can be made absolute and turn into something else. A
    // result of 0 says only that Launch reported success, nothing about how the program fares.
    if (utf8Path.empty()) {
        return -1;
    }
    return LinuxProcessLauncher::Launch({LinuxProcessLauncher::MakeAbsolute(utf8Path)}) ? 0 : -1;
}

int LinuxSystem::LaunchApplicationWithArgument(const std::string& utf8Path, const std::string& utf8Argument)
{
    if (utf8Path.empty()) {
        return -1;
    }
    // The argument is one element of the vector, so blanks and quotes in it need no escaping, and
    // an empty one is still passed.
    return LinuxProcessLauncher::Launch({LinuxProcessLauncher::MakeAbsolute(utf8Path), utf8Argument}) ? 0 : -1;
}

void LinuxSystem::PlatformHook(const std::wstring&)
{
}

void LinuxSystem::GetPathForApplicationExecutable(const std::wstring& name, std::wstring& path)
{
    ScopedAutoReleasePool pool;
    // An empty path on return means "not found". It is cleared before name is read, so the two
    // must not be the same string.
    path.clear();
    // These names would lead out of the folder or name the folder itself; what remains can only be
    // a direct entry of it.
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos) {
        return;
    }
    const std::wstring candidate = Path(L"bin:" + name).GetPath();
    struct stat status{};
    const std::string utf8 = Zel::FileNameBytes(candidate);
    // stat follows links, so a link to a program is accepted. The regular-file test is needed
    // because folders usually carry the execute bit too.
    if (::stat(utf8.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(utf8.c_str(), X_OK) == 0) {
        path = candidate;
    }
}

int LinuxSystem::OpenURL(const std::wstring& url)
{
    return OpenWithDefaultHandler(url);
}

int LinuxSystem::SetThreadPriority(int level)
{
    // Level 1 gives nice 10; level 7 is outside the table and gives 19, the weakest. Levels 3 and
    // 4 are negative nice values, which normally take privilege, so the call can return -1 for
    // them.
    const int nice = level >= 0 && level <= 4 ? kNiceValues[level] : kNiceValues[0];
    // Linux keeps the nice value per thread, so PRIO_PROCESS with the id from gettid changes the
    // calling thread alone.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

const wchar_t* LinuxSystem::GetPlatformString()
{
    return L"Linux";
}

bool LinuxSystem::IsApplicationRunning(int processId)
{
    return Zel::IsProcessRunning(processId);
}

// The subfolder is appended as it stands, so it has to bring its own leading "/": config folder
// "/home/u/.config", company "C" and subfolder "/P" give "/home/u/.config/C/P".
void LinuxSystem::SetupUserFolders(const std::wstring& subfolder)
{
    // Requires the "res" alias, so DefineProgramAliases must have run before.
    const std::wstring fallback = Path(L"res:").GetPath();
    const std::wstring company = CompanyName();

    const std::wstring config = GetXdgFolder("XDG_CONFIG_HOME", L"/.config");
    if (config.empty()) {
        Path::SetAlias(L"prefs", fallback);
    } else {
        const std::wstring preferences = Join(config, company) + subfolder;
        SysFileSystem* fileSystem = SysFileSystem::Get();
        if (fileSystem == nullptr || !fileSystem->CreateDirs(preferences)) {
            ZEL_LOG_INFO("Error: Could not create preferences folder!");
        }
        // Set even when the folder could not be created; the fallback to the resources is only for
        // a user without any config folder.
        Path::SetAlias(L"prefs", preferences);
    }

    // This folder is only named here, not created as the preferences folder is.
    Path::SetAlias(L"userres", Join(GetApplicationSupportFolder(), company) + subfolder);
}

std::wstring GetXdgFolder(const char* variable, const wchar_t* homeRelative)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        std::wstring folder = Zel::WideFileName(value);
        // "/data//" becomes "/data", while a lone "/" is kept because the size has to exceed 1.
        while (folder.size() > 1 && folder.back() == L'/') {
            folder.pop_back();
        }
        return folder;
    }
    const std::wstring home = GetHomeDirectory();
    if (home.empty()) {
        return {};
    }
    // A home of "/" is dropped first, so the result is "/.config" and not "//.config".
    return (home == L"/" ? std::wstring() : home) + homeRelative;
}

// "/opt/x/bin/prog" gives bin "/opt/x/bin", program "prog" and root "/opt/x"; "/opt/x/prog" has
// "/opt/x" as both bin and root. "/bin/prog" gives root "/", and "bin/prog" gives root ".". An
// empty path, as after a failed readlink, gives "." for both folders and an empty program name.
ProgramTree FindProgramTree(const std::wstring& executablePath)
{
    ProgramTree tree;
    const size_t slash = executablePath.rfind(L'/');
    if (slash == std::wstring::npos) {
        tree.bin = L".";
        tree.program = executablePath;
    } else {
        tree.bin = slash == 0 ? L"/" : executablePath.substr(0, slash);
        tree.program = executablePath.substr(slash + 1);
    }
    tree.root = tree.bin;
    const size_t parentSlash = tree.bin.rfind(L'/');
    const std::wstring folderName = parentSlash == std::wstring::npos ? tree.bin : tree.bin.substr(parentSlash + 1);
    if (folderName == L"bin") {
        if (parentSlash == std::wstring::npos) {
            tree.root = L".";
        } else {
            tree.root = parentSlash == 0 ? L"/" : tree.bin.substr(0, parentSlash);
        }
    }
    return tree;
}

void DefineProgramAliases(const ProgramTree& tree)
{
    // With root "/opt/x" and program "prog", "res" is "/opt/x/share/prog", and "frameworks" and
    // "plugins" share "/opt/x/lib/prog". "shaders" and "log" are written in terms of "res" and
    // "bin", so they follow those.
    Path::SetAlias(L"bundle", tree.root);
    Path::SetAlias(L"res", Join(Join(tree.root, L"share"), tree.program));
    Path::SetAlias(L"frameworks", Join(Join(tree.root, L"lib"), tree.program));
    Path::SetAlias(L"bin", tree.bin);
    Path::SetAlias(L"plugins", Join(Join(tree.root, L"lib"), tree.program));
    Path::SetAlias(L"shaders", L"res:Shaders/CG");
    Path::SetAlias(L"log", L"bin:");
}

bool RaiseOpenFilesLimit()
{
    constexpr rlim_t kSoft = 4000;
    constexpr rlim_t kHard = 10000;
    rlimit current{};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0) {
        return false;
    }
    // Taking the larger value keeps a limit that is already higher; RLIM_INFINITY is the largest
    // value and survives as well.
    const rlimit wanted{std::max(current.rlim_cur, kSoft), std::max(current.rlim_max, kHard)};
    if (::setrlimit(RLIMIT_NOFILE, &wanted) == 0) {
        return true;
    }
    // Raising the hard limit takes privilege: raise the soft limit within it.
    const rlimit softOnly{std::min(wanted.rlim_cur, current.rlim_max), current.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &softOnly);
    // False although the soft limit may have gone up: with soft 1024 and hard 4096 the second call
    // asks for 4000 within 4096. With a hard limit of 2000 it asks for 2000.
    return false;
}

LinuxSystem* CreateLinuxSystem()
{
    LinuxSystemVersion = KernelVersion();
    PrepareToolkit();

    auto system = std::make_shared<LinuxSystem>();
    System::Install(system);
    // Created early, since every conversion through ConvertNSStringToWide looks it up.
    Zel::Singleton<Zel::StringService>::Create();

    SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
    Memory::Install(std::make_shared<WXWMemory>());
    SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
    SysTime::Install(std::make_shared<WXWSysTime>());
    MonitorService::Install(std::make_shared<LinuxMonitorService>());
    BlitterService::Install(std::make_shared<LinuxBlitterService>());

    DefineProgramAliases(FindProgramTree(Zel::WideFileName(ExecutablePath())));

    // Not fatal: the start goes on with whatever limit the system granted.
    if (!RaiseOpenFilesLimit()) {
        ZEL_LOG_INFO("error: could not set max file limit");
    }
    return system.get();
}
