#pragma once

#include <atomic>
#include <map>
#include <string>

#include "Pointers/T_Installable.h"

// Set by the first Breakpad::Dump that gets a report written, so a process
// writes at most one on-demand report.
extern std::atomic<bool> g_crash_simulated;

// The crash reporter as the programs see it: building one starts the handler
// process and the fatal-signal handler; install it with
// T_Installable<Breakpad>::Install. Reports stay on this machine.
class Breakpad : public T_Installable<Breakpad> {
public:
    Breakpad(const std::wstring& handlerPath, const std::wstring& product, const std::wstring& logFile,
             const std::wstring& preferencesFile, const std::wstring& settingsFile, const std::wstring& id,
             const std::wstring& revision, const std::wstring& date, bool uploadsEnabled, bool compressedUpload,
             bool rateLimit, const std::map<std::string, std::string>& extraAnnotations);
    ~Breakpad() override;

    // Writes one report of the running process without stopping it. True only
    // for the call that got the report written; every later call is false.
    bool Dump();
};

// Asks the installed crash reporter, if any, for its one report. Never throws:
// callers are already handling a failure (an escaping exception).
void RequestCrashReport() noexcept;

// Texts in UTF-8; an empty text means the item is not given.
void InitCrashpad(const std::string& handlerPath, const std::string& product, const std::string& logFile,
                  const std::string& preferencesFile, const std::string& settingsFile, const std::string& id,
                  const std::string& revision, const std::string& date, const std::string& uploadEndpoint,
                  bool uploadsEnabled, bool compressedUpload, bool rateLimit,
                  const std::map<std::string, std::string>& extraAnnotations);

// Has the handler write a report of the calling thread; the process goes on.
// True once the report is written.
bool CrashpadSimulateCrash();
