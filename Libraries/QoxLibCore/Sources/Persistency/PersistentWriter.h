#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLElement;
class XMLPrinter;
} // namespace tinyxml2

// Where a persistent object writes its element: attributes of the element
// opened last, then its children, each closed before its parent. Written into
// a document tree (kept in memory) or straight into the text of a document,
// which saves a whole mapping without building the tree first.
class PersistentWriter {
public:
    virtual ~PersistentWriter() = default;
    PersistentWriter() = default;
    PersistentWriter(const PersistentWriter&) = delete;
    PersistentWriter& operator=(const PersistentWriter&) = delete;

    virtual void OpenElement(const char* name) = 0;
    // Attributes belong to the element opened last and come before its children.
    virtual void Attribute(const char* name, const char* value) = 0;
    virtual void Attribute(const char* name, int value) = 0;
    virtual void Attribute(const char* name, unsigned value) = 0;
    virtual void Attribute(const char* name, bool value) = 0;
    virtual void Attribute(const char* name, float value) = 0;
    virtual void Attribute(const char* name, double value) = 0;
    virtual void CloseElement() = 0;
};

// Appends the elements as children of a document's element.
class PersistentTreeWriter final : public PersistentWriter {
public:
    explicit PersistentTreeWriter(tinyxml2::XMLElement* parent);

    void OpenElement(const char* name) override;
    void Attribute(const char* name, const char* value) override;
    void Attribute(const char* name, int value) override;
    void Attribute(const char* name, unsigned value) override;
    void Attribute(const char* name, bool value) override;
    void Attribute(const char* name, float value) override;
    void Attribute(const char* name, double value) override;
    void CloseElement() override;

private:
    std::vector<tinyxml2::XMLElement*> open_;
};

// Prints the elements as the document's own printer prints the same tree,
// byte for byte, numbers included.
class PersistentTextWriter final : public PersistentWriter {
public:
    explicit PersistentTextWriter(tinyxml2::XMLPrinter& printer);

    void OpenElement(const char* name) override;
    void Attribute(const char* name, const char* value) override;
    void Attribute(const char* name, int value) override;
    void Attribute(const char* name, unsigned value) override;
    void Attribute(const char* name, bool value) override;
    void Attribute(const char* name, float value) override;
    void Attribute(const char* name, double value) override;
    void CloseElement() override;

private:
    tinyxml2::XMLPrinter& printer_;
};

// A file name as an attribute, byte for byte: the name as a window shows
// it, and beside it, when that differs, its bytes in the attribute of the
// name followed by "_BYTES" (each byte outside UTF-8 and each "%" as "%XX"),
// so that the document stays well-formed XML and readers of before still
// read the shown name. Reading takes the bytes when they are what the shown
// name shows, else the shown name, also one of raw bytes as files of before
// hold it; empty when the attribute is missing.
void WriteFileNameAttribute(PersistentWriter& writer, const char* name, std::wstring_view value);
std::wstring ReadFileNameAttribute(const tinyxml2::XMLElement& element, const char* name);
