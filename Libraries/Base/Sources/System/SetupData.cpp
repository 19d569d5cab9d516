#include "System/SetupData.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <gsl/gsl>
#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/HexText.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/ZelXml.h"

namespace {

constexpr const char* kRoot = "Settings";
constexpr const char* kEntry = "ENTRY";
constexpr const char* kKey = "KEY";
constexpr const char* kData = "DATA";

// The first ENTRY of root whose KEY is key; entries without KEY never match.
TiXmlElement* FindEntry(TiXmlElement& root, const std::string& key)
{
    for (TiXmlElement* entry = root.FirstChildElement(kEntry); entry != nullptr;
         entry = entry->NextSiblingElement(kEntry)) {
        const char* entryKey = entry->Attribute(kKey);
        if (entryKey != nullptr && key == entryKey) {
            return entry;
        }
    }
    return nullptr;
}

} // namespace

SetupData::SetupData() = default;

SetupData::~SetupData() = default;

bool SetupData::SetApplicationTitle(std::wstring_view title)
{
    if (title.empty() || title.find(L'/') != std::wstring_view::npos) {
        return false;
    }
    std::lock_guard lock(mutex_);
    fileName_.assign(title);
    fileName_ += L"_settings.xml";
    return true;
}

std::wstring SetupData::GetFileName() const
{
    std::lock_guard lock(mutex_);
    return fileName_;
}

std::wstring SetupData::FilePath() const
{
    if (fileName_.empty()) {
        return {};
    }
    return Path(L"prefs:" + fileName_, false).GetPath();
}

bool SetupData::GetString(std::wstring_view key, std::wstring& out)
{
    out.clear();
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    std::lock_guard lock(mutex_);
    const std::wstring path = FilePath();
    if (path.empty() || !strings) {
        return false;
    }
    TiXmlDocument document;
    if (ZelXml::LoadDocument(document, path) != ZelXml::LoadResult::kLoaded) {
        return false;
    }
    TiXmlElement* root = document.FirstChildElement(kRoot);
    if (root == nullptr) {
        ZEL_LOG_ERROR("Could not find settings master node");
        return false;
    }
    const TiXmlElement* entry = FindEntry(*root, strings->Convert(key));
    if (entry == nullptr) {
        return false;
    }
    const char* data = entry->Attribute(kData);
    if (data == nullptr) {
        ZEL_LOG_ERROR("DATA attribute could not be read in \"%ls\" file", fileName_.c_str());
        return false;
    }
    out = strings->Convert(std::string_view(data));
    return true;
}

bool SetupData::SetString(std::wstring_view key, std::wstring_view value)
{
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    SysFileSystem* files = SysFileSystem::Get();
    std::lock_guard lock(mutex_);
    const std::wstring path = FilePath();
    if (path.empty() || !strings || files == nullptr) {
        return false;
    }

    TiXmlDocument document;
    bool lostCharacters = false;
    const ZelXml::LoadResult loaded = ZelXml::LoadDocument(document, path, &lostCharacters);
    // Never overwrite what could not be read or would lose characters: the
    // user may still want it.
    if (!ZelXml::KeepUnreadable(path, loaded)
        || (loaded == ZelXml::LoadResult::kLoaded && lostCharacters && !ZelXml::KeepBeforeLossySave(path))) {
        ZEL_LOG_ERROR("Settings file \"%ls\" not written", path.c_str());
        return false;
    }
    if (loaded != ZelXml::LoadResult::kLoaded) {
        document.Clear();
    }

    TiXmlElement* root = document.FirstChildElement(kRoot);
    if (root == nullptr) {
        root = document.InsertEndChild(TiXmlElement(kRoot))->ToElement();
    }
    const std::string keyUtf8 = strings->Convert(key);
    const std::string valueUtf8 = strings->Convert(value);
    if (TiXmlElement* entry = FindEntry(*root, keyUtf8)) {
        entry->SetAttribute(kData, valueUtf8);
    } else {
        TiXmlElement added(kEntry);
        added.SetAttribute(kKey, keyUtf8);
        added.SetAttribute(kData, valueUtf8);
        root->InsertEndChild(added);
    }

    if (!ZelXml::SaveDocument(document, path)) {
        ZEL_LOG_ERROR("Could not write the settings file \"%ls\"", path.c_str());
        return false;
    }
    return true;
}

bool SetupData::GetInt(std::wstring_view key, int& out)
{
    std::wstring text;
    if (!GetString(key, text)) {
        return false;
    }
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(start, &end, 10);
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool SetupData::SetInt(std::wstring_view key, int value)
{
    return SetString(key, std::to_wstring(value));
}

bool SetupData::GetBool(std::wstring_view key, bool& value)
{
    std::wstring text;
    if (!GetString(key, text)) {
        return false;
    }
    value = text == L"true";
    return true;
}

bool SetupData::GetBinary(std::wstring_view key, void* buffer, unsigned& count)
{
    std::wstring text;
    if (!GetString(key, text)) {
        return false;
    }
    const unsigned stored = gsl::narrow<unsigned>(text.size() / 2);
    if (buffer == nullptr) {
        count = stored;
        return true;
    }
    const unsigned room = count;
    count = stored;
    if (stored > room) {
        return false;
    }
    std::vector<std::uint8_t> bytes(stored);
    for (unsigned i = 0; i < stored; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (stored > 0) {
        std::memcpy(buffer, bytes.data(), stored);
    }
    return true;
}

bool SetupData::SetBinary(std::wstring_view key, const void* bytes, unsigned count)
{
    if (bytes == nullptr && count > 0) {
        return false;
    }
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    std::wstring text;
    text.reserve(2 * std::size_t{count});
    for (unsigned i = 0; i < count; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return SetString(key, text);
}
