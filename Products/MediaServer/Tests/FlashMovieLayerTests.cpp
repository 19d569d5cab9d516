// A Flash movie of the media library in a layer of the engine's graph: the
// visual-source service makes its player through the Flash loader, the
// program's Flash sizer measures it, the layer's source controller asks it
// for frames, and the test plug-in's drawing comes out of the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "Application/XevVisualSizer.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "Model/TextLibrary.h"
#include "GraphRenderFixture.h"
#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/BlitterService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/FlashTestMovies.h"
#include "ZelTest/TempDir.h"

namespace {

using MozillaHost::LinuxFlashMoviePlayer;

class FlashMovieLayerTest : public GraphRenderTest {
protected:
    void SetUp() override
    {
        GraphRenderTest::SetUp();
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        // As the program's start-up: the handlers in their order, then the sizers.
        auto sources = std::make_shared<VisualSourceService>();
        sources->Initialize(true, true);
        VisualSourceService::Install(sources);
        for (int kind = 0; kind <= 4; ++kind) {
            sources->SetSizer(kind, XevVisualSizer::Instance()->GetSizer(kind));
        }
        sources->SetSnapshotSizer(std::make_unique<XevSnapshotSizer>());
        GPUEnginePreferencesService::Instance()->SetSettings(kWidth * 2, kHeight * 2);
        FlashPluginLibrary::Get().Load(ZEL_FLASH_TEST_PLUGIN);
        ASSERT_TRUE(FlashPluginLibrary::Get().IsReady());
    }
    void TearDown() override
    {
        // The layer lets its controller go before the player goes.
        if (graph_) {
            renderer_->BeginFrame();
            graph_->Stop();
            graph_->Uninit();
            service_.reset();
            renderer_->EndFrame();
            graph_.reset();
        }
        library_.reset();
        flash_.reset();
        VisualSourceService::Release();
        BlitterService::Release();
        GraphRenderTest::TearDown();
    }

    // The movie made by the service and shown in folder 1, slot 1.
    LinuxFlashMoviePlayer* Library(const ZelTest::SwfSpec& spec)
    {
        const std::filesystem::path file = dir_.path() / "001_clip.swf";
        EXPECT_TRUE(ZelTest::WriteSwf(file, spec));
        flash_.reset(VisualSourceService::Get()->CreateSource(Path(file.wstring()), {}, nullptr));
        library_.reset();
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{flash_.get()});
        return dynamic_cast<LinuxFlashMoviePlayer*>(flash_.get());
    }

    ZelTest::TempDir dir_;
    std::unique_ptr<VisualSource> flash_;
};

TEST_F(FlashMovieLayerTest, TheDrawnFrameReachesTheLayersPicture)
{
    LinuxFlashMoviePlayer* player = Library({.frameRate = 10, .lines = {"option totalFrames=40"}});
    ASSERT_NE(player, nullptr);
    // The renderer's size (here twice the output) through the Flash sizer.
    EXPECT_EQ(player->GetWidth(), kWidth * 2);
    EXPECT_EQ(player->GetHeight(), kHeight * 2);
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    // Normal speed over the whole movie.
    layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    // Frame n is (blue n, green 255 - n), red 64 over the top half of the
    // movie and 192 over the bottom; the read-back's row 0 is the bottom.
    ReadPicture picture;
    for (int i = 0; i < 20 && (picture.pixels.empty() || picture.At(0, kHeight - 1).r != 64); ++i) {
        clock_->milliseconds += 100;
        picture = Frame();
    }
    ASSERT_FALSE(picture.pixels.empty());
    const EngineTest::Colour top = picture.At(kWidth / 2, kHeight - 1);
    const EngineTest::Colour bottom = picture.At(kWidth / 2, 0);
    EXPECT_EQ(top.r, 64);
    EXPECT_EQ(bottom.r, 192);
    EXPECT_NEAR(top.b + top.g, 255, 2);
    EXPECT_EQ(player->GetUseCount(), 1);
    EXPECT_TRUE(player->HasInstance());
    // Later frames show later movie frames.
    const int first = top.b;
    for (int i = 0; i < 5; ++i) {
        clock_->milliseconds += 200;
        picture = Frame();
    }
    EXPECT_GT(picture.At(kWidth / 2, kHeight - 1).b, first);
}

TEST_F(FlashMovieLayerTest, ASnapshotLeavesThePlayerMeasuredWithTheFlashSizer)
{
    LinuxFlashMoviePlayer* player = Library({});
    ASSERT_NE(player, nullptr);
    PixelBuffer* snapshot = player->GetSnapshot(0.5f);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetWidth(), 260);
    EXPECT_EQ(snapshot->GetHeight(), 196);
    EXPECT_EQ(player->GetWidth(), kWidth * 2);
    EXPECT_EQ(player->GetHeight(), kHeight * 2);
}

TEST_F(FlashMovieLayerTest, ThePlayingPositionReachesTheMovieBeforeEachFrame)
{
    LinuxFlashMoviePlayer* player = Library(
        {.frameRate = 10, .lines = {"option totalFrames=40", "option zelMethods=0", "set position=-"}});
    ASSERT_NE(player, nullptr);
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    ZelTest::ClearFlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
    for (int i = 0; i < 10; ++i) {
        clock_->milliseconds += 100;
        Frame();
    }
    // "Invoke SetVariable position=<seconds>" for each change, growing as the layer plays.
    std::vector<double> sent;
    for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(
             ZelTest::FlashPluginJournal(ZEL_FLASH_TEST_PLUGIN))) {
        const std::string prefix = "Invoke SetVariable position=";
        if (line.text.rfind(prefix, 0) == 0) {
            sent.push_back(std::stod(line.text.substr(prefix.size())));
        }
    }
    ASSERT_GE(sent.size(), 3U);
    EXPECT_GT(sent.back(), 0.0);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
}

TEST_F(FlashMovieLayerTest, TheLayersTextParametersAndLyricStepsReachTheMovie)
{
    // A text entry that names a file: the layer passes the path on as its text.
    const std::filesystem::path song = dir_.path() / "song.txt";
    ASSERT_TRUE(ZelTest::WriteFileBytes(song, "one\ntwo\nthree\n"));
    TextLibrary::Instance()->SetText(12, song.wstring());

    LinuxFlashMoviePlayer* player = Library({.frameRate = 10,
                                             .lines = {"option totalFrames=40", "option zelMethods=0",
                                                       "set statement=-", "set parameter1=-", "set parameter2=-"}});
    ASSERT_NE(player, nullptr);
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    layer.GetVariable(Layer::kText).SetValue(12.0F / 255.0F);
    layer.GetVariable(Layer::kFxParam1).SetValue(0.5F);
    layer.GetVariable(Layer::kFxParam2).SetValue(0.25F);
    // The last value each variable received after a few frames.
    auto last = [&](const std::string& name) {
        ZelTest::ClearFlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
        for (int i = 0; i < 3; ++i) {
            clock_->milliseconds += 40;
            Frame();
        }
        std::string value = "(none)";
        const std::string prefix = "Invoke SetVariable " + name + "=";
        for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(
                 ZelTest::FlashPluginJournal(ZEL_FLASH_TEST_PLUGIN))) {
            if (line.text.rfind(prefix, 0) == 0) {
                value = line.text.substr(prefix.size());
            }
        }
        return value;
    };
    EXPECT_EQ(last("statement"), "one");
    // Sent once when it changed: the frames after it send it no more. The
    // change reaches the movie a frame or two later, through the worker.
    layer.GetVariable(Layer::kFxParam1).SetValue(0.75F);
    layer.GetVariable(Layer::kFxParam2).SetValue(0.5F);
    EXPECT_EQ(last("parameter1"), "75.000");
    EXPECT_EQ(last("parameter1"), "(none)");
    layer.GetVariable(Layer::kFxParam1).SetValue(0.5F);
    layer.GetVariable(Layer::kFxParam2).SetValue(0.25F);
    ZelTest::ClearFlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
    clock_->milliseconds += 40;
    Frame();
    clock_->milliseconds += 40;
    Frame();
    const std::string journal = ZelTest::FlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
    EXPECT_NE(journal.find("Invoke SetVariable parameter1=50.000\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Invoke SetVariable parameter2=25.000\n"), std::string::npos) << journal;

    struct Step {
        Layer::Parameter parameter;
        float value;
        const char* shown;
    };
    const std::vector<Step> steps = {
        {Layer::kLyricsNext, 1.0F, "two"},
        // Held high: no further step.
        {Layer::kLyricsNext, 1.0F, "two"},
        {Layer::kLyricsNext, 0.0F, "two"},
        {Layer::kLyricsNext, 1.0F, "three"},
        {Layer::kLyricsPrevious, 1.0F, "two"},
        {Layer::kLyricsReset, 1.0F, "one"},
    };
    for (const Step& step : steps) {
        layer.GetVariable(step.parameter).SetValue(step.value);
        EXPECT_EQ(last("statement"), step.shown) << step.parameter << " " << step.value;
    }
}

TEST_F(FlashMovieLayerTest, AMovieInALayerReadsTheFilesNextToIt)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "words.txt", std::string(3000, 'w')));
    LinuxFlashMoviePlayer* player = Library({.frameRate = 10,
                                             .lines = {"option totalFrames=40", "request words.txt",
                                                       "request ../001_clip.swf"}});
    ASSERT_NE(player, nullptr);
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    ZelTest::ClearFlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
    for (int i = 0; i < 3; ++i) {
        clock_->milliseconds += 100;
        Frame();
    }
    const std::string journal = ZelTest::FlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
    EXPECT_NE(journal.find("GetURLNotify words.txt answer=0"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Received url=words.txt bytes=3000 "), std::string::npos) << journal;
    EXPECT_NE(journal.find("GetURLNotify ../001_clip.swf answer=1"), std::string::npos) << journal;
}

} // namespace
