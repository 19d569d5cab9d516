/*
 * Carries a crash reporter plan across a process start as plain text. One side flattens the plan
 * into an argument vector, the other reads such arguments back into HandlerSettings, and those
 * settings can then be rendered as key=value lines. Both directions share the prefixes below, so a
 * changed spelling stays in step. The client descriptor is appended separately, and parsing fails
 * without it.
 */
#include "Breakpad/HandlerCommandLine.h"

#include <charconv>
#include <string_view>

#include "Breakpad/CrashReport.h"

namespace Zel::Crash {

namespace {

constexpr std::string_view kDatabase = "--database=";
constexpr std::string_view kUrl = "--url=";
constexpr std::string_view kAnnotation = "--annotation=";
constexpr std::string_view kClientFd = "--client-fd=";

} // namespace

// The upload endpoint goes out even when empty, as "--url=". An empty plan.database is not caught
// here; ParseHandlerArguments refuses the resulting "--database=".
std::vector<std::string> BuildHandlerArguments(const std::string& handlerPath, const CrashReporterPlan& plan,
                                               const std::string& uploadEndpoint)
{
    std::vector<std::string> arguments{handlerPath};
    arguments.push_back(std::string(kDatabase) + plan.database.string());
    arguments.push_back(std::string(kUrl) + uploadEndpoint);
    // The map iterates in key order, so equal plans give equal argument vectors.
    for (const auto& [key, value] : plan.annotations) {
        arguments.push_back(std::string(kAnnotation) + key + "=" + value);
    }
    arguments.insert(arguments.end(), plan.handlerSwitches.begin(), plan.handlerSwitches.end());
    return arguments;
}

std::string ClientFdArgument(int fd) { return std::string(kClientFd) + std::to_string(fd); }

// Starts from default settings, so nothing survives from an earlier call. On failure, settings
// keeps whatever was read before the bad argument.
bool ParseHandlerArguments(const std::vector<std::string>& arguments, HandlerSettings& settings, std::string& error)
{
    settings = HandlerSettings{};
    for (const std::string& argument : arguments) {
        const std::string_view text(argument);
        if (text.starts_with(kDatabase)) {
            settings.database = text.substr(kDatabase.size());
        } else if (text.starts_with(kUrl)) {
            settings.url = text.substr(kUrl.size());
        } else if (text.starts_with(kAnnotation)) {
            const std::string_view pair = text.substr(kAnnotation.size());
            // Splits at the first "=", so a value may contain more of them: "note=a=b c" gives key
            // "note" and value "a=b c". This works because valid keys hold no "=".
            const size_t equals = pair.find('=');
            const std::string key(pair.substr(0, equals));
            if (equals == std::string_view::npos || !IsValidAnnotationKey(key)) {
                error = "bad annotation: " + argument;
                return false;
            }
            settings.annotations[key] = pair.substr(equals + 1);
        } else if (text == kNoUploadGzipSwitch) {
            settings.uploadGzip = false;
        } else if (text == kNoRateLimitSwitch) {
            settings.rateLimit = false;
        } else if (text.starts_with(kClientFd)) {
            const std::string_view number = text.substr(kClientFd.size());
            int fd = -1;
            // from_chars stops at the first non-digit without failing: "3x" yields 3, and only the
            // comparison of last with the end rejects it.
            const auto [last, failure] = std::from_chars(number.data(), number.data() + number.size(), fd);
            if (number.empty() || failure != std::errc() || last != number.data() + number.size() || fd < 0) {
                error = "bad client descriptor: " + argument;
                return false;
            }
            settings.clientFd = fd;
        } else {
            error = "unknown argument: " + argument;
            return false;
        }
    }
    // Checked after the loop because arguments may come in any order.
    if (settings.database.empty()) {
        error = "no database folder given";
        return false;
    }
    if (settings.clientFd < 0) {
        error = "no client descriptor given";
        return false;
    }
    return true;
}

// Keys are written unescaped, which relies on the parser having refused keys with "=" or control
// characters.
std::string RenderHandlerSettings(const HandlerSettings& settings, long handlerPid)
{
    std::string out = "pid=" + std::to_string(handlerPid) + "\n";
    out += "database=" + EscapeLine(settings.database) + "\n";
    out += "url=" + EscapeLine(settings.url) + "\n";
    out += std::string("upload_gzip=") + (settings.uploadGzip ? "1" : "0") + "\n";
    out += std::string("rate_limit=") + (settings.rateLimit ? "1" : "0") + "\n";
    for (const auto& [key, value] : settings.annotations) {
        out += "annotation." + key + "=" + EscapeLine(value) + "\n";
    }
    return out;
}

} // namespace Zel::Crash
