#pragma once

#include <string>
#include <string_view>

namespace Zel::Crash {

// Catches the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP)
// of this process, writes one report into the database folder with
// async-signal-safe calls only, then restores the default action and raises
// the signal again so the process ends as it would have.
//
// The state lives in static storage: a signal handler can reach nothing else.
class FatalSignalHandler {
public:
    // trailer: the rendered annotations and attachments of every report.
    static bool Install(const std::string& databaseFolder, std::string_view trailer);
    // Puts back the actions that were set before Install.
    static void Uninstall();
    static bool IsInstalled();

    // "SIGSEGV" and so on; "signal" for others.
    static const char* SignalName(int signal);
};

} // namespace Zel::Crash
