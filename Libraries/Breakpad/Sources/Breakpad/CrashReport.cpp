/*
 * Defines the text forms shared by client and handler: the dump request on the wire and the report
 * on disk. Both are made of lines, so free text passes through EscapeLine before it is placed in
 * one. The client encodes a request, and the handler decodes it and renders the report, which ends
 * with the common trailer.
 */
#include "Breakpad/CrashReport.h"

#include <charconv>

namespace Zel::Crash {

namespace {

constexpr std::string_view kRequestTag = "dump\n";
constexpr std::string_view kPidTag = "pid=";

} // namespace

// A line break becomes a backslash and an "n". The backslash itself is doubled, so text that
// already held those two characters stays distinguishable from a real break.
std::string EscapeLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

const std::vector<std::string>& AttachmentKeys()
{
    static const std::vector<std::string> keys{"logfile", "preferencesfile", "settingsfile"};
    return keys;
}

std::string RenderReportTrailer(const Annotations& annotations)
{
    std::string out = "annotations:\n";
    for (const auto& [key, value] : annotations) {
        out += EscapeLine(key) + "=" + EscapeLine(value) + "\n";
    }
    out += "attachments:\n";
    for (const std::string& key : AttachmentKeys()) {
        const auto found = annotations.find(key);
        // An attachment without a path is left out here, though its annotation line remains.
        if (found != annotations.end() && !found->second.empty()) {
            out += key + "=" + EscapeLine(found->second) + "\n";
        }
    }
    return out;
}

// Pid 42 with the single frame "main" becomes the lines "dump", "pid=42" and "main", each ended by
// a line feed.
std::string EncodeDumpRequest(const DumpRequest& request)
{
    std::string out(kRequestTag);
    out += std::string(kPidTag) + std::to_string(request.pid) + "\n";
    for (const std::string& frame : request.backtrace) {
        out += EscapeLine(frame) + "\n";
    }
    return out;
}

std::optional<DumpRequest> DecodeDumpRequest(std::string_view message)
{
    if (message.size() > kMaxDumpRequestBytes || !message.starts_with(kRequestTag)) {
        return std::nullopt;
    }
    message.remove_prefix(kRequestTag.size());
    size_t end = message.find('\n');
    // The tag check also ensures that end is at least the tag's length, so the subtraction below
    // cannot wrap around.
    if (end == std::string_view::npos || !message.starts_with(kPidTag)) {
        return std::nullopt;
    }
    DumpRequest request;
    const std::string_view pidText = message.substr(kPidTag.size(), end - kPidTag.size());
    const auto [last, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), request.pid);
    // The number must fill the line: "42x" parses as 42 but stops early and is refused.
    if (error != std::errc() || last != pidText.data() + pidText.size() || request.pid <= 0) {
        return std::nullopt;
    }
    message.remove_prefix(end + 1);
    // Frames arrive escaped and stay so: they go into the report as they are.
    while (!message.empty()) {
        end = message.find('\n');
        // The last frame needs its line feed too; without it the message counts as cut off.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        request.backtrace.emplace_back(message.substr(0, end));
        message.remove_prefix(end + 1);
    }
    return request;
}

std::string RenderDumpReport(const DumpRequest& request, const Annotations& annotations)
{
    std::string out = std::string("reason: ") + kDumpRequestedReason + "\n";
    out += "pid: " + std::to_string(request.pid) + "\n";
    out += "backtrace:\n";
    for (const std::string& frame : request.backtrace) {
        // Not escaped again, as that would double the backslashes from EncodeDumpRequest.
        out += frame + "\n";
    }
    out += RenderReportTrailer(annotations);
    return out;
}

} // namespace Zel::Crash
