/*
 * Writes an object as one XML element and reads it back, attribute by attribute. Both outputs,
 * document tree and printer, are wrapped in a writer and meet in one Save, which opens the
 * element, lets saveContent fill it and closes it. Restore compares the element's name before it
 * calls restoreContent, which can fetch its values through the restoreAttribute overloads. Those
 * overloads end in one template that sorts the library's result codes, turns away numbers that are
 * not finite and touches the caller's variable after a good read alone.
 */
#include "Persistency/Persistent.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <tinyxml2.h>
#include <utility>

#include "Log/ZelLog.h"

namespace {

// The library's result codes, narrowed to the cases ReadAttribute handles differently. Other fails
// without a log line.
enum class Outcome { Read, Missing, WrongType, Other };

Outcome Classify(tinyxml2::XMLError result)
{
    switch (result) {
    case tinyxml2::XML_SUCCESS:
        return Outcome::Read;
    case tinyxml2::XML_NO_ATTRIBUTE:
        return Outcome::Missing;
    case tinyxml2::XML_WRONG_ATTRIBUTE_TYPE:
        return Outcome::WrongType;
    default:
        return Outcome::Other;
    }
}

template <typename T>
bool IsFiniteValue(const T& value)
{
    // Decided at compile time, so std::isfinite is not instantiated for int, unsigned or bool,
    // which have no infinity or NaN to find.
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(value);
    } else {
        return true;
    }
}

template <typename T, typename Query>
bool ReadAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name, T& value,
                   bool optional, const char* typeName, Query query)
{
    // A null element fails even for an optional attribute, and nothing is logged.
    if (element == nullptr) {
        return false;
    }
    // The query fills a local, so a failed read cannot disturb the caller's value: with value at 5
    // and the attribute text "abc", an int read returns false and value is still 5.
    T read{};
    Outcome outcome = Classify(query(element, name, &read));
    // A number that is not finite would spread through every later sum.
    if (outcome == Outcome::Read && !IsFiniteValue(read)) {
        // std::from_chars takes "inf" and "nan" for floating types, so such text arrives here as a
        // successful read and has to be turned into a failure.
        outcome = Outcome::WrongType;
    }
    switch (outcome) {
    case Outcome::Read:
        value = read;
        return true;
    case Outcome::Missing:
        if (optional) {
            // True here does not mean that something was read. The caller must have put its
            // default into value before the call.
            return true;
        }
        ZEL_LOG_INFO("Node name '%s' expected attribute '%s' of type %s", nodeName, name, typeName);
        return false;
    case Outcome::WrongType:
        ZEL_LOG_INFO("Node name '%s' expected attribute '%s' of type %s, but attribute has wrong type", nodeName,
                     name, typeName);
        return false;
    case Outcome::Other:
        break;
    }
    return false;
}

// A plain decimal number read whole, without the library's scanf: a mapping
// holds hundreds of thousands of them. Anything else (blanks, a sign of
// "+", hexadecimal, trailing text, out of range) is left to the library's
// own reading, so every text reads as it always did.
template <typename T>
tinyxml2::XMLError QueryNumber(const tinyxml2::XMLElement* element, const char* name, T* value)
{
    // The element is dereferenced without a check; ReadAttribute has already turned null away
    // before it runs the query.
    const tinyxml2::XMLAttribute* attribute = element->FindAttribute(name);
    if (attribute == nullptr) {
        return tinyxml2::XML_NO_ATTRIBUTE;
    }
    const char* text = attribute->Value();
    const char* end = text + std::strlen(text);
    T read{};
    const auto [stop, error] = std::from_chars(text, end, read);
    // The whole text must have been used. "12" stops at its end and is taken here; "12px" stops at
    // the "p" and falls through to the library. So does "-1" for an unsigned, because from_chars
    // accepts no minus sign there.
    if (error == std::errc() && stop == end && stop != text) {
        *value = read;
        return tinyxml2::XML_SUCCESS;
    }
    // The type picks the library's query at compile time. Float is the final else, so a further
    // number type needs a branch of its own above it.
    if constexpr (std::is_same_v<T, int>) {
        return attribute->QueryIntValue(value);
    } else if constexpr (std::is_same_v<T, unsigned>) {
        return attribute->QueryUnsignedValue(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return attribute->QueryDoubleValue(value);
    } else {
        return attribute->QueryFloatValue(value);
    }
}

} // namespace

Persistent::Persistent(std::string nodeName) : nodeName_(std::move(nodeName)) {}

void Persistent::Save(tinyxml2::XMLElement* parent) const
{
    // Save returns nothing, so a caller is not told that a null parent left the object unwritten.
    if (parent == nullptr || parent->GetDocument() == nullptr) {
        return;
    }
    PersistentTreeWriter writer(parent);
    Save(writer);
}

void Persistent::Save(tinyxml2::XMLPrinter& printer) const
{
    // The writer keeps a reference to the printer and lives for this call alone; the text stays in
    // the caller's printer.
    PersistentTextWriter writer(printer);
    Save(writer);
}

void Persistent::Save(PersistentWriter& writer) const
{
    // The order matters: attributes go to the element opened last, so saveContent must run between
    // open and close. It must also close each child it opens, or the CloseElement here would end
    // that child instead of this object's element.
    writer.OpenElement(nodeName_.c_str());
    saveContent(writer);
    writer.CloseElement();
}

bool Persistent::Restore(const tinyxml2::XMLElement* element)
{
    if (element == nullptr) {
        return false;
    }
    // The comparison is exact, upper and lower case included.
    if (std::strcmp(element->Name(), nodeName_.c_str()) != 0) {
        ZEL_LOG_INFO("Node name '%s' expected but '%s' found", nodeName_.c_str(), element->Name());
        return false;
    }
    return restoreContent(element);
}

bool Persistent::FromString(const std::string& text)
{
    // The document is local and its elements die with it, so restoreContent must copy what it
    // needs and keep no pointer into the tree.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    const tinyxml2::XMLElement* master = document.FirstChildElement("CLIPBOARDDATA");
    if (master == nullptr) {
        ZEL_LOG_INFO("could not find master node");
        return false;
    }
    const tinyxml2::XMLElement* child = master->FirstChildElement();
    if (child == nullptr) {
        ZEL_LOG_INFO("could not find any child elements");
        return false;
    }
    // Goes straight to restoreContent, not through Restore, so the child's name is not compared
    // with nodeName_.
    return restoreContent(child);
}

bool Persistent::HasChildElements(const tinyxml2::XMLElement* element)
{
    if (element == nullptr || element->FirstChildElement() == nullptr) {
        ZEL_LOG_INFO("empty node");
        return false;
    }
    return true;
}

bool Persistent::restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                  int& value, bool optional)
{
    // The type name is text for the log; the reading itself is chosen by the QueryNumber instance
    // passed along.
    return ReadAttribute(nodeName, element, name, value, optional, "int",
                         QueryNumber<int>);
}

bool Persistent::restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                  unsigned& value, bool optional)
{
    return ReadAttribute(nodeName, element, name, value, optional, "unsigned",
                         QueryNumber<unsigned>);
}

bool Persistent::restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                  bool& value, bool optional)
{
    // Bool goes to the library directly, since std::from_chars has no overload for it. The lambda
    // gives the member function the argument order that ReadAttribute calls.
    return ReadAttribute(nodeName, element, name, value, optional, "bool",
                         [](const tinyxml2::XMLElement* e, const char* n, bool* v) { return e->QueryBoolAttribute(n, v); });
}

bool Persistent::restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                  double& value, bool optional)
{
    return ReadAttribute(nodeName, element, name, value, optional, "double",
                         QueryNumber<double>);
}

bool Persistent::restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                  float& value, bool optional)
{
    return ReadAttribute(nodeName, element, name, value, optional, "float",
                         QueryNumber<float>);
}

bool Persistent::restoreAttribute(const tinyxml2::XMLElement* element, const char* name, int& value,
                                  bool optional) const
{
    // The leading const char* selects the static overload, so this does not call itself. The
    // member forms just add the object's own name for the log.
    return restoreAttribute(nodeName_.c_str(), element, name, value, optional);
}

bool Persistent::restoreAttribute(const tinyxml2::XMLElement* element, const char* name, unsigned& value,
                                  bool optional) const
{
    return restoreAttribute(nodeName_.c_str(), element, name, value, optional);
}

bool Persistent::restoreAttribute(const tinyxml2::XMLElement* element, const char* name, bool& value,
                                  bool optional) const
{
    return restoreAttribute(nodeName_.c_str(), element, name, value, optional);
}

bool Persistent::restoreAttribute(const tinyxml2::XMLElement* element, const char* name, double& value,
                                  bool optional) const
{
    return restoreAttribute(nodeName_.c_str(), element, name, value, optional);
}

bool Persistent::restoreAttribute(const tinyxml2::XMLElement* element, const char* name, float& value,
                                  bool optional) const
{
    return restoreAttribute(nodeName_.c_str(), element, name, value, optional);
}
