/*
 * Converts a mapping between memory, the binary message and the XML file. Both readers put the
 * canvas and the windows through the same checks, and they return a whole mapping or nothing. The
 * message carries all the words of a window, while the file leaves out the selection, the blink
 * counter and the corners, which are worked out again on reading. Names and fields are paired in
 * tables that reading and writing share, so the two directions stay in step.
 */
#include "Quorl/QuorlMapping.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <tinyxml2.h>

#include "File/ZelAtomicSave.h"
#include "Log/ZelLog.h"
#include "Quorl/QuorlWire.h"

namespace Quorl {

namespace {

// The attributes of a window in the file, in word order after the two
// transient words and the corners (which are derived).
constexpr const char* kWindowAttributes[] = {"mapWidth", "mapHeight", "centreX", "centreY", "rotation",
                                             "verticalFlip", "horizontalFlip", "deviceId", "manufacturerId",
                                             "output", "segment", "pixelWidth", "pixelHeight", "templateId",
                                             "templateX", "templateY"};
// Words 0 and 1 are the selection and the blink counter, and 2 to 9 the corners. Attribute i is
// therefore word 10 + i: mapWidth is word 10 and templateY, the sixteenth, is word 25. A change to
// the word order in QuorlSamplingWindow must be matched here.
constexpr size_t kFirstStoredWord = 10;

// Ties an attribute's name to the record field it fills. One new row in a table covers both
// reading and writing, but it also makes the attribute required: a file without it is then
// refused.
template <typename Record>
struct Attribute {
    const char* name;
    int32_t Record::*field;
};

constexpr Attribute<QuorlTemplate> kTemplateAttributes[] = {
    {"id", &QuorlTemplate::id},
    {"centreX", &QuorlTemplate::centreX},
    {"centreY", &QuorlTemplate::centreY},
    {"rotation", &QuorlTemplate::rotation},
    {"cellsX", &QuorlTemplate::cellsX},
    {"cellsY", &QuorlTemplate::cellsY},
    {"cellWidth", &QuorlTemplate::cellWidth},
    {"cellHeight", &QuorlTemplate::cellHeight},
    {"interspaceX", &QuorlTemplate::interspaceX},
    {"interspaceY", &QuorlTemplate::interspaceY},
    {"horizontalFlip", &QuorlTemplate::horizontalFlip},
    {"verticalFlip", &QuorlTemplate::verticalFlip},
    {"deleted", &QuorlTemplate::deleted},
};

constexpr Attribute<QuorlDivisor> kDivisorAttributes[] = {
    {"deviceId", &QuorlDivisor::deviceId},
    {"manufacturerId", &QuorlDivisor::manufacturerId},
    {"count", &QuorlDivisor::count},
    {"horizontal", &QuorlDivisor::horizontal},
};

// Gaps of zero are allowed, cells of zero size are not. Rotation, flips and the deleted mark are
// taken with whatever integer they hold.
bool ValidTemplate(const QuorlTemplate& record)
{
    return record.id > 0 && record.cellsX >= 1 && record.cellsY >= 1 && record.cellsX <= QuorlTemplate::kMostCells &&
           record.cellsY <= QuorlTemplate::kMostCells && record.cellWidth >= 1 && record.cellHeight >= 1 &&
           record.interspaceX >= 0 && record.interspaceY >= 0;
}

// The lower bound is tested first, so the cast to size_t does not see a negative count.
bool ValidDivisor(const QuorlDivisor& record)
{
    return record.count >= 1 && static_cast<size_t>(record.count) <= kMostOutputs;
}

// Reads every attribute of the table into the record; false when one is
// missing or not an integer.
template <typename Record, size_t N>
bool ReadAttributes(const tinyxml2::XMLElement& element, const Attribute<Record> (&table)[N], Record& record,
                    std::string& missing)
{
    // Stops at the first failure with the record partly filled; ReadRecords then drops that
    // record.
    for (const Attribute<Record>& attribute : table) {
        int value = 0;
        if (element.QueryIntAttribute(attribute.name, &value) != tinyxml2::XML_SUCCESS) {
            missing = attribute.name;
            return false;
        }
        record.*attribute.field = value;
    }
    return true;
}

// Every element of the name below the root into records; false with the
// reason and the line at the first that is refused.
template <typename Record, size_t N>
bool ReadRecords(const tinyxml2::XMLElement& root, const char* name, const Attribute<Record> (&table)[N],
                 bool (*valid)(const Record&), const char* needs, std::vector<Record>& records, std::string& why,
                 int& line)
{
    // The line is noted before any check, so on a refusal it belongs to the refused element.
    // Elements of other names are passed over, and having none of this name is a success with no
    // records.
    for (const tinyxml2::XMLElement* element = root.FirstChildElement(name); element != nullptr;
         element = element->NextSiblingElement(name)) {
        line = element->GetLineNum();
        Record record;
        std::string missing;
        // Tested before the element is read, so a full list is accepted and the first element
        // beyond it is refused.
        if (records.size() >= kMostDevices) {
            why = std::string("more than 1024 of <") + name + ">";
            return false;
        }
        if (!ReadAttributes(*element, table, record, missing)) {
            why = std::string("<") + name + "> needs an integer " + missing;
            return false;
        }
        if (!valid(record)) {
            why = std::string("<") + name + "> needs " + needs;
            return false;
        }
        records.push_back(record);
    }
    return true;
}

// The counterpart of ReadAttributes: going through the same table, it writes each attribute that
// the reader will demand.
template <typename Record, size_t N>
void WriteAttributes(tinyxml2::XMLElement& element, const Attribute<Record> (&table)[N], const Record& record)
{
    for (const Attribute<Record>& attribute : table) {
        element.SetAttribute(attribute.name, record.*attribute.field);
    }
}

// Takes 64-bit values so that the file's numbers are judged before they are narrowed. A width of
// 4294967297 is refused here, whereas cut to 32 bits it would pass as 1.
bool ValidCanvas(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= QuorlMapping::kLargestCanvas && height <= QuorlMapping::kLargestCanvas;
}

// The product is formed in 64 bits, since 65536 x 65536 does not fit in 32. A mapped size of zero
// is valid: the sampler leaves such a window black but keeps its place in the buffer.
bool ValidWindow(const QuorlSamplingWindow& window)
{
    return window.pixelWidth > 0 && window.pixelHeight > 0 &&
           int64_t{window.pixelWidth} * window.pixelHeight <= kLargestOutput && window.mapWidth >= 0 &&
           window.mapHeight >= 0;
}

} // namespace

// Windows are compared by their words and in order, so a different selection, blink counter or
// corner makes two mappings unequal, as does the same set of windows in another order.
bool QuorlMapping::operator==(const QuorlMapping& other) const
{
    if (canvasWidth != other.canvasWidth || canvasHeight != other.canvasHeight || bilinear != other.bilinear ||
        windows.size() != other.windows.size() || templates != other.templates || divisors != other.divisors) {
        return false;
    }
    // The sizes are known to be equal by now, so one index serves both lists.
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].Words() != other.windows[i].Words()) {
            return false;
        }
    }
    return true;
}

// The body is the canvas width, the canvas height, the filter and the window count, followed by
// the words of each window. DecodeMapping reads in exactly this order, so the two must change
// together.
std::vector<uint8_t> EncodeMapping(const QuorlMapping& mapping)
{
    Writer writer(kMapping);
    writer.Signed(mapping.canvasWidth).Signed(mapping.canvasHeight).Signed(mapping.bilinear);
    writer.Word(static_cast<uint32_t>(mapping.windows.size()));
    for (const QuorlSamplingWindow& window : mapping.windows) {
        for (int32_t word : window.Words()) {
            writer.Signed(word);
        }
    }
    return writer.Finish();
}

std::optional<QuorlMapping> DecodeMapping(std::span<const uint8_t> message)
{
    const std::optional<Header> header = ReadHeader(message);
    if (!header || header->type != kMapping || header->length > kLargestMessage) {
        return std::nullopt;
    }
    Reader reader(message);
    // Steps over the two header words, which ReadHeader has already examined.
    reader.Word();
    reader.Word();
    QuorlMapping mapping;
    mapping.canvasWidth = reader.Signed();
    mapping.canvasHeight = reader.Signed();
    mapping.bilinear = reader.Signed();
    const uint32_t count = reader.Word();
    // The count must account for exactly the bytes that are left: 2 windows of 26 words need 2 x
    // 26 x 4 = 208 bytes, and one byte more or less is refused. This comes before the reserve, so
    // a false count cannot ask for a large allocation.
    if (!reader.Ok() || !ValidCanvas(mapping.canvasWidth, mapping.canvasHeight) ||
        count > kMostDevices * kMostOutputs || reader.Left() != size_t{count} * QuorlSamplingWindow::kWords * 4) {
        return std::nullopt;
    }
    mapping.windows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::array<int32_t, QuorlSamplingWindow::kWords> words{};
        for (int32_t& word : words) {
            word = reader.Signed();
        }
        QuorlSamplingWindow window = QuorlSamplingWindow::FromWords(words);
        // One bad window refuses the whole message; the windows decoded before it are dropped.
        if (!ValidWindow(window)) {
            return std::nullopt;
        }
        mapping.windows.push_back(window);
    }
    return mapping;
}

// A file whose size cannot be read, such as a missing one, is only logged. Later refusals also
// hand the file to KeepAsBad. Templates and divisors may be absent, which leaves their lists
// empty.
std::optional<QuorlMapping> ReadMappingFile(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        ZEL_LOG_ERROR("Quorl-Net mapping: cannot read \"%s\": %s", file.c_str(), error.message().c_str());
        return std::nullopt;
    }
    // The size is checked first because the whole file is then read into memory.
    if (size > kLargestMessage) {
        ZEL_LOG_ERROR("Quorl-Net mapping: \"%s\" has %ju bytes, more than %u", file.c_str(), size, kLargestMessage);
        Zel::KeepAsBad(file, "larger than 16 MiB");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tinyxml2::XMLDocument document;
    // Logs, sets the file aside and yields the empty result, so that each check below can leave
    // with a single return.
    const auto refuse = [&](const std::string& why, int line) -> std::optional<QuorlMapping> {
        ZEL_LOG_ERROR("Quorl-Net mapping: \"%s\" line %d: %s", file.c_str(), line, why.c_str());
        Zel::KeepAsBad(file, why);
        return std::nullopt;
    };
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return refuse(std::string("not XML: ") + document.ErrorStr(), document.ErrorLineNum());
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr || std::string(root->Name()) != "QuorlMapping") {
        return refuse("no <QuorlMapping> element", 1);
    }
    QuorlMapping mapping;
    int64_t width = 0;
    int64_t height = 0;
    if (root->QueryInt64Attribute("width", &width) != tinyxml2::XML_SUCCESS ||
        root->QueryInt64Attribute("height", &height) != tinyxml2::XML_SUCCESS || !ValidCanvas(width, height)) {
        return refuse("the canvas needs a width and a height of 1 to 16384", root->GetLineNum());
    }
    mapping.canvasWidth = static_cast<int32_t>(width);
    mapping.canvasHeight = static_cast<int32_t>(height);
    // Unlike the canvas size, the filter may be left out and then reads as off.
    mapping.bilinear = root->BoolAttribute("bilinear", false) ? 1 : 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Window"); element != nullptr;
         element = element->NextSiblingElement("Window")) {
        if (mapping.windows.size() >= kMostDevices * kMostOutputs) {
            return refuse("too many windows", element->GetLineNum());
        }
        // Starting from zeros leaves the window unselected with its blink counter at 0, as the
        // file holds neither.
        std::array<int32_t, QuorlSamplingWindow::kWords> words{};
        for (size_t i = 0; i < std::size(kWindowAttributes); ++i) {
            int value = 0;
            if (element->QueryIntAttribute(kWindowAttributes[i], &value) != tinyxml2::XML_SUCCESS) {
                return refuse(std::string("<Window> needs an integer ") + kWindowAttributes[i], element->GetLineNum());
            }
            words[kFirstStoredWord + i] = value;
        }
        QuorlSamplingWindow window = QuorlSamplingWindow::FromWords(words);
        if (!ValidWindow(window)) {
            return refuse("<Window> has no pixels or more than 65536", element->GetLineNum());
        }
        // The file has no corners, so they must be derived here from the centre, size and rotation
        // before the window is stored.
        window.UpdateCorners();
        mapping.windows.push_back(window);
    }
    std::string why;
    int line = 0;
    // Divisors are read only if the templates were accepted, so why and line describe the first
    // refusal.
    if (!ReadRecords(*root, "Template", kTemplateAttributes, ValidTemplate,
                     "an id, 1 to 1024 cells a side and cells of some size", mapping.templates, why, line) ||
        !ReadRecords(*root, "Divisor", kDivisorAttributes, ValidDivisor, "a count of 1 to 64", mapping.divisors, why,
                     line)) {
        return refuse(why, line);
    }
    return mapping;
}

int WriteMappingFile(const std::filesystem::path& file, const QuorlMapping& mapping)
{
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement("QuorlMapping");
    document.InsertEndChild(root);
    root->SetAttribute("width", mapping.canvasWidth);
    root->SetAttribute("height", mapping.canvasHeight);
    // Written as a boolean, so any value other than 0 comes back as 1.
    root->SetAttribute("bilinear", mapping.bilinear != 0);
    for (const QuorlSamplingWindow& window : mapping.windows) {
        tinyxml2::XMLElement* element = root->InsertNewChildElement("Window");
        // The first ten words are skipped: selection and blinking are passing states, and the
        // corners follow from the other values.
        const auto words = window.Words();
        for (size_t i = 0; i < std::size(kWindowAttributes); ++i) {
            element->SetAttribute(kWindowAttributes[i], words[kFirstStoredWord + i]);
        }
    }
    for (const QuorlTemplate& record : mapping.templates) {
        WriteAttributes(*root->InsertNewChildElement("Template"), kTemplateAttributes, record);
    }
    for (const QuorlDivisor& record : mapping.divisors) {
        WriteAttributes(*root->InsertNewChildElement("Divisor"), kDivisorAttributes, record);
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // A first mapping may go where the library has no folder for it yet.
    if (file.has_parent_path()) {
        // The error is not looked at; the result of the save below decides what is returned.
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
    }
    // CStrSize counts the closing zero, which must not reach the file: a text of 300 characters
    // reports 301.
    return Zel::SaveFileAtomically(file, std::string_view(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)))
               ? 0
               : -1;
}

} // namespace Quorl
