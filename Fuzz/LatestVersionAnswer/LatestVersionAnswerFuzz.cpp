// The web service's answer to the latest-version query, as any server on the
// way may send it: read into the version record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/LatestVersionAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool strings = [] {
        Zel::Singleton<Zel::StringService>::Create();
        return true;
    }();
    (void)strings;
    LatestVersionInfo latest;
    LatestVersionAnswer::Read(std::string_view(reinterpret_cast<const char*>(data), size), latest);
    return 0;
}
