/*
 * Parses the XML answer of the version query into the caller's record. Two small readers copy
 * single attributes and touch a field only when its attribute can be read. Failures that occur
 * before the element is found set the result code and message and leave the version fields alone.
 */
#include "System/LatestVersionAnswer.h"

#include <string>

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"

namespace {

constexpr const char* kInvalidXml = "Invalid XML received from server";

void ReadInt(const TiXmlElement& element, const char* name, int& field)
{
    // A separate variable keeps the field intact when the query fails.
    int value = 0;
    if (element.QueryIntAttribute(name, &value) == TIXML_SUCCESS) {
        field = value;
    }
}

void ReadText(const TiXmlElement& element, const char* name, const Zel::StringService& strings, std::wstring& field)
{
    if (const char* value = element.Attribute(name)) {
        field = strings.Convert(std::string_view(value));
    }
}

} // namespace

namespace LatestVersionAnswer {

void Read(std::string_view answer, LatestVersionInfo& latest)
{
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (!strings) {
        ZEL_LOG_INFO("%s", kInvalidXml);
        latest.resultCode = WebWrapper::kInvalidAnswer;
        // A wide literal, because without the service nothing can convert the narrow text.
        latest.message = L"No string service to read the answer";
        return;
    }

    // Through wide text and back: invalid UTF-8 is logged and left out before
    // the parser sees it, as with every text the program reads.
    const std::wstring wide = strings->Convert(answer);
    const std::string utf8 = strings->Convert(std::wstring_view(wide));
    TiXmlDocument document;
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A parse error and a missing element end the same way, as an invalid answer.
    const TiXmlElement* element = document.Error() ? nullptr : document.FirstChildElement("LatestVersion");
    if (element == nullptr) {
        ZEL_LOG_INFO("%s", kInvalidXml);
        latest.resultCode = WebWrapper::kInvalidAnswer;
        latest.message = strings->Convert(std::string_view(kInvalidXml));
        return;
    }

    // The service's own error codes are passed on as the result.
    int errorCode = 0;
    // Starting from 0, an answer without this attribute counts as a success.
    ReadInt(*element, "errorCode", errorCode);
    ReadText(*element, "errorMessage", *strings, latest.message);
    // A service error is logged but does not end the reading: the attributes below are still taken
    // over when present.
    if (errorCode != 0) {
        ZEL_LOG_INFO("Web Wrapper returned (%d): %s", errorCode, strings->Convert(std::wstring_view(latest.message)).c_str());
    }
    latest.resultCode = errorCode;

    ReadText(*element, "description", *strings, latest.description);
    ReadInt(*element, "major", latest.major);
    ReadInt(*element, "minor", latest.minor);
    ReadInt(*element, "sub", latest.sub);
    ReadInt(*element, "updateIndex", latest.updateIndex);
    ReadText(*element, "extraParam", *strings, latest.extraParam);
    ReadText(*element, "url", *strings, latest.url);
}

} // namespace LatestVersionAnswer
