/*
 * Tests how Quartz compositions are found, turned into effects and rendered, using temporary
 * files, a captured log and an optional helper program. The fixture builds the services, a list
 * file and a user folder. A test then decides whether to install the helper, calls StartUp and
 * asks the loader for system or user effects. Most results are read back from the log text, the
 * shared effect library or a parameter table. One test checks the value conversions alone, and the
 * last runs a processor on an offscreen renderer and compares both its output pixels and the
 * commands the helper recorded.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Effects/EffectLibrary.h"
#include "Effects/QuartzComposer/QuartzComposerEffect.h"
#include "Effects/QuartzComposer/QuartzComposerEffectLoader.h"
#include "Effects/Processor.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Service/GPUService.h"
#include "Service/GPULevelService.h"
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
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/QuartzProtocolHelper.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/TexturePixels.h"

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
        // Read before the alias is replaced below, so that TearDown can put the earlier folder
        // back for tests that run later in the same process.
        previousBin_ = Path::FindAlias(L"bin");
        fs::create_directories(dir_.path() / "bin");
        Path::SetAlias(L"bin", (dir_.path() / "bin").wstring() + L"/");
        fs::create_directories(Users());
        // Of these two files only the .qtz one should be picked up; notes.txt is there to show
        // that the folder scan passes over other files.
        ZelTest::WriteFileBytes(Users() / "Ripple.qtz", "inputs: none\n");
        ZelTest::WriteFileBytes(Users() / "notes.txt", "not a composition\n");
        // Two of the three children carry a path, so the list should give two loads, Blur and
        // Glow. The fixture never creates these compositions; the tests look only for their names
        // in the log.
        ZelTest::WriteFileBytes(List(), "<Effects>"
                                        "<Effect path=\"/compositions/Blur.qtz\"/>"
                                        "<Effect/>"
                                        "<Other path=\"/compositions/Glow.qtz\"/>"
                                        "</Effects>");
    }
    // Undoes SetUp in reverse: the singletons go while the system and file system are still
    // installed, and the string service goes last.
    void TearDown() override
    {
        if (previousBin_) {
            Path::SetAlias(L"bin", *previousBin_);
        }
        SingletonRegistry::GetInstance()->RemoveAll(true);
        System::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // The tests that need the helper call this before StartUp, so it is already in place when the
    // composition service is installed.
    void InstallHelper() { helper_.emplace(); }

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

    ZelTest::CapturedLog log_;
    ZelTest::TempDir dir_;
    // Bound while the fixture is constructed, which is before SetUp runs, so the library is first
    // asked for ahead of the services SetUp installs.
    EffectLibrary& library_ = *EffectLibrary::GetInstance();
    std::optional<std::wstring> previousBin_;
    // Members are destroyed in reverse order, so the helper goes before dir_ removes the temporary
    // folder.
    std::optional<ZelTest::InstalledQuartzHelper> helper_;
};

TEST_F(QuartzComposerEffectLoaderTest, WithoutTheHelperNothingIsReadAndNoEffectAdded)
{
    QuartzComposerEffectLoader* loader = StartUp();
    // The count is compared with this earlier value and not with zero, so effects already in the
    // library do not matter.
    const int32_t before = library_.GetEffectCount();
    EXPECT_FALSE(loader->LoadSystemEffects(PathOf(List())));
    EXPECT_FALSE(loader->LoadUserEffects(PathOf(Users())));
    EXPECT_EQ(library_.GetEffectCount(), before);
    const std::string text = log_.Text();
    // Two loads were refused, yet the message must appear once in the whole log: it is not
    // repeated for each call.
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
    // Each search starts at the previous match, so the lines must appear in this order. A line not
    // found leaves npos, which the assertion stops at on the next pass; the check after the loop
    // covers the last line.
    for (const std::string& line : lines) {
        ASSERT_NE(from, std::string::npos) << text;
        from = text.find(line, from);
    }
    EXPECT_NE(from, std::string::npos) << text;
    // Three loads are Blur and Glow from the list and Ripple from the folder. The element without
    // a path would have made a fourth.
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
        // Removing a file that is not there is no error. In the "missing" case this deletes the
        // list SetUp wrote and nothing replaces it.
        fs::remove(List());
        if (test.content != nullptr) {
            ZelTest::WriteFileBytes(List(), test.content);
        }
        EXPECT_FALSE(loader->LoadSystemEffects(PathOf(List()))) << test.name;
    }
    EXPECT_FALSE(loader->LoadUserEffects(PathOf(dir_.path() / "absent")));
    EXPECT_TRUE(loader->LoadUserEffects(PathOf(Users())));
    // With the library cleared, the same folder that has just loaded is refused.
    loader->ClearLibrary();
    EXPECT_FALSE(loader->LoadUserEffects(PathOf(Users())));
    // The single load is Ripple from the one successful call. The bad lists, the absent folder and
    // the call after ClearLibrary must not add another, so "/a.qtz" under the wrong root is not
    // loaded either.
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), "Loading Quartz-Composer effect:"), 1) << log_.Text();
}

TEST_F(QuartzComposerEffectLoaderTest, UpToFourNumberSwitchIndexAndColourInputsBecomeParameters)
{
    InstallHelper();
    QuartzComposerEffectLoader* loader = StartUp();
    struct Expected {
        std::wstring input;
        std::wstring name;
        float minimum;
        float maximum;
        // In the cases below, BOOLEAN gives 1, INDEX 2, FLOAT 3 and COLOR 5.
        int type;
    };
    struct Case {
        const char* description;
        std::vector<Expected> parameters;
    };
    // The first case shows that the image and audio peak inputs take no parameter slot. The second
    // has six usable inputs and keeps the first four; its colour and switch, declared 0 to 0, get
    // the range 0 to 1. The third keeps a protocol input under its name without the prefix, and
    // skips the STRING input and the one whose type word is not known.
    const std::vector<Case> cases = {
        {"input 0 _protocolInput_Image IMAGE 0 0\ninput 1 _protocolInput_AudioPeak FLOAT 0 1\n"
         "input 2 amount FLOAT 0 10\ninput 3 invert BOOLEAN 0 1\n",
         {{L"amount", L"Amount", 0.0F, 10.0F, 3}, {L"invert", L"Invert", 0.0F, 1.0F, 1}}},
        {"input 0 a FLOAT 2 6\ninput 1 b INDEX 1 5\ninput 2 c COLOR 0 0\ninput 3 d BOOLEAN 0 0\n"
         "input 4 e FLOAT 0 1\ninput 5 f FLOAT 0 1\n",
         {{L"a", L"A", 2.0F, 6.0F, 3}, {L"b", L"B", 1.0F, 5.0F, 2}, {L"c", L"C", 0.0F, 1.0F, 5},
          {L"d", L"D", 0.0F, 1.0F, 1}}},
        {"input 0 _protocolInput_TrackSignal BOOLEAN 0 1\ninput 1 Title STRING 0 0\ninput 2 speed FLAOT 0 1\n",
         {{L"_protocolInput_TrackSignal", L"TrackSignal", 0.0F, 1.0F, 1}}},
    };
    for (const Case& c : cases) {
        const fs::path composition = helper_->WriteComposition("effect.qtz", c.description);
        QuartzComposerParameterTable table;
        ASSERT_TRUE(loader->TestLoad(PathOf(composition), table)) << c.description;
        // Must stop the test on a mismatch, because the loop below indexes the expected parameters
        // by the table's entries.
        ASSERT_EQ(table.size(), c.parameters.size()) << c.description;
        int index = 0;
        // Keys number the parameters that were kept, not the inputs: "amount" is input 2 in the
        // first case but has the key "param0". The comparison relies on the table yielding its
        // entries in that order.
        for (const auto& [key, parameter] : table) {
            const Expected& expected = c.parameters[static_cast<size_t>(index)];
            EXPECT_EQ(key, L"param" + std::to_wstring(index));
            EXPECT_EQ(parameter.inputName, expected.input);
            EXPECT_EQ(parameter.displayName, expected.name);
            EXPECT_FLOAT_EQ(parameter.minimum, expected.minimum);
            EXPECT_FLOAT_EQ(parameter.maximum, expected.maximum);
            EXPECT_EQ(parameter.type, expected.type);
            ++index;
        }
    }
}

TEST_F(QuartzComposerEffectLoaderTest, ACompositionOfTheUserFolderBecomesAnEffectOfTheLibrary)
{
    InstallHelper();
    // Overwrites the composition from SetUp, which declares no inputs, so that the effect has two
    // parameters to show.
    ZelTest::WriteFileBytes(Users() / "Ripple.qtz", "input 0 amount FLOAT 0 10\ninput 1 invert BOOLEAN 0 1\n");
    // The effects need GPU level 3.
    GPULevelService::Instance()->ForceLevel(3);
    QuartzComposerEffectLoader* loader = StartUp();
    EXPECT_TRUE(loader->LoadUserEffects(PathOf(Users())));
    Effect* effect = library_.FindEffect(L"Ripple.qtz");
    ASSERT_NE(effect, nullptr) << log_.Text();
    EXPECT_NE(log_.Text().find(" -> Effect Ripple.qtz loaded successfully"), std::string::npos) << log_.Text();
    EXPECT_EQ(effect->GetRequiredGpuLevel(), 3);
    EXPECT_EQ(effect->GetParameterCount(), 2);
    EXPECT_STREQ(effect->GetParameterName(0), L"Amount");
    EXPECT_STREQ(effect->GetParameterName(1), L"Invert");
    // An index past the two parameters gives an empty string, not a null pointer.
    EXPECT_STREQ(effect->GetParameterName(5), L"");
    // Index 3 has no parameter behind it, yet it answers the same default as the two that exist.
    for (int i : {0, 1, 3}) {
        EXPECT_FLOAT_EQ(effect->GetParameterDefault(i), 0.5F);
    }
}

TEST(QuartzComposerValuesTest, LayerValuesBecomeTheInputsValues)
{
    // The value is scaled by the width of the range and the minimum is not added: 0.5 x (6 - 2) =
    // 2, and 1 x (10 - 0) = 10.
    EXPECT_DOUBLE_EQ(QuartzComposerValues::Number(0.5F, 2.0F, 6.0F), 2.0);
    EXPECT_DOUBLE_EQ(QuartzComposerValues::Number(1.0F, 0.0F, 10.0F), 10.0);
    // The threshold belongs to the upper side: exactly 0.5 is on.
    EXPECT_EQ(QuartzComposerValues::Switch(0.5F), 1);
    EXPECT_EQ(QuartzComposerValues::Switch(0.49F), 0);
    struct Case {
        float value;
        std::array<double, 3> rgb;
    };
    // The value runs once round the hue circle at full strength, so 0 and 1 are both red. One
    // third is 120 degrees, green; 0.25 is 90 degrees, halfway from yellow to green, which leaves
    // red at 0.5.
    for (const Case& c : {Case{0.0F, {1.0, 0.0, 0.0}}, Case{1.0F, {1.0, 0.0, 0.0}}, Case{0.5F, {0.0, 1.0, 1.0}},
                          Case{1.0F / 3.0F, {0.0, 1.0, 0.0}}, Case{0.25F, {0.5, 1.0, 0.0}}}) {
        const std::array<double, 3> rgb = QuartzComposerValues::Colour(c.value);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-5) << c.value << " " << i;
        }
    }
}

TEST_F(QuartzComposerEffectLoaderTest, AProcessorSendsTheLayersValuesAndAnswersTheHelpersFrame)
{
    InstallHelper();
    StartUp();
    std::unique_ptr<GPU_OLD::Renderer> renderer = ZelTest::MakeOffscreenRenderer({16, 8});
    ASSERT_NE(renderer, nullptr);
    // The "record" line in the composition names this file, and the commands are read back from it
    // once the processor is gone.
    const fs::path recorded = helper_->folder() / "commands";
    const fs::path composition = helper_->WriteComposition(
        "effect.qtz", "record " + recorded.string() +
                          "\ninput 0 range FLOAT 2 6\ninput 1 on BOOLEAN 0 1\ninput 2 tint COLOR 0 0\n");
    QuartzComposerParameterTable table;
    ASSERT_TRUE(QuartzComposerEffectLoader::GetInstance()->TestLoad(PathOf(composition), table));
    QuartzComposerEffect effect(PathOf(composition), L"effect.qtz", table);
    ASSERT_TRUE(effect.Initialize(renderer.get(), nullptr));
    {
        // The enclosing block destroys the processor and the input target while the renderer still
        // exists.
        std::unique_ptr<Processor> processor = effect.CreateProcessor();
        ASSERT_TRUE(processor->RendersToOwnTexture());
        ASSERT_TRUE(processor->CreateResources(renderer.get(), 0.0));
        processor->SetFrameTime(0.25);
        std::unique_ptr<GPU_OLD::RenderTarget2D> input = GPU_OLD::RenderTarget2D::Create(renderer.get(), {16, 8}, 2, "input");
        // Four values are passed although the composition declares three inputs; the last has no
        // input to go to.
        const std::array<float, 4> values = {0.5F, 0.5F, 0.5F, 0.5F};
        GPU_OLD::Texture* output = processor->ProcessToTexture(renderer.get(), input.get(), {16, 8}, values);
        ASSERT_NE(output, nullptr);
        // Without an input there is no output. The earlier output is read only after this call and
        // must still hold frame 1.
        EXPECT_EQ(processor->ProcessToTexture(renderer.get(), nullptr, {16, 8}, values), nullptr);
        {
            const std::vector<ZelTest::Bgra> pixels =
                ZelTest::ReadTexturePixels(*renderer, dynamic_cast<GPU_OLD::Texture2D&>(*output));
            ASSERT_EQ(pixels.size(), 16U * 8U);
            uint32_t frame = 0;
            uint32_t milliseconds = 0;
            // The frame under test carries numbers in its pixels: four bytes each, the first pixel
            // holding the frame number and the second the time in milliseconds. The 0.25 s set
            // above must arrive as 250.
            std::memcpy(&frame, &pixels[0], 4);
            std::memcpy(&milliseconds, &pixels[1], 4);
            EXPECT_EQ(frame, 1U);
            EXPECT_EQ(milliseconds, 250U);
        }
        processor->ReleaseResources();
    }
    // "range" 2 to 6 at 0.5 gets 0.5 x 4; the switch at 0.5 is on; hue 180 degrees is cyan.
    const std::string commands = ZelTest::ReadFileBytes(recorded);
    EXPECT_NE(commands.find("#SET_DOUBLE#72616E6765#2.000000#"), std::string::npos) << commands;
    EXPECT_NE(commands.find("#SET_INTEGER#6F6E#1#"), std::string::npos) << commands;
    EXPECT_NE(commands.find("#SET_COLOR#74696E74#0.000000#1.000000#1.000000#"), std::string::npos) << commands;
    // This is the only test here that makes a renderer, so it takes the GPU side down itself, the
    // renderer first and then the service.
    renderer.reset();
    GPU_OLD::Service::Release();
}

} // namespace
