/*
 * Loads and saves TinyXML documents by wide path, and turns attribute text into numbers under one
 * policy for bad input. Load sorts the adapter's result into loaded, missing and bad, and sets a
 * bad file aside before its caller can write anything over it. Save sees to the folder and leaves
 * the writing to the adapter. ReadInteger and ReadReal take null, as an absent attribute gives it,
 * and answer 0.
 */
#include "Model/ShowFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>

#include <tinyxml.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelXml.h"

namespace ShowFile {

namespace {

std::filesystem::path FilePath(const std::wstring& path)
{
    return std::filesystem::path(Zel::FileNameBytes(path));
}

} // namespace

ReadResult Load(TiXmlDocument& document, const std::wstring& path, const char* root)
{
    const std::string name = Zel::FileNameBytes(path);
    switch (ZelXml::LoadDocument(document, path)) {
    case ZelXml::LoadResult::kNoFile:
        ZEL_LOG_INFO("File %s not found", name.c_str());
        return ReadResult::kMissing;
    case ZelXml::LoadResult::kUnreadable:
        Zel::KeepAsBad(FilePath(path), "the file cannot be read");
        return ReadResult::kBad;
    case ZelXml::LoadResult::kMalformed:
        ZEL_LOG_ERROR("Error parsing %s: %s", name.c_str(), document.ErrorDesc());
        Zel::KeepAsBad(FilePath(path), "the file is not well-formed XML");
        return ReadResult::kBad;
    case ZelXml::LoadResult::kLoaded:
        break;
    }
    // Reached only for a document that parsed; the other results have returned above.
    if (root != nullptr && document.FirstChildElement(root) == nullptr) {
        ZEL_LOG_INFO("Could not find the element %s in %s", root, name.c_str());
        Zel::KeepAsBad(FilePath(path), "the file has no root element");
        return ReadResult::kBad;
    }
    return ReadResult::kLoaded;
}

void KeepAside(const std::wstring& path, const char* reason)
{
    Zel::KeepAsBad(FilePath(path), reason);
}

bool Save(const TiXmlDocument& document, const std::wstring& path)
{
    const std::filesystem::path folder = FilePath(path).parent_path();
    std::error_code error;
    // Makes one level at most: for "a/b/x.xml" it makes b when a exists, and nothing when a is
    // missing too. Errors go to the error code instead of throwing; a folder that could not be
    // made shows as a failed save.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
        std::filesystem::is_directory(folder.parent_path(), error)) {
        std::filesystem::create_directory(folder, error);
    }
    // Written atomically by the document adapter.
    return ZelXml::SaveDocument(document, path);
}

const char* AttributeOr(const TiXmlElement& element, const char* name, const char* fallback)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? value : fallback;
}

std::string FormatReal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.12f", value);
    return text;
}

long ReadInteger(const char* text)
{
    return text != nullptr ? std::strtol(text, nullptr, 0) : 0;
}

int32_t ClampToInt32(long value)
{
    // Matters where long has 64 bits: 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    return static_cast<int32_t>(
        std::clamp<long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

float ReadReal(const char* text)
{
    // strtof also accepts "inf" and "nan" and overflows "1e99" to infinity, so the result is
    // tested as well as the pointer.
    const float value = text != nullptr ? std::strtof(text, nullptr) : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

std::wstring InLibrary(std::wstring_view relative)
{
    Path file(Preferences::Instance()->GetLibraryRootFolder());
    const std::wstring root = file.GetText();
    file.Append(relative);
    // Unchanged text means nothing was joined; returning it would give the caller the root itself
    // in place of a file.
    if (file.GetText() == root) {
        return {};
    }
    return file.GetPath();
}

} // namespace ShowFile
