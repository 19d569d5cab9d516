/*
 * Loads fixture files from test data folders, and from a file written on the spot, and checks the
 * resulting names, sizes and identifiers. Loading a folder also updates the preferred fixture
 * identifiers in the global Preferences object, so that object is discarded before and after each
 * test. Every test runs twice, with and without the resources service, and must give the same
 * results both ways.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "Model/FixtureList.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"
#include "System/ZelResourcesService.h"

namespace {

// With and without the resources service, through which the program reads
// fixtures that may lie in its resource archive.
class FixtureListTest : public ModelServicesTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        if (GetParam()) {
            ZelResourcesService::Create();
        }
        delete Preferences::Instance(); // a fresh record for each test
    }
    // Release runs in both variants, so it has to cope with a service that was never created. The
    // base class is torn down last, mirroring SetUp.
    void TearDown() override
    {
        delete Preferences::Instance();
        ZelResourcesService::Release();
        ModelServicesTest::TearDown();
    }

    static Path Folder(const char* name) { return Path(DataFile(name).wstring()); }

    // Fixtures that share a name collapse into one entry with the later size, so a test with
    // duplicates has to count GetFixtures() instead.
    static std::map<std::wstring, int> SizesByName(const FixtureList& list)
    {
        std::map<std::wstring, int> sizes;
        for (const Fixture& fixture : list.GetFixtures()) {
            sizes[fixture.GetName()] = fixture.GetSize();
        }
        return sizes;
    }
};

TEST_P(FixtureListTest, LoadsTheFixturesOfAFolderAndLeavesOutBadFiles)
{
    FixtureList list;
    ASSERT_TRUE(list.Init());
    ASSERT_TRUE(list.LoadFolder(Folder("Fixtures/Builtin"), L"*.xml"));

    // SIZE reads like a C literal; a fixture without NAME takes its file name.
    EXPECT_EQ(SizesByName(list), (std::map<std::wstring, int>{
                                     {L"Master Full 1.0", 16}, {L"Layer Full 1.1", 8}, {L"unnamed.xml", 12}}));
    const Fixture* master = list.FindByName(L"Master Full 1.0");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetGuid(), L"{8B0F-MASTER}");
    EXPECT_EQ(master->GetPath().GetName(), L"master-full.xml");
    EXPECT_EQ(list.FindByName(L"unnamed.xml")->GetGuid(), L"");
    EXPECT_EQ(list.FindByName(L"master full 1.0"), nullptr);

    // Files that cannot be used only leave a log entry; LoadFolder still returns true and keeps
    // the good ones.
    const std::string log = LogText();
    EXPECT_NE(log.find("No size for fixture "), std::string::npos);
    EXPECT_NE(log.find("Could not read fixture file "), std::string::npos);
    EXPECT_NE(log.find("Could not find master node for fixture "), std::string::npos);
}

TEST_P(FixtureListTest, LaterFoldersAddEntriesAndUpdateThePreferredIdentifiers)
{
    FixtureList list;
    ASSERT_TRUE(list.LoadFolder(Folder("Fixtures/Builtin"), L"*.xml"));
    EXPECT_EQ(Preferences::Instance()->GetMasterFixtureGuid(), L"{8B0F-MASTER}");
    EXPECT_EQ(Preferences::Instance()->GetLayersFixtureGuid(), L"{11-LAYER}");

    ASSERT_TRUE(list.LoadFolder(Folder("Fixtures/User"), L"*.xml"));
    // Three built-in fixtures plus one from the user folder. The newcomer is kept beside the
    // others, not merged with them.
    EXPECT_EQ(list.GetFixtures().size(), 4u);
    // Look-ups find the built-in one, loaded first; the identifier copy is
    // made from the later list as a whole, which still finds it first.
    EXPECT_EQ(list.FindByName(L"Layer Full 1.1")->GetSize(), 8);
    EXPECT_EQ(Preferences::Instance()->GetLayersFixtureGuid(), L"{11-LAYER}");

    // With no built-in entry ahead of it, the user's layer fixture is found first, and its
    // identifier replaces the one stored by the previous list.
    FixtureList userOnly;
    ASSERT_TRUE(userOnly.LoadFolder(Folder("Fixtures/User"), L"*.xml"));
    EXPECT_EQ(Preferences::Instance()->GetLayersFixtureGuid(), L"{USER-LAYER}");
}

TEST_P(FixtureListTest, SizeReadsLikeACIntegerLiteral)
{
    // The prefix picks the base, so "010" is octal 8, and text without a number gives 0.
    // 0x100000010 is 2^32 + 16: cut to 32 bits it would read as 16, but it is held at the largest
    // int32_t.
    const std::pair<const char*, int32_t> cases[] = {
        {"0x10", 16}, {"010", 8}, {"12", 12}, {"-1", -1}, {"many", 0},
        // Past 32 bits it does not wrap round to a small footprint.
        {"0x100000010", 2147483647},
    };
    for (const auto& [text, size] : cases) {
        // The same file is overwritten in each round, so a new Fixture is needed to read it. It
        // has no NAME, hence the file name checked below.
        const std::filesystem::path file = dir_.path() / "sized.xml";
        ASSERT_TRUE(ZelTest::WriteFileBytes(file, std::string("<Xev_FIXTURE SIZE=\"") + text + "\"/>"));
        Fixture fixture{Path(file.wstring())};
        ASSERT_TRUE(fixture.Load()) << text;
        EXPECT_EQ(fixture.GetSize(), size) << text;
        EXPECT_EQ(fixture.GetName(), L"sized.xml");
    }
}

TEST_P(FixtureListTest, MissingFolderAddsNothing)
{
    FixtureList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_FALSE(list.LoadFolder(Folder("Fixtures/Absent"), L"*.xml"));
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(Preferences::Instance()->GetMasterFixtureGuid(), L"");
}

INSTANTIATE_TEST_SUITE_P(Readers, FixtureListTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // These become the last part of the test names, so they must be
                             // unique and may hold only letters, digits and underscores.
                             return info.param ? "ThroughResources" : "ThroughFiles";
                         });

} // namespace
