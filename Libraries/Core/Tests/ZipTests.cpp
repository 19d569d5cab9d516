/*
 * Checks the zip writer and reader on real files in a temporary folder. What the writer makes is
 * read back by a small parser of the raw central directory, by the unzip program and by ZipReader,
 * so a mistake shared by writer and reader can still show. Archives with unusual entries are built
 * with libzip, and some then have single bytes changed. Steps that drop privileges or lower the
 * descriptor limit run in a forked child, which leaves the test process as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zip/ZelZip.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Missing parent folders are made first, so tests can name nested paths directly. The stream is a
// temporary, so the file is flushed and closed when the statement ends.
void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Reads size bytes, at most 4, as a little-endian number. It starts with the last byte: for 34 12
// the value goes from 0x12 to 0x1234. A position past the end makes at() throw, so a cut-off
// archive ends in an exception.
uint32_t Le(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
    }
    return value;
}

// One central-directory record, read from the archive's bytes.
struct CentralRecord {
    std::string name;
    std::string comment;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t size = 0;
    size_t offset = 0; // of the record in the file
};

std::vector<CentralRecord> ReadCentralDirectory(const fs::path& archive)
{
    const std::string bytes = ZelTest::ReadFileBytes(archive);
    // The end record lies at the back of the archive, so the search runs backwards. Its fixed part
    // is 22 bytes, with the number of records at offset 10 and the start of the directory at
    // offset 16.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > bytes.size()) {
        throw std::runtime_error("no end of central directory");
    }
    const uint32_t count = Le(bytes, end + 10, 2);
    size_t at = Le(bytes, end + 16, 4);
    std::vector<CentralRecord> records;
    for (uint32_t i = 0; i < count; ++i) {
        // These are the signature bytes PK 01 02 read as a little-endian number. The check also
        // catches a wrong step from the record before.
        if (Le(bytes, at, 4) != 0x02014b50) {
            throw std::runtime_error("bad central directory record");
        }
        CentralRecord record;
        record.offset = at;
        record.flags = static_cast<uint16_t>(Le(bytes, at + 8, 2));
        record.method = static_cast<uint16_t>(Le(bytes, at + 10, 2));
        record.dosTime = static_cast<uint16_t>(Le(bytes, at + 12, 2));
        record.dosDate = static_cast<uint16_t>(Le(bytes, at + 14, 2));
        record.size = Le(bytes, at + 24, 4);
        const size_t nameLength = Le(bytes, at + 28, 2);
        const size_t extraLength = Le(bytes, at + 30, 2);
        const size_t commentLength = Le(bytes, at + 32, 2);
        record.name = bytes.substr(at + 46, nameLength);
        record.comment = bytes.substr(at + 46 + nameLength + extraLength, commentLength);
        records.push_back(record);
        // A record is 46 fixed bytes followed by name, extra field and comment. With a five-byte
        // name and nothing else, the next one starts 51 bytes further on.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return records;
}

std::vector<std::string> SortedNames(const std::vector<CentralRecord>& records)
{
    std::vector<std::string> names;
    for (const CentralRecord& record : records) {
        names.push_back(record.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Returns a reference into records, so the vector must outlive its use. The first match wins, and
// a missing name throws, which fails the calling test.
const CentralRecord& Find(const std::vector<CentralRecord>& records, const std::string& name)
{
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.name == name; });
    if (it == records.end()) {
        throw std::runtime_error("no entry " + name);
    }
    return *it;
}

// Zip times are local times with two-second steps.
std::time_t FromDos(uint16_t date, uint16_t time)
{
    std::tm tm{};
    // The date holds years since 1980 in its top seven bits, then four bits of month and five of
    // day. tm_year counts from 1900 and tm_mon from 0, hence + 80 and - 1.
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 0x0f) - 1;
    tm.tm_mday = date & 0x1f;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3f;
    tm.tm_sec = (time & 0x1f) * 2;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Tests compare times for equality, so this value and anything added to it must be even; an odd
// second cannot be stored.
constexpr std::time_t kStamp = 1614834368; // 2021-03-04, an even second

void SetModified(const fs::path& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    // Sets both the access and the modification time. ASSERT macros return from the function they
    // stand in, so helpers that use them must return void.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Needs the unzip program on the machine. With -t it unpacks the entries without writing them and
// checks their CRCs.
void ExpectUnzipAccepts(const fs::path& archive)
{
    const ZelTest::ProgramResult result = ZelTest::RunProgram({"unzip", "-t", archive.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("No errors detected"));
}

// Runs body in a child process and returns its exit code. Root opens any file,
// so an unprivileged child is the only way to meet an unreadable one.
int RunInChild(const std::function<int()>& body, bool unprivileged)
{
    // The child works on a copy of the test's memory, so body can report back only through its
    // exit code and through files. Leaving by _exit skips destructors and exit handlers, so the
    // child neither destroys the parent's fixture nor goes on to other tests.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            // The groups must go before the user: after setuid the process no longer has the right
            // to change them. Exit code 90 tells a failed switch from a failure in body.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(90);
            }
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which differs from any exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GoogleTest builds a new fixture object for each test, so tests do not see each other's files.
class ZipWriteTest : public ::testing::Test {
protected:
    // relative must not begin with a slash, because operator/ would then drop the temporary folder
    // from the result.
    fs::path Path(const std::string& relative) const { return dir_.path() / relative; }

    ZelTest::TempDir dir_;
};

TEST_F(ZipWriteTest, CompressFolderStoresTreeWithEmptyFolder)
{
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    std::string binary;
    for (int i = 0; i < 100000; ++i) {
        // The largest product, 99999 x 7919 = 791,892,081, still fits a 32-bit int.
        binary.push_back(static_cast<char>((i * 7919) >> 3));
    }
    WriteFile(Path("src/a.txt"), text);
    WriteFile(Path("src/sub/b.bin"), binary);
    fs::create_directories(Path("src/e"));
    // The times are set after the files are written, since writing would change them again. The
    // ten seconds between the two stamps show whether each entry got its own.
    SetModified(Path("src/a.txt"), kStamp);
    SetModified(Path("src/e"), kStamp + 10);

    ASSERT_TRUE(Zel::Zip::CompressFolder(Path("src").string(), Path("out.zip").string()));

    const auto records = ReadCentralDirectory(Path("out.zip"));
    // Names are relative to the packed folder, and folder entries end in a slash. They are sorted
    // because the order in which the folder is walked is not part of the check.
    EXPECT_THAT(SortedNames(records), ElementsAre("a.txt", "e/", "sub/", "sub/b.bin"));
    EXPECT_EQ(Find(records, "e/").size, 0u);
    EXPECT_EQ(Find(records, "a.txt").method, ZIP_CM_DEFLATE);
    EXPECT_EQ(FromDos(Find(records, "a.txt").dosDate, Find(records, "a.txt").dosTime), kStamp);
    EXPECT_EQ(FromDos(Find(records, "e/").dosDate, Find(records, "e/").dosTime), kStamp + 10);
    ExpectUnzipAccepts(Path("out.zip"));

    Zel::ZipReader reader(Path("out.zip").string());
    std::vector<std::string> names = reader.GetFileNames();
    std::sort(names.begin(), names.end());
    // The reader lists files alone, although the archive also holds e/ and sub/.
    EXPECT_THAT(names, ElementsAre("a.txt", "sub/b.bin"));
    ASSERT_TRUE(reader.ExtractFile("a.txt", Path("a.out").string()));
    ASSERT_TRUE(reader.ExtractFile("sub/b.bin", Path("b.out").string()));
    EXPECT_EQ(ZelTest::ReadFileBytes(Path("a.out")), text);
    EXPECT_EQ(ZelTest::ReadFileBytes(Path("b.out")), binary);
}

TEST_F(ZipWriteTest, CompressFolderLeavesOutLinksUnreadableFilesAndTheArchive)
{
    WriteFile(Path("src/real.txt"), "real");
    WriteFile(Path("outside/secret.txt"), "secret");
    fs::create_symlink("real.txt", Path("src/link.txt"));
    fs::create_directory_symlink(Path("outside"), Path("src/folderlink"));
    WriteFile(Path("src/locked.txt"), "locked");
    fs::permissions(Path("src/locked.txt"), fs::perms::none);
    // The child may run as another user, who must be able to enter the temporary folder and create
    // the archive in src. The locked file keeps its empty permissions.
    fs::permissions(dir_.path(), fs::perms::all);
    fs::permissions(Path("src"), fs::perms::all);
    // The archive is created inside the folder being packed, so the walk can come across it.
    const fs::path archive = Path("src/self.zip");

    const int exitCode = RunInChild(
        [&] { return Zel::Zip::CompressFolder(Path("src").string(), archive.string()) ? 0 : 1; }, true);

    ASSERT_EQ(exitCode, 0);
    // Both links, the locked file and the archive itself are left out, yet the call succeeds.
    EXPECT_THAT(SortedNames(ReadCentralDirectory(archive)), ElementsAre("real.txt"));
    ExpectUnzipAccepts(archive);
}

// The files are read while the archive is finalised; holding each one open
// until then would run out of descriptors on a large folder.
TEST_F(ZipWriteTest, CompressFolderReadsManyFilesUnderALowDescriptorLimit)
{
    constexpr int kFiles = 150;
    for (int i = 0; i < kFiles; ++i) {
        WriteFile(Path("src/f" + std::to_string(i)), std::to_string(i));
    }
    const int exitCode = RunInChild(
        [&] {
            // With 150 files and 32 descriptors, keeping one open per file cannot work. The hard
            // limit is lowered too, and an unprivileged process cannot raise it again, so this
            // belongs in the child. Exit code 2 means the limit was not set, 1 that packing
            // failed.
            const rlimit limit{32, 32};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return 2;
            }
            return Zel::Zip::CompressFolder(Path("src").string(), Path("out.zip").string()) ? 0 : 1;
        },
        false);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(ReadCentralDirectory(Path("out.zip")).size(), static_cast<size_t>(kFiles));
    ExpectUnzipAccepts(Path("out.zip"));
}

TEST_F(ZipWriteTest, WritingFailuresGiveFalse)
{
    WriteFile(Path("src/a.txt"), "a");
    const std::vector<Zel::ZipCompressFileEntry> entries = {{Path("src/a.txt").string(), ""}};
    EXPECT_FALSE(Zel::Zip::CompressFolder(Path("missing").string(), Path("out.zip").string()));
    EXPECT_FALSE(Zel::Zip::CompressFolder(Path("src").string(), Path("no/such/folder/out.zip").string()));
    EXPECT_FALSE(Zel::Zip::CompressFiles(Path("no/such/folder/out.zip").string(), entries));
    // Everything is written when the archive is finalised; a full disk shows there.
    EXPECT_FALSE(Zel::Zip::CompressFolder(Path("src").string(), "/dev/full"));
    // On Linux /dev/full can be opened, but writes to it fail for lack of space.
    EXPECT_FALSE(Zel::Zip::CompressFiles("/dev/full", entries));
}

TEST_F(ZipWriteTest, CompressFilesStoresTopLevelNamesCommentsAndSkipsNonFiles)
{
    // The format stores a comment's length in 16 bits, so 70000 bytes cannot fit and 65535 are
    // expected back. Each number in the text is its own position, so a cut or shift in the wrong
    // place changes the comparison.
    std::string longComment;
    while (longComment.size() < 70000) {
        longComment += std::to_string(longComment.size()) + ",";
    }
    longComment.resize(70000);
    WriteFile(Path("in/deep/one.txt"), "first file");
    WriteFile(Path("in/two.txt"), "second file");
    SetModified(Path("in/two.txt"), kStamp);
    fs::create_symlink(Path("in/two.txt"), Path("in/link.txt"));

    // Just the first and last entries are regular files. The five between them must be skipped
    // without making the whole call fail.
    const std::vector<Zel::ZipCompressFileEntry> entries = {
        {Path("in/deep/one.txt").string(), longComment},
        {Path("in/missing.txt").string(), "gone"},
        {Path("in/deep").string(), "a folder"},
        {Path("in/link.txt").string(), "a link"},
        {"", "no path"},
        {Path("in/.").string(), "dot"},
        {Path("in/two.txt").string(), ""},
    };
    ASSERT_TRUE(Zel::Zip::CompressFiles(Path("out.zip").string(), entries));

    const auto records = ReadCentralDirectory(Path("out.zip"));
    ASSERT_EQ(records.size(), 2u);
    // Not sorted here: records must follow the order of the list. The folders in the path are
    // dropped, so in/deep/one.txt becomes one.txt.
    EXPECT_EQ(records[0].name, "one.txt");
    EXPECT_EQ(records[0].comment, longComment.substr(0, 65535));
    EXPECT_EQ(records[1].name, "two.txt");
    EXPECT_EQ(records[1].comment, "");
    EXPECT_EQ(FromDos(records[1].dosDate, records[1].dosTime), kStamp);
    ExpectUnzipAccepts(Path("out.zip"));
}

TEST_F(ZipWriteTest, CompressFilesWithEmptyListCreatesNothing)
{
    // An empty list is a failure, unlike a list whose entries are all skipped, which gives an
    // empty archive.
    EXPECT_FALSE(Zel::Zip::CompressFiles(Path("out.zip").string(), {}));
    EXPECT_FALSE(fs::exists(Path("out.zip")));
}

// The archive library refuses a second entry with the same name.
TEST_F(ZipWriteTest, CompressFilesFailsOnRepeatedFileName)
{
    WriteFile(Path("a/same.txt"), "a");
    WriteFile(Path("b/same.txt"), "b");
    // Entries are stored under the last part of their path, so both become same.txt.
    const std::vector<Zel::ZipCompressFileEntry> entries = {{Path("a/same.txt").string(), ""},
                                                            {Path("b/same.txt").string(), ""}};
    EXPECT_FALSE(Zel::Zip::CompressFiles(Path("out.zip").string(), entries));
}

// Nothing to store still gives a readable archive, not an empty file.
TEST_F(ZipWriteTest, NothingToStoreWritesAnEmptyArchive)
{
    fs::create_directories(Path("empty"));
    const std::vector<Zel::ZipCompressFileEntry> onlyMissing = {{Path("missing").string(), ""}};
    ASSERT_TRUE(Zel::Zip::CompressFolder(Path("empty").string(), Path("folder.zip").string()));
    ASSERT_TRUE(Zel::Zip::CompressFiles(Path("files.zip").string(), onlyMissing));
    for (const char* archive : {"folder.zip", "files.zip"}) {
        // An archive without entries is the end record alone: 4 signature bytes and 18 zero bytes,
        // 22 in all.
        EXPECT_EQ(ZelTest::ReadFileBytes(Path(archive)), std::string("PK\x05\x06", 4) + std::string(18, '\0'))
            << archive;
        EXPECT_THAT(Zel::ZipReader(Path(archive).string()).GetFileNames(), IsEmpty()) << archive;
    }
}

// Archives made by hand, with what our writer never produces.
struct HandEntry {
    // A name that ends in a slash makes a folder entry, and data is then not used.
    std::string name;
    std::string data;
    zip_uint32_t unixMode = 0; // 0: leave the library's default
};

void WriteHandArchive(const fs::path& path, const std::vector<HandEntry>& entries)
{
    fs::create_directories(path.parent_path());
    int error = 0;
    // The owner discards the unwritten archive whenever an ASSERT below returns early.
    std::unique_ptr<zip_t, decltype(&zip_discard)> owner(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error),
                                                         &zip_discard);
    zip_t* archive = owner.get();
    ASSERT_NE(archive, nullptr);
    for (const HandEntry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), 0);
        } else {
            // The final 0 leaves the buffer with the caller. libzip reads it when zip_close writes
            // the archive, so entries must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, 0);
            ASSERT_GE(index, 0) << entry.name;
            // Storing without compression keeps the data as plain bytes in the file, where a test
            // can find and change them.
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        ASSERT_GE(index, 0) << entry.name;
        // Unix systems keep the file mode in the upper 16 bits of the external attributes. S_IFLNK
        // there marks a symbolic link, whose data is the path it points to.
        if (entry.unixMode != 0) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16);
        }
    }
    // Ownership is released first because zip_close frees the archive when it succeeds, and the
    // owner must not discard it again.
    ASSERT_EQ(zip_close(owner.release()), 0);
}

// Rewrites the compression method of an entry in its local and central headers.
void SetMethod(const fs::path& path, const std::string& name, uint16_t method)
{
    std::string bytes = ZelTest::ReadFileBytes(path);
    // Copied on purpose: Find returns a reference into a temporary vector that is gone after this
    // statement.
    const CentralRecord record = Find(ReadCentralDirectory(path), name);
    // The record holds the position of the local header at offset 42. The method sits at offset 10
    // in the central record but at offset 8 in the local header, and both copies are changed so
    // that they agree.
    const size_t local = Le(bytes, record.offset + 42, 4);
    for (size_t at : {record.offset + 10, local + 8}) {
        // Low byte first. The file keeps its length, so the offsets stored in it remain valid.
        bytes[at] = static_cast<char>(method & 0xff);
        bytes[at + 1] = static_cast<char>(method >> 8);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ZipReaderTest : public ZipWriteTest {
protected:
    // Gives the exception's text, or a fixed text that makes the comparison fail readably when
    // nothing is thrown. Exceptions of other types pass through to GoogleTest.
    std::string ConstructionError(const fs::path& archive)
    {
        try {
            Zel::ZipReader reader(archive.string());
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no exception";
    }

    // Created with the fixture, so it is in place before the test body builds a reader.
    ZelTest::CapturedLog log_;
};

TEST_F(ZipReaderTest, MissingArchiveLogsAndThrows)
{
    EXPECT_EQ(ConstructionError(Path("missing.zip")), "file doesn't exist");
    EXPECT_THAT(log_.Text(), HasSubstr("file \"" + Path("missing.zip").string() + "\" doesn't exist"));
}

TEST_F(ZipReaderTest, NonArchivesLogAndThrow)
{
    WriteFile(Path("text.zip"), "This is plain text and no archive at all.\n");
    WriteFile(Path("empty.zip"), "");
    fs::create_directories(Path("folder.zip"));
    for (const char* name : {"text.zip", "empty.zip", "folder.zip"}) {
        EXPECT_EQ(ConstructionError(Path(name)), "file is not a valid zip") << name;
    }
    const std::string log = log_.Text();
    for (const char* name : {"text.zip", "empty.zip", "folder.zip"}) {
        EXPECT_THAT(log, HasSubstr("file \"" + Path(name).string() + "\" is not a valid zip"));
    }
}

TEST_F(ZipReaderTest, FileNamesLeaveOutFoldersUnpackableAndUnsafeEntries)
{
    WriteHandArchive(Path("hand.zip"), {
                                           {"docs/", ""},
                                           {"docs/readme.txt", "read me"},
                                           {"odd.bin", "imploded"},
                                           {"../escape.txt", "up"},
                                           {"/absolute.txt", "root"},
                                           {"docs/../../deep.txt", "up twice"},
                                           {"link", "/etc/passwd", S_IFLNK | 0777},
                                           {"names..with..dots.txt", "fine"},
                                       });
    // Method 6 is the old implode method. The entry is written normally and its headers are
    // changed afterwards, so its data was never really imploded; listing must leave it out by its
    // method number.
    SetMethod(Path("hand.zip"), "odd.bin", 6);

    // Two dots count only as a whole part of a path: docs/../../deep.txt is left out,
    // names..with..dots.txt stays.
    EXPECT_THAT(Zel::ZipReader(Path("hand.zip").string()).GetFileNames(),
                ElementsAre("docs/readme.txt", "names..with..dots.txt"));
}

// Names in UTF-8 and names with a byte outside it, as folders and files:
// each entry holds the name's bytes, a UTF-8 one with the format's UTF-8
// mark and the other without, and the reader lists, measures, reads and
// extracts each under the same bytes.
TEST_F(ZipReaderTest, NamesKeepTheirBytesBothWaysAndUtf8OnesAreMarked)
{
    // Bit 11 of an entry's flags says that its name is UTF-8.
    constexpr uint16_t kUtf8Mark = 1u << 11;
    struct Case {
        std::string name;
        bool marked;
    };
    // C3 A9 is a complete UTF-8 sequence, while E9 followed by a dot is not. A plain ASCII name
    // reads the same either way and is expected without the mark.
    const std::vector<Case> cases = {
        {"plain.txt", false}, {"caf\xC3\xA9.txt", true}, {"Faders-\xE9.jyrt", false}, {"\xE6\x97\xA5\xE6\x9C\xAC.txt", true}};
    std::vector<Zel::ZipCompressFileEntry> entries;
    for (const Case& c : cases) {
        WriteFile(Path("in") / c.name, "bytes of " + c.name);
        entries.push_back({(Path("in") / c.name).string(), ""});
    }
    ASSERT_TRUE(Zel::Zip::CompressFiles(Path("out.zip").string(), entries));
    // CompressFiles drops folders from names, so a folder name outside UTF-8 has to be tested
    // through CompressFolder.
    WriteFile(Path("tree/d\xE9j\xE0/inner.txt"), "inner");
    ASSERT_TRUE(Zel::Zip::CompressFolder(Path("tree").string(), Path("tree.zip").string()));

    const std::vector<CentralRecord> records = ReadCentralDirectory(Path("out.zip"));
    ASSERT_EQ(records.size(), cases.size());
    const Zel::ZipReader reader(Path("out.zip").string());
    std::vector<std::string> listed = reader.GetFileNames();
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written.push_back(c.name);
        const CentralRecord& record = Find(records, c.name);
        EXPECT_EQ((record.flags & kUtf8Mark) != 0, c.marked);
        // The text "bytes of " is 9 bytes long, so for plain.txt the size is 9 + 9 = 18.
        EXPECT_EQ(reader.GetFileSize(c.name), std::optional<std::uint64_t>(9 + c.name.size()));
        std::string read;
        EXPECT_TRUE(Zel::ZipReader(Path("out.zip").string()).ReadFile(c.name, read));
        EXPECT_EQ(read, "bytes of " + c.name);
        // Every round extracts to the same path, so from the second one on an existing regular
        // file must be replaced.
        EXPECT_TRUE(Zel::ZipReader(Path("out.zip").string()).ExtractFile(c.name, Path("x").string()));
        EXPECT_EQ(ZelTest::ReadFileBytes(Path("x")), "bytes of " + c.name);
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(listed, written);
    const std::vector<CentralRecord> tree = ReadCentralDirectory(Path("tree.zip"));
    EXPECT_THAT(SortedNames(tree), ElementsAre("d\xE9j\xE0/", "d\xE9j\xE0/inner.txt"));
    EXPECT_THAT(Zel::ZipReader(Path("tree.zip").string()).GetFileNames(), ElementsAre("d\xE9j\xE0/inner.txt"));
}

TEST_F(ZipReaderTest, ExtractFileFindsEntriesIgnoringCase)
{
    WriteHandArchive(Path("hand.zip"), {{"Docs/ReadMe.txt", "read me"}});
    Zel::ZipReader reader(Path("hand.zip").string());
    ASSERT_TRUE(reader.ExtractFile("docs/README.TXT", Path("out.txt").string()));
    EXPECT_EQ(ZelTest::ReadFileBytes(Path("out.txt")), "read me");
}

TEST_F(ZipReaderTest, ExtractFileFailuresLog)
{
    WriteHandArchive(Path("hand.zip"), {{"a.txt", "a"}});
    Zel::ZipReader reader(Path("hand.zip").string());
    EXPECT_FALSE(reader.ExtractFile("b.txt", Path("b.txt").string()));
    EXPECT_FALSE(fs::exists(Path("b.txt")));
    // ExtractFile does not make the destination's missing folders, whereas ExtractInto does.
    EXPECT_FALSE(reader.ExtractFile("a.txt", Path("no/folder/a.txt").string()));

    const std::string log = log_.Text();
    EXPECT_THAT(log, HasSubstr("No such file"));
    EXPECT_THAT(log, HasSubstr("Cannot open destination file: " + Path("no/folder/a.txt").string()));
}

TEST_F(ZipReaderTest, ExtractFileRefusesUnsafeEntriesAndLinkedDestinations)
{
    WriteHandArchive(Path("in/hand.zip"), {{"../escape.txt", "up"}, {"link", "/etc/passwd", S_IFLNK | 0777},
                                           {"safe.txt", "safe"}});
    WriteFile(Path("elsewhere.txt"), "keep");
    // Writing through this link would change elsewhere.txt, so the refusal is checked by its
    // content below.
    fs::create_symlink(Path("elsewhere.txt"), Path("in/linked.txt"));
    Zel::ZipReader reader(Path("in/hand.zip").string());

    // The destination itself lies inside the folder; it is the entry's own name that gets it
    // refused.
    EXPECT_FALSE(reader.ExtractFile("../escape.txt", Path("in/escape.txt").string()));
    EXPECT_FALSE(reader.ExtractFile("link", Path("in/link").string()));
    EXPECT_FALSE(reader.ExtractFile("safe.txt", Path("in/linked.txt").string()));
    EXPECT_FALSE(fs::exists(Path("in/escape.txt")));
    // symlink_status looks at the link itself. A plain exists would follow it and miss a link with
    // no target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("in/link"))));
    EXPECT_EQ(ZelTest::ReadFileBytes(Path("elsewhere.txt")), "keep");
    EXPECT_THAT(log_.Text(), HasSubstr("Refusing to extract unsafe zip entry: ../escape.txt"));
}

TEST_F(ZipReaderTest, ExtractIntoNeverLeavesTheFolderThroughAnExistingLink)
{
    WriteHandArchive(Path("in/hand.zip"), {{"sub/inner.txt", "inner"}, {"new/deep/file.txt", "deep"}});
    fs::create_directories(Path("out"));
    fs::create_directories(Path("outside"));
    // The link stands in the middle of the destination path, not at its end, so checking the last
    // part alone would let inner.txt through to outside.
    fs::create_directory_symlink(Path("outside"), Path("out/sub"));
    Zel::ZipReader reader(Path("in/hand.zip").string());

    EXPECT_FALSE(reader.ExtractInto("sub/inner.txt", Path("out").string()));
    EXPECT_FALSE(fs::exists(Path("outside/inner.txt")));
    EXPECT_THAT(log_.Text(), HasSubstr("Refusing to extract through a symbolic link"));
    // Missing folders named in the entry are created below the given one.
    ASSERT_TRUE(reader.ExtractInto("new/deep/file.txt", Path("out").string()));
    EXPECT_EQ(ZelTest::ReadFileBytes(Path("out/new/deep/file.txt")), "deep");
}

// A damaged entry must not leave a file that passes for the real one.
TEST_F(ZipReaderTest, ExtractFileOfDamagedEntryLogsAndRemovesTheCopy)
{
    const std::string data = "0123456789abcdefghijklmnopqrstuvwxyz";
    WriteHandArchive(Path("hand.zip"), {{"data.bin", data}});
    std::string bytes = ZelTest::ReadFileBytes(Path("hand.zip"));
    // Turns the character 5 (0x35) into 4 (0x34). The size stays right, so the CRC is what gives
    // the damage away.
    bytes[bytes.find(data) + 5] ^= 0x01;
    std::ofstream(Path("hand.zip"), std::ios::binary | std::ios::trunc) << bytes;

    Zel::ZipReader reader(Path("hand.zip").string());
    EXPECT_FALSE(reader.ExtractFile("data.bin", Path("data.out").string()));
    EXPECT_FALSE(fs::exists(Path("data.out")));
    EXPECT_THAT(log_.Text(), HasSubstr("CRC error"));
}

TEST_F(ZipReaderTest, ABoundedReadStopsAtTheBytesUnpackedNotAtTheSizeDeclared)
{
    const std::string data(100000, 'z');
    WriteHandArchive(Path("hand.zip"), {{"data.bin", data}});
    Zel::ZipReader reader(Path("hand.zip").string());
    std::string out;
    // The limit is inclusive: exactly 100000 bytes pass, and a limit of 99999 fails below.
    EXPECT_TRUE(reader.ReadFile("data.bin", out, data.size()));
    EXPECT_EQ(out, data);
    out = "before";
    EXPECT_FALSE(reader.ReadFile("data.bin", out, data.size() - 1));
    // A failed read must leave the caller's string as it was, without a partial result.
    EXPECT_EQ(out, "before");
    EXPECT_THAT(log_.Text(), HasSubstr("Zip entry data.bin unpacks to more than 99999 bytes"));
}

} // namespace
