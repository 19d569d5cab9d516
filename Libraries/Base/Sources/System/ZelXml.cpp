/*
 * Carries TinyXML documents to and from files, with UTF-8 on the library's side and wide text on
 * the file's side. LoadDocument reads, converts and parses; SaveDocument prints to memory,
 * converts and writes a temporary file that takes the old one's place. The load's outcome steers
 * what comes before a save: its result goes to KeepUnreadable, and its lost-characters flag calls
 * for KeepBeforeLossySave.
 */
#include "System/ZelXml.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <tinyxml.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/SysFileSystem.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

constexpr int kEntryMissing = 2;

struct FreeDeleter {
    // open_memstream allocates its buffer with malloc, so free must release it, not delete.
    void operator()(char* text) const noexcept { std::free(text); }
};

// CR LF and lone CR become LF, as the library's own file loading does.
std::string NormaliseLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair so that it counts once: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// The document as the library prints it to a file, in UTF-8.
bool PrintDocument(const TiXmlDocument& document, std::string& out)
{
    char* raw = nullptr;
    std::size_t length = 0;
    std::FILE* stream = ::open_memstream(&raw, &length);
    if (stream == nullptr) {
        return false;
    }
    document.Print(stream, 0);
    // Must be asked while the stream is still open; fclose ends its life.
    const bool failed = std::ferror(stream) != 0;
    // Closing publishes the final buffer and length; the buffer is ours then.
    const bool closed = std::fclose(stream) == 0;
    // Taken over before the failure test, so the buffer is freed on that path too.
    const std::unique_ptr<char, FreeDeleter> text(raw);
    if (failed || !closed) {
        return false;
    }
    out.assign(text.get(), length);
    return true;
}

} // namespace

namespace ZelXml {

LoadResult LoadDocument(TiXmlDocument& document, std::wstring_view path, bool* lostCharacters)
{
    document.Clear();
    if (lostCharacters != nullptr) {
        *lostCharacters = false;
    }
    SysFileSystem* files = SysFileSystem::Get();
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (files == nullptr || files->GetEntryType(path) == kEntryMissing) {
        return LoadResult::kNoFile;
    }
    std::unique_ptr<ZelFile> file = files->Open(path, L"rb");
    std::wstring text;
    if (!file || !strings || !file->ReadAllText(text)) {
        return LoadResult::kUnreadable;
    }
    // Read before the reset below destroys the file object that holds the flag.
    if (lostCharacters != nullptr) {
        *lostCharacters = file->LostCharacters();
    }
    file.reset();

    // UTF-16 text ends with the NUL read with its last unit.
    const std::wstring_view content(text.c_str());
    const std::string utf8 = NormaliseLineEnds(strings->Convert(content));
    // A TinyXML document keeps its file name as its value; Clear does not set it, so it is given
    // here.
    document.SetValue(Zel::FileNameBytes(path));
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // An empty file ends up here as malformed, since the parser reports a document without content
    // as an error.
    return document.Error() ? LoadResult::kMalformed : LoadResult::kLoaded;
}

bool SaveDocument(const TiXmlDocument& document, std::wstring_view path, std::string* failure)
{
    SysFileSystem* files = SysFileSystem::Get();
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    std::string utf8;
    // Printing to memory comes before any file is opened, so a failure here leaves the disk
    // untouched.
    if (files == nullptr || !strings || !PrintDocument(document, utf8)) {
        ZEL_LOG_ERROR("Could not save \"%s\": the document could not be printed", Zel::FileNameBytes(path).c_str());
        if (failure != nullptr) {
            *failure = "the document could not be printed";
        }
        return false;
    }
    Zel::AtomicSaveOptions options;
    options.failure = failure;
    // Most saves at a start write what the file holds already.
    options.keepIdentical = true;
    const std::wstring text = strings->Convert(utf8);
    return Zel::SaveFileAtomically(Zel::FileNameBytes(path), [&](const std::filesystem::path& temporary) {
        std::unique_ptr<ZelFile> file = files->Open(Zel::WidePath(temporary), L"wb");
        if (!file) {
            return false;
        }
        // Written in the machine's byte order, which on a little-endian machine gives the bytes FF
        // FE.
        const char16_t mark = 0xFEFF;
        // Both calls report 1 for success. Empty text skips Puts, so a file with the mark alone
        // counts as written.
        const bool written = file->Write(&mark, sizeof mark, 1) == 1 && (text.empty() || file->Puts(text.c_str()) == 1);
        // Close stands first so that it runs even after a failed write; its result also tells of
        // buffered output that did not reach the file.
        return file->Close() && written;
    }, options);
}

bool KeepUnreadable(std::wstring_view path, LoadResult result, std::filesystem::path* kept)
{
    if (kept != nullptr) {
        kept->clear();
    }
    // A loaded or absent file leaves nothing to rescue, so saving may go ahead; kept is already
    // empty then.
    if (result != LoadResult::kUnreadable && result != LoadResult::kMalformed) {
        return true;
    }
    const char* reason = result == LoadResult::kUnreadable ? "cannot be read" : "cannot be parsed";
    const std::filesystem::path keptAs = Zel::KeepAsBad(Zel::FileNameBytes(path), reason);
    if (kept != nullptr) {
        *kept = keptAs;
    }
    return !keptAs.empty();
}

bool KeepBeforeLossySave(std::wstring_view path)
{
    return !Zel::CopyAsBad(Zel::FileNameBytes(path), "characters that do not convert").empty();
}

bool LoadResourceDocument(TiXmlDocument& document, const Path& path)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr) {
        return LoadDocument(document, path.GetPath()) == LoadResult::kLoaded;
    }
    std::wstring text;
    // A missing resource leaves the text empty, which the parser reports as an error, so the
    // answer is false.
    resources->ReadWideText(text, path, false);
    // Going through c_str() ends the text at its first NUL.
    const std::string utf8 = WideToUtf8(std::wstring_view(text.c_str()));
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

} // namespace ZelXml
