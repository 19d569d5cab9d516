#pragma once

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
