/*
 * Converts the settings record to and from a TinyXML tree; opening and saving the file itself is
 * left to the caller. Both directions walk the same key table, and the type of member each key is
 * bound to decides how its value is converted. Layer addresses, the two file names and the LED
 * mapping path take routes of their own. Reading applies attributes in the order they stand,
 * corrects out-of-range values after each DATA element and filters the layer addresses once, when
 * all elements are done.
 */
#include "Model/PreferencesDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Model/FileNameAttribute.h"
#include "Model/PreferencesKeys.h"
#include "System/WideText.h"

namespace {

using R = PreferencesSettingsRecord;

constexpr const char* kRootName = "Xev_Preferences";
constexpr const char* kDataName = "DATA";
constexpr const char* kMidiDevicesName = "INACTIVEMIDIDEVICES";
constexpr const char* kDeviceName = "DEVICE";
constexpr const char* kDeviceNameAttribute = "NAME";

constexpr const char* kLayersStartChannel = "LAYERSSTARTCHANNEL";
constexpr const char* kNumberOfLayers = "NUMBEROFLAYERS";
constexpr const char* kNumberOfLayers0 = "NUMBEROFLAYERS_0";
constexpr const char* kNumberOfLayers1 = "NUMBEROFLAYERS_1";
constexpr std::string_view kLayerUniversePrefix = "LAYERSUNIVERSE_";
constexpr std::string_view kLayerStartChannelPrefix = "LAYERSSTARTCHANNEL_";
// Exclusive limit: "LAYERSUNIVERSE_35" is the last numbered name that is read.
constexpr int kMaxLayerAddressKeys = 36;

constexpr int32_t kMaxResolution = 12288;
constexpr int32_t kFullHdWidth = 1920;
constexpr int32_t kFullHdHeight = 1080;
// Exclusive limit, so valid arrangements are 0 to 12, whereas the intensity limit below is itself
// a valid value.
constexpr uint32_t kArrangementCount = 13;
constexpr uint32_t kMaxMergerIntensity = 100;
constexpr int kMaxStartChannel = 512;

// The C library's conversion in base 0: "0x" hexadecimal, a leading 0 octal,
// text that is no number 0.
template <typename T>
bool IsMember(const PreferenceKey& key, T R::*member)
{
    // Pointers to members of different types cannot be compared, so the variant is first asked for
    // this type; a key bound to another type gives null and counts as no match.
    const auto* held = std::get_if<T R::*>(&key.member);
    return held != nullptr && *held == member;
}

long ReadInteger(const std::wstring& text)
{
    // Conversion stops at the first character that does not fit: "12px" gives 12, "010" gives 8. A
    // number too large for long comes back as the limit of long, before the caller narrows it.
    return std::wcstol(text.c_str(), nullptr, 0);
}

void WriteInteger(TiXmlElement& element, const char* name, long value)
{
    element.SetAttribute(name, static_cast<int>(value));
}

// n of "LAYERSUNIVERSE_n" as written with "%d": 0..35, no sign or leading zero.
std::optional<int> LayerKeyIndex(std::string_view name, std::string_view prefix)
{
    // Refusing equal sizes as well rejects a bare prefix, so the digits below are never empty.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    // With two digits at most the sum cannot overflow: "35" becomes 3 * 10 + 5 = 35. "0" passes
    // and "07" does not, so each index has one spelling.
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int index = 0;
    for (char c : digits) {
        index = index * 10 + (c - '0');
    }
    return index < kMaxLayerAddressKeys ? std::optional<int>(index) : std::nullopt;
}

// Grows the list on demand, so numbered keys may arrive in any order. With one address held, index
// 3 makes four, and the new ones start as {0, 0}. Start channel 0 is out of range, so gaps that no
// key fills are dropped by FilterLayerAddresses. The reference holds only until the list grows
// again.
R::LayerAddress& LayerAddressAt(R& record, int index)
{
    if (record.layerAddresses.size() < static_cast<std::size_t>(index) + 1) {
        record.layerAddresses.resize(static_cast<std::size_t>(index) + 1, R::LayerAddress{0, 0});
    }
    return record.layerAddresses[static_cast<std::size_t>(index)];
}

// The keys that name a file or folder keep their bytes outside UTF-8 beside
// them; the LED mapping file is rebuilt from the root and never read.
bool NamesAFile(const PreferenceKey& key)
{
    return IsMember(key, &R::libraryRootFolder) || IsMember(key, &R::plinthraOutputFile);
}

void WriteKey(const PreferenceKey& key, const R& record, TiXmlElement& data)
{
    if (NamesAFile(key)) {
        // std::get throws when the key is bound to another type; NamesAFile has just matched a
        // wide-string member, so it cannot happen here.
        WriteFileNameAttribute(data, key.name, record.*std::get<std::wstring R::*>(key.member));
        return;
    }
    // The lambda is compiled for each member type of the variant. A type added there falls into
    // the integer branch, here and in ReadKey, unless it gets a branch of its own.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::wstring>) {
                data.SetAttribute(key.name, WideToUtf8(record.*member).c_str());
            } else if constexpr (std::is_same_v<T, float>) {
                data.SetDoubleAttribute(key.name, static_cast<double>(record.*member));
            } else {
                // The cast to long makes a uint8_t come out as a number, not a character, and a
                // bool as 0 or 1.
                WriteInteger(data, key.name, static_cast<long>(record.*member));
            }
        },
        key.member);
}

void ReadKey(const PreferenceKey& key, const std::wstring& value, R& record)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, std::wstring>) {
                record.*member = value;
            } else if constexpr (std::is_same_v<T, float>) {
                record.*member = std::wcstof(value.c_str(), nullptr);
            } else if constexpr (std::is_same_v<T, bool>) {
                // Any nonzero number means true: "2" sets the member, while the word "true"
                // converts to 0 and clears it.
                record.*member = ReadInteger(value) != 0;
            } else {
                record.*member = static_cast<T>(ReadInteger(value));
            }
        },
        key.member);
}

void WriteLayerAddresses(const R& record, TiXmlElement& data)
{
    // front() needs at least one address; an empty list leaves only the plain count to write.
    if (!record.layerAddresses.empty()) {
        WriteInteger(data, kLayersStartChannel, record.layerAddresses.front().startChannel);
        WriteInteger(data, kNumberOfLayers0, record.numberOfLayers);
        WriteInteger(data, kNumberOfLayers1, 0);
    }
    WriteInteger(data, kNumberOfLayers, record.numberOfLayers);
    char name[64];
    for (std::size_t n = 0; n < record.layerAddresses.size(); ++n) {
        std::snprintf(name, sizeof name, "LAYERSUNIVERSE_%d", static_cast<int>(n));
        WriteInteger(data, name, record.layerAddresses[n].universe);
        std::snprintf(name, sizeof name, "LAYERSSTARTCHANNEL_%d", static_cast<int>(n));
        WriteInteger(data, name, record.layerAddresses[n].startChannel);
    }
}

// The layer-address keys; false when the name is none of them.
bool ReadLayerKey(std::string_view name, const std::wstring& value, R& record)
{
    if (name == kLayersStartChannel) {
        const auto start = static_cast<int16_t>(ReadInteger(value));
        // Touches the first address alone and keeps its universe. A LAYERSSTARTCHANNEL_0 later in
        // the element overrides it; the writer gives both the same value.
        if (record.layerAddresses.empty()) {
            record.layerAddresses.push_back(R::LayerAddress{0, start});
        } else {
            record.layerAddresses.front().startChannel = start;
        }
        return true;
    }
    if (name == kNumberOfLayers0 || name == kNumberOfLayers1) {
        // These two add to the count, while NUMBEROFLAYERS assigns it. For three layers over the
        // default 1, the sum reaches 1 + 3 + 0 = 4, then NUMBEROFLAYERS sets 3.
        // FilterLayerAddresses has the last word on the count.
        record.numberOfLayers += static_cast<int32_t>(ReadInteger(value));
        return true;
    }
    if (name == kNumberOfLayers) {
        record.numberOfLayers = static_cast<int32_t>(ReadInteger(value));
        return true;
    }
    if (std::optional<int> n = LayerKeyIndex(name, kLayerUniversePrefix)) {
        // Sets one half of the pair and leaves the other: over the default {0, 1},
        // LAYERSUNIVERSE_0="2" gives {2, 1}.
        LayerAddressAt(record, *n).universe = static_cast<int16_t>(ReadInteger(value));
        return true;
    }
    if (std::optional<int> n = LayerKeyIndex(name, kLayerStartChannelPrefix)) {
        LayerAddressAt(record, *n).startChannel = static_cast<int16_t>(ReadInteger(value));
        return true;
    }
    // Other numbers of the two patterns are ignored, not read as plain keys.
    return name.starts_with(kLayerUniversePrefix) || name.starts_with(kLayerStartChannelPrefix);
}

bool InResolutionRange(int32_t value)
{
    return value >= 1 && value <= kMaxResolution;
}

void ReadData(const TiXmlElement& data, R& record, PreferencesDocument::ReadReport& report)
{
    const auto keys = GetPreferenceKeys();
    for (const TiXmlAttribute* attribute = data.FirstAttribute(); attribute != nullptr; attribute = attribute->Next()) {
        const std::string_view name = attribute->Name();
        const std::wstring value = Utf8ToWide(attribute->Value());
        if (ReadLayerKey(name, value, record)) {
            continue;
        }
        // The match is exact and case-sensitive; a name not in the table is skipped without a log
        // entry.
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const PreferenceKey& k) { return name == k.name; });
        if (key == keys.end()) {
            continue;
        }
        // Always rebuilt from the library folder below.
        if (IsMember(*key, &R::strandelOutputFile)) {
            continue;
        }
        if (NamesAFile(*key)) {
            // The companion attribute is looked up by name on the element, so its place among the
            // attributes does not matter. TinyXML gives null when it is absent.
            ReadKey(*key, ReadFileNameAttribute(value, data.Attribute(FileNameBytesAttribute(name).c_str())), record);
        } else {
            ReadKey(*key, value, record);
        }
        // Records that the key was present, whatever its value; once set, the flag stays set for
        // the rest of the read.
        report.libraryRootFolderRead |= IsMember(*key, &R::libraryRootFolder);
    }

    // The unsigned cast covers negatives with one comparison: -1 becomes 4294967295, fails the
    // limit and is reset to 0.
    if (static_cast<uint32_t>(record.layerPreviewPreferredArrangement) >= kArrangementCount) {
        record.layerPreviewPreferredArrangement = 0;
    }
    // Negatives also wrap to large numbers here, so -5 ends up as 100, not 0.
    if (static_cast<uint32_t>(record.strandelMergerIntensity) > kMaxMergerIntensity) {
        ZEL_LOG_ERROR("Invalid Strandel merger intensity value read from preferences");
        record.strandelMergerIntensity = static_cast<int32_t>(kMaxMergerIntensity);
    }
    // Must come after the loop, when the library folder has its final value wherever its key
    // stood. It also runs when that key is absent, using the folder the record already held.
    record.strandelOutputFile = record.libraryRootFolder + L"/Strandel/mapping.stlm";

    // Width and height are replaced as a pair: 0 x 1080 becomes 1920 x 1080, and 800 x 20000 does
    // too. The log call comes first, while the rejected values are still there.
    if (!InResolutionRange(record.videoMappingResolutionX) || !InResolutionRange(record.videoMappingResolutionY)) {
        ZEL_LOG_ERROR("Invalid mirovane resolution in preferences(x:%d, y:%d). Reseting to FullHD...",
                      record.videoMappingResolutionX, record.videoMappingResolutionY);
        record.videoMappingResolutionX = kFullHdWidth;
        record.videoMappingResolutionY = kFullHdHeight;
    }
    if (!InResolutionRange(record.width) || !InResolutionRange(record.height)) {
        ZEL_LOG_ERROR("Invalid resolution in preferences(x:%d, y:%d). Reseting to FullHD...", record.width,
                      record.height);
        record.width = kFullHdWidth;
        record.height = kFullHdHeight;
    }
}

// Appends to the list without clearing it or dropping duplicates, so names already in the record
// stay in front. A device without a NAME attribute is skipped.
void ReadInactiveMidiDevices(const TiXmlElement& devices, R& record)
{
    for (const TiXmlElement* device = devices.FirstChildElement(kDeviceName); device != nullptr;
         device = device->NextSiblingElement(kDeviceName)) {
        if (const char* name = device->Attribute(kDeviceNameAttribute)) {
            record.inactiveMidiDevices.push_back(Utf8ToWide(name));
        }
    }
}

} // namespace

namespace PreferencesDocument {

void Write(const PreferencesSettingsRecord& record, TiXmlDocument& document)
{
    document.Clear();
    auto* root = new TiXmlElement(kRootName);
    // LinkEndChild hands ownership to the parent, so the document frees the whole tree and nothing
    // here is deleted by hand.
    document.LinkEndChild(root);

    auto* devices = new TiXmlElement(kMidiDevicesName);
    root->LinkEndChild(devices);
    for (const std::wstring& name : record.inactiveMidiDevices) {
        auto* device = new TiXmlElement(kDeviceName);
        device->SetAttribute(kDeviceNameAttribute, WideToUtf8(name).c_str());
        devices->LinkEndChild(device);
    }

    auto* data = new TiXmlElement(kDataName);
    root->LinkEndChild(data);
    for (const PreferenceKey& key : GetPreferenceKeys()) {
        // The table's entry for the layer count marks the place where the whole group of
        // layer-address attributes goes.
        if (IsMember(key, &R::numberOfLayers)) {
            WriteLayerAddresses(record, *data);
            continue;
        }
        WriteKey(key, record, *data);
    }
}

ReadReport Read(const TiXmlDocument& document, PreferencesSettingsRecord& record)
{
    ReadReport report;
    const TiXmlElement* root = document.FirstChildElement(kRootName);
    if (root == nullptr) {
        ZEL_LOG_INFO("Could not find preferences master node");
        // Without the root the record is left untouched, not even filtered, and both flags stay
        // false.
        return report;
    }
    report.rootFound = true;
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const std::string_view name = child->Value();
        if (name == kDataName) {
            ReadData(*child, record, report);
        } else if (name == kMidiDevicesName) {
            ReadInactiveMidiDevices(*child, record);
        } else {
            ZEL_LOG_INFO("could not find data node");
        }
    }
    // Has to wait for all children, since an address may be half filled until its second key is
    // read.
    FilterLayerAddresses(record);
    return report;
}

// Both universe and start channel must match for a duplicate: {0, 1}, {0, 0}, {0, 1}, {1, 1}
// becomes {0, 1}, {1, 1}, and the count becomes 2.
void FilterLayerAddresses(PreferencesSettingsRecord& record)
{
    std::vector<R::LayerAddress> kept;
    for (const R::LayerAddress& address : record.layerAddresses) {
        if (address.startChannel >= 1 && address.startChannel <= kMaxStartChannel &&
            std::find(kept.begin(), kept.end(), address) == kept.end()) {
            kept.push_back(address);
        }
    }
    record.layerAddresses = std::move(kept);
    record.numberOfLayers = static_cast<int32_t>(record.layerAddresses.size());
}

} // namespace PreferencesDocument
