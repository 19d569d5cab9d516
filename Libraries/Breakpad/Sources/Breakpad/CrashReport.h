#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Breakpad/CrashReporterSetup.h"

namespace Zel::Crash {

inline constexpr const char* kDumpRequestedReason = "dump requested";
// Upper bound of one dump request on the wire.
inline constexpr size_t kMaxDumpRequestBytes = 64 * 1024;

// One line of a report or settings file: backslash, CR and LF are escaped so a
// value cannot forge further lines.
std::string EscapeLine(std::string_view text);

// The annotation keys whose values are the attached files.
const std::vector<std::string>& AttachmentKeys();

// The part of every report that follows the backtrace: the annotations as
// key=value lines, then the attached files.
std::string RenderReportTrailer(const Annotations& annotations);

// The calling thread's state, sent by the client for an on-demand report.
struct DumpRequest {
    long pid = 0;
    std::vector<std::string> backtrace;
};

std::string EncodeDumpRequest(const DumpRequest& request);
std::optional<DumpRequest> DecodeDumpRequest(std::string_view message);

// A whole report of an on-demand dump.
std::string RenderDumpReport(const DumpRequest& request, const Annotations& annotations);

} // namespace Zel::Crash
