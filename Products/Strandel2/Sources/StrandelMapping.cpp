/*
 * Reads the fixture library and the mapping from XML into plain structures, refusing a whole file
 * at its first error. Both loaders take the same path: ReadText fetches the bytes, Parse checks
 * the root element, and ReadBounded checks each number. The library has to be loaded first,
 * because Mapping::Load turns type names into pointers into it.
 */
#include "StrandelMapping.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <tinyxml2.h>

#include "Log/ZelLog.h"

namespace Strandel {

namespace {

// The file's text, or nothing (logged) when it is missing, too large or unreadable.
std::optional<std::string> ReadText(const std::filesystem::path& file)
{
    // With an error_code, file_size reports a missing file here instead of throwing.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        ZEL_LOG_ERROR("LED mapping: cannot read \"%s\": %s", file.c_str(), error.message().c_str());
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is never pulled into memory; exactly 16 MiB
    // still passes.
    if (size > kLargestFile) {
        ZEL_LOG_ERROR("LED mapping: \"%s\" has %ju bytes, more than %ju", file.c_str(), size, kLargestFile);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that failed to open has failbit set without eofbit, so it ends up here rather than
    // passing as an empty text.
    if (!in.good() && !in.eof()) {
        ZEL_LOG_ERROR("LED mapping: cannot read \"%s\"", file.c_str());
        return std::nullopt;
    }
    return text;
}

bool Parse(const std::filesystem::path& file, const std::string& text, tinyxml2::XMLDocument& document,
           const char* rootName)
{
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("LED mapping: \"%s\" is not XML: %s", file.c_str(), document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // The root's name tells the two kinds of file apart, so a library handed over as a mapping is
    // refused. The comparison is case-sensitive.
    if (root == nullptr || std::string(root->Name()) != rootName) {
        ZEL_LOG_ERROR("LED mapping: \"%s\" has no <%s> element", file.c_str(), rootName);
        return false;
    }
    return true;
}

// An integer attribute inside [lowest, highest]; logs the file, the element
// (with its line) and the attribute otherwise.
bool ReadBounded(const std::filesystem::path& file, const tinyxml2::XMLElement& element, const char* attribute,
                 int64_t lowest, int64_t highest, int64_t& value)
{
    // Fails for a missing attribute as well as for one that is no integer. Reading 64 bits lets
    // the range check see the real number: universe 70000 is refused rather than wrapped to 4464
    // by a later cast.
    if (element.QueryInt64Attribute(attribute, &value) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("LED mapping: \"%s\" line %d: <%s> needs an integer %s", file.c_str(), element.GetLineNum(),
                      element.Name(), attribute);
        return false;
    }
    if (value < lowest || value > highest) {
        ZEL_LOG_ERROR("LED mapping: \"%s\" line %d: <%s> %s=%lld is outside %lld..%lld", file.c_str(),
                      element.GetLineNum(), element.Name(), attribute, static_cast<long long>(value),
                      static_cast<long long>(lowest), static_cast<long long>(highest));
        return false;
    }
    return true;
}

} // namespace

std::optional<FixtureLibrary> FixtureLibrary::Load(const std::filesystem::path& file)
{
    const std::optional<std::string> text = ReadText(file);
    tinyxml2::XMLDocument document;
    // text is tested first, as Parse is given its contents.
    if (!text || !Parse(file, *text, document, "StrandelFixtures")) {
        return std::nullopt;
    }
    FixtureLibrary library;
    // Whole pixels only: 512 / 3 = 170, so a type's 510 channels fit in one universe.
    constexpr int64_t kMostPixels = kChannelsPerUniverse / kChannelsPerPixel;
    for (const tinyxml2::XMLElement* typeElement = document.RootElement()->FirstChildElement("FixtureType");
         typeElement != nullptr; typeElement = typeElement->NextSiblingElement("FixtureType")) {
        FixtureType type;
        const char* name = typeElement->Attribute("name");
        if (name == nullptr || *name == '\0') {
            ZEL_LOG_ERROR("LED mapping: \"%s\" line %d: <FixtureType> needs a name", file.c_str(),
                          typeElement->GetLineNum());
            return std::nullopt;
        }
        type.name = name;
        for (const tinyxml2::XMLElement* pixel = typeElement->FirstChildElement("Pixel"); pixel != nullptr;
             pixel = pixel->NextSiblingElement("Pixel")) {
            int64_t x = 0;
            int64_t y = 0;
            // Offsets can't be negative, so a fixture's x and y are the lowest its pixels can
            // reach.
            if (!ReadBounded(file, *pixel, "x", 0, kLargestCanvasSide - 1, x) ||
                !ReadBounded(file, *pixel, "y", 0, kLargestCanvasSide - 1, y)) {
                return std::nullopt;
            }
            type.pixels.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
        }
        // The upper limit also keeps lastChannel in Mapping::Load at 1 or more.
        if (type.pixels.empty() || static_cast<int64_t>(type.pixels.size()) > kMostPixels) {
            ZEL_LOG_ERROR("LED mapping: \"%s\" line %d: <FixtureType name=\"%s\"> has %zu pixels, not 1..%lld",
                          file.c_str(), typeElement->GetLineNum(), name, type.pixels.size(),
                          static_cast<long long>(kMostPixels));
            return std::nullopt;
        }
        library.types_.push_back(std::move(type));
    }
    return library;
}

// Compares names exactly, and the first of several types with the same name wins. The pointer
// leads into types_, so it holds only while the library lives and its list is unchanged.
const FixtureType* FixtureLibrary::Find(const std::string& name) const
{
    for (const FixtureType& type : types_) {
        if (type.name == name) {
            return &type;
        }
    }
    return nullptr;
}

std::optional<Mapping> Mapping::Load(const std::filesystem::path& file, std::shared_ptr<const FixtureLibrary> library)
{
    // No type name could be resolved without a library. This exit writes no log line.
    if (!library) {
        return std::nullopt;
    }
    const std::optional<std::string> text = ReadText(file);
    tinyxml2::XMLDocument document;
    if (!text || !Parse(file, *text, document, "StrandelMapping")) {
        return std::nullopt;
    }
    const tinyxml2::XMLElement& root = *document.RootElement();
    Mapping mapping;
    int64_t width = 0;
    int64_t height = 0;
    if (!ReadBounded(file, root, "width", 1, kLargestCanvasSide, width) ||
        !ReadBounded(file, root, "height", 1, kLargestCanvasSide, height)) {
        return std::nullopt;
    }
    mapping.width = static_cast<int32_t>(width);
    mapping.height = static_cast<int32_t>(height);

    const tinyxml2::XMLElement* artNet = root.FirstChildElement("ArtNet");
    const char* destination = artNet != nullptr ? artNet->Attribute("destination") : nullptr;
    boost::system::error_code error;
    if (destination != nullptr) {
        mapping.destination = boost::asio::ip::make_address_v4(destination, error);
    }
    // error stays clear when there is no destination to parse, so the missing element or attribute
    // needs its own test.
    if (destination == nullptr || error) {
        ZEL_LOG_ERROR("LED mapping: \"%s\": <ArtNet> needs a destination IPv4 address", file.c_str());
        return std::nullopt;
    }

    // A mapping without any Fixture element still loads, with an empty list.
    for (const tinyxml2::XMLElement* element = root.FirstChildElement("Fixture"); element != nullptr;
         element = element->NextSiblingElement("Fixture")) {
        const char* typeName = element->Attribute("type");
        const FixtureType* type = typeName != nullptr ? library->Find(typeName) : nullptr;
        if (type == nullptr) {
            ZEL_LOG_ERROR("LED mapping: \"%s\" line %d: <Fixture> names no type of the fixture library",
                          file.c_str(), element->GetLineNum());
            return std::nullopt;
        }
        int64_t x = 0;
        int64_t y = 0;
        int64_t universe = 0;
        int64_t channel = 0;
        // Highest 1-based start that leaves room for the whole fixture: one pixel may start at 510
        // and fill 510 to 512, while 170 pixels may start no later than 3.
        const auto lastChannel = static_cast<int64_t>(kChannelsPerUniverse - type->pixels.size() * kChannelsPerPixel + 1);
        if (!ReadBounded(file, *element, "x", 0, width - 1, x) || !ReadBounded(file, *element, "y", 0, height - 1, y) ||
            !ReadBounded(file, *element, "universe", 0, kLargestUniverse, universe) ||
            !ReadBounded(file, *element, "channel", 1, lastChannel, channel)) {
            return std::nullopt;
        }
        // The bounds above cover only the fixture's origin. On a canvas 100 wide, x = 98 with a
        // pixel offset of 2 gives 100, one past the last column, and is refused. ArtDmxOutput
        // computes its frame offsets without checking again, so it depends on this loop.
        for (const PixelOffset& pixel : type->pixels) {
            if (x + pixel.x >= width || y + pixel.y >= height) {
                ZEL_LOG_ERROR("LED mapping: \"%s\" line %d: <Fixture type=\"%s\"> reaches past the %lldx%lld canvas",
                              file.c_str(), element->GetLineNum(), typeName, static_cast<long long>(width),
                              static_cast<long long>(height));
                return std::nullopt;
            }
        }
        // The casts lose nothing: the checks above hold universe to 32767 and channel to 510 at
        // most.
        mapping.fixtures.push_back({type, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                    static_cast<uint16_t>(universe), static_cast<uint16_t>(channel)});
    }
    // Moved only after the loop, which still looks types up through library. The fixtures'
    // pointers stay valid, since the move hands over ownership and leaves the types where they
    // are.
    mapping.library = std::move(library);
    return mapping;
}

// Only joins the path; the ".." stays in it and nothing checks that the file exists.
std::filesystem::path FixtureLibraryPath(const std::filesystem::path& binariesFolder)
{
    return binariesFolder / ".." / "share" / "Pravion" / "StrandelFixtures.xml";
}

} // namespace Strandel
