// "Configuration.xml" edited by hand: read into a fresh debug-variable table
// as the start-up does.
#include <cstddef>
#include <cstdint>

#include "DebugVariables/ZelDebugVariables.h"
#include "FuzzFolder.h"
#include "Model/Configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZelFuzz::FuzzFolder::Get().Write("Configuration.xml", data, size);
    Zel::DebugVariables table;
    Configuration::Load(table);
    return 0;
}
