/*
 * Drives the Quartz Composer effect loader over a list file and a user folder, with and without a
 * helper executable, and judges it by return values and captured log text. The fixture builds both
 * in a temporary folder and points the process-wide "bin" alias at an empty subfolder there. A
 * test that wants the helper calls InstallHelper before StartUp, then loads the list and the
 * folder through the loader that StartUp returns.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Effects/EffectLibrary.h"
#include "Engine/Effects/QuartzComposer/QuartzComposerEffectLoader.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/System.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

namespace {

namespace fs = std::filesystem;

// The loader over a list file and a user folder in a temporary folder; the
// folder "bin:" names holds the helper only when a test installs it.
class QuartzComposerEffectLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        System::Install(std::make_shared<LinuxSystem>());
        // Kept before the alias is redirected, so that TearDown can put the old value back.
        previousBin_ = Path::FindAlias(L"bin");
        fs::create_directories(dir_.path() / "bin");
        Path::SetAlias(L"bin", (dir_.path() / "bin").wstring() + L"/");
        fs::create_directories(Users());
        // One file the folder scan must take and one it must pass over.
        ZelTest::WriteFileBytes(Users() / "Ripple.qtz", "inputs: none\n");
        ZelTest::WriteFileBytes(Users() / "notes.txt", "not a composition\n");
        // Three cases in one list: an element with a path, one without, and one with another name.
        // Blur and Glow are expected to load.
        ZelTest::WriteFileBytes(List(), "<Effects>"
                                        "<Effect path=\"/compositions/Blur.qtz\"/>"
                                        "<Effect/>"
                                        "<Other path=\"/compositions/Glow.qtz\"/>"
                                        "</Effects>");
    }
    void TearDown() override
    {
        // The alias is shared by the whole process; later tests would otherwise resolve "bin:" to
        // this test's temporary folder.
        if (previousBin_) {
            Path::SetAlias(L"bin", *previousBin_);
        }
        // The registered singletons go while the adapters they may use are still installed. Those
        // then go in the reverse order of SetUp: system, file system, string service.
        SingletonRegistry::GetInstance()->RemoveAll(true);
        System::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    void InstallHelper()
    {
        const fs::path helper = dir_.path() / "bin" / "QuartzCLI";
        // The script only exits with 0. Mode 0755 makes it executable, which writing the bytes
        // does not.
        ZelTest::WriteFileBytes(helper, "#!/bin/sh\nexit 0\n");
        ::chmod(helper.c_str(), 0755);
    }

    // The start-up's order: the sources first, then the effects.
    QuartzComposerEffectLoader* StartUp()
    {
        QuartzComposerService::Instance()->Install();
        QuartzComposerEffectLoader* loader = QuartzComposerEffectLoader::GetInstance();
        loader->SetLibrary(&library_);
        return loader;
    }

    fs::path Users() const { return dir_.path() / "Effects"; }
    fs::path List() const { return dir_.path() / "QuartzComposerEffectLibrary.xml"; }
    static Path PathOf(const fs::path& file) { return Path(file.wstring()); }

    // Declared first, so the capture starts before the other members are constructed and ends
    // after they are destroyed.
    ZelTest::CapturedLog log_;
    ZelTest::TempDir dir_;
    // Bound when the fixture is constructed, before SetUp runs. Each test has its own fixture, so
    // the reference is fetched anew after an earlier RemoveAll.
    EffectLibrary& library_ = *EffectLibrary::GetInstance();
    std::optional<std::wstring> previousBin_;
};

TEST_F(QuartzComposerEffectLoaderTest, WithoutTheHelperNothingIsReadAndNoEffectAdded)
{
    QuartzComposerEffectLoader* loader = StartUp();
    // A baseline instead of zero, so effects already in the library do not matter.
    const int32_t before = library_.GetEffectCount();
    EXPECT_FALSE(loader->LoadSystemEffects(PathOf(List())));
    EXPECT_FALSE(loader->LoadUserEffects(PathOf(Users())));
    EXPECT_EQ(library_.GetEffectCount(), before);
    const std::string text = log_.Text();
    // The start-up and two refused loads together leave a single notice.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "compositions are not supported"), 1) << text;
    EXPECT_EQ(text.find("Quartz Composer Effects"), std::string::npos) << text;
    EXPECT_EQ(text.find("Loading Quartz-Composer effect"), std::string::npos) << text;
}

TEST_F(QuartzComposerEffectLoaderTest, WithTheHelperTheListAndTheFolderNameTheirCompositions)
{
    InstallHelper();
    QuartzComposerEffectLoader* loader = StartUp();
    EXPECT_TRUE(loader->LoadSystemEffects(PathOf(List())));
    EXPECT_TRUE(loader->LoadUserEffects(PathOf(Users())));
    const std::string text = log_.Text();
    EXPECT_EQ(text.find("compositions are not supported"), std::string::npos) << text;
    // Every element after the first "Effect" counts, whatever its name; one
    // without a path is skipped.
    size_t from = text.find("Loading System Quartz Composer Effects:");
    const std::vector<std::string> lines = {"Loading Quartz-Composer effect: Blur.qtz",
                                            "Loading Quartz-Composer effect: Glow.qtz",
                                            "Browsing Quartz Composer Effects User folder: " + Users().string(),
                                            "Loading Quartz-Composer effect: Ripple.qtz"};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A missing line gives npos, which the next round or the check after the loop reports.
    for (const std::string& line : lines) {
        ASSERT_NE(from, std::string::npos) << text;
        from = text.find(line, from);
    }
    EXPECT_NE(from, std::string::npos) << text;
    // Blur and Glow from the list plus Ripple from the folder make 3.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Loading Quartz-Composer effect:"), 3) << text;
    EXPECT_EQ(text.find("notes.txt"), std::string::npos) << text;
}

TEST_F(QuartzComposerEffectLoaderTest, AListThatDoesNotServeStillLeavesTheUserFolder)
{
    InstallHelper();
    QuartzComposerEffectLoader* loader = StartUp();
    struct Case {
        const char* name;
        const char* content; // none: no file
    };
    for (const Case& test : {Case{"missing", nullptr}, Case{"malformed", "<Effects><Effect"},
                             Case{"other root", "<Library><Effect path=\"/a.qtz\"/></Library>"}}) {
        // SetUp has written a valid list, so it must go before the "missing" case; the later cases
        // then start without a file too.
        fs::remove(List());
        if (test.content != nullptr) {
            ZelTest::WriteFileBytes(List(), test.content);
        }
        EXPECT_FALSE(loader->LoadSystemEffects(PathOf(List()))) << test.name;
    }
    EXPECT_FALSE(loader->LoadUserEffects(PathOf(dir_.path() / "absent")));
    EXPECT_TRUE(loader->LoadUserEffects(PathOf(Users())));
    // Without a library the same folder is refused, so the count below stays at the one Ripple
    // loaded before.
    loader->ClearLibrary();
    EXPECT_FALSE(loader->LoadUserEffects(PathOf(Users())));
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), "Loading Quartz-Composer effect:"), 1) << log_.Text();
}

} // namespace
