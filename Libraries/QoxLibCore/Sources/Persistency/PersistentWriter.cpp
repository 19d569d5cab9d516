/*
 * Writes elements and attributes either into a tinyxml2 tree or straight through its printer, and
 * stores file names as attributes. Both writers format int, unsigned, float and double through the
 * same Number helper, so a value has the same text on either path. The tree writer tracks the open
 * elements on a stack, while the text writer leaves nesting to the printer. The file name
 * functions work on top of the writer interface and serve both.
 */
#include "Persistency/PersistentWriter.h"

#include <charconv>
#include <tinyxml2.h>

#include "File/ZelFileName.h"

namespace {

// A number in the document's own forms ("%d", "%u", "%.8g", "%.17g"),
// without its formatted printing, which dominates the writing of a large
// mapping, into a document or into its text alike.
class Number {
public:
    // Integers pass no format arguments; floating values pass a format and a precision, which go
    // on to std::to_chars unchanged.
    template <typename T, typename... Format>
    explicit Number(T value, Format... format)
    {
        // std::to_chars writes no terminator, so one byte is held back for it. The longest text
        // made here, a double such as -1.2345678901234567e-308, takes 24 characters and fits well
        // within the remaining 39.
        const std::to_chars_result end = std::to_chars(text_, text_ + sizeof(text_) - 1, value, format...);
        *end.ptr = '\0';
    }
    // The float is widened first and then cut to 8 significant digits, so 0.1f is written as 0.1
    // and not with the digits the widening brings out.
    static Number Of(float value) { return Number(static_cast<double>(value), std::chars_format::general, 8); }
    // 17 significant digits are enough to read the same double back; 0.1 is written as
    // 0.10000000000000001.
    static Number Of(double value) { return Number(value, std::chars_format::general, 17); }
    const char* Text() const noexcept { return text_; }

private:
    char text_[40];
};

} // namespace

// The caller's parent is the bottom entry of the stack. CloseElement keeps it there, so
// open_.back() has an element to return in every later call.
PersistentTreeWriter::PersistentTreeWriter(tinyxml2::XMLElement* parent) { open_.push_back(parent); }

void PersistentTreeWriter::OpenElement(const char* name) { open_.push_back(open_.back()->InsertNewChildElement(name)); }

void PersistentTreeWriter::Attribute(const char* name, const char* value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, int value)
{
    // The temporary Number lives until the end of this statement, and the library copies the text,
    // so no pointer to it remains.
    open_.back()->SetAttribute(name, Number(value).Text());
}
void PersistentTreeWriter::Attribute(const char* name, unsigned value)
{
    open_.back()->SetAttribute(name, Number(value).Text());
}
void PersistentTreeWriter::Attribute(const char* name, bool value) { open_.back()->SetAttribute(name, value); }
void PersistentTreeWriter::Attribute(const char* name, float value)
{
    open_.back()->SetAttribute(name, Number::Of(value).Text());
}
void PersistentTreeWriter::Attribute(const char* name, double value)
{
    open_.back()->SetAttribute(name, Number::Of(value).Text());
}

void PersistentTreeWriter::CloseElement()
{
    // The parent the writer was made for stays open.
    if (open_.size() > 1) {
        open_.pop_back();
    }
}

PersistentTextWriter::PersistentTextWriter(tinyxml2::XMLPrinter& printer) : printer_(printer) {}

// The false turns compact mode off. CloseElement passes the same, so the start and end of an
// element agree on line breaks and indentation.
void PersistentTextWriter::OpenElement(const char* name) { printer_.OpenElement(name, false); }

void PersistentTextWriter::Attribute(const char* name, const char* value) { printer_.PushAttribute(name, value); }
void PersistentTextWriter::Attribute(const char* name, int value) { printer_.PushAttribute(name, Number(value).Text()); }
void PersistentTextWriter::Attribute(const char* name, unsigned value)
{
    printer_.PushAttribute(name, Number(value).Text());
}
void PersistentTextWriter::Attribute(const char* name, bool value) { printer_.PushAttribute(name, value); }
void PersistentTextWriter::Attribute(const char* name, float value)
{
    printer_.PushAttribute(name, Number::Of(value).Text());
}
void PersistentTextWriter::Attribute(const char* name, double value)
{
    printer_.PushAttribute(name, Number::Of(value).Text());
}

void PersistentTextWriter::CloseElement() { printer_.CloseElement(false); }

namespace {

std::string BytesAttribute(const char* name)
{
    return std::string(name) + "_BYTES";
}

} // namespace

void WriteFileNameAttribute(PersistentWriter& writer, const char* name, std::wstring_view value)
{
    // The shown form is computed once, because it is both what gets written and what decides
    // whether the exact bytes are needed beside it.
    const std::wstring shown = Zel::ShownFileName(value);
    writer.Attribute(name, Zel::FileNameBytes(shown).c_str());
    if (shown != value) {
        writer.Attribute(BytesAttribute(name).c_str(), Zel::EscapedFileNameBytes(value).c_str());
    }
}

std::wstring ReadFileNameAttribute(const tinyxml2::XMLElement& element, const char* name)
{
    // The shown attribute is the one that counts as present: without it the result is empty, even
    // if a bytes attribute exists.
    const char* shown = element.Attribute(name);
    if (shown == nullptr) {
        return {};
    }
    const char* bytes = element.Attribute(BytesAttribute(name).c_str());
    const std::wstring wide = Zel::WideFileName(shown);
    return bytes != nullptr ? Zel::FileNameOfEscapedBytes(wide, bytes) : wide;
}
