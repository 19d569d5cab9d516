#include "Persistency/PersistentWriter.h"

#include <charconv>
#include <tinyxml2.h>

namespace {

// The printer's own number forms ("%d", "%u", "%.8g", "%.17g"), without its
// formatted printing, which dominates the writing of a large mapping.
template <typename T, typename... Format>
void Push(tinyxml2::XMLPrinter& printer, const char* name, T value, Format... format)
{
    char text[40];
    const std::to_chars_result end = std::to_chars(text, text + sizeof(text) - 1, value, format...);
    *end.ptr = '\0';
    printer.PushAttribute(name, text);
}

} // namespace

PersistentTreeWriter::PersistentTreeWriter(tinyxml2::XMLElement* parent) { open_.push_back(parent); }

void PersistentTreeWriter::OpenElement(const char* name) { open_.push_back(open_.back()->InsertNewChildElement(name)); }

void PersistentTreeWriter::Attribute(const char* name, const char* value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, int value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, unsigned value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, bool value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, float value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, double value) { open_.back()->SetAttribute(name, value); }

void PersistentTreeWriter::CloseElement()
{
    // The parent the writer was made for stays open.
    if (open_.size() > 1) {
        open_.pop_back();
    }
}

PersistentTextWriter::PersistentTextWriter(tinyxml2::XMLPrinter& printer) : printer_(printer) {}

void PersistentTextWriter::OpenElement(const char* name) { printer_.OpenElement(name, false); }

void PersistentTextWriter::Attribute(const char* name, const char* value) { printer_.PushAttribute(name, value); }
void PersistentTextWriter::Attribute(const char* name, int value) { Push(printer_, name, value); }
void PersistentTextWriter::Attribute(const char* name, unsigned value) { Push(printer_, name, value); }
void PersistentTextWriter::Attribute(const char* name, bool value) { printer_.PushAttribute(name, value); }
void PersistentTextWriter::Attribute(const char* name, float value)
{
    Push(printer_, name, static_cast<double>(value), std::chars_format::general, 8);
}
void PersistentTextWriter::Attribute(const char* name, double value)
{
    Push(printer_, name, value, std::chars_format::general, 17);
}

void PersistentTextWriter::CloseElement() { printer_.CloseElement(false); }
