#include "SystemAdapters/Linux/Midi/MidiNames.h"

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "Tracing/ZelTraceText.h"

namespace {

constexpr std::size_t kMaxNameBytes = 63;

const Zel::StringService& Strings()
{
    static const Zel::StringService fallback;
    const auto& installed = Zel::Singleton<Zel::StringService>::instance_;
    return installed ? *installed : fallback;
}

} // namespace

std::string MidiSystemName(std::string_view utf8)
{
    return std::string(utf8.substr(0, Zel::TraceText::Utf8Prefix(utf8.data(), utf8.size(), kMaxNameBytes)));
}

std::wstring MidiWideName(std::string_view utf8)
{
    return Strings().Convert(utf8);
}

std::string MidiSystemName(std::wstring_view wide)
{
    return MidiSystemName(std::string_view(Strings().Convert(wide)));
}
