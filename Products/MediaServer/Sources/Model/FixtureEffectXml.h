#pragma once

#include <cstdint>

#include <tinyxml.h>

// Reading rules shared by the elements of the fixture-effect libraries.
namespace FixtureEffectXml {

enum class IdResult {
    kRead,
    kMissing,
    kSyntaxError,
};

// The ID attribute as the wide "%d" scan reads it: leading blanks and a sign
// accepted, whatever follows the number ignored.
IdResult ReadId(const TiXmlElement& element, int32_t& id);

// A list starts at the first child element named name and goes on with every
// following sibling element, whatever its name; other nodes are skipped.
// read gets each element and its position from 1, and stops the walk by
// returning false. Returns false when read did.
template <typename Read>
bool ReadList(const TiXmlElement& parent, const char* name, Read&& read)
{
    int position = 1;
    for (const TiXmlElement* element = parent.FirstChildElement(name); element != nullptr;
         element = element->NextSiblingElement(), ++position) {
        if (!read(*element, position)) {
            return false;
        }
    }
    return true;
}

} // namespace FixtureEffectXml
