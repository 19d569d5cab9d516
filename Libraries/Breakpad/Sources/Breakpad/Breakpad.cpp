#include "Breakpad/Breakpad.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "Breakpad/CrashReporter.h"
#include "Breakpad/WideText.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"

std::atomic<bool> g_crash_simulated{false};

namespace {

// Reports never leave the machine: the build has no crash-report server.
const char* const kUploadEndpoint = "";

constexpr int kMaxFrames = 128;

} // namespace

Breakpad::Breakpad(const std::wstring& handlerPath, const std::wstring& product, const std::wstring& logFile,
                   const std::wstring& preferencesFile, const std::wstring& settingsFile, const std::wstring& id,
                   const std::wstring& revision, const std::wstring& date, bool uploadsEnabled,
                   bool compressedUpload, bool rateLimit, const std::map<std::string, std::string>& extraAnnotations)
{
    using Zel::Crash::WideToUtf8;
    using Zel::FileNameBytes;
    InitCrashpad(FileNameBytes(handlerPath), WideToUtf8(product), FileNameBytes(logFile), FileNameBytes(preferencesFile),
                 FileNameBytes(settingsFile), WideToUtf8(id), WideToUtf8(revision), WideToUtf8(date), kUploadEndpoint,
                 uploadsEnabled, compressedUpload, rateLimit, extraAnnotations);
}

Breakpad::~Breakpad() = default;

bool Breakpad::Dump()
{
    bool expected = false;
    if (!g_crash_simulated.compare_exchange_strong(expected, true)) {
        return false;
    }
    if (CrashpadSimulateCrash()) {
        return true;
    }
    // Nothing was written: leave the one report to a later call.
    g_crash_simulated.store(false);
    return false;
}

void InitCrashpad(const std::string& handlerPath, const std::string& product, const std::string& logFile,
                  const std::string& preferencesFile, const std::string& settingsFile, const std::string& id,
                  const std::string& revision, const std::string& date, const std::string& uploadEndpoint,
                  bool uploadsEnabled, bool compressedUpload, bool rateLimit,
                  const std::map<std::string, std::string>& extraAnnotations)
{
    Zel::Crash::CrashReporterOptions options;
    options.handlerPath = handlerPath;
    options.product = product;
    options.logFile = logFile;
    options.preferencesFile = preferencesFile;
    options.settingsFile = settingsFile;
    options.id = id;
    options.revision = revision;
    options.date = date;
    options.uploadEndpoint = uploadEndpoint;
    options.uploadsEnabled = uploadsEnabled;
    options.compressedUpload = compressedUpload;
    options.rateLimit = rateLimit;
    options.extraAnnotations = extraAnnotations;
    Zel::Crash::CrashReporter::Instance()->Start(options, Zel::Crash::CacheEnvironment::FromProcess());
}

bool CrashpadSimulateCrash()
{
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    Zel::Crash::DumpRequest request;
    request.pid = static_cast<long>(::getpid());
    const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    if (symbols) {
        for (int i = 0; i < count; ++i) {
            request.backtrace.emplace_back(symbols.get()[i]);
        }
    }
    return Zel::Crash::CrashReporter::Instance()->RequestDump(request);
}

void RequestCrashReport() noexcept
{
    try {
        if (Breakpad* breakpad = T_Installable<Breakpad>::Get()) {
            breakpad->Dump();
        }
    } catch (...) {
        ZEL_LOG_ERROR("Crash report request failed");
    }
}
