/*
 * Checks that saving a file either replaces it completely or leaves the old one as it was, and
 * that unreadable files are set aside under numbered names. Saving is tried both with the bytes
 * given directly and with a writer that fills a temporary path, which is also how archives are
 * made. The tests judge the result from outside, by content, mode, inode and the number of entries
 * in the folder, so a forgotten temporary file shows up whatever its name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <filesystem>
#include <string>

#include "File/ZelAtomicSave.h"
#include "Zip/ZelZip.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/SmallFileSystem.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Masks off the file type, leaving the permission bits with setuid, setgid and sticky. If stat
// fails the zeroed struct gives 0, which matches none of the expected modes.
mode_t ModeOf(const fs::path& file)
{
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

// Counts subfolders and hidden files as well, so a leftover temporary with a leading dot is
// noticed.
size_t EntriesIn(const fs::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(AtomicSave, ReplacesContentKeepsModeAndLeavesNoTemporary)
{
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "show.xml";
    // Longer than the new content, so that overwriting in place without truncating would leave a
    // visible tail.
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "old content that is longer"));
    ::chmod(file.c_str(), 0640);

    ASSERT_TRUE(Zel::SaveFileAtomically(file, "new"));
    EXPECT_EQ(ZelTest::ReadFileBytes(file), "new");
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// Tells a kept file from a replaced one. The temporary exists beside the old file until it takes
// over the name, so a replacement has another inode even when the bytes are equal.
ino_t InodeOf(const fs::path& file)
{
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
}

// Only a target that holds exactly the new bytes is kept, and only when asked;
// through either writer.
TEST(AtomicSave, KeepsATargetThatHoldsTheNewBytesAlreadyWhenAsked)
{
    // The kept field is the expected outcome: true when the target must remain the same inode.
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        bool keepIdentical;
        bool kept;
    };
    // The longer and shorter cases share a prefix: 10 bytes against 11. A comparison that stopped
    // at the end of the shorter content would wrongly keep the file. In the last case 19999 bytes
    // agree and just the final one differs.
    const std::vector<Case> cases = {
        {"same bytes", "<Outputs>\n</Outputs>\n", "<Outputs>\n</Outputs>\n", true, true},
        {"same bytes, not asked", "<Outputs>\n</Outputs>\n", "<Outputs>\n</Outputs>\n", false, false},
        {"one byte differs", "<Outputs>\n</Outputs>\n", "<Outputs>\n</Outputz>\n", true, false},
        {"longer", "<Outputs/>", "<Outputs/>\n", true, false},
        {"shorter", "<Outputs/>\n", "<Outputs/>", true, false},
        {"empty to empty", "", "", true, true},
        {"larger than a read", std::string(20000, 'a'), std::string(20000, 'a'), true, true},
        {"differs after the first read", std::string(20000, 'a'), std::string(19999, 'a') + "b", true, false},
    };
    for (const bool byWriter : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byWriter ? ", by writer" : ", by bytes"));
            ZelTest::TempDir dir;
            const fs::path file = dir.path() / "Outputs.xml";
            ASSERT_TRUE(ZelTest::WriteFileBytes(file, c.before));
            const ino_t before = InodeOf(file);
            Zel::AtomicSaveOptions options;
            options.keepIdentical = c.keepIdentical;
            const bool saved = byWriter ? Zel::SaveFileAtomically(file, [&](const fs::path& temporary) {
                return ZelTest::WriteFileBytes(temporary, c.after);
            }, options)
                                        : Zel::SaveFileAtomically(file, c.after, options);
            ASSERT_TRUE(saved);
            EXPECT_EQ(ZelTest::ReadFileBytes(file), c.after);
            // Both directions count: an identical file must keep its inode when asked, and in the
            // other cases the inode must change.
            EXPECT_EQ(InodeOf(file) == before, c.kept);
            EXPECT_EQ(EntriesIn(dir.path()), 1u);
        }
    }
}

TEST(AtomicSave, NewFileTakesRequestedMode)
{
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "private.cfg";
    // The requested mode is for a target that does not exist yet; an existing file keeps its own,
    // as the first test shows with 0640.
    ASSERT_TRUE(Zel::SaveFileAtomically(file, "x", { .newFileMode = 0600 }));
    EXPECT_EQ(ModeOf(file), 0600u);
}

TEST(AtomicSave, ReplacesTheFileBehindASymbolicLink)
{
    ZelTest::TempDir dir;
    fs::create_directory(dir.path() / "real");
    const fs::path real = dir.path() / "real" / "prefs.xml";
    ASSERT_TRUE(ZelTest::WriteFileBytes(real, "old"));
    const fs::path link = dir.path() / "prefs.xml";
    // The link's target is relative, so it must be resolved from the link's folder and not from
    // the working directory.
    fs::create_symlink("real/prefs.xml", link);

    ASSERT_TRUE(Zel::SaveFileAtomically(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ZelTest::ReadFileBytes(real), "new");
    // The folder of the real file is the one to check, as a temporary placed beside it would be
    // left there.
    EXPECT_EQ(EntriesIn(dir.path() / "real"), 1u);
}

TEST(AtomicSave, FailureLogsAndLeavesTheOldFile)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "cues.xml";
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "kept"));

    // The writer leaves partial content behind before it reports failure, so the save has to
    // discard the temporary as well as keep the target.
    const bool saved = Zel::SaveFileAtomically(file, [](const fs::path& temporary) {
        ZelTest::WriteFileBytes(temporary, "half");
        return false;
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(ZelTest::ReadFileBytes(file), "kept");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
    EXPECT_THAT(log.Text(), HasSubstr("Could not save \"" + file.string() + "\""));
}

// Writes a filler file until the device refuses more.
void FillDevice(const fs::path& filler)
{
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<char> block(4096, 'f');
    // Flushing after each block makes the device's refusal show at once; otherwise the data could
    // sit in the stdio buffer and the loop would go on.
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
    }
    std::fclose(file);
}

TEST(AtomicSave, FullDeviceFailsAndKeepsTheOldFile)
{
    ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, 64);
    const fs::path file = folder / "show.xml";
    const fs::path archive = folder / "show.zip";
    // The file and the archive have to exist before the device is filled, since there is no room
    // to create them later.
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "old content"));
    const std::vector<Zel::ZipCompressFileEntry> small = {{boost::filesystem::path(file.string()), ""}};
    ASSERT_TRUE(Zel::Zip::CompressFiles(boost::filesystem::path(archive.string()), small));
    const std::string oldArchive = ZelTest::ReadFileBytes(archive);
    FillDevice(folder / "filler");

    ZelTest::CapturedLog log;
    EXPECT_FALSE(Zel::SaveFileAtomically(file, std::string(32 * 1024, 'n')));
    EXPECT_EQ(ZelTest::ReadFileBytes(file), "old content");
    EXPECT_THAT(log.Text(), HasSubstr("Could not save \"" + file.string() + "\""));
    EXPECT_THAT(log.Text(), HasSubstr("No space left on device"));

    // An archive is written by its library through the writer form.
    fs::remove(folder / "filler");
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "big.bin", std::string(40 * 1024, 'b')));
    FillDevice(folder / "filler");
    const std::vector<Zel::ZipCompressFileEntry> large = {{boost::filesystem::path((folder / "big.bin").string()), ""}};
    EXPECT_FALSE(Zel::Zip::CompressFiles(boost::filesystem::path(archive.string()), large));
    EXPECT_EQ(ZelTest::ReadFileBytes(archive), oldArchive);
    // The four are show.xml, show.zip, big.bin and the filler.
    EXPECT_EQ(EntriesIn(folder), 4u) << "a temporary file was left behind";
}

TEST(AtomicSave, RefusesToReplaceWhatIsNotARegularFile)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    const fs::path pipe = dir.path() / "pipe";
    // Opening a pipe for writing blocks until there is a reader, so the type must be checked
    // before any open; otherwise this test would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path content = dir.path() / "content.txt";
    ASSERT_TRUE(ZelTest::WriteFileBytes(content, "content"));
    EXPECT_FALSE(Zel::SaveFileAtomically(pipe, "x"));
    const std::vector<Zel::ZipCompressFileEntry> entries = {{boost::filesystem::path(content.string()), ""}};
    EXPECT_FALSE(Zel::Zip::CompressFiles(boost::filesystem::path(pipe.string()), entries));
    struct stat info {};
    // The type is read again after both attempts, because a rename onto the name would have
    // silently turned the pipe into a regular file.
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
    EXPECT_THAT(log.Text(), HasSubstr("not a regular file"));
}

TEST(AtomicSave, MissingFolderFails)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    std::error_code reason;
    Zel::AtomicSaveOptions options;
    // Gives the caller the error as a code next to the logged text, so it can be compared without
    // parsing a message.
    options.failureCode = &reason;
    EXPECT_FALSE(Zel::SaveFileAtomically(dir.path() / "missing" / "a.xml", "x", options));
    EXPECT_THAT(log.Text(), HasSubstr("No such file or directory"));
    EXPECT_EQ(reason, std::errc::no_such_file_or_directory);
}

// Callers that tell the user get the step and reason of each way to fail,
// in both forms; a save that works leaves the text alone.
TEST(AtomicSave, AFailureSaysItsStepAndReasonToTheCaller)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    fs::create_directories(dir.path() / "folder.xml");
    struct Case {
        fs::path target;
        bool writerFails;
        const char* expected;
    };
    // The three fail at different steps: checking the target, creating the temporary and running
    // the writer. The writer reports just false, with no reason of its own, so the text falls back
    // to an input/output error.
    const Case cases[] = {
        {dir.path() / "folder.xml", false, "target is a folder: Is a directory"},
        {dir.path() / "missing" / "a.xml", false, "cannot create a temporary file: No such file or directory"},
        {dir.path() / "b.xml", true, "the writer failed: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        // Starts non-empty, so the exact comparison shows that a failure replaces the old text
        // rather than adding to it or leaving it.
        std::string failure = "before";
        Zel::AtomicSaveOptions options;
        options.failure = &failure;
        const bool saved = c.writerFails ? Zel::SaveFileAtomically(c.target, [](const fs::path&) { return false; }, options)
                                         : Zel::SaveFileAtomically(c.target, "x", options);
        EXPECT_FALSE(saved);
        EXPECT_EQ(failure, c.expected);
    }
    std::string untouched = "untouched";
    Zel::AtomicSaveOptions options;
    options.failure = &untouched;
    EXPECT_TRUE(Zel::SaveFileAtomically(dir.path() / "c.xml", "x", options));
    EXPECT_EQ(untouched, "untouched");
}

TEST(AtomicSave, WriterThatReplacesTheTemporaryByNameIsSaved)
{
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "archive.zip";
    // The writer deletes the temporary and creates another file under its name. The save must
    // therefore go by the name at the end, as a descriptor opened earlier would still refer to the
    // deleted file.
    ASSERT_TRUE(Zel::SaveFileAtomically(file, [](const fs::path& temporary) {
        fs::remove(temporary);
        return ZelTest::WriteFileBytes(temporary, "rewritten");
    }));
    EXPECT_EQ(ZelTest::ReadFileBytes(file), "rewritten");
}

TEST(KeepAsBad, NumbersCopiesSoNoneIsOverwritten)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "prefs.xml";
    // The file is written anew in each round because setting it aside moves it away. The names run
    // .bad, .bad.1, .bad.2, so the oldest copy keeps the plain suffix.
    for (const char* content : { "first", "second", "third" }) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(file, content));
        EXPECT_FALSE(Zel::KeepAsBad(file, "parse error").empty());
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ZelTest::ReadFileBytes(dir.path() / "prefs.xml.bad"), "first");
    EXPECT_EQ(ZelTest::ReadFileBytes(dir.path() / "prefs.xml.bad.1"), "second");
    EXPECT_EQ(ZelTest::ReadFileBytes(dir.path() / "prefs.xml.bad.2"), "third");
    EXPECT_THAT(log.Text(), HasSubstr("parse error"));
}

TEST(KeepAsBad, CopyKeepsTheOriginalInPlace)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    const fs::path file = dir.path() / "latin1.xml";
    // A lone 0xE9 byte is not valid UTF-8. It has to arrive in the copy unchanged, so the bytes
    // must not pass through any text conversion.
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "caf\xe9"));
    const fs::path copy = Zel::CopyAsBad(file, "not UTF-8");
    EXPECT_EQ(copy, dir.path() / "latin1.xml.bad");
    EXPECT_EQ(ZelTest::ReadFileBytes(file), "caf\xe9");
    EXPECT_EQ(ZelTest::ReadFileBytes(copy), "caf\xe9");
}

TEST(KeepAsBad, MissingFileGivesEmptyPath)
{
    ZelTest::CapturedLog log;
    ZelTest::TempDir dir;
    // The empty path is how a caller learns that nothing was set aside.
    EXPECT_TRUE(Zel::KeepAsBad(dir.path() / "none.xml", "x").empty());
}

} // namespace
