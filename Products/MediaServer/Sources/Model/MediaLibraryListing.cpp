#include <cstdio>
#include <memory>
#include <string>

#include "Services/VisualSources/VisualSource.h"
#include "Hash/ZelMD5.h"
#include "Log/ZelLog.h"
#include "Model/MediaLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"

namespace {

// The folders of the listing, in its order.
constexpr int32_t kListedFolders[] = {242, 249, 250, 251, 252, 253, 255};

bool ToUtf8(const std::wstring& wide, std::string& out)
{
    if (wide.empty()) {
        out.clear();
        return true;
    }
    const std::shared_ptr<Zel::StringService> strings = Zel::Singleton<Zel::StringService>::instance_;
    return strings != nullptr && strings->Native_to_MultiByte(wide, out);
}

void AppendJsonString(std::string& output, const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            output.push_back('\\');
            output.push_back(c);
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            output.append(escape);
        } else {
            output.push_back(c);
        }
    }
}

std::wstring FileName(const VisualSource& source)
{
    const std::wstring path = source.GetPath().GetText();
    const std::size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void Feed(Zel::MD5& hash, const std::string& text)
{
    hash.update(reinterpret_cast<const std::byte*>(text.data()), text.size());
}

} // namespace

void MediaLibrary::BuildListing()
{
    std::string output = "{\"folders\":[";
    Zel::MD5 hash;
    const std::size_t empty = output.size();
    for (int32_t n = 0; n < 240; ++n) {
        AppendFolderListing(n, output, hash);
    }
    for (const int32_t n : kListedFolders) {
        AppendFolderListing(n, output, hash);
    }
    if (output.size() > empty) {
        output.pop_back();
    }
    output += "],";
    hash.finalize();
    const std::string digest = hash.hexdigest();
    output += "\"hash\":\"";
    output += digest;
    output += "\"}";
    listingHash_ = digest;
    listing_ = std::move(output);
}

void MediaLibrary::AppendFolderListing(int32_t number, std::string& output, Zel::MD5& hash)
{
    const MediaLibraryFolder* folder = GetFolder(number);
    if (folder == nullptr) {
        return;
    }
    std::string name;
    if (!ToUtf8(folder->GetName(), name)) {
        ZEL_LOG_ERROR("Failed to convert foldername: %ls to UTF8", folder->GetName());
        return;
    }
    std::string head = "{\"slot\":" + std::to_string(number) + ",\"name\":\"";
    AppendJsonString(head, name);
    head += "\",\"files\":[";
    Feed(hash, head);
    output += head;

    bool wroteEntry = false;
    for (int32_t slot = 1; slot < MediaLibraryFolder::kSlotCount; ++slot) {
        const VisualSource* source = folder->GetFile(slot);
        if (source == nullptr) {
            continue;
        }
        const VisualSource::FileDigest& content = source->GetFileDigest();
        bool zero = true;
        for (const uint8_t byte : content) {
            zero = zero && byte == 0;
        }
        if (zero) {
            continue;
        }
        const std::wstring wideName = FileName(*source);
        std::string fileName;
        if (!ToUtf8(wideName, fileName)) {
            ZEL_LOG_ERROR("Failed to convert filename: %ls to UTF8", wideName.c_str());
            continue;
        }
        char digits[33];
        for (std::size_t i = 0; i < content.size(); ++i) {
            std::snprintf(digits + 2 * i, 3, "%02x", content[i]);
        }
        std::string entry = "{\"slot\":" + std::to_string(slot) + ",\"hash\":\"" + digits + "\",\"name\":\"";
        AppendJsonString(entry, fileName);
        entry += "\"},";
        Feed(hash, entry);
        output += entry;
        wroteEntry = true;
    }
    if (wroteEntry) {
        output.pop_back();
    }
    output += "]},";
}
