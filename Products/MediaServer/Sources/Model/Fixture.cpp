/*
 * Reads the head of a fixture file in two steps: ParseFile turns the path into an XML document,
 * then Load takes the attributes from its "Xev_FIXTURE" element. ParseFile only fills in the error
 * text and leaves the logging to Load. The fields are assigned as they are read, so a Load that
 * stops at a missing SIZE has already replaced the name and identifier; use the getters after
 * true.
 */
#include "Model/Fixture.h"

#include <string>

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Model/ShowFile.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "System/ZelXml.h"

namespace {

// Through the resources service, so fixtures in the resource archive and on
// disk read alike; the parser's error text when it fails.
bool ParseFile(const Path& path, TiXmlDocument& document, std::wstring& error)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr) {
        const ZelXml::LoadResult result = ZelXml::LoadDocument(document, path.GetPath());
        if (result == ZelXml::LoadResult::kLoaded) {
            return true;
        }
        // A load can fail without the parser recording an error; the fixed text then keeps the log
        // message from showing empty brackets.
        error = document.Error() ? Utf8ToWide(document.ErrorDesc()) : L"cannot read the file";
        return false;
    }
    std::wstring text;
    resources->ReadWideText(text, path, false);
    // Going through c_str() ends the text at its first null character, so nothing behind it
    // reaches the parser.
    const std::string utf8 = WideToUtf8(std::wstring_view(text.c_str()));
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // TinyXML reports an empty text as an error too, so a read that yields nothing also ends here.
    if (document.Error()) {
        error = Utf8ToWide(document.ErrorDesc());
        return false;
    }
    return true;
}

} // namespace

Fixture::Fixture(Path path)
    : path_(std::move(path))
{
}

bool Fixture::Load()
{
    if (!path_.IsFile()) {
        return false;
    }
    const std::wstring fullPath = path_.GetPath();
    TiXmlDocument document;
    std::wstring error;
    if (!ParseFile(path_, document, error)) {
        ZEL_LOG_INFO("Could not read fixture file %ls\n(%ls)", fullPath.c_str(), error.c_str());
        return false;
    }
    const TiXmlElement* head = document.FirstChildElement("Xev_FIXTURE");
    if (head == nullptr) {
        ZEL_LOG_INFO("Could not find master node for fixture %ls", fullPath.c_str());
        return false;
    }
    const char* name = head->Attribute("NAME");
    // A missing NAME or GUID is tolerated, with the path's name or an empty string in its place;
    // only SIZE is required.
    name_ = name != nullptr ? Utf8ToWide(name) : path_.GetName();
    const char* guid = head->Attribute("GUID");
    guid_ = guid != nullptr ? Utf8ToWide(guid) : std::wstring();
    const char* size = head->Attribute("SIZE");
    if (size == nullptr) {
        ZEL_LOG_INFO("No size for fixture %ls", fullPath.c_str());
        return false;
    }
    // Like a C integer literal: "0x10" is 16, "010" is 8.
    size_ = ShowFile::ClampToInt32(ShowFile::ReadInteger(size));
    return true;
}
