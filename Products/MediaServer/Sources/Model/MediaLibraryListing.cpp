/*
 * Builds the library's JSON listing and an MD5 over its content, walking the folders in a fixed
 * order and their slots upwards. Each folder head and file entry is made once as text, then both
 * fed to the hash and appended to the output, so the two agree. The order and the exact text
 * decide the hash: altering either changes it even when the library is the same.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "Services/VisualSources/VisualSource.h"
#include "File/ZelFileName.h"
#include "Hash/ZelMD5.h"
#include "Model/MediaLibrary.h"

namespace {

// The folders of the listing, in its order.
constexpr int32_t kListedFolders[] = {242, 249, 250, 251, 252, 253, 255};

// A name as a JSON string, byte for byte: a byte outside UTF-8 is the
// escaped lone surrogate that stands for it, which a client's JSON reader
// gives back as the same character of its own text.
void AppendJsonName(std::string& output, std::wstring_view name)
{
    for (const wchar_t c : name) {
        char bytes[Zel::kMaxFileNameCharacterBytes];
        const std::size_t count = Zel::FileNameCharacterBytes(c, bytes);
        const bool lone = count == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80;
        if (c == L'"' || c == L'\\') {
            output.push_back('\\');
            output.push_back(static_cast<char>(c));
        } else if (lone || c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            output.append(escape);
        } else {
            output.append(bytes, count);
        }
    }
}

std::wstring FileName(const VisualSource& source)
{
    const std::wstring path = source.GetPath().GetText();
    const std::size_t slash = path.find_last_of(L'/');
    // Keeps the slot prefix: a path ending in "/007_clip.mov" gives "007_clip.mov".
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
    // Remembers the length with no folder written, so that the bracket is not taken for a trailing
    // comma below.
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
    // The digest is read only after finalize, and goes into the listing without being part of what
    // was hashed.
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
    std::string head = "{\"slot\":" + std::to_string(number) + ",\"name\":\"";
    AppendJsonName(head, folder->GetName());
    head += "\",\"files\":[";
    // The head is hashed even when the folder has no files, so adding, renaming or renumbering an
    // empty folder changes the hash.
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
        // An all-zero digest means no content hash is there to publish, so the file is left out of
        // both the listing and the hash.
        if (zero) {
            continue;
        }
        // Two digits for each of 16 bytes and a final NUL; each snprintf overwrites the NUL of the
        // one before.
        char digits[33];
        for (std::size_t i = 0; i < content.size(); ++i) {
            std::snprintf(digits + 2 * i, 3, "%02x", content[i]);
        }
        std::string entry = "{\"slot\":" + std::to_string(slot) + ",\"hash\":\"" + digits + "\",\"name\":\"";
        AppendJsonName(entry, FileName(*source));
        entry += "\"},";
        Feed(hash, entry);
        output += entry;
        wroteEntry = true;
    }
    // Removes the last entry's comma from the output alone. The hash has already taken it in, so
    // each entry contributes the same text whether or not another follows.
    if (wroteEntry) {
        output.pop_back();
    }
    output += "]},";
}
