#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zel {
class DebugVariables;
class Log;
class TracingManager;
} // namespace Zel

// What the main pass found that start-up itself acts on later.
struct XevCommandLineOptions {
    // "-forcelevel": replaces the measured GPU level when 0 or more.
    int8_t forcedLevel = -1;
    // The number "-forcelevel" was given, whole; -1 when absent. As a signed
    // byte 255 reads as -1, "none": this keeps a forced 255 apart.
    int32_t forcedLevelValue = -1;
    // "-forcecrash": how the process ends right after the crash reporter starts.
    int32_t forcedCrash = 0;
    // "-simple" gives 1, "-fixture" 0; absent when neither was given.
    std::optional<uint8_t> applicationMode;
};

// The media server's command line: every argument, the program path first,
// kept as given so that a relaunch can hand it on unchanged.
//
// It is read in two passes. The trace options act first, before anything is
// traced; the other options act after the configuration file has been read
// into the debug-variable table, so that they override it. Matches are
// case-sensitive; unknown arguments are ignored. A value that is no whole
// number, or does not fit 32 bits, is logged and its option ignored: what
// was in force stays, and a diagnostic switch never ends the start-up.
class XevCommandLine {
public:
    using SleepFunction = std::function<void(std::chrono::seconds)>;

    XevCommandLine(int argc, const wchar_t* const* argv);
    explicit XevCommandLine(std::vector<std::wstring> arguments);

    const std::vector<std::wstring>& GetArguments() const noexcept { return arguments_; }

    // First pass. The first "-trace" or "-trace-force" installs a recorder
    // writing into traceFolder ("-trace-force" also switches recording on)
    // and names the calling thread "main". When recorder is still empty
    // afterwards, a recorder that records nothing is installed.
    void ApplyTraceOptions(std::shared_ptr<Zel::TracingManager>& recorder, const std::string& traceFolder) const;

    // Main pass: sets the debug variables and the log threshold (no log:
    // no threshold) and sleeps for "startupdelay=". Options given twice act
    // twice.
    XevCommandLineOptions ApplyOptions(Zel::DebugVariables& variables, Zel::Log* log,
                                       const SleepFunction& sleep = SleepSeconds) const;

    // The folder of the alias "log", as the trace recorder takes it.
    static std::string LogFolder();

    static void SleepSeconds(std::chrono::seconds duration);

private:
    std::vector<std::wstring> arguments_;
};
