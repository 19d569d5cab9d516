// The media server's command line as a launcher or a user gives it: the
// input's bytes, arguments separated by NUL, read by the main pass (the
// trace pass writes recordings and is left out).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DebugVariables/ZelDebugVariables.h"
#include "UI/XevCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> arguments{L"Pravion"};
    std::wstring argument;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(std::move(argument));
            argument.clear();
        } else {
            argument.push_back(static_cast<wchar_t>(data[i]));
        }
    }
    arguments.push_back(std::move(argument));
    const XevCommandLine commandLine(std::move(arguments));
    auto variables = std::make_unique<Zel::DebugVariables>();
    commandLine.ApplyOptions(*variables, nullptr, [](std::chrono::seconds) {});
    return 0;
}
