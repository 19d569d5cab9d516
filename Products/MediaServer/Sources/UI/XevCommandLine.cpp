/*
 * Applies the start-up arguments in two separate walks over the same stored list.
 * ApplyTraceOptions looks only for the trace switches and leaves a recorder behind; ApplyOptions
 * takes the rest, writing into the debug-variable table and the log and returning what start-up
 * needs later. Both walks begin at index 1, because entry 0 is the program path. Numeric values go
 * through ReadOptionValue, which logs bad text and returns nothing, so a caller just skips its
 * assignment.
 */
#include "UI/XevCommandLine.h"

#include <cerrno>
#include <cwchar>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>

#include "DebugVariables/ZelDebugVariables.h"
#include "Log/ZelLog.h"
#include "File/ZelFileName.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "Tracing/ZelTracingManager.h"

namespace {

// These two carry no leading dash, unlike the other options: "-startupdelay=5" does not match and
// is reported as unknown.
constexpr std::wstring_view kStartupDelay = L"startupdelay";
constexpr std::wstring_view kStartupDelayValue = L"startupdelay=";
constexpr std::wstring_view kForceCrash = L"-forcecrash";
constexpr std::wstring_view kForceCrashValue = L"-forcecrash=";

struct Decimal {
    // Nothing when the number does not fit 32 bits.
    std::optional<int32_t> value;
    // The text was more than blanks, a sign and digits (or had no digit).
    bool partial = false;
};

// The C library's decimal reading (blanks, a sign, digits; 0 when no digit
// starts the text).
Decimal ReadDecimal(const std::wstring& text)
{
    // wcstoll reports overflow through errno but does not clear it on success, so a stale ERANGE
    // would make a good number look too large.
    errno = 0;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    Decimal read;
    // Reading must consume the whole text: "12x" and "12 " both stop early and count as partial,
    // as does an empty string.
    read.partial = end == text.c_str() || *end != L'\0';
    // long long has at least 64 bits, so 2147483648 parses without ERANGE and only the range test
    // refuses it. The cast below therefore never narrows.
    if (errno != ERANGE && value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        read.value = static_cast<int32_t>(value);
    }
    return read;
}

// Nothing when the value is no whole number of 32 bits: the option is then
// ignored and what was in force stays.
std::optional<int32_t> ReadOptionValue(const std::wstring& option, const std::wstring& value)
{
    const Decimal number = ReadDecimal(value);
    // Tested before the range, so "99999999999x" is reported as malformed and not as too large.
    if (number.partial) {
        ZEL_LOG_ERROR("Warning: the value \"%s\" of the command-line option %s is not a whole number; ignored",
                      WideToUtf8(value).c_str(), WideToUtf8(option).c_str());
        return std::nullopt;
    }
    if (!number.value) {
        ZEL_LOG_ERROR("Ignoring the command-line option %s: the value %s does not fit 32 bits",
                      WideToUtf8(option).c_str(), WideToUtf8(value).c_str());
    }
    return number.value;
}

// Handled by ApplyTraceOptions before the others.
bool IsTraceOption(const std::wstring& argument)
{
    return argument == L"-trace" || argument == L"-trace-force";
}

} // namespace

XevCommandLine::XevCommandLine(int argc, const wchar_t* const* argv)
{
    if (argv == nullptr) {
        return;
    }
    for (int i = 0; i < argc; ++i) {
        // A null entry becomes an empty string rather than being dropped, so an option and the
        // value after it stay neighbours.
        arguments_.emplace_back(argv[i] != nullptr ? argv[i] : L"");
    }
}

XevCommandLine::XevCommandLine(std::vector<std::wstring> arguments) : arguments_(std::move(arguments)) {}

void XevCommandLine::ApplyTraceOptions(std::shared_ptr<Zel::TracingManager>& recorder,
                                       const std::string& traceFolder) const
{
    for (size_t i = 1; i < arguments_.size(); ++i) {
        const std::wstring& argument = arguments_[i];
        const bool force = argument == L"-trace-force";
        if (!force && argument != L"-trace") {
            continue;
        }
        try {
            // If the constructor throws, the assignment does not happen and the caller's recorder
            // stays as it was; the check after the loop then fills it if it is empty.
            recorder = std::make_shared<Zel::TracingManager>(traceFolder);
            if (force) {
                recorder->SetRecording(true);
            }
            static constexpr char kMain[] = "main";
            // The length leaves out the terminating null: 4 for "main".
            recorder->SetThreadName(kMain, sizeof kMain - 1);
        } catch (const std::system_error& error) {
            // Tracing is a diagnosis aid; without its writer the program still runs.
            ZEL_LOG_ERROR("Could not start the trace writer: %s", error.what());
        }
        // The first trace switch ends the search even when its recorder failed to start, so in
        // "-trace -trace-force" the second has no effect.
        break;
    }
    if (!recorder) {
        recorder = std::make_shared<Zel::TracingManager>();
    }
}

XevCommandLineOptions XevCommandLine::ApplyOptions(Zel::DebugVariables& variables, Zel::Log* log,
                                                   const SleepFunction& sleep) const
{
    XevCommandLineOptions options;
    const size_t count = arguments_.size();
    for (size_t i = 1; i < count; ++i) {
        const std::wstring& argument = arguments_[i];
        if (argument.starts_with(kStartupDelay)) {
            if (argument.starts_with(kStartupDelayValue)) {
                const std::optional<int32_t> seconds =
                    ReadOptionValue(argument, argument.substr(kStartupDelayValue.size()));
                // The sleep runs inside the loop, so options further right take effect only after
                // it returns. Zero and negative delays do not sleep.
                if (seconds && *seconds > 0 && sleep) {
                    sleep(std::chrono::seconds(*seconds));
                }
            }
        } else if (argument == L"-simple") {
            options.applicationMode = 1;
        } else if (argument == L"-fixture") {
            options.applicationMode = 0;
        } else if (argument == L"-nothreading") {
            variables.SetValue("threading", false);
        } else if (argument == L"-threading") {
            variables.SetValue("threading", true);
        } else if (argument == L"-forcelevel") {
            if (i + 1 < count) {
                // 300 gives level 44 (300 & 0xFF) while forcedLevelValue keeps 300; 255 gives
                // level -1 and keeps 255.
                if (const std::optional<int32_t> level = ReadOptionValue(argument, arguments_[i + 1])) {
                    // The level is a signed byte: only the low 8 bits count.
                    options.forcedLevel = static_cast<int8_t>(static_cast<uint8_t>(*level & 0xFF));
                    options.forcedLevelValue = *level;
                }
            }
            // The next argument is consumed even when it was rejected: in "-forcelevel -simple"
            // the second word is a bad value, not a mode switch.
            ++i;
        } else if (argument.starts_with(kForceCrash)) {
            // "-forcecrash" and "-forcecrash=" both give 1, "-forcecrash=3" gives 3. A malformed
            // number leaves the earlier setting.
            if (argument.starts_with(kForceCrashValue) && argument.size() > kForceCrashValue.size()) {
                if (const std::optional<int32_t> value =
                        ReadOptionValue(argument, argument.substr(kForceCrashValue.size()))) {
                    options.forcedCrash = *value;
                }
            } else {
                options.forcedCrash = 1;
            }
        } else if (argument == L"-citpdebug") {
            variables.SetValue("citpdebug", true);
        } else if (argument == L"-timecodedebug") {
            variables.SetValue("timecodedebug", true);
        } else if (argument == L"-loglevel") {
            if (i + 1 < count) {
                const std::optional<int32_t> level = ReadOptionValue(argument, arguments_[i + 1]);
                // Without a log the value is still read and skipped, so it is not taken for an
                // argument of its own.
                if (level && log != nullptr) {
                    log->SetLevel(*level);
                }
            }
            ++i;
        } else if (argument == L"-allowMultipleArtNetApplications") {
            variables.SetValue("allowMultipleArtNetApplications", true);
        } else if (argument == L"-artnetdebug") {
            variables.SetValue("artnetdebug", true);
        } else if (!IsTraceOption(argument)) {
            ZEL_LOG_ERROR("Warning: ignoring the unknown command-line argument \"%s\"", WideToUtf8(argument).c_str());
        }
    }
    return options;
}

std::string XevCommandLine::LogFolder()
{
    return Zel::FileNameBytes(Path(L"log:").GetCanonicalForm());
}

void XevCommandLine::SleepSeconds(std::chrono::seconds duration)
{
    std::this_thread::sleep_for(duration);
}
