#pragma once

#include <cstdint>
#include <string>

#include "System/System.h"

// The kernel's version read at boot, packed as major << 16 | minor << 8 |
// patch (each part at most 255), for the displayers' version checks.
extern int32_t LinuxSystemVersion;

// System on Linux. Machine facts come from sysconf, /proc and the firmware
// tables under /sys; files and addresses open through xdg-open; programs
// start through posix_spawnp with argument vectors, never a shell.
class LinuxSystem final : public System {
public:
    int GetEndian() override;
    uint64_t GetPhysicalMemory() override;
    uint64_t GetApplicationMemory() override;
    int OpenFile(const std::wstring& path) override;
    std::wstring GetMachineName() override;
    std::wstring GetMachineModel() override;
    std::wstring GetMemorySize() override;
    std::wstring GetProcessorCount() override;
    std::wstring GetProcessorName() override;
    std::wstring GetOSVersion() override;
    std::wstring GetArchitecture() override;
    int LaunchApplication(const std::string& utf8Path) override;
    int LaunchApplicationWithArgument(const std::string& utf8Path, const std::string& utf8Argument) override;
    void PlatformHook(const std::wstring& text) override;
    // Looks in the tree's "bin" folder; a name with a '/' is never found.
    void GetPathForApplicationExecutable(const std::wstring& name, std::wstring& path) override;
    int OpenURL(const std::wstring& url) override;
    // SCHED_OTHER takes no static priority: levels 0 to 4 become the nice
    // values of kNiceValues, any other level the value of level 0.
    int SetThreadPriority(int level) override;
    const wchar_t* GetPlatformString() override;
    // Whether a process of that id exists (/proc/<pid>) and has not ended:
    // one that ended but was not reaped yet does not run.
    bool IsApplicationRunning(int processId) override;
    // "prefs": $XDG_CONFIG_HOME/Zelkor followed by the subfolder, created;
    // "userres": $XDG_DATA_HOME, "/", the company name and the subfolder.
    void SetupUserFolders(const std::wstring& subfolder) override;

    static constexpr int kNiceValues[5] = {19, 10, 0, -10, -20};

    // Where the firmware tables give the machine's model.
    static constexpr const char* kProductNameFile = "/sys/devices/virtual/dmi/id/product_name";
};

// Paths of the relocatable tree that holds the program: <root>/bin/<program>,
// resources in <root>/share/<program>, libraries and plug-ins in
// <root>/lib/<program>.
struct ProgramTree {
    std::wstring root;
    std::wstring bin;     // the folder that holds the executable
    std::wstring program; // the executable's name
};

// The tree of an executable: the root is the folder above "bin" when the
// executable lies in a folder of that name, else the executable's folder.
ProgramTree FindProgramTree(const std::wstring& executablePath);

// Defines "bundle", "res", "frameworks", "bin", "plugins", "shaders" and
// "log", in this order.
void DefineProgramAliases(const ProgramTree& tree);

// An XDG base folder without a trailing "/": the variable's value when it is
// absolute (relative values are invalid by the base-directory rules), else
// the home folder followed by homeRelative ("/.local/state"); empty when
// there is no home folder either.
std::wstring GetXdgFolder(const char* variable, const wchar_t* homeRelative);

// Sets the open-files limit to at least 4000 (soft) and 10000 (hard); a limit
// already higher is kept. False when the system refused.
bool RaiseOpenFilesLimit();

// Prepares the toolkit's image and log support, creates and installs the
// system and the other platform services (string, thread starter, memory,
// file system, time, monitors, blitter), defines the aliases of the program's
// tree and raises the open-files limit. The installed slot owns the result.
LinuxSystem* CreateLinuxSystem();
