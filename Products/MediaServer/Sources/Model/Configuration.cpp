/*
 * Fills a table of debug variables, first with built-in defaults and then with the switches found
 * in Configuration.xml. The file is read whole into memory, parsed, and searched for
 * "configuration" and inside it "advanced", whose children are converted one by one. Text is
 * trimmed and must convert completely; a value that does not leaves the table entry alone. The
 * result is false when anything was missing or unreadable, even though other values may have been
 * set by then.
 */
#include "Model/Configuration.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tinyxml2.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/SysFileSystem.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The result views the caller's text, so it must not outlive it. Null, which tinyxml2 returns for
// an element without text, gives an empty view; " true " gives "true".
std::string_view Trimmed(const char* text)
{
    std::string_view view = text != nullptr ? text : "";
    while (!view.empty() && IsBlank(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && IsBlank(view.back())) {
        view.remove_suffix(1);
    }
    return view;
}

// An integer (non-zero is true) or "true" / "false" in lower case only.
std::optional<bool> ParseBool(const char* text)
{
    // Copied, because strtol needs a terminating zero and a trimmed view may end before one.
    const std::string value(Trimmed(text));
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    // strtol would turn empty text into 0 with nothing left over, which would pass as false.
    if (value.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // "2" and "-1" give true; "1x" stops at the x and "True" at its first letter, so both give
    // nothing.
    if (errno != 0 || *end != '\0') {
        return std::nullopt;
    }
    return number != 0;
}

std::optional<float> ParseFloat(const char* text)
{
    const std::string value(Trimmed(text));
    if (value.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const float number = std::strtof(value.c_str(), &end);
    // strtof accepts "inf" and "nan" without an error, so finiteness is tested separately.
    if (errno != 0 || *end != '\0' || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

bool ReadFile(const std::wstring& path, std::vector<char>& bytes)
{
    SysFileSystem* files = SysFileSystem::Get();
    if (files == nullptr) {
        return false;
    }
    std::unique_ptr<ZelFile> file = files->Open(path, L"rb");
    if (!file || file->Seek(0, SEEK_END) != 0) {
        return false;
    }
    const long size = file->Tell();
    if (size < 0 || file->Seek(0, SEEK_SET) != 0) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // Asked for as one item of the full size, so a short read counts as a failure. An empty file
    // succeeds with no bytes, and the parser then rejects it.
    return size == 0 || file->Read(bytes.data(), bytes.size(), 1) == 1;
}

// Reads one boolean switch; name is a literal so that the table hashes it
// at compile time.
template <std::size_t N>
bool LoadBool(const tinyxml2::XMLElement& advanced, Zel::DebugVariables& table, const char (&name)[N])
{
    const tinyxml2::XMLElement* element = advanced.FirstChildElement(name);
    // An absent switch is not logged and keeps the value the table already has.
    if (element == nullptr) {
        return false;
    }
    const std::optional<bool> value = ParseBool(element->GetText());
    if (!value) {
        ZEL_LOG_ERROR("Tag %s at line %d has no bool value", name, element->GetLineNum());
        return false;
    }
    table.SetValue(name, *value);
    ZEL_LOG_INFO("Loaded %s: %s", name, *value ? "true" : "false");
    return true;
}

template <std::size_t N>
bool LoadFloat(const tinyxml2::XMLElement& advanced, Zel::DebugVariables& table, const char (&name)[N])
{
    const tinyxml2::XMLElement* element = advanced.FirstChildElement(name);
    if (element == nullptr) {
        return false;
    }
    const std::optional<float> value = ParseFloat(element->GetText());
    if (!value) {
        ZEL_LOG_ERROR("Tag %s at line %d has no float value", name, element->GetLineNum());
        return false;
    }
    table.SetValue(name, *value);
    ZEL_LOG_INFO("Loaded %s: %f", name, static_cast<double>(*value));
    return true;
}

} // namespace

namespace Configuration {

bool Load()
{
    // The copied pointer keeps the table alive until loading ends, even if the singleton is
    // replaced meanwhile.
    const std::shared_ptr<Zel::DebugVariables> table = Zel::Singleton<Zel::DebugVariables>::instance_;
    if (!table) {
        ZEL_LOG_ERROR("No debug-variable table to load the configuration into");
        return false;
    }
    return Load(*table);
}

bool Load(Zel::DebugVariables& table)
{
    ZEL_LOG_INFO("Loading configuration file");
    // Set before the file is looked for, so that these three hold after each early return below.
    table.SetDefaultValue("threading", true);
    table.SetDefaultValue("allowMultipleArtNetApplications", false);
    table.SetDefaultValue("maxArtNetFrameRate", 44.0f);

    std::vector<char> bytes;
    tinyxml2::XMLDocument document;
    const std::wstring path = Path(L"prefs:Configuration.xml").GetPath();
    if (!ReadFile(path, bytes)) {
        ZEL_LOG_INFO("Configuration.xml file not found");
        return false;
    }
    if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("Configuration.xml could not be parsed: %s (%s)", Zel::FileNameBytes(path).c_str(), document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("configuration");
    if (root == nullptr) {
        ZEL_LOG_INFO("Could not find configuration tag");
        return false;
    }
    const tinyxml2::XMLElement* advanced = root->FirstChildElement("advanced");
    if (advanced == nullptr) {
        ZEL_LOG_INFO("Could not find advanced tag");
        return false;
    }

    // Every switch is read even after one failed.
    bool all = true;
    all &= LoadBool(*advanced, table, "threading");
    all &= LoadBool(*advanced, table, "citpdebug");
    all &= LoadBool(*advanced, table, "timecodedebug");
    all &= LoadBool(*advanced, table, "artnetdebug");
    all &= LoadBool(*advanced, table, "allowMultipleArtNetApplications");
    all &= LoadFloat(*advanced, table, "maxArtNetFrameRate");
    // A file with just "threading" sets that value and still returns false, since the other five
    // are absent.
    return all;
}

} // namespace Configuration
