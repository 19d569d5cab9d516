// A control-mappings file a colleague hands the user: parsed and read into
// the mappings as a load does.
#include <cstddef>
#include <cstdint>

#include <tinyxml2.h>

#include "Model/ControlMappings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
        return 0;
    }
    ControlMappings mappings;
    mappings.Read(document);
    return 0;
}
