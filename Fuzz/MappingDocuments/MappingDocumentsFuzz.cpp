// A mapping document ("Mapping.xml"), restored into an output manager that
// holds a mapping already, then saved again.
#include <cstddef>
#include <cstdint>
#include <tinyxml2.h>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS ||
        document.RootElement() == nullptr) {
        return 0;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* mapping = root->FirstChildElement("OUTPUTMANAGER");
    QoxOutputManager manager;
    manager.Init(nullptr);
    QoxOutputGroup* held = manager.CreateOutputGroup(false);
    held->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, true);
    manager.Restore(mapping != nullptr ? mapping : root);
    tinyxml2::XMLDocument out;
    tinyxml2::XMLElement* saved = out.NewElement("MIROVANE");
    out.InsertEndChild(saved);
    manager.Save(saved);
    return 0;
}
