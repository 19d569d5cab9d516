#pragma once

#include <string>

#include "Persistency/PersistentWriter.h"

namespace tinyxml2 {
class XMLElement;
class XMLPrinter;
} // namespace tinyxml2

// Base of every model class stored in the mapping document: it knows its
// element's name and writes and reads its own attributes and children.
class Persistent {
public:
    explicit Persistent(std::string nodeName);
    virtual ~Persistent() = default;
    Persistent(const Persistent&) = default;
    Persistent& operator=(const Persistent&) = default;

    // Reads a clipboard document: the first child of its "CLIPBOARDDATA".
    virtual bool FromString(const std::string& text);
    // Writes the attributes of the element opened for this object, then its children.
    virtual void saveContent(PersistentWriter& writer) const = 0;
    virtual bool restoreContent(const tinyxml2::XMLElement* element) = 0;

    // Appends this object's element as the last child of the parent.
    void Save(tinyxml2::XMLElement* parent) const;
    // Prints this object's element where the printer stands, as the printer
    // prints the same element saved into a document.
    void Save(tinyxml2::XMLPrinter& printer) const;
    void Save(PersistentWriter& writer) const;
    // Refuses an element of another name without reading it.
    bool Restore(const tinyxml2::XMLElement* element);

    const std::string& GetNodeName() const { return nodeName_; }

    // A missing optional attribute leaves the value as it was; a malformed
    // one fails even when optional. Non-finite numbers count as malformed.
    bool restoreAttribute(const tinyxml2::XMLElement* element, const char* name, int& value,
                          bool optional = false) const;
    bool restoreAttribute(const tinyxml2::XMLElement* element, const char* name, unsigned& value,
                          bool optional = false) const;
    bool restoreAttribute(const tinyxml2::XMLElement* element, const char* name, bool& value,
                          bool optional = false) const;
    bool restoreAttribute(const tinyxml2::XMLElement* element, const char* name, double& value,
                          bool optional = false) const;
    bool restoreAttribute(const tinyxml2::XMLElement* element, const char* name, float& value,
                          bool optional = false) const;

    static bool restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                 int& value, bool optional = false);
    static bool restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                 unsigned& value, bool optional = false);
    static bool restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                 bool& value, bool optional = false);
    static bool restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                 double& value, bool optional = false);
    static bool restoreAttribute(const char* nodeName, const tinyxml2::XMLElement* element, const char* name,
                                 float& value, bool optional = false);

    // True when the element has at least one child element; logs "empty node" otherwise.
    static bool HasChildElements(const tinyxml2::XMLElement* element);

private:
    std::string nodeName_;
};
