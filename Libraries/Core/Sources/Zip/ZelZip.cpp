/*
 * Packs folders or lists of files into zip archives and reads entries back out, with libzip doing
 * the format work over stdio files opened here. Writing goes from CompressFolder or CompressFiles
 * through WriteArchive to an ArchiveWriter: Open, then the adds, then Finish, which is when libzip
 * reads the queued files and writes the archive. Reading starts in the ZipReader constructor;
 * extraction then finds an entry by its raw name bytes, checks it with IsSafeEntry and streams its
 * data through CopyEntry. The archive works through a ZipFileSource on the FILE, so it has to end
 * before both.
 */
#include "Zip/ZelZip.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <boost/filesystem/operations.hpp>
#include <strings.h>
#include <sys/stat.h>
#include <zip.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Zip/ZelZipFileSource.h"

namespace fs = boost::filesystem;

namespace Zel {

void DeleteWriteZipArchive::operator()(zip_t* archive) const noexcept
{
    // A failed zip_close leaves the archive allocated, so it still has to be discarded. Finish
    // releases the archive and closes it itself; this deleter acts on one that Finish has not
    // taken.
    if (archive != nullptr && zip_close(archive) != 0) {
        zip_discard(archive);
    }
}

void ZipReader::CloseReadArchive::operator()(zip_t* archive) const noexcept
{
    if (archive != nullptr) {
        // Reading changes nothing, so there is nothing to write back; zip_discard also has no
        // result that a destructor would have to handle.
        zip_discard(archive);
    }
}

namespace {

// A name stays its bytes in the archive: one that is UTF-8 carries the
// format's UTF-8 mark, any other goes as it is, unmarked (the format's
// older single-byte names). Read back raw, either is the same bytes.
zip_flags_t NameEncoding(const std::string& name) noexcept
{
    const std::wstring wide = Zel::WideFileName(name);
    return Zel::ShownFileName(wide) == wide ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
}

// The largest length that fits the 16-bit parameter of zip_file_set_comment.
constexpr size_t kMaxCommentLength = 65535;
constexpr size_t kCopyBlockSize = 32768;

bool IsDotName(const fs::path& path)
{
    // Compares the whole last component: "logs/.." counts as a dot name, ".config" does not.
    const fs::path name = path.filename();
    return name == "." || name == "..";
}

// One archive being written into a file opened here. The archive library
// writes everything when the archive is finalised.
class ArchiveWriter {
public:
    // temporary is the file written; target the archive it will replace,
    // which is never read into itself either.
    bool Open(const fs::path& temporary, const fs::path& target) noexcept
    {
        file_ = OpenWriteBinaryFile(temporary);
        if (!file_) {
            return false;
        }
        struct stat status {};
        if (fstat(fileno(file_.get()), &status) != 0) {
            return false;
        }
        // Device and inode identify a file whatever path or link leads to it, which comparing path
        // texts would not do.
        archiveDevice_ = status.st_dev;
        archiveInode_ = status.st_ino;
        // The target need not exist yet. Without hasTarget_ the zero device and inode would be
        // compared as if they belonged to a real file.
        if (::stat(target.c_str(), &status) == 0) {
            targetDevice_ = status.st_dev;
            targetInode_ = status.st_ino;
            hasTarget_ = true;
        }

        source_ = std::make_unique<ZipFileSource>(file_.get());
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = source_->CreateSource(&error);
        if (source != nullptr) {
            // ZIP_TRUNCATE starts a new archive without parsing the file. The file has no content
            // yet, and ZipFileSource answers that an empty file is not an archive, so parsing it
            // would fail.
            archive_.reset(zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error));
            if (!archive_) {
                // libzip takes over the source only when the open succeeds; until then it has to
                // be freed here.
                zip_source_free(source);
            }
        }
        zip_error_fini(&error);
        return archive_ != nullptr;
    }

    // Reading the archive into itself would store a torn copy of it.
    bool IsArchiveFile(const fs::path& path) const noexcept
    {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            return false;
        }
        // Two files are left out: the temporary one being written and the earlier archive it
        // replaces. Both can turn up in the walk when the archive lies below the folder being
        // packed.
        return (status.st_dev == archiveDevice_ && status.st_ino == archiveInode_) ||
               (hasTarget_ && status.st_dev == targetDevice_ && status.st_ino == targetInode_);
    }

    // The file is read when the archive is finalised, one file at a time.
    bool AddFile(const fs::path& file, const std::string& name, std::time_t modified, std::string_view comment) noexcept
    {
        zip_t* archive = archive_.get();
        // Start 0 and length 0 mean the whole file. Its data is not loaded here, so the file must
        // stay in place and readable until Finish.
        zip_source_t* data = zip_source_file(archive, file.c_str(), 0, 0);
        if (data == nullptr) {
            return false;
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), data, NameEncoding(name));
        if (index < 0) {
            // zip_file_add owns the source once it succeeds, so only this failure frees it. The
            // later failures leave it to the archive.
            zip_source_free(data);
            return false;
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (zip_file_set_mtime(archive, entry, modified, 0) != 0) {
            return false;
        }
        // The length is narrowed to 16 bits, so callers must pass at most kMaxCommentLength bytes:
        // 65,536 would become 0. CompressFiles cuts the text first, and CompressFolder passes
        // none.
        return comment.empty() || zip_file_set_comment(archive, entry, comment.data(),
                                                       static_cast<zip_uint16_t>(comment.size()), 0) == 0;
    }

    bool AddFolder(const std::string& name, std::time_t modified) noexcept
    {
        const zip_int64_t index = zip_dir_add(archive_.get(), name.c_str(), NameEncoding(name));
        return index >= 0 && zip_file_set_mtime(archive_.get(), static_cast<zip_uint64_t>(index), modified, 0) == 0;
    }

    // Finalises the archive and closes the file; true when the archive is complete on disk.
    bool Finish() noexcept
    {
        // Released first, so that the deleter does not close the archive a second time. source_
        // and file_ must still be alive here, because zip_close writes through them.
        zip_t* archive = archive_.release();
        bool complete = zip_close(archive) == 0;
        if (!complete) {
            zip_discard(archive);
        }
        // The archive library writes no archive without entries; an empty folder still gives one.
        if (complete && !source_->Written()) {
            // Four bytes are given and the other 18 are zero, which makes the complete 22-byte end
            // record of a zip with no entries.
            static constexpr unsigned char kEmptyArchive[22] = {'P', 'K', 5, 6};
            complete = std::fwrite(kEmptyArchive, 1, sizeof kEmptyArchive, file_.get()) == sizeof kEmptyArchive;
        }
        // The call stands before "&& complete" here and in the next line, so the file is flushed
        // and closed even after an earlier failure, and a late write error still turns the result
        // false.
        complete = std::fflush(file_.get()) == 0 && complete;
        return std::fclose(file_.release()) == 0 && complete;
    }

private:
    // The order of these three members matters: they are destroyed in reverse, so the archive ends
    // while the source and the file it writes through still exist.
    FileHandle file_;
    std::unique_ptr<ZipFileSource> source_;
    std::unique_ptr<zip_t, DeleteWriteZipArchive> archive_;
    dev_t archiveDevice_ = 0;
    ino_t archiveInode_ = 0;
    dev_t targetDevice_ = 0;
    ino_t targetInode_ = 0;
    bool hasTarget_ = false;
};

// Writes an archive through the atomic-save helper, so a failure leaves no
// partial archive and any earlier file whole. fill adds the entries.
template <typename Fill>
bool WriteArchive(const fs::path& archive, Fill fill) noexcept
{
    // The two path types are converted through their strings, because the helper takes
    // std::filesystem paths and the rest of the code uses Boost's. The lambda's result tells the
    // helper whether the temporary file is complete.
    return SaveFileAtomically(std::filesystem::path(archive.string()), [&](const std::filesystem::path& temporary) {
        ArchiveWriter writer;
        if (!writer.Open(fs::path(temporary.string()), archive)) {
            return false;
        }
        const bool added = fill(writer);
        // Finish comes first so that it runs even when fill failed; the file is then closed before
        // the helper goes on. A false from fill still makes the whole save fail.
        return writer.Finish() && added;
    });
}

// Names that would leave the folder they are extracted into.
bool IsSafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false; // a drive letter
    }
    // Goes through the parts between separators, taking both "/" and "\" as one. "a/../b" is
    // refused at its second part, while "a..b" is a single part and passes. For "dir/" the last
    // start is 4, equal to the size, which gives an empty part and ends the loop.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

// The defaults stand when the archive gives no attributes for an entry or names a system other
// than Unix or DOS; then only a trailing "/" marks a folder.
struct EntryKind {
    bool directory = false;
    bool symbolicLink = false;
};

EntryKind ReadEntryKind(zip_t* archive, zip_uint64_t index, std::string_view name)
{
    EntryKind kind;
    kind.directory = !name.empty() && name.back() == '/';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (system == ZIP_OPSYS_UNIX) {
            // For Unix entries the upper 16 bits hold the file mode. Attributes of 0xA1FF0000 give
            // 0xA1FF, octal 120777, whose type bits are those of a symbolic link.
            const zip_uint32_t mode = attributes >> 16;
            kind.symbolicLink = (mode & S_IFMT) == S_IFLNK;
            kind.directory = kind.directory || (mode & S_IFMT) == S_IFDIR;
        } else if (system == ZIP_OPSYS_DOS) {
            // DOS attributes mark a directory by bit 0x10; they have no symbolic link type to
            // test.
            kind.directory = kind.directory || (attributes & 0x10) != 0;
        }
    }
    return kind;
}

// Checks the stored name and the entry's type together. A symbolic link is stored as an entry
// whose data is the path it points to, so its name alone does not show it.
bool IsSafeEntry(zip_t* archive, zip_uint64_t index, std::string_view name)
{
    return IsSafeEntryName(name) && !ReadEntryKind(archive, index, name).symbolicLink;
}

bool CanUnpack(const zip_stat_t& stat)
{
    // An encryption method that libzip does not report counts as none, whereas a compression
    // method it does not report makes the entry unusable.
    const bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
    return (stat.valid & ZIP_STAT_COMP_METHOD) != 0 && zip_compression_method_supported(stat.comp_method, 0) != 0 &&
           !encrypted;
}

std::string ErrorText(int zipError, int systemError)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zipError, systemError);
    // Copied into a string because the text zip_error_strerror returns belongs to the error
    // object, which is ended in the next line.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct CloseEntry {
    // The close result is dropped here, which suits the early returns of CopyEntry, where a
    // failure is already logged. On success CopyEntry releases the entry and checks the close
    // itself.
    void operator()(zip_file_t* entry) const noexcept { zip_fclose(entry); }
};

// The entry of exactly these name bytes, or of these bytes in any case. The
// archive library looks a name up as it decodes it, a name of single bytes
// as another text: what it finds is checked, else the raw names are gone
// through.
zip_int64_t LocateRawName(zip_t* archive, const std::string& name, bool anyCase)
{
    const auto same = [&](zip_uint64_t index) {
        const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        return raw != nullptr && (anyCase ? ::strcasecmp(raw, name.c_str()) == 0 : name == raw);
    };
    // The quick way first: a hit is accepted only if its raw bytes match too. Otherwise the scan
    // below returns the lowest matching index, or -1 when no entry matches.
    const zip_int64_t found = zip_name_locate(archive, name.c_str(), anyCase ? ZIP_FL_NOCASE : 0);
    if (found >= 0 && same(static_cast<zip_uint64_t>(found))) {
        return found;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (same(static_cast<zip_uint64_t>(i))) {
            return i;
        }
    }
    return -1;
}

// Copies the entry's data into the open file; logs what failed. Stops with
// a failure once more than limit bytes came, whatever the entry declares.
bool CopyEntry(zip_t* archive, zip_uint64_t index, std::FILE* out,
               std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
{
    std::unique_ptr<zip_file_t, CloseEntry> entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        ZEL_LOG_ERROR("%s", zip_strerror(archive));
        return false;
    }
    std::vector<char> block(kCopyBlockSize);
    std::uint64_t copied = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), block.data(), block.size());
        if (read < 0) {
            ZEL_LOG_ERROR("%s", zip_file_strerror(entry.get()));
            return false;
        }
        if (read == 0) {
            break;
        }
        copied += static_cast<std::uint64_t>(read);
        // Checked before the write, so the block that passes the limit is not written, though
        // earlier ones were. With a limit of 40,000 and full blocks, the first 32,768 bytes are
        // written and the second block, reaching 65,536, fails. Data of exactly limit bytes
        // passes.
        if (copied > limit) {
            ZEL_LOG_ERROR("Zip entry %s unpacks to more than %llu bytes", zip_get_name(archive, index, 0),
                          static_cast<unsigned long long>(limit));
            return false;
        }
        if (std::fwrite(block.data(), 1, static_cast<size_t>(read), out) != static_cast<size_t>(read)) {
            ZEL_LOG_ERROR("%s", ErrorText(ZIP_ER_WRITE, errno).c_str());
            return false;
        }
    }
    // Released so that the entry is closed once, with its result seen. zip_fclose returns a libzip
    // error code and not errno, hence the 0 as system error.
    const int closed = zip_fclose(entry.release());
    if (closed != 0) {
        ZEL_LOG_ERROR("%s", ErrorText(closed, 0).c_str());
        return false;
    }
    return true;
}

} // namespace

bool Zip::CompressFolder(const fs::path& folder, const fs::path& archive) noexcept
{
    return WriteArchive(archive, [&](ArchiveWriter& writer) {
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
            const fs::path& path = it->path();
            if (IsDotName(path)) {
                continue;
            }
            // The status of the path itself, not of what it points to, so links are recognised and
            // left out. Anything that is neither a regular file nor a folder falls through both
            // branches below.
            const fs::file_status status = it->symlink_status();
            if (fs::is_symlink(status)) {
                continue;
            }
            // Packing "/data/in" stores "/data/in/sub/a.txt" as "sub/a.txt".
            const std::string name = path.lexically_relative(folder).generic_string();
            if (fs::is_regular_file(status)) {
                // Opened only as a test and closed again at once. An unreadable file is skipped
                // here; queued, it would make zip_close fail later and with it the whole archive.
                if (writer.IsArchiveFile(path) || !OpenReadBinaryFile(path)) {
                    continue;
                }
                if (!writer.AddFile(path, name, fs::last_write_time(path), {})) {
                    return false;
                }
            } else if (fs::is_directory(status)) {
                if (!writer.AddFolder(name + "/", fs::last_write_time(path))) {
                    return false;
                }
            }
        }
        return true;
    });
}

bool Zip::CompressFiles(const fs::path& archive, gsl::span<const ZipCompressFileEntry> entries) noexcept
{
    // Returns before WriteArchive, so an existing archive stays as it is. A list whose entries are
    // all skipped does reach it and gives an archive without entries.
    if (entries.empty()) {
        return false;
    }
    return WriteArchive(archive, [&](ArchiveWriter& writer) {
        for (const ZipCompressFileEntry& entry : entries) {
            const fs::path& path = entry.file;
            if (path.empty() || IsDotName(path)) {
                continue;
            }
            boost::system::error_code error;
            // Its own status: a symbolic link is not a regular file here.
            if (!fs::is_regular_file(fs::symlink_status(path, error)) || writer.IsArchiveFile(path)) {
                continue;
            }
            if (!OpenReadBinaryFile(path)) {
                continue;
            }
            const std::string_view comment =
                std::string_view(entry.comment).substr(0, kMaxCommentLength);
            // Only the file name is kept, so "a/x.log" and "b/x.log" collide: libzip refuses the
            // second add without an overwrite flag, and the whole call fails.
            if (!writer.AddFile(path, path.filename().string(), fs::last_write_time(path), comment)) {
                return false;
            }
        }
        return true;
    });
}

ZipReader::ZipReader(const fs::path& archive)
{
    boost::system::error_code error;
    if (!fs::exists(archive, error)) {
        ZEL_LOG_ERROR("file \"%s\" doesn't exist", archive.string().c_str());
        throw std::runtime_error("file doesn't exist");
    }
    file_ = OpenReadBinaryFile(archive);
    // A file that cannot be opened leaves archive_ null and ends in the same exception as one that
    // libzip cannot parse.
    if (file_) {
        source_ = std::make_unique<ZipFileSource>(file_.get());
        zip_error_t zipError;
        zip_error_init(&zipError);
        zip_source_t* source = source_->CreateSource(&zipError);
        if (source != nullptr) {
            archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &zipError));
            if (!archive_) {
                zip_source_free(source);
            }
        }
        zip_error_fini(&zipError);
    }
    if (!archive_) {
        ZEL_LOG_ERROR("file \"%s\" is not a valid zip", archive.string().c_str());
        throw std::runtime_error("file is not a valid zip");
    }
}

// Defined here rather than in the header, where ZipFileSource is only declared and unique_ptr
// could not delete it.
ZipReader::~ZipReader() = default;

std::vector<std::string> ZipReader::GetFileNames() const noexcept
{
    try {
        std::vector<std::string> names;
        zip_t* archive = archive_.get();
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t stat;
            zip_stat_init(&stat);
            // Asks for the raw name, so that the strings returned are the bytes LocateRawName
            // compares and can be passed back to ReadFile or GetFileSize.
            if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
                continue;
            }
            const std::string_view name = stat.name;
            if (ReadEntryKind(archive, index, name).directory || !CanUnpack(stat) ||
                !IsSafeEntry(archive, index, name)) {
                continue;
            }
            names.emplace_back(name);
        }
        return names;
    } catch (...) {
        // An empty list therefore means either no extractable entry or a failure while collecting
        // them.
        return {};
    }
}

bool ZipReader::ExtractFile(const fs::path& entry, const fs::path& destination) noexcept
{
    try {
        zip_t* archive = archive_.get();
        // Letter case is ignored here, unlike in ReadFile and GetFileSize. The checks below use
        // the name stored in the archive, not the one the caller asked for.
        const zip_int64_t found = LocateRawName(archive, entry.generic_string(), true);
        if (found < 0) {
            ZEL_LOG_ERROR("%s", zip_strerror(archive));
            return false;
        }
        const auto index = static_cast<zip_uint64_t>(found);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (name == nullptr || !IsSafeEntry(archive, index, name)) {
            ZEL_LOG_ERROR("Refusing to extract unsafe zip entry: %s", entry.string().c_str());
            return false;
        }
        // Writing through a link would put the data somewhere the caller did not name.
        boost::system::error_code error;
        if (fs::is_symlink(fs::symlink_status(destination, error))) {
            ZEL_LOG_ERROR("Refusing to extract through a symbolic link: %s", destination.string().c_str());
            return false;
        }
        // Opened only after the refusals above, so a refused entry leaves an existing destination
        // untouched. From here on a failed copy removes it.
        FileHandle out = OpenWriteBinaryFile(destination);
        if (!out) {
            ZEL_LOG_ERROR("Cannot open destination file: %s", destination.string().c_str());
            return false;
        }
        bool extracted = CopyEntry(archive, index, out.get());
        if (extracted && std::fflush(out.get()) != 0) {
            ZEL_LOG_ERROR("%s", ErrorText(ZIP_ER_WRITE, errno).c_str());
            extracted = false;
        }
        // fclose runs whatever happened before, as buffered data may fail to reach the disk only
        // now. The test of extracted after it keeps a second message from being logged for the
        // same failure.
        if (std::fclose(out.release()) != 0 && extracted) {
            ZEL_LOG_ERROR("%s", ErrorText(ZIP_ER_WRITE, errno).c_str());
            extracted = false;
        }
        if (!extracted) {
            // A torn copy would later pass for the real file.
            fs::remove(destination, error);
        }
        return extracted;
    } catch (...) {
        return false;
    }
}

std::optional<std::uint64_t> ZipReader::GetFileSize(const std::string& entry) const noexcept
{
    zip_t* archive = archive_.get();
    const zip_int64_t found = LocateRawName(archive, entry, false);
    if (found < 0) {
        return std::nullopt;
    }
    const auto index = static_cast<zip_uint64_t>(found);
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (name == nullptr || !IsSafeEntry(archive, index, name) || zip_stat_index(archive, index, 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
        // A size that the archive does not report gives no value, so it cannot be mistaken for an
        // entry of 0 bytes.
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(stat.size);
}

bool ZipReader::ReadFile(const std::string& entry, std::string& out) noexcept
{
    return ReadFile(entry, out, std::numeric_limits<std::uint64_t>::max());
}

bool ZipReader::ReadFile(const std::string& entry, std::string& out, std::uint64_t maxBytes) noexcept
{
    try {
        zip_t* archive = archive_.get();
        const zip_int64_t found = LocateRawName(archive, entry, false);
        if (found < 0) {
            return false;
        }
        const auto index = static_cast<zip_uint64_t>(found);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (name == nullptr || !IsSafeEntry(archive, index, name)) {
            return false;
        }
        char* raw = nullptr;
        std::size_t length = 0;
        // The stream grows a heap buffer and sets raw and length when it is flushed or closed.
        // That is why fclose comes before out is assigned, and why a failed close counts as a
        // failed read.
        std::FILE* memory = ::open_memstream(&raw, &length);
        if (memory == nullptr) {
            return false;
        }
        const bool copied = CopyEntry(archive, index, memory, maxBytes);
        const bool closed = std::fclose(memory) == 0;
        if (copied && closed) {
            out.assign(raw, length);
        }
        // The buffer belongs to the caller of open_memstream, so it is freed after a failed copy
        // too. out is changed only on success.
        std::free(raw);
        return copied && closed;
    } catch (...) {
        return false;
    }
}

bool ZipReader::ExtractInto(const fs::path& entry, const fs::path& folder) noexcept
{
    try {
        const std::string name = entry.generic_string();
        // Checked before the loop, because the loop creates folders from this name before
        // ExtractFile looks at the entry.
        if (!IsSafeEntryName(name)) {
            ZEL_LOG_ERROR("Refusing to extract unsafe zip entry: %s", name.c_str());
            return false;
        }
        const fs::path relative(name);
        fs::path target = folder;
        // For "a/b.txt" and folder "/out", "/out/a" is checked or created, then the loop stops
        // with target "/out/a/b.txt". ExtractFile tests that last part for a link. folder itself
        // must exist, since each step creates one level only.
        for (auto part = relative.begin(); part != relative.end(); ++part) {
            if (*part == "." || part->empty()) {
                continue;
            }
            target /= *part;
            if (std::next(part) == relative.end()) {
                break;
            }
            boost::system::error_code error;
            const fs::file_status status = fs::symlink_status(target, error);
            if (fs::is_symlink(status)) {
                ZEL_LOG_ERROR("Refusing to extract through a symbolic link: %s", target.string().c_str());
                return false;
            }
            if (status.type() == fs::file_not_found) {
                // create_directory also returns false, without an error, when the folder has
                // appeared since the status was read; only a real error stops the extraction.
                if (!fs::create_directory(target, error) && error) {
                    ZEL_LOG_ERROR("Cannot create folder %s: %s", target.string().c_str(), error.message().c_str());
                    return false;
                }
            } else if (!fs::is_directory(status)) {
                ZEL_LOG_ERROR("Cannot extract into %s: not a folder", target.string().c_str());
                return false;
            }
        }
        return ExtractFile(entry, target);
    } catch (...) {
        return false;
    }
}

} // namespace Zel
