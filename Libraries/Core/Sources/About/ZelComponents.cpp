/*
 * Filters a table compiled in from an include file by program name and hands the matches out as a
 * list or as rich text. The text is built from the list, so both hold the same components in the
 * same order.
 */
#include "About/ZelComponents.h"

namespace Zel {

namespace {

struct Row {
    const char* name;
    const char* licence;
    const char* address;
    const char* programs; // blank-separated, with a blank before and after
};

constexpr Row kRows[] = {
#include "ZelComponentList.inc"
};

std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        // Characters are looked at once each, so the ampersand that begins a replacement is not
        // escaped again.
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::vector<Component> LinkedComponents(std::string_view program)
{
    // The blanks on both sides make this a whole-word search: a row listing only "Depotry2" does
    // not match "Depotry".
    const std::string key = " " + std::string(program) + " ";
    std::vector<Component> components;
    for (const Row& row : kRows) {
        if (std::string_view(row.programs).find(key) != std::string_view::npos) {
            components.push_back({row.name, row.licence, row.address});
        }
    }
    return components;
}

std::string LinkedComponentsHtml(std::string_view program)
{
    std::string html = "<b>Outside components</b>";
    for (const Component& component : LinkedComponents(program)) {
        html += "<br>" + Escaped(component.name) + ", " + Escaped(component.licence) + ": <a href=\"" +
                component.address + "\">" + Escaped(component.address) + "</a>";
    }
    return html;
}

} // namespace Zel
