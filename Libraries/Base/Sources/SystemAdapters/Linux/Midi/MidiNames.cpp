/*
 * Converts names between wide text and the length-limited UTF-8 of the MIDI system.
 */
#include "SystemAdapters/Linux/Midi/MidiNames.h"

#include "System/WideText.h"
#include "Tracing/ZelTraceText.h"

namespace {

constexpr std::size_t kMaxNameBytes = 63;

} // namespace

std::string MidiSystemName(std::string_view utf8)
{
    return std::string(utf8.substr(0, Zel::TraceText::Utf8Prefix(utf8.data(), utf8.size(), kMaxNameBytes)));
}

std::wstring MidiWideName(std::string_view utf8)
{
    return Utf8ToWide(utf8);
}

std::string MidiSystemName(std::wstring_view wide)
{
    // The converted temporary lives until the call has returned its own copy.
    return MidiSystemName(std::string_view(WideToUtf8(wide)));
}
