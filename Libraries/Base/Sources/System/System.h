#pragma once

#include <cstdint>
#include <string>

#include "Pointers/T_Installable.h"

// Facts and services of the operating system that have no portable form.
// Texts are wide unless they say UTF-8. Every fact query has a fixed answer
// when the system cannot give the fact; none reports an error.
class System : public T_Installable<System> {
public:
    ~System() override = default;

    // 0: little-endian; callers then convert multi-byte values to network order.
    virtual int GetEndian() = 0;
    // Installed memory in bytes; 1024 when unknown.
    virtual uint64_t GetPhysicalMemory() = 0;
    // Heap bytes in use, in whole mebibytes.
    virtual uint64_t GetApplicationMemory() = 0;
    // Opens the path with the system's default handler, passed as one
    // argument without a shell; the handler command's exit status.
    virtual int OpenFile(const std::wstring& path) = 0;
    virtual std::wstring GetMachineName() = 0;
    virtual std::wstring GetMachineModel() = 0;
    virtual std::wstring GetMemorySize() = 0;
    virtual std::wstring GetProcessorCount() = 0;
    virtual std::wstring GetProcessorName() = 0;
    virtual std::wstring GetOSVersion() = 0;
    virtual std::wstring GetArchitecture() = 0;
    // Starts the program in the background; 0 when it started, -1 otherwise.
    virtual int LaunchApplication(const std::string& utf8Path) = 0;
    virtual int LaunchApplicationWithArgument(const std::string& utf8Path, const std::string& utf8Argument) = 0;
    virtual void PlatformHook(const std::wstring& text) = 0;
    // The auxiliary executable of that name that ships with the program;
    // empty when there is none.
    virtual void GetPathForApplicationExecutable(const std::wstring& name, std::wstring& path) = 0;
    // The same operation as OpenFile, for web addresses.
    virtual int OpenURL(const std::wstring& url) = 0;
    // Levels 0 to 4 for the calling thread; the system call's result (0 on success).
    virtual int SetThreadPriority(int level) = 0;
    virtual const wchar_t* GetPlatformString() = 0;
    virtual bool IsApplicationRunning(int processId) = 0;
    // Defines the aliases "prefs" and "userres" for the product's folder,
    // a text that begins with "/".
    virtual void SetupUserFolders(const std::wstring& subfolder) = 0;
};
