#pragma once

#include <string>
#include <string_view>

namespace Zel::Crash {

// Catches the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP)
// of this process, writes one report into the database folder with
// async-signal-safe calls only, then restores the default action and raises
// the signal again so the process ends as it would have.
//
// An exception that nobody catches is named on the standard error and in the
// report ("exception: '<name>', reason: '<what>'") before the process
// aborts: a NamedException by its name, another by its type.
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

    // The line the report gives the exception being thrown, without its
    // newline; empty when there is none.
    static std::string DescribeCurrentException();
};

} // namespace Zel::Crash
