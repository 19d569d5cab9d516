/*
 * Checks an LED output service and the loader beneath it, which opens a plug-in library, gives it
 * a mapping file and sends it frames packed as RGB bytes. The fixtures build on one another: the
 * loader alone, the service over such loaders, the running engine with test plug-ins, and the
 * engine with a real plug-in sending Art-Net over loopback. Test plug-ins record their calls and
 * data in a probe, which the tests also use to choose the plug-in's answers. The order throughout
 * is install the library, load it, load a mapping, start, read back and send frames, stop. The
 * probe's plain fields are mostly read under its mutex, because a running engine may be feeding
 * the plug-in meanwhile.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

#include "ArtNet/ZelArtNetService.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Effects/Contrast/Contrast.h"
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionTransparency.h"
#include "EngineAdapterTestFixture.h"
#include "LED/LEDOutputDLLService.h"
#include "LEDPluginTestSupport.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Pointers/ZelSingleton.h"
#include "Service/GPULevelService.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "UI/XevMapperDLLLoader.h"
#include "UI/XevMapperDLLService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"

namespace {

using LEDPluginTest::PluginFolder;
using LEDPluginTest::ScopedSetupData;

// The value is a fraction of 255 steps. Modes 0 to 7 take sixteen steps apiece (step 31 gives 1,
// step 112 gives 7), mode 8 takes the wide stretch from 128 to 239, and 240 upwards is mode 9. The
// cases sit on both sides of the edges, where a rounding slip after the division by 255 would give
// the neighbouring mode.
TEST(LEDOutputDLLServiceTest, MergerModesComeFromBandsOfSixteenSteps)
{
    struct Case {
        int step;
        int mode;
    };
    for (const Case& test : {Case{0, 0}, Case{15, 0}, Case{16, 1}, Case{31, 1}, Case{32, 2}, Case{112, 7}, Case{127, 7},
                             Case{128, 8}, Case{239, 8}, Case{240, 9}, Case{255, 9}}) {
        EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(static_cast<float>(test.step) / 255.0f), test.mode)
            << test.step;
    }
    // Values outside the range end in mode 9, below zero as well as above one. A negative value
    // therefore does not count as mode 0, and NaN, which fails every ordered comparison, must fall
    // through to the same answer.
    EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(-0.5f), 9);
    EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(std::numeric_limits<float>::quiet_NaN()), 9);
    // Far above the bands: no conversion overflows on the way.
    EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(1e30f), 9);
    EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(std::numeric_limits<float>::infinity()), 9);
}

TEST(LEDOutputDLLServiceTest, EachModeGoesBackToAValueInsideItsBand)
{
    // The value for a mode only has to lie somewhere in that mode's band. The round trip is exact
    // for the mode number, not for a value that started elsewhere in the band.
    for (int mode = 0; mode <= 9; ++mode) {
        EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(LEDOutputDLLService::MergerModeToValue(mode)), mode);
    }
    ZelTest::CapturedLog log;
    // A mode past the last one is logged and still yields a usable value: step 247 lies between
    // 240 and 255, so reading it back gives mode 9.
    EXPECT_FLOAT_EQ(LEDOutputDLLService::MergerModeToValue(10), 247.0f / 255.0f);
    EXPECT_NE(log.Text().find("Invalid Strandel merger mode"), std::string::npos);
}

TEST(LEDOutputDLLServiceTest, EveryModeHasItsNameAndOthersHaveNone)
{
    const char* const names[] = {"Replace Mode",     "Maximum Mode or HTP", "Minimum Mode or LoTP",
                                 "LTP",              "Multiply Mode",       "Addition Mode",
                                 "Subtraction Mode", "Reversed Subtraction Mode", "Output black",
                                 "Strandel Muted"};
    for (int mode = 0; mode <= 9; ++mode) {
        EXPECT_STREQ(LEDOutputDLLService::GetMergerModeName(mode), names[mode]);
    }
    ZelTest::CapturedLog log;
    // An unknown mode gives an empty string and not a null pointer, so a caller can print the
    // result unchecked.
    EXPECT_STREQ(LEDOutputDLLService::GetMergerModeName(10), "");
    EXPECT_STREQ(LEDOutputDLLService::GetMergerModeName(-1), "");
    const std::string text = log.Text();
    // Both bad modes have to be logged. The second search starts one character after the first
    // hit, so it cannot find the same line again.
    const size_t first = text.find("Unknown Strandel merger mode");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("Unknown Strandel merger mode", first + 1), std::string::npos);
}

using LEDPluginTest::BitmapLoader;

// Base for tests that drive a loader directly. The blitter service is installed before the test
// body and released after it, and a loader held in a test's local variable is gone before that
// release.
class LEDLoaderTest : public testing::Test {
protected:
    void SetUp() override { BlitterService::Install(std::make_shared<LinuxBlitterService>()); }
    void TearDown() override { BlitterService::Release(); }

    // A loader of the copy, loaded; null (after a failure) when it is refused.
    std::unique_ptr<BitmapLoader> Load(const std::string& name = "StrandelOutput.so")
    {
        // The library is addressed through the "frameworks:" alias, so a test has to install the
        // file before it calls this. A refused loader is destroyed here, and callers see only the
        // null.
        auto loader = std::make_unique<BitmapLoader>();
        if (!loader->Load(Path(L"frameworks:" + Utf8ToWide(name)), L"Zelkor Pravion 5.3.1")) {
            return nullptr;
        }
        return loader;
    }
    std::wstring MappingFile() const { return (plugins_.Dir() / "mapping.stlm").wstring(); }
    // A loader of the variant with its mapping loaded, the plug-in answering
    // the size given (probe_ is its probe).
    std::unique_ptr<BitmapLoader> Mapped(const std::string& variant, int width, int height)
    {
        plugins_.Install(variant);
        probe_ = plugins_.Probe();
        // The size goes into the probe before the mapping is loaded, because the loader takes over
        // the plug-in's width and height during LoadMapping. Changing the probe later has no
        // effect on the loader until the next mapping.
        probe_->width = width;
        probe_->height = height;
        std::unique_ptr<BitmapLoader> loader = Load();
        // EXPECT is used since ASSERT needs a function returning void. The && keeps a null loader
        // from being used, and the null then goes back to the caller.
        EXPECT_TRUE(loader && loader->LoadMapping(Path(MappingFile())));
        return loader;
    }

    ZelTest::CapturedLog log_;
    ScopedSetupData setup_;
    PluginFolder plugins_;
    // Set by Mapped; tests that install a plug-in themselves keep the probe in a local variable.
    LEDTestPluginProbe* probe_ = nullptr;
};

// The variant lacks a required entry point, so Load has to fail after the library was already
// opened. The check on IsOpen shows that the failure path closes the handle again.
TEST_F(LEDLoaderTest, ALibraryWithoutOneOfTheTwelveRequiredNamesIsRefusedAndClosed)
{
    plugins_.Install("NO_STATUS");
    EXPECT_EQ(Load(), nullptr);
    EXPECT_FALSE(plugins_.IsOpen());
    // Refused without a message of its own.
    EXPECT_EQ(log_.Text().find("Loading"), std::string::npos);
}

TEST_F(LEDLoaderTest, TheOptionalEntryPointsAreUsedWhenPresentAndAnswerNothingWhenMissing)
{
    // A count of -1 means that the plug-in cannot tell, which differs from 0 universes in use. The
    // merger flag says whether the optional calls are expected to reach the plug-in.
    struct Case {
        const char* variant;
        int usedCount;
        bool merger;
    };
    for (const Case& test : {Case{"FULL", 3, true}, Case{"REQUIRED", -1, false}}) {
        SCOPED_TRACE(test.variant);
        plugins_.Install(test.variant, std::string(test.variant) + ".so");
        LEDTestPluginProbe* probe = plugins_.Probe(std::string(test.variant) + ".so");
        ASSERT_NE(probe, nullptr);
        std::unique_ptr<BitmapLoader> loader = Load(std::string(test.variant) + ".so");
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->GetPluginName(), Utf8ToWide(std::string(test.variant) + ".so"));
        EXPECT_EQ(loader->GetUsedUniversesCount(), test.usedCount);
        uint16_t universes[8] = {};
        EXPECT_EQ(loader->GetUsedUniverses(universes, 8), test.usedCount);
        // Setting the mode on a plug-in without that entry point must do nothing. With it, the 4
        // comes back through GetMergerStatus.
        loader->SetStrandelMode(4);
        // The odd starting value shows whether the call wrote to its argument: without the entry
        // point it returns false and leaves -7 in place.
        int mode = -7;
        EXPECT_EQ(loader->GetMergerStatus(&mode), test.merger);
        EXPECT_EQ(mode, test.merger ? 4 : -7);
        const uint16_t input[] = {18, 19};
        loader->SetArtNetDMXInputSettings(true, L"2.0.0.1", input, 2);
        loader->ProcessArtNetTrigger();
        EXPECT_EQ(probe->triggers.load(), test.merger ? 1 : 0);
        EXPECT_EQ(probe->universes.size(), test.merger ? 2u : 0u);
        // The loader is destroyed before the calls are read, because Shutdown is recorded only
        // while the library is being closed. The probe is still readable after that.
        loader.reset();
        const std::vector<std::string> calls = probe->Calls();
        // Init runs at once during Load, Shutdown just before the library closes.
        EXPECT_EQ(!calls.empty() && calls.front() == "Init", test.merger);
        EXPECT_EQ(!calls.empty() && calls.back() == "Shutdown", test.merger);
    }
}

TEST_F(LEDLoaderTest, AFileOthersMayChangeOrAMissingFileIsRefusedWithTheLoadLine)
{
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        const char* message;
    };
    const uid_t self = ::geteuid();
    // The two modes differ in one point: 0757 lets others write but not the group, and 0775 lets
    // the group write but not others. Either bit alone must be enough to refuse the file.
    std::vector<Case> cases = {
        {"world.so", 0757, self, "refused: the file is writable by group or others"},
        {"group.so", 0775, self, "refused: the file is writable by group or others"},
    };
    // Only root may give a file to another user, so the ownership case runs only then. Its mode of
    // 0755 passes the write check, which leaves the owner as the sole reason for refusal.
    if (self == 0) {
        cases.push_back({"other.so", 0755, 65534, "refused: the file belongs to another user"});
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::filesystem::path file = plugins_.Install("FULL", test.name, test.mode);
        if (test.owner != self) {
            // A group of -1 tells chown to leave the group as it is.
            ASSERT_EQ(::chown(file.c_str(), test.owner, static_cast<gid_t>(-1)), 0);
        }
        EXPECT_EQ(Load(test.name), nullptr);
        EXPECT_FALSE(plugins_.IsOpen(test.name));
        const std::string line = "Loading \"" + file.string() + "\": \"" + test.message + "\"";
        // The log is taken anew for each case, so a line from an earlier file cannot satisfy a
        // later one.
        EXPECT_NE(log_.TakeNew().find(line), std::string::npos) << line;
    }
    // For a missing file the reason comes from the system, so the test looks for the start of the
    // line and for part of the message separately.
    EXPECT_EQ(Load("missing.so"), nullptr);
    const std::string text = log_.Text();
    EXPECT_NE(text.find("Loading \"" + plugins_.File("missing.so").string() + "\": \""), std::string::npos);
    EXPECT_NE(text.find("No such file"), std::string::npos);
}

TEST_F(LEDLoaderTest, InitGetsTheTitleAndTheHostsOwnServices)
{
    // Both services have to exist before Load, since the plug-in's Init runs within it and is
    // handed their pointers there.
    Zel::Singleton<Zel::ArtNetService>::Create("Pravion", "Pravion", false);
    Zel::Singleton<Zel::DebugVariables>::Create();
    plugins_.Install("FULL");
    LEDTestPluginProbe* probe = plugins_.Probe();
    ASSERT_NE(probe, nullptr);
    std::unique_ptr<BitmapLoader> loader = Load();
    ASSERT_NE(loader, nullptr);
    {
        std::lock_guard lock(probe->mutex);
        EXPECT_EQ(probe->title, L"Zelkor Pravion 5.3.1");
        EXPECT_EQ(probe->artNet, Zel::Singleton<Zel::ArtNetService>::instance_.get());
        EXPECT_EQ(probe->log, Zel::Singleton<Zel::Log>::instance_.get());
        EXPECT_EQ(probe->variables, Zel::Singleton<Zel::DebugVariables>::instance_.get());
        // Without these checks the comparisons above would also hold for two null pointers.
        EXPECT_NE(probe->artNet, nullptr);
        EXPECT_NE(probe->log, nullptr);
        EXPECT_NE(probe->variables, nullptr);
    }
    // The host keeps its services: the plug-in held them only for the call.
    EXPECT_EQ(Zel::Singleton<Zel::ArtNetService>::instance_.use_count(), 1);
    // The loader goes first, so the plug-in's Shutdown runs while the services it was given still
    // exist. They are then dropped in the reverse order of their creation.
    loader.reset();
    Zel::Singleton<Zel::DebugVariables>::instance_.reset();
    Zel::Singleton<Zel::ArtNetService>::instance_.reset();
}

// Follows what the plug-in receives with a mapping, then loads a second one over the first.
TEST_F(LEDLoaderTest, AMappingGetsItsCanonicalPathAndTheBinariesFolderAndReplacesTheLastOne)
{
    plugins_.Install("FULL");
    LEDTestPluginProbe* probe = plugins_.Probe();
    std::unique_ptr<BitmapLoader> loader = Load();
    ASSERT_NE(loader, nullptr);
    Path::SetAlias(L"ledtest", plugins_.Dir().wstring());
    // The path holds an alias and a "sub/.." pair. Neither may reach the plug-in, which has to see
    // the same text as MappingFile().
    ASSERT_TRUE(loader->LoadMapping(Path(L"ledtest:sub/../mapping.stlm")));
    EXPECT_TRUE(loader->IsMappingLoaded());
    EXPECT_EQ(loader->GetOutputWidth(), 16);
    EXPECT_EQ(loader->GetOutputHeight(), 8);
    {
        std::lock_guard lock(probe->mutex);
        EXPECT_EQ(probe->mappingFile, MappingFile());
        EXPECT_EQ(probe->binariesFolder, Path(L"bin:").GetPath());
    }
    // A failing mapping still gives the plug-in's size.
    probe->initMappingResult = -1;
    // The width changes along with the failing result. Reading 40 afterwards proves that the
    // loader asked for the size again and did not keep the 16 of the first mapping.
    probe->width = 40;
    EXPECT_FALSE(loader->LoadMapping(Path(MappingFile())));
    EXPECT_FALSE(loader->IsMappingLoaded());
    EXPECT_EQ(loader->GetOutputWidth(), 40);
    const std::vector<std::string> calls = probe->Calls();
    // The first entry, Init, is skipped. The old mapping is closed before the new one is tried, so
    // after a failed load no mapping is left and there is no way back to the previous one.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
              (std::vector<std::string>{"InitMapping", "CloseMapping", "InitMapping"}));
}

// Runs two loaders one after the other over the same stored settings. The first finds nothing
// stored and writes the defaults; the second must prefer what is stored.
TEST_F(LEDLoaderTest, ParametersStartFromTheirStoredValueOrTheDefaultStoredAtOnce)
{
    plugins_.Install("FULL");
    LEDTestPluginProbe* probe = plugins_.Probe();
    std::unique_ptr<BitmapLoader> loader = Load();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->LoadMapping(Path(MappingFile())));
    ASSERT_TRUE(loader->Start(nullptr));
    EXPECT_EQ(loader->GetParameterValues(), (std::vector<float>{0.75F, 2.2F}));
    SetupData* setup = SetupData::GetInstance();
    float stored = 0.0F;
    unsigned bytes = sizeof(stored);
    // The key is the library's file name, a colon and the parameter's name, so two plug-ins with a
    // parameter of the same name keep separate values.
    ASSERT_TRUE(setup->GetBinary(L"StrandelOutput.so:Gamma", &stored, bytes));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(stored, 2.2F);

    loader->SetParameter(0, 0.5F);
    // 0.5 is 0x3F000000: its four bytes as they lie in memory, as text.
    std::wstring text;
    ASSERT_TRUE(setup->GetString(L"StrandelOutput.so:Brightness", text));
    EXPECT_EQ(text, L"0000003F");
    loader->Stop();
    // Destroying the loader leaves the stored settings as the only place from which the next one
    // can take the 0.5.
    loader.reset();

    loader = Load();
    ASSERT_TRUE(loader->LoadMapping(Path(MappingFile())));
    ASSERT_TRUE(loader->Start(nullptr));
    // Brightness comes back as the stored 0.5 and not as its default of 0.75. Gamma was never set,
    // and its 2.2 is the value written at the first start.
    EXPECT_EQ(loader->GetParameterValues(), (std::vector<float>{0.5F, 2.2F}));
    std::lock_guard lock(probe->mutex);
    // The values must have reached the plug-in itself as well, not only the loader's own list.
    EXPECT_EQ(probe->parameters[0], 0.5F);
    EXPECT_EQ(probe->parameters[1], 2.2F);
}

// Bitmaps hold four bytes per pixel in the order blue, green, red, alpha, and the plug-in gets
// three in the order red, green, blue. The bytes 1, 2, 3, 4 therefore become 3, 2, 1. Small cases
// come first, then rows long enough for the fast path, and last the whole way through a loader.
TEST_F(LEDLoaderTest, PixelsArePackedRedGreenBlueWithoutAlpha)
{
    const uint8_t bitmap[] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t rgb[6] = {};
    LEDOutputDLLLoader::PackRGB(bitmap, 8, 2, 1, rgb);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{3, 2, 1, 7, 6, 5}));
    // Rows are a pitch apart; what lies behind a row is not read.
    const uint8_t padded[] = {1, 2, 3, 4, 99, 99, 99, 99, 5, 6, 7, 8, 99, 99, 99, 99};
    LEDOutputDLLLoader::PackRGB(padded, 8, 1, 2, rgb);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{3, 2, 1, 7, 6, 5}));
    // Rows long enough for the packing sixteen pixels at a time, with a tail.
    for (const int32_t width : {16, 17, 37, 64}) {
        SCOPED_TRACE(width);
        const int32_t height = 3;
        // Eight bytes of padding follow the pixels of a row. Code that took the width for the
        // pitch would drift by two pixels per row and fail from the second row on.
        const int32_t rowPitch = width * 4 + 8;
        std::vector<uint8_t> source(static_cast<size_t>(rowPitch) * height);
        for (size_t i = 0; i < source.size(); ++i) {
            // The cast wraps at 256. Since 7 is odd, the pattern repeats only after 256 bytes, so
            // a byte taken from a nearby wrong place shows up.
            source[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        // The 16 extra bytes act as a guard behind the packed pixels. A block store that writes
        // past the last pixel would change the 0xEE, and comparing the whole buffer finds it.
        std::vector<uint8_t> packed(static_cast<size_t>(width) * height * 3 + 16, 0xEE);
        LEDOutputDLLLoader::PackRGB(source.data(), rowPitch, width, height, packed.data());
        std::vector<uint8_t> expected;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* pixel = source.data() + y * rowPitch + x * 4;
                // The plain one-pixel-at-a-time result serves as the reference for the block-wise
                // packing.
                expected.insert(expected.end(), {pixel[2], pixel[1], pixel[0]});
            }
        }
        expected.resize(expected.size() + 16, 0xEE);
        EXPECT_EQ(packed, expected);
    }

    std::unique_ptr<BitmapLoader> loader = Mapped("FULL", 2, 1);
    ASSERT_TRUE(loader->Start(nullptr));
    loader->SetBitmap(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(loader->ReadBackFrame(nullptr));
    ASSERT_TRUE(loader->SendFrame());
    std::lock_guard lock(probe_->mutex);
    EXPECT_EQ(probe_->frame, (std::vector<uint8_t>{3, 2, 1, 7, 6, 5}));
    // The bitmap already has the output's size of 2 x 1, so the frame was packed without a scaling
    // buffer.
    EXPECT_EQ(loader->GetRescaleBufferCount(), 0);
}

// A 2 x 1 bitmap is stretched to the 4 x 2 output. The scaling buffer is made once for a start and
// reused by its frames; making one per frame would turn the count into 3 after the first pass.
TEST_F(LEDLoaderTest, ABitmapOfAnotherSizeIsScaledThroughOneBufferPerStart)
{
    std::unique_ptr<BitmapLoader> loader = Mapped("FULL", 4, 2);
    LEDTestPluginProbe* probe = probe_;
    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(loader->Start(nullptr));
        loader->SetBitmap(2, 1, {10, 20, 30, 255, 40, 50, 60, 255});
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(loader->ReadBackFrame(nullptr));
            loader->SendFrame();
        }
        // The count runs on over the loader's life: 1 after the three frames of the first start, 2
        // after those of the second.
        EXPECT_EQ(loader->GetRescaleBufferCount(), start);
        {
            std::lock_guard lock(probe->mutex);
            // Each pixel covers two columns of both rows.
            const std::vector<uint8_t> row{30, 20, 10, 30, 20, 10, 60, 50, 40, 60, 50, 40};
            std::vector<uint8_t> expected = row;
            expected.insert(expected.end(), row.begin(), row.end());
            // Colours must be copied and not blended: the result has only the two source colours,
            // already turned into RGB order.
            EXPECT_EQ(probe->frame, expected);
        }
        loader->Stop();
    }
    // A bitmap that fails keeps the last frame and says so.
    ASSERT_TRUE(loader->Start(nullptr));
    loader->bitmap.reset();
    EXPECT_FALSE(loader->ReadBackFrame(nullptr));
}

// The plug-in reports 16 x 8 at first and 32 x 16 after the second mapping, which is loaded with
// no Stop in between. The frame then needs 1536 bytes where 384 were enough before, and it has to
// grow before the next packing writes into it and the plug-in reads it.
TEST_F(LEDLoaderTest, AMappingLoadedWhileStartedResizesTheFrameBeforeTheNextPack)
{
    std::unique_ptr<BitmapLoader> loader = Mapped("GROWING", 16, 8);
    LEDTestPluginProbe* probe = probe_;
    ASSERT_TRUE(loader->Start(nullptr));
    // One red pixel is stretched over the whole canvas, so it fits both sizes.
    loader->SetBitmap(1, 1, {0, 0, 200, 255});
    ASSERT_TRUE(loader->ReadBackFrame(nullptr));
    loader->SendFrame();
    // The canvas grows to 32 x 16: the plug-in reads a frame of that size.
    ASSERT_TRUE(loader->LoadMapping(Path(MappingFile())));
    ASSERT_EQ(loader->GetOutputWidth(), 32);
    ASSERT_TRUE(loader->ReadBackFrame(nullptr));
    loader->SendFrame();
    {
        std::lock_guard lock(probe->mutex);
        ASSERT_EQ(probe->frame.size(), 32u * 16u * 3u);
        EXPECT_EQ(probe->frame[0], 200);
        // The last byte is the blue of the bottom right pixel. It is 0 because the bitmap has only
        // red.
        EXPECT_EQ(probe->frame.back(), 0);
        EXPECT_EQ(probe->frames, 2);
    }
    EXPECT_EQ(loader->GetRGBFrame().size(), 32u * 16u * 3u);
}

TEST_F(LEDLoaderTest, ASizeOutsideTheTexturesBoundsCountsAsNothingToSend)
{
    plugins_.Install("FULL");
    LEDTestPluginProbe* probe = plugins_.Probe();
    std::unique_ptr<BitmapLoader> loader = Load();
    // One width is negative, the other is 1048576. Both become 0, while the valid height of 8 is
    // kept, so code that asks whether there is an output has to look at both sizes.
    for (const int width : {-4, 1 << 20}) {
        SCOPED_TRACE(width);
        probe->width = width;
        ASSERT_TRUE(loader->LoadMapping(Path(MappingFile())));
        EXPECT_EQ(loader->GetOutputWidth(), 0);
        EXPECT_EQ(loader->GetOutputHeight(), 8);
        ASSERT_TRUE(loader->Start(nullptr));
        loader->SetBitmap(1, 1, {0, 0, 200, 255});
        // Having nothing to send counts as success, not as a failed read-back. The read counter
        // shows that the bitmap was not even fetched.
        EXPECT_TRUE(loader->ReadBackFrame(nullptr));
        EXPECT_EQ(loader->reads, 0);
        loader->SendFrame();
        loader->Stop();
        // The warning quotes the size as the plug-in gave it, not the 0 used in its place. Taking
        // the log anew makes the second width produce a line of its own.
        EXPECT_EQ(log_.TakeNew().find("StrandelOutput.so reports an output width of " + std::to_string(width)) !=
                      std::string::npos,
                  true);
    }
    std::lock_guard lock(probe->mutex);
    // SendFrame was called in both passes, yet an empty output must not reach the plug-in.
    EXPECT_EQ(probe->frames, 0);
}

// The service with the outputs, mapping files and loaders a test sets.
class TestService final : public LEDOutputDLLService {
public:
    bool IsPrimaryOutputActive() override { return primaryActive.load(); }
    bool IsSecondaryOutputActive() override { return secondaryActive.load(); }
    std::wstring GetPrimaryMappingFile() override { return primaryMapping; }
    std::wstring GetSecondaryMappingFile() override { return secondaryMapping; }
    std::unique_ptr<LEDOutputDLLLoader> CreateLoader(const Path& plugin) override
    {
        // Counted before the load is tried, so refused libraries count as well. Tests use the
        // number to see whether the service tried again.
        ++loadersMade;
        auto loader = std::make_unique<BitmapLoader>();
        if (!loader->Load(plugin, L"Test")) {
            // The null tells the service that the library could not be loaded; a start then
            // reports it as result 1.
            return nullptr;
        }
        return loader;
    }
    // Atomic because the service can call these overrides from another thread too, as LockHolder
    // does by loading the plug-in there.
    std::atomic<bool> primaryActive{true};
    std::atomic<bool> secondaryActive{false};
    std::wstring primaryMapping;
    std::wstring secondaryMapping;
    std::atomic<int> loadersMade{0};
};

// Puts the service on top of the loader fixture. The service is a member of the derived class, so
// it and its loaders are destroyed before the plug-in folder and the log of the base.
class LEDServiceTest : public LEDLoaderTest {
protected:
    void SetUp() override
    {
        LEDLoaderTest::SetUp();
        service_.primaryMapping = MappingFile();
        service_.secondaryMapping = MappingFile();
    }
    // The results start at -1 to show whether the service wrote them. The tests see 0 for an
    // output that started or is switched off, 1 for a library that would not load, 2 for a mapping
    // that failed and 3 for a plug-in held by another thread.
    struct Results {
        int primary = -1;
        int secondary = -1;
    };
    Results Start()
    {
        Results results;
        // The call returns true even when an output fails; the failure is found only in the two
        // results.
        EXPECT_TRUE(service_.OnEngineStart(nullptr, &results.primary, &results.secondary));
        return results;
    }

    TestService service_;
};

TEST_F(LEDServiceTest, TheStrandelStatusFollowsThePluginsAnswer)
{
    // Before a start there is no plug-in to ask, which gives status 0. Even a plug-in's answer of
    // 0 is told apart from that, as it becomes 1.
    EXPECT_EQ(service_.GetStrandelStatus(), 0);
    plugins_.Install("FULL");
    LEDTestPluginProbe* probe = plugins_.Probe();
    const Results results = Start();
    EXPECT_EQ(results.primary, 0);
    struct Case {
        int answer;
        int status;
        bool restart;
    };
    // The order matters, because the restart request stays set once it is raised. The answers that
    // must not raise it come before the 1 that does; after that, true only shows that nothing has
    // cleared it. An unknown answer such as 7 gives the same status as -1.
    for (const Case& test : {Case{0, 1, false}, Case{-3, 2, false}, Case{-2, 3, false}, Case{1, 4, true},
                             Case{2, 5, true}, Case{-1, 6, true}, Case{7, 6, true}}) {
        SCOPED_TRACE(test.answer);
        probe->status = test.answer;
        EXPECT_EQ(service_.GetStrandelStatus(), test.status);
        // A changed canvas asks for a restart until the request is cleared.
        EXPECT_EQ(service_.IsRestartRequested(), test.restart);
    }
    service_.ClearRestartRequest();
    EXPECT_FALSE(service_.IsRestartRequested());
    EXPECT_NE(log_.Text().find("Unknown Strandel status received 7"), std::string::npos);
    service_.OnEngineStop();
}

TEST_F(LEDServiceTest, TheQuorlNetStatusBitsAskForARestartAndTellWhoStreams)
{
    // With the primary output off, only the second plug-in has to be installed.
    service_.primaryActive = false;
    service_.secondaryActive = true;
    plugins_.Install("FULL", "QuorlNetOutput.so");
    LEDTestPluginProbe* probe = plugins_.Probe("QuorlNetOutput.so");
    EXPECT_FALSE(service_.IsQuorlNetRestartRequested());
    EXPECT_FALSE(service_.IsQuorlNetStreaming());
    const Results results = Start();
    EXPECT_EQ(results.secondary, 0);
    EXPECT_TRUE(service_.IsQuorlNetOutputEnabled());
    EXPECT_TRUE(service_.IsAnyOutputEnabled());
    struct Case {
        int answer;
        bool restart;
        bool streaming;
    };
    // The answer is read as two bits: 1 asks for a restart and 2 means that streaming is not under
    // way, so 3 is both. Unlike the other plug-in's request this one is not kept: it is false
    // again as soon as the answer goes from 1 to 2.
    for (const Case& test : {Case{0, false, true}, Case{1, true, true}, Case{2, false, false}, Case{3, true, false}}) {
        probe->status = test.answer;
        EXPECT_EQ(service_.IsQuorlNetRestartRequested(), test.restart) << test.answer;
        EXPECT_EQ(service_.IsQuorlNetStreaming(), test.streaming) << test.answer;
    }
    service_.OnEngineStop();
    // The LED-protocol plug-in lives for one engine run.
    EXPECT_EQ(service_.GetSecondaryLoader(), nullptr);
    EXPECT_FALSE(service_.IsQuorlNetStreaming());
}

TEST_F(LEDServiceTest, MergeControlsReachTheLEDMappingPlugin)
{
    int mode = -5;
    // Without a loaded plug-in the call returns false and leaves the caller's value alone, and the
    // universe count is -1, the same answers as for a plug-in lacking the optional entry points.
    EXPECT_FALSE(service_.GetMergerStatus(&mode));
    EXPECT_EQ(mode, -5);
    EXPECT_EQ(service_.GetUsedUniversesCount(), -1);
    plugins_.Install("FULL");
    LEDTestPluginProbe* probe = plugins_.Probe();
    Start();
    service_.SetStrandelMode(8);
    service_.SetMergerIntensity(200);
    EXPECT_TRUE(service_.GetMergerStatus(&mode));
    EXPECT_EQ(mode, 8);
    {
        std::lock_guard lock(probe->mutex);
        EXPECT_EQ(probe->intensity, 200);
    }
    uint16_t universes[4] = {};
    EXPECT_EQ(service_.GetUsedUniversesCount(), 3);
    // The second argument is the room in the array. The return value is how many universes there
    // are, and here the fourth slot stays at 0.
    EXPECT_EQ(service_.GetUsedUniverses(universes, 4), 3);
    EXPECT_EQ(universes[2], 102);
    service_.OnEngineStop();
}

TEST_F(LEDServiceTest, WithTheOutputSwitchedOffNothingStartsAndTheSizeIsTheDefault)
{
    plugins_.Install("FULL");
    service_.primaryActive = false;
    const Results results = Start();
    // An output that is switched off reports 0, the same as one that started. Whether it runs has
    // to be asked through the IsEnabled calls.
    EXPECT_EQ(results.primary, 0);
    EXPECT_EQ(results.secondary, 0);
    EXPECT_EQ(service_.loadersMade.load(), 0);
    EXPECT_FALSE(service_.IsAnyOutputEnabled());
    // With no loader to ask, the service answers 100 x 100.
    const auto size = service_.GetStrandelOutputSize();
    EXPECT_EQ(size.width, 100);
    EXPECT_EQ(size.height, 100);
    service_.OnEngineStop();
}

// The first start finds no library at all. The failure is remembered for the rest of the run and
// forgotten at OnEngineStop, so a file installed in between is picked up by the next start.
TEST_F(LEDServiceTest, AMissingLibraryFailsThisRunAndIsTriedAgainAtTheNextStart)
{
    Results results = Start();
    EXPECT_EQ(results.primary, 1);
    EXPECT_FALSE(service_.IsStrandelOutputEnabled());
    // Not tried again within the run.
    EXPECT_EQ(service_.GetStrandelOutputSize().width, 100);
    EXPECT_EQ(service_.loadersMade.load(), 1);
    service_.OnEngineStop();
    const std::string text = log_.TakeNew();
    EXPECT_NE(text.find("Strandel output dll error: failed to load DLL"), std::string::npos);
    EXPECT_NE(text.find("Led output dll error: Engine failed to init strandel dll"), std::string::npos);

    plugins_.Install("FULL");
    results = Start();
    EXPECT_EQ(results.primary, 0);
    EXPECT_TRUE(service_.IsStrandelOutputEnabled());
    EXPECT_EQ(service_.GetStrandelOutputSize().width, 16);
    service_.OnEngineStop();
    EXPECT_FALSE(service_.IsStrandelOutputEnabled());
    // The LED-mapping plug-in stays loaded across runs.
    EXPECT_TRUE(service_.GetPrimaryLoader()->IsLoaded());
}

// Both plug-ins load but refuse their mapping, and the service treats them differently. The first
// stays started without a mapping, while the second is stopped and unloaded, although both starts
// report the same 2.
TEST_F(LEDServiceTest, AMappingThatFailsKeepsTheLEDMappingPluginStartedAndReleasesTheOther)
{
    plugins_.Install("FULL");
    plugins_.Install("FULL", "QuorlNetOutput.so");
    // The probe can be set before the service has loaded the library, so the very first
    // InitMapping already fails.
    plugins_.Probe()->initMappingResult = -1;
    plugins_.Probe("QuorlNetOutput.so")->initMappingResult = -1;
    service_.secondaryActive = true;
    const Results results = Start();
    EXPECT_EQ(results.primary, 2);
    EXPECT_EQ(results.secondary, 2);
    EXPECT_TRUE(service_.IsStrandelOutputEnabled());
    EXPECT_EQ(service_.GetSecondaryLoader(), nullptr);
    EXPECT_FALSE(service_.IsQuorlNetOutputEnabled());
    const std::string text = log_.TakeNew();
    EXPECT_NE(text.find("Strandel output dll error: failed to load mapping"), std::string::npos);
    EXPECT_NE(text.find("Only mapping file could not be loaded, not releasing Strandel DLL"), std::string::npos);
    EXPECT_NE(text.find("Quorl-Net output dll error: failed to load mapping"), std::string::npos);
    EXPECT_NE(text.find("Quorl output dll error: Engine failed to init QuorlNet dll"), std::string::npos);
    service_.OnEngineStop();
    EXPECT_FALSE(service_.IsStrandelOutputEnabled());
}

// Another thread loads the plug-in and keeps its lock until told.
class LockHolder {
public:
    // The service's lock belongs to the thread that took it, so the load and the release have to
    // run on this one thread. Between them it waits for the release promise.
    explicit LockHolder(LEDOutputDLLService& service)
        : thread_([this, &service] {
            loaded_.set_value(service.LoadPrimary());
            release_.get_future().wait();
            service.ReleasePrimary();
        })
    {
    }
    // The thread is let go before it is joined; the other way round the join would wait for ever.
    // This also ends a test that leaves early through an ASSERT.
    ~LockHolder()
    {
        Release();
        thread_.join();
    }
    // Blocks until the load has finished and returns its result. It may be called once only,
    // because a promise gives out its future a single time.
    int Loaded() { return loaded_.get_future().get(); }
    void Release()
    {
        // A test and the destructor may both call this, even from different threads. The exchange
        // lets one of them through; a second set_value on the same promise would throw.
        if (!released_.exchange(true)) {
            release_.set_value();
        }
    }

private:
    std::promise<int> loaded_;
    std::promise<void> release_;
    std::atomic<bool> released_{false};
    // Declared last, since members are built in this order and the thread uses the promises as
    // soon as it starts.
    std::thread thread_;
};

TEST_F(LEDServiceTest, WhileAnotherThreadHoldsThePluginAStartTriesTwelveTimesAndSizesArePolled)
{
    plugins_.Install("FULL");
    LockHolder holder(service_);
    // Waiting here makes sure that the other thread really holds the lock. Without it the start
    // below could get there first and succeed.
    ASSERT_EQ(holder.Loaded(), 0);
    // Sizes come from the loader's fields while the lock is taken.
    EXPECT_EQ(service_.GetStrandelOutputSize().width, 16);

    const auto begin = std::chrono::steady_clock::now();
    const Results results = Start();
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(results.primary, 3);
    // Eleven retries 50 ms apart.
    EXPECT_GE(waited, std::chrono::milliseconds(11 * 50));
    EXPECT_FALSE(service_.IsStrandelOutputEnabled());
    EXPECT_NE(log_.Text().find("Led output dll error: Engine failed to init strandel dll"), std::string::npos);
    service_.OnEngineStop();
}

// The lock is given up after about 200 ms, well inside the 550 ms of retries, so the start must
// succeed on a later try instead of reporting 3.
TEST_F(LEDServiceTest, ALockLetGoWithinTheRetriesStillLoadsAndStarts)
{
    plugins_.Install("FULL");
    LockHolder holder(service_);
    ASSERT_EQ(holder.Loaded(), 0);
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Release();
    });
    const Results results = Start();
    // The releaser refers to the holder, so it is joined before the holder goes out of scope.
    releaser.join();
    EXPECT_EQ(results.primary, 0);
    EXPECT_TRUE(service_.IsStrandelOutputEnabled());
    service_.OnEngineStop();
}

} // namespace

namespace {

using EngineAdapterTesting::EngineAdapterTest;

// The engine as the program starts it, with the program's LED output
// service over the test plug-ins: the LED-mapping one loaded when the
// service is made, switched on with a mapping of 16 x 8 pixels.
class LEDEngineTest : public EngineAdapterTest {
protected:
    void SetUp() override
    {
        EngineAdapterTest::SetUp();
        // As the program's start: the GPU level, then the master effect and
        // the first transition, through which the blenders draw.
        const std::unique_ptr<DisplayProperties> display = MonitorService::Get()->GetDisplayProperties(nullptr);
        ASSERT_TRUE(GPULevelService::Instance()->DetectLevel(display.get()));
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<Contrast>(), L"Color");
        std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
        TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
        // AddTransition takes the pointer by reference and empties it when it keeps the
        // transition. A pointer still set would mean that it was not taken.
        ASSERT_EQ(fade, nullptr);
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        // Held by pointer so that it can be made after the base class is set up and dropped in
        // TearDown once the engine is gone.
        setup_ = std::make_unique<ScopedSetupData>();
        InstallPlugins();
        // An ASSERT that fails in InstallPlugins leaves only that method. Without this check the
        // setup would go on and make the service with no plug-in in place.
        if (HasFatalFailure()) {
            return;
        }
        // The first use makes the service, which loads the plug-in at once. The blitter, the
        // settings and the installed files all have to be there by now.
        service_ = XevMapperDLLService::Instance();
        ASSERT_EQ(LEDOutputDLLService::Get(), service_);
        ASSERT_NE(service_->GetPrimaryLoader(), nullptr);
    }
    void TearDown() override
    {
        // The engine is taken down first, while the settings and the blitter it may use are still
        // there.
        EngineAdapterTest::TearDown();
        setup_.reset();
        BlitterService::Release();
    }
    // Before the service is made, which loads the LED-mapping plug-in.
    virtual void InstallPlugins()
    {
        plugins_.Install("FULL");
        plugins_.Install("FULL", "QuorlNetOutput.so");
        probe_ = plugins_.Probe();
        ASSERT_NE(probe_, nullptr);
    }
    // Starts from the current settings and changes only the output fields, so what a test set
    // earlier in the record is kept. One mapping is given as a full path, the other as a bare name
    // with the plug-in folder as the library root.
    void SwitchOutputs(bool strandel, bool quorlNet)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.strandelOutputActive = strandel;
        record.strandelOutputFile = (plugins_.Dir() / "mapping.stlm").wstring();
        record.quorlNetOutputActive = quorlNet;
        record.libraryRootFolder = plugins_.Dir().wstring();
        record.quorlNetMappingFile = L"quorl.map";
        Preferences::Instance()->SetSettings(record);
        // As the preferences dialog's close does: the outputs come again.
        Project::Instance()->GetRenderLayerManager()->RefreshOutputs(true);
    }
    // Layer 0 shows the red picture into the LED-mapping output.
    void RouteToStrandel()
    {
        RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
        // The zone's index depends on the outputs that are active, so SwitchOutputs has to be
        // called before this.
        const int index = manager.GetLayerIndex(GraphRenderLayers::kStrandelId);
        ASSERT_GT(index, 0);
        Layer& layer = *Project::Instance()->GetLayer(0);
        EngineTest::Show(layer, 1);
        layer.SetOutput(static_cast<uint8_t>(index));
    }
    // Returns a copy made under the lock, since the plug-in may replace the frame at once.
    // Separate calls of this and Frames() may see different frames.
    std::vector<uint8_t> Frame() const
    {
        std::lock_guard lock(probe_->mutex);
        return probe_->frame;
    }
    int Frames() const
    {
        std::lock_guard lock(probe_->mutex);
        return probe_->frames;
    }
    static bool AllPixels(const std::vector<uint8_t>& frame, uint8_t r, uint8_t g, uint8_t b)
    {
        for (size_t i = 0; i + 2 < frame.size(); i += 3) {
            if (frame[i] != r || frame[i + 1] != g || frame[i + 2] != b) {
                return false;
            }
        }
        // An empty frame is not a match; otherwise a test for black or red would pass before the
        // plug-in had received anything.
        return !frame.empty();
    }

    std::unique_ptr<ScopedSetupData> setup_;
    PluginFolder plugins_;
    LEDTestPluginProbe* probe_ = nullptr;
    XevMapperDLLService* service_ = nullptr;
};

TEST_F(LEDEngineTest, ALayerRoutedToTheStrandelZoneReachesThePluginAsRGBAfterPresent)
{
    SwitchOutputs(true, false);
    RouteToStrandel();
    // What the plug-in had got when each frame presented.
    std::mutex mutex;
    std::vector<int> framesAtPresent;
    // Set before the engine starts, so the first present is counted too. The callback refers to
    // local variables, which is why the engine is stopped before the test ends.
    displayers_->onPresent = [&] {
        std::lock_guard lock(mutex);
        framesAtPresent.push_back(Frames());
    };
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return Frames() >= 5; }));
    EXPECT_EQ(engine_->GetFramePeriod(), EngineAdapter::kLedPeriod);
    EXPECT_TRUE(service_->IsStrandelOutputEnabled());
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(frame.size(), 16u * 8u * 3u);
    EXPECT_TRUE(AllPixels(frame, 255, 0, 0)) << testing::PrintToString(frame);
    engine_->StopEngine();
    EXPECT_FALSE(service_->IsStrandelOutputEnabled());
    // Each frame is sent after its present: the n-th present comes before the n-th frame.
    std::lock_guard lock(mutex);
    ASSERT_GE(framesAtPresent.size(), 5u);
    for (size_t i = 0; i < framesAtPresent.size(); ++i) {
        // At the first present the plug-in has 0 frames, at the fifth it has 4. Sending before
        // presenting would give one more each time, and a dropped frame would make the numbers
        // fall behind.
        EXPECT_EQ(framesAtPresent[i], static_cast<int>(i)) << i;
    }
    const std::vector<std::string> calls = probe_->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Start"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop"), 1);
}

TEST_F(LEDEngineTest, UnderBlackoutThePluginGetsBlackAndStaysStarted)
{
    SwitchOutputs(true, false);
    RouteToStrandel();
    // 0.75 switches the blackout on and 0.25 switches it off again. Frames have to keep arriving
    // in the dark, because a plug-in that simply got none would go on holding its last picture.
    MasterControl::Instance()->FindVariable(MakeFourCharCode("MBLK"))->SetValue(0.75F);
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return Frames() >= 3; }));
    EXPECT_TRUE(AllPixels(Frame(), 0, 0, 0));
    EXPECT_TRUE(service_->IsStrandelOutputEnabled());
    MasterControl::Instance()->FindVariable(MakeFourCharCode("MBLK"))->SetValue(0.25F);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return AllPixels(Frame(), 255, 0, 0); }));
}

TEST_F(LEDEngineTest, ALoadedPluginThatIsSwitchedOffServesItsTriggerChannelEveryFrame)
{
    SwitchOutputs(false, false);
    StartAndRun();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return probe_->triggers.load() >= 5; }));
    EXPECT_EQ(Frames(), 0);
    EXPECT_FALSE(service_->IsAnyOutputEnabled());
    // The period is stored as a float, and 16.666F widened to double is not the double 16.666. The
    // cast makes both sides the same number. With an LED output on, the period is kLedPeriod
    // instead.
    EXPECT_DOUBLE_EQ(engine_->GetFramePeriod(), static_cast<double>(16.666F));
}

TEST_F(LEDEngineTest, EveryStartSendsTheDMXInputSettingsAndMakesOneReadBackRequest)
{
    SwitchOutputs(true, false);
    struct Case {
        int32_t subnet;
        int32_t universe;
        int32_t count;
        const wchar_t* interface;
        bool artNet;
        std::vector<uint16_t> universes;
    };
    // A universe number is subnet * 16 + universe, so subnet 1 and universe 2 start at 18. A count
    // of 0 or less gives an empty list. The interface name is compared with its case: "artnet" is
    // not Art-Net, yet the list is still sent. The last case starts at 2047 * 16 + 14 = 0x7FFE and
    // is cut to two entries.
    const std::vector<Case> cases = {
        {1, 2, 3, L"ArtNet", true, {18, 19, 20}},
        {1, 2, 3, L"artnet", false, {18, 19, 20}},
        {0, 0, 0, L"ArtNet", true, {}},
        {0, 5, -2, L"ArtNet", true, {}},
        // Within the 15-bit port addresses.
        {2047, 14, 3, L"ArtNet", true, {0x7FFE, 0x7FFF}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.subnet * 100 + test.universe);
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.subnet = test.subnet;
        record.universe = test.universe;
        record.universeCount = test.count;
        record.dmxInterface = test.interface;
        record.artNetIpAddress = L"2.0.0.7";
        Preferences::Instance()->SetSettings(record);
        // The last run has to be over before the list of names is cleared for the next one.
        executer_->Join();
        executer_->names.clear();
        StartAndRun();
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return engine_->GetState() == EngineAdapter::kRunning; }));
        const auto* loader = dynamic_cast<const XevMapperDLLLoader*>(service_->GetPrimaryLoader().get());
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(loader->GetReadBackManager(), nullptr);
        // One request after each start shows that requests do not pile up from run to run.
        EXPECT_EQ(loader->GetReadBackManager()->GetRequests().size(), 1u);
        {
            std::lock_guard lock(probe_->mutex);
            EXPECT_EQ(probe_->isArtNet, test.artNet);
            EXPECT_EQ(probe_->inputText, L"2.0.0.7");
            EXPECT_EQ(probe_->universes, test.universes);
        }
        engine_->StopEngine();
        // The loader pointer is still good after the stop, because this plug-in stays loaded
        // between runs; only its read-back manager goes.
        EXPECT_EQ(loader->GetReadBackManager(), nullptr);
    }
    // A huge count stops at the last address: 0 to 0x7FFF makes 32768 universes.
    EXPECT_EQ(XevMapperDLLLoader::MakeUniverseList(0, 0, 100000).size(), 0x8000u);
}

TEST_F(LEDEngineTest, StatusQueriesRacingEngineStopsStayClean)
{
    SwitchOutputs(true, true);
    RouteToStrandel();
    std::atomic<bool> done{false};
    std::atomic<int> queries{0};
    // Plays the part of a user interface that keeps asking while the engine starts and stops. The
    // answers are ignored, since they change with the moment; what counts is that the calls return
    // while loaders come and go.
    std::thread interface([&] {
        while (!done.load()) {
            service_->GetStrandelStatus();
            service_->IsQuorlNetRestartRequested();
            service_->IsQuorlNetStreaming();
            service_->GetQuorlNetOutputSize();
            service_->GetStrandelOutputSize();
            int mode = 0;
            service_->GetMergerStatus(&mode);
            uint16_t universes[4];
            service_->GetUsedUniverses(universes, 4);
            service_->IsAnyOutputEnabled();
            queries.fetch_add(1);
        }
    });
    for (int run = 0; run < 3; ++run) {
        executer_->Join();
        executer_->names.clear();
        StartAndRun();
        // The probe counts frames over all runs, so progress is measured from the number at this
        // start.
        const int before = Frames();
        // An ASSERT here would leave the test with the query thread still running, and destroying
        // a std::thread that was not joined ends the program.
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return Frames() >= before + 2; }));
        engine_->StopEngine();
    }
    done.store(true);
    interface.join();
    EXPECT_GT(queries.load(), 0);
    EXPECT_EQ(service_->GetSecondaryLoader(), nullptr);
}

// The engine as the program starts it with the LED-mapping plug-in the
// program ships: two 8-pixel bars of a 16 x 8 canvas on universes 1 and 2,
// sent to a node on 127.0.0.2 through the host's Art-Net service.
class StrandelEngineTest : public LEDEngineTest {
protected:
    // Replaces the first test plug-in with the real one, which has no probe. probe_ stays null in
    // this fixture, so Frame() and Frames() cannot be used; results are read from the network
    // instead.
    void InstallPlugins() override
    {
        // Puts bin and share/Pravion side by side in a temporary tree and points the "bin:" alias
        // at it, the folder that a plug-in is handed with its mapping. The previous alias is kept
        // for TearDown.
        std::filesystem::create_directories(tree_.path() / "bin");
        std::filesystem::create_directories(tree_.path() / "share" / "Pravion");
        std::filesystem::copy_file(ZEL_STRANDEL_FIXTURES, tree_.path() / "share" / "Pravion" / "StrandelFixtures.xml");
        previousBin_ = Path::FindAlias(L"bin");
        Path::SetAlias(L"bin", (tree_.path() / "bin").wstring());
        port_ = ZelTest::FreeLoopbackPort();
        // Made before the LED service, whose loading of the plug-in passes this pointer on in
        // Init.
        Zel::Singleton<Zel::ArtNetService>::Create("Pravion", "Pravion", false);
        Zel::Singleton<Zel::ArtNetService>::instance_->SetListening(boost::asio::ip::make_address_v4("127.0.0.1"),
                                                                     port_);
        // The node can use the same port as the host's service because the two are bound to
        // different loopback addresses.
        node_ = std::make_unique<ZelTest::UdpEndpoint>("127.0.0.2", port_);
        ASSERT_TRUE(node_->IsBound());
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(plugins_.Dir() / "mapping.stlm")
            << "<StrandelMapping width=\"16\" height=\"8\">\n"
               "  <ArtNet destination=\"127.0.0.2\"/>\n"
               "  <Fixture type=\"Bar8\" x=\"0\" y=\"0\" universe=\"1\" channel=\"1\"/>\n"
               "  <Fixture type=\"Bar8\" x=\"8\" y=\"7\" universe=\"2\" channel=\"4\"/>\n"
               "</StrandelMapping>\n";
        plugins_.InstallFile(ZEL_STRANDEL_OUTPUT, "StrandelOutput.so");
        plugins_.Install("FULL", "QuorlNetOutput.so");
    }
    void TearDown() override
    {
        // The base class stops the engine first; only then may the Art-Net service it sent through
        // be dropped.
        LEDEngineTest::TearDown();
        Zel::Singleton<Zel::ArtNetService>::instance_.reset();
        Path::SetAlias(L"bin", previousBin_.value_or(std::wstring()));
    }
    // The data of the next datagram of the universe, or nothing by the deadline.
    std::optional<std::vector<uint8_t>> NextData(uint16_t universe)
    {
        std::optional<std::vector<uint8_t>> data;
        ZelTest::WaitUntil([&] {
            const std::optional<std::vector<uint8_t>> datagram = node_->Receive(std::chrono::milliseconds(50));
            // An Art-Net data packet has an 18-byte header with the low byte of the universe at 14
            // and the high part at 15. Since 15 must be 0, this serves universes up to 255.
            if (datagram && datagram->size() > 18 && (*datagram)[14] == universe && (*datagram)[15] == 0) {
                data.emplace(datagram->begin() + 18, datagram->end());
            }
            return data.has_value();
        });
        return data;
    }

    ZelTest::TempDir tree_;
    std::optional<std::wstring> previousBin_;
    uint16_t port_ = 0;
    std::unique_ptr<ZelTest::UdpEndpoint> node_;
};

TEST_F(StrandelEngineTest, ALayerRoutedToTheStrandelZoneLightsTheMappedFixturesOverArtNet)
{
    SwitchOutputs(true, false);
    RouteToStrandel();
    StartAndRun();
    // Each bar: eight red pixels; the second from channel 4, after three
    // channels nobody uses.
    std::vector<uint8_t> bar;
    // Eight pixels of three channels make 24 bytes, which is already even and needs no filling.
    for (int pixel = 0; pixel < 8; ++pixel) {
        bar.insert(bar.end(), {255, 0, 0});
    }
    std::vector<uint8_t> second = {0, 0, 0};
    second.insert(second.end(), bar.begin(), bar.end());
    second.push_back(0); // 27 channels, sent as an even 28
    // If no datagram comes in time the result is empty and differs from the expected bytes, so a
    // silent plug-in fails here instead of hanging.
    EXPECT_EQ(NextData(1), bar);
    EXPECT_EQ(NextData(2), second);
    EXPECT_EQ(service_->GetStrandelStatus(), 1);
    EXPECT_EQ(service_->GetStrandelOutputSize().width, 16);
    uint16_t universes[2] = {};
    // The array has room for exactly the two universes named in the mapping.
    EXPECT_EQ(service_->GetUsedUniverses(universes, 2), 2);
    engine_->StopEngine();
}

} // namespace
