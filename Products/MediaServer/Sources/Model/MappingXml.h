#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <tinyxml2.h>

// Small helpers shared by the readers and writers of the control-mappings
// file. Values are stored as element text; no attributes are used.
namespace MappingXml {

// The element's name for messages; "(null)" when it has none.
inline const char* NameOf(const tinyxml2::XMLElement& element)
{
    const char* name = element.Name();
    return name != nullptr ? name : "(null)";
}

// The text conversions of the file: an integer as scanf "%d" reads it
// (leading white space skipped, trailing characters ignored); a boolean as
// such an integer (non-zero is true) or else exactly "true" or "false".
inline bool ToInteger(const char* text, int& value)
{
    return text != nullptr && std::sscanf(text, "%d", &value) == 1;
}

inline bool ToBool(const char* text, bool& value)
{
    int number = 0;
    if (ToInteger(text, number)) {
        value = number != 0;
        return true;
    }
    if (text != nullptr && (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0)) {
        value = text[0] == 't';
        return true;
    }
    return false;
}

// The integer text of the element's "Index" child, as the readers of cells,
// parameters and patches look for it; each reader logs the failures itself.
enum class IndexText { kRead, kMissing, kNotInteger };

inline IndexText QueryIndex(const tinyxml2::XMLElement& element, int& value)
{
    const tinyxml2::XMLElement* index = element.FirstChildElement("Index");
    if (index == nullptr) {
        return IndexText::kMissing;
    }
    return ToInteger(index->GetText(), value) ? IndexText::kRead : IndexText::kNotInteger;
}

inline tinyxml2::XMLElement* AppendElement(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent,
                                           const char* name)
{
    tinyxml2::XMLElement* child = document.NewElement(name);
    parent.InsertEndChild(child);
    return child;
}

inline void AppendText(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
                       const char* text)
{
    AppendElement(document, parent, name)->SetText(text);
}

inline void AppendInteger(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
                          int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    AppendText(document, parent, name, text);
}

inline void AppendFloat(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const char* name,
                        float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(value));
    AppendText(document, parent, name, text);
}

} // namespace MappingXml
