/*
 * Reads an element's ID as a decimal number, telling a missing one from a malformed one, and sets
 * the output only on success.
 */
#include "Model/FixtureEffectXml.h"

#include <cwchar>
#include <string>

#include "System/WideText.h"

FixtureEffectXml::IdResult FixtureEffectXml::ReadId(const TiXmlElement& element, int32_t& id)
{
    const char* text = element.Attribute("ID");
    if (text == nullptr) {
        return IdResult::kMissing;
    }
    const std::wstring wide = Utf8ToWide(text);
    int value = 0;
    // Leading blanks and trailing text are accepted: " 12ab" gives 12 and "0x10" gives 0. Text
    // without a leading number, or empty, is a syntax error.
    if (std::swscanf(wide.c_str(), L"%d", &value) != 1) {
        return IdResult::kSyntaxError;
    }
    id = value;
    return IdResult::kRead;
}
