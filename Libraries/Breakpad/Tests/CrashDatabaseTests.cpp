/*
 * Exercises CrashDatabase on real files in a temporary folder: how Init creates or narrows the
 * folder, what it refuses, and how settings and reports are stored. Permission bits are read back
 * from the file system, so the checks cover what other users would actually meet. Init comes first
 * in each test, since the later writes depend on it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Breakpad/CrashDatabase.h"
#include "CrashTestSupport.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace fs = std::filesystem;
using Zel::Crash::CrashDatabase;

class CrashDatabaseTest : public ::testing::Test {
protected:
    // Must stay declared before folder_, whose initializer reads its path.
    ZelTest::TempDir dir_;
    fs::path folder_ = dir_.path() / "logs" / "crashlogs";
};

TEST_F(CrashDatabaseTest, CreatesPrivateFolderWithParents)
{
    // With no umask, the 0700 checked below has to come from Init itself. The old mask is restored
    // before the first assertion, because a failing ASSERT leaves the test at once.
    const mode_t old = ::umask(0);
    CrashDatabase database;
    const bool ok = database.Init(folder_);
    ::umask(old);
    ASSERT_TRUE(ok) << database.LastError();
    EXPECT_EQ(CrashTest::PermissionBits(folder_), 0700u);
}

TEST_F(CrashDatabaseTest, NarrowsAnExistingWideFolder)
{
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0777);
    CrashDatabase database;
    ASSERT_TRUE(database.Init(folder_)) << database.LastError();
    EXPECT_EQ(CrashTest::PermissionBits(folder_), 0700u);
}

TEST_F(CrashDatabaseTest, RefusesWhatIsNotAFolder)
{
    fs::create_directories(dir_.path() / "elsewhere");
    fs::create_directories(folder_.parent_path());
    // The link leads to a real folder, so an Init that followed it would succeed and could change
    // the permissions of the target.
    fs::create_directory_symlink(dir_.path() / "elsewhere", folder_);
    const unsigned before = CrashTest::PermissionBits(dir_.path() / "elsewhere");
    CrashDatabase database;
    EXPECT_FALSE(database.Init(folder_));
    EXPECT_NE(database.LastError().find("not a folder"), std::string::npos);
    // After a failed Init the object must refuse writes too.
    EXPECT_FALSE(database.WriteFile("settings", "x"));
    EXPECT_EQ(CrashTest::PermissionBits(dir_.path() / "elsewhere"), before);
}

TEST_F(CrashDatabaseTest, StoresUploadSettingPrivately)
{
    CrashDatabase database;
    ASSERT_TRUE(database.Init(folder_));
    ASSERT_TRUE(database.SetUploadsEnabled(true));
    EXPECT_EQ(ZelTest::ReadFileText(folder_ / "settings"), "uploads_enabled=1\n");
    // The second call has to replace the file's whole content, not append a line.
    ASSERT_TRUE(database.SetUploadsEnabled(false));
    EXPECT_EQ(ZelTest::ReadFileText(folder_ / "settings"), "uploads_enabled=0\n");
    EXPECT_EQ(CrashTest::PermissionBits(folder_ / "settings"), 0600u);
}

TEST_F(CrashDatabaseTest, ReportsNeverOverwriteEachOther)
{
    CrashDatabase first;
    ASSERT_TRUE(first.Init(folder_));
    const std::string a = first.WriteReport("dump", 77, "first\n");
    // A second writer counts from 0 again, as a restarted handler does.
    CrashDatabase second;
    ASSERT_TRUE(second.Init(folder_));
    const std::string b = second.WriteReport("dump", 77, "second\n");
    // An empty name means the write failed; otherwise the name is relative to the database folder.
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(ZelTest::ReadFileText(folder_ / a), "first\n");
    EXPECT_EQ(ZelTest::ReadFileText(folder_ / b), "second\n");
    EXPECT_EQ(CrashTest::PermissionBits(folder_ / a), 0600u);
    // Only the two reports and no temp files are left.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}
