#pragma once

#include <cstddef>

#include "DebugVariables/ZelDebugVariables.h"

// The advanced switches of "prefs:Configuration.xml", read once at start-up
// into the debug-variable table, where every other part reads them by name.
// The file is never written.
namespace Configuration {

// Into the installed table. True only when the file, its two enclosing
// elements and all six switches were found and every value was valid.
bool Load();
bool Load(Zel::DebugVariables& table);

// A boolean switch by name; the default when absent.
template <std::size_t N>
bool GetBool(const Zel::DebugVariables& table, const char (&name)[N], bool defaultValue)
{
    return table.GetBool(name, defaultValue);
}

} // namespace Configuration
