#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Zel {

// An outside component a program links, as its about box names it.
struct Component {
    std::string name;    // UTF-8
    std::string licence; // UTF-8
    std::string address;
};

// The components that the program of this name ("Pravion", "Mirovane",
// "QuorlNetMapper", "Depotry") links, in the order of the build's list
// (scripts/components.txt).
std::vector<Component> LinkedComponents(std::string_view program);

// The same as rich text for a toolkit label: a bold heading, then one line a
// component with its licence and a link to its address.
std::string LinkedComponentsHtml(std::string_view program);

} // namespace Zel
