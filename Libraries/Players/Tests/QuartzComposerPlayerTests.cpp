/*
 * Checks the players of Quartz Composer compositions from the service that registers their loader
 * down to the pixels in their textures. The first fixture points the "bin" alias at a temporary
 * folder, so a test decides whether a helper program is there, and looks at registration, the
 * handing out of the renderer and the shared context, and players that render nothing. The second
 * fixture runs compositions through a protocol helper that writes the commands it receives to a
 * file; its tests start a player, trigger it, wait for its worker and then compare texture,
 * snapshot or recorded commands. System, GPU service, spectrum source and background are
 * process-wide, so what a test or fixture installs there is released again, sources before the
 * renderer they draw with.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "PlayersTestSupport.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "Renderer/Renderer.h"
#include "Service/GPUService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerLoader.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/FileKinds.h"
#include "System/System.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/QuartzProtocolHelper.h"
#include "ZelTest/TextSearch.h"

namespace {

using PlayersTest::Bgra;

// Works with a helper that is absent or a mere stub, so no composition is ever rendered here. The
// tests cover what can be seen without one: handler lookup, sizes, contexts and the background
// snapshot.
class QuartzComposerPlayerTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        System::Install(std::make_shared<LinuxSystem>());
        // The alias is process-wide, so the old value is read before the next lines replace it;
        // TearDown puts it back.
        previousBin_ = Path::FindAlias(L"bin");
        std::filesystem::create_directories(dir_.path() / "bin");
        Path::SetAlias(L"bin", (dir_.path() / "bin").wstring() + L"/");
        ZelTest::WriteFileBytes(File("glow.qtz"), "inputs: none\n");
    }
    void TearDown() override
    {
        if (previousBin_) {
            Path::SetAlias(L"bin", *previousBin_);
        }
        System::Release();
        SourceServicesTest::TearDown();
    }

    // An executable of the helper's name in the folder "bin:" names.
    void InstallHelper()
    {
        const std::filesystem::path helper = dir_.path() / "bin" / "QuartzCLI";
        // The stub exits at once and never speaks the protocol. It is enough for tests that look
        // at registration and at players that are not opened. The mode set below makes it
        // executable.
        ZelTest::WriteFileBytes(helper, "#!/bin/sh\nexit 0\n");
        ::chmod(helper.c_str(), 0755);
    }

    // Install looks for the helper and logs its absence, so a test that wants the helper calls
    // InstallHelper before this.
    QuartzComposerService* InstallService()
    {
        QuartzComposerService* service = QuartzComposerService::Instance();
        service->Install();
        return service;
    }

    std::optional<std::wstring> previousBin_;
};

TEST_F(QuartzComposerPlayerTest, WithoutTheHelperOneLineSaysSoAndNoCompositionIsTaken)
{
    InstallService();
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), "Quartz Composer is not available: compositions are not supported"),
              1)
        << log_.Text();
    // SetUp wrote this file, so the null result comes from the missing handler and not from a
    // missing file.
    EXPECT_EQ(service_->CreateSource(PathOf(File("glow.qtz")), {}, nullptr), nullptr);
    // A loader made directly, without going through the service's handlers, refuses the kind as
    // well.
    QuartzComposerLoader loader;
    EXPECT_FALSE(loader.CanHandle(FileKind::kComposition));
}

TEST_F(QuartzComposerPlayerTest, WithTheHelperTheLoaderTakesCompositionFilesOnly)
{
    InstallHelper();
    InstallService();
    EXPECT_EQ(log_.Text().find("compositions are not supported"), std::string::npos);
    // Install adds its loader at the end of the handler list, so back() is the one under test. The
    // lookup by number below must lead to the same object.
    VisualHandler* loader = service_->GetHandlers().back().get();
    EXPECT_EQ(service_->FindHandler(0x5F5A5451), loader);
    EXPECT_STREQ(loader->GetHandlerName(), L"Quartz Composer Movie Loader");
    // The loop goes through the kinds from 0 to kOgg as plain integers; the streamed kind tells
    // which one failed.
    for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
        EXPECT_EQ(loader->CanHandle(kind), kind == FileKind::kComposition) << kind;
    }
    // CreateSource returns a raw pointer that the caller owns. The source is never opened, so all
    // the properties checked below must hold for a player that has only been constructed.
    std::unique_ptr<VisualSource> source(loader->CreateSource(PathOf(File("glow.qtz")), {}));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetKind(), VisualSource::kLive);
    EXPECT_TRUE(source->UsesWorkerThread());
    EXPECT_TRUE(source->HasAlpha());
    EXPECT_FALSE(source->IsMemoryManaged());
    EXPECT_EQ(source->GetBitmap(), nullptr);
    EXPECT_STREQ(source->GetTypeName(), L"Quartz Composer Player");
    EXPECT_STREQ(source->GetInfoText(), L"Quartz Composer");
    EXPECT_EQ(source->GetPath().GetPath(), File("glow.qtz").wstring());
}

// Three players take the three possible paths: early is open before the renderer arrives, late
// opens afterwards, and closed has been opened and closed again before it.
TEST_F(QuartzComposerPlayerTest, TheServiceHandsTheRendererToTheOpenPlayersOnly)
{
    // Declared before the renderer, so that it is destroyed after it.
    GPU_OLD::ServiceOGL gpu;
    std::unique_ptr<GPU_OLD::Renderer> renderer = gpu.CreateRenderer(nullptr, {64, 48}, GPU_OLD::RendererOptions{});
    ASSERT_NE(renderer, nullptr);
    QuartzComposerService* service = InstallService();
    QuartzComposerLoader loader;
    // No helper is installed in this test. The loader is asked directly, and its players still
    // open and take part in the handing out of the renderer.
    std::unique_ptr<VisualSource> early(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    std::unique_ptr<VisualSource> late(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    std::unique_ptr<VisualSource> closed(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    ASSERT_TRUE(early->Open());
    ASSERT_TRUE(closed->Open());
    // Closing takes the player off the service's reach while the object stays alive, so its width
    // can still be asked for later.
    closed->Close();
    // An open player has no size of its own: it reports 0 until a renderer is known and then the
    // renderer's 64 by 48.
    EXPECT_EQ(early->GetWidth(), 0);

    EXPECT_TRUE(service->SetRenderer(renderer.get()));
    EXPECT_EQ(early->GetWidth(), 64);
    EXPECT_EQ(early->GetHeight(), 48);
    EXPECT_EQ(closed->GetWidth(), 0);
    // A player opened while the engine runs gets the renderer at once.
    ASSERT_TRUE(late->Open());
    EXPECT_EQ(late->GetWidth(), 64);

    // Releasing takes the renderer from each open player, whether it came through SetRenderer or
    // at Open, and the sizes fall back to 0.
    service->ReleaseRenderer();
    EXPECT_EQ(early->GetWidth(), 0);
    EXPECT_EQ(late->GetHeight(), 0);
    late->Close();
    early->Close();
    // Closed players are no longer reached: this would touch freed players.
    early.reset();
    late.reset();
    EXPECT_TRUE(service->SetRenderer(renderer.get()));
    EXPECT_EQ(closed->GetWidth(), 0);
    // The renderer is a local of this test, so the service has to let go of it before the scope
    // ends.
    service->ReleaseRenderer();
}

TEST_F(QuartzComposerPlayerTest, MoviePlayersGetTheRendererAndOneContextSharingItsObjects)
{
    // The GPU service goes after the renderer.
    struct ServiceRelease {
        // Locals are destroyed in reverse order of declaration: standing before the renderer makes
        // this destructor run after the renderer's.
        ~ServiceRelease() { GPU_OLD::Service::Release(); }
    } release;
    std::unique_ptr<GPU_OLD::Renderer> renderer = ZelTest::MakeOffscreenRenderer({64, 48});
    ASSERT_NE(renderer, nullptr);
    auto* main = static_cast<GPU_OLD::RendererOGL*>(renderer.get())->GetMainContext();
    QuartzComposerService* service = InstallService();
    LinuxAVMoviePlayer early;
    // This player is registered and removed again before it is freed. The service is given plain
    // pointers, so SetRenderer below would reach a dead object if the removal had no effect.
    auto gone = std::make_unique<LinuxAVMoviePlayer>();
    service->AddAVPlayer(&early);
    service->AddAVPlayer(gone.get());
    service->RemoveAVPlayer(gone.get());
    gone.reset();

    ASSERT_TRUE(service->SetRenderer(renderer.get()));
    GPU_OLD::GLContext* shared = service->GetSharedContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, main);
    EXPECT_EQ(early.GetRenderer(), renderer.get());
    EXPECT_EQ(early.GetSharedContext(), shared);
    // Added while the renderer is already set, so AddAVPlayer itself must hand over the context;
    // no further SetRenderer call follows.
    LinuxAVMoviePlayer late;
    service->AddAVPlayer(&late);
    EXPECT_EQ(late.GetSharedContext(), shared);

    // A texture made in the renderer's context is there in the shared one.
    GLuint texture = 0;
    {
        GPU_OLD::ScopedCurrentContext current(main);
        ASSERT_TRUE(current.IsCurrent());
        glGenTextures(1, &texture);
        // glGenTextures only reserves a name. The first bind creates the object, and without it
        // glIsTexture would answer false even in this context.
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Waits until the commands above are complete, so the other context does not look before
        // the texture exists.
        glFinish();
    }
    {
        GPU_OLD::ScopedCurrentContext current(shared);
        ASSERT_TRUE(current.IsCurrent());
        // Texture names are valid only among contexts that share objects; in an unrelated context
        // this name would mean nothing and the answer would be false.
        EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    }
    {
        GPU_OLD::ScopedCurrentContext current(main);
        glDeleteTextures(1, &texture);
    }

    service->ReleaseRenderer();
    EXPECT_EQ(service->GetSharedContext(), nullptr);
    EXPECT_EQ(early.GetRenderer(), nullptr);
    EXPECT_EQ(early.GetSharedContext(), nullptr);
    EXPECT_EQ(late.GetSharedContext(), nullptr);
    // Both players live on the stack, so they are taken off the service before the scope destroys
    // them.
    service->RemoveAVPlayer(&late);
    service->RemoveAVPlayer(&early);
}

// With no composition running, the snapshot has a default size of 320 by 240 and shows only the
// shared background, repeated as tiles.
TEST_F(QuartzComposerPlayerTest, APlayerThatRendersNothingSnapshotsTheBareBackground)
{
    auto background = PixelBuffer::Create(2, 1, 3, true);
    // Two pixels of four bytes each in the order blue, green, red, alpha: one tile 2 wide and 1
    // high.
    const uint8_t tiles[8] = {10, 20, 30, 255, 200, 100, 50, 255};
    std::copy(tiles, tiles + 8, background->GetData());
    AlphaBackground::SetShared(std::move(background));
    InstallService();
    QuartzComposerLoader loader;
    std::unique_ptr<VisualSource> source(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    ASSERT_TRUE(source->Open());
    PixelBuffer* snapshot = source->GetSnapshot(0.0F);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetWidth(), 320);
    EXPECT_EQ(snapshot->GetHeight(), 240);
    for (int y : {0, 120, 239}) {
        for (int x : {0, 1, 318, 319}) {
            // The tile is 2 wide, so the parity of x picks its pixel: 318 gives the first, 319 the
            // second. It is 1 high, so every row looks the same. The colours come through
            // unchanged, but alpha is 0 although the tile holds 255.
            const Bgra expected = x % 2 == 0 ? Bgra{10, 20, 30, 0} : Bgra{200, 100, 50, 0};
            EXPECT_EQ(PlayersTest::PixelOf(*snapshot, x, y), expected) << x << " " << y;
        }
    }
    // The player keeps one snapshot buffer and returns it again for another argument, so the
    // caller must not delete it.
    EXPECT_EQ(source->GetSnapshot(0.5F), snapshot);
    EXPECT_FALSE(source->SetText(L"Track"));
    source->Close();
    // The background is shared by the whole process; clearing it keeps these tiles out of later
    // tests.
    AlphaBackground::SetShared(nullptr);
}

} // namespace

namespace {

// The 32-bit value of data pixel i of a frame's first row.
uint32_t DataPixel(const uint8_t* row, int i)
{
    uint32_t value = 0;
    // Copying the bytes avoids reading a uint32_t through a pointer that may not be aligned for
    // it. The result is in the machine's byte order.
    std::memcpy(&value, row + static_cast<ptrdiff_t>(i) * 4, 4);
    return value;
}

using PlayersTest::FixedSpectrum;

// Players of compositions that the protocol helper renders, opened through
// the visual-source service while the engine's renderer is known.
class QuartzComposerHelperPlayerTest : public PlayersTest::SourceServicesTest {
protected:
    // The renderer gets this size, and the players' textures and snapshots are expected to follow
    // it.
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    void SetUp() override
    {
        SourceServicesTest::SetUp();
        System::Install(std::make_shared<LinuxSystem>());
        renderer_ = ZelTest::MakeOffscreenRenderer({kWidth, kHeight});
        ASSERT_NE(renderer_, nullptr);
        service_qc_ = QuartzComposerService::Instance();
        service_qc_->Install();
        // Set before any test calls Play, so each player finds the renderer when it starts.
        service_qc_->SetRenderer(renderer_.get());
    }
    void TearDown() override
    {
        // The order matters: the players go while their renderer still exists, then the service
        // drops its pointer, then the renderer is destroyed, and only then the GPU service beneath
        // it.
        sources_.clear();
        service_qc_->ReleaseRenderer();
        renderer_.reset();
        GPU_OLD::Service::Release();
        AudioSpectrumSource::Release();
        System::Release();
        SourceServicesTest::TearDown();
    }

    // A started player of a composition with the description; the helper
    // records what it receives.
    VisualSource* Play(const std::string& description)
    {
        // The number of players kept so far makes the file name unique: c0.qtz, c1.qtz and so on.
        // All compositions of a test name the same record file, so Commands() returns the commands
        // of all of them together.
        const std::filesystem::path file =
            helper_.WriteComposition("c" + std::to_string(sources_.size()) + ".qtz",
                                     "record " + Recorded().string() + "\n" + description);
        std::unique_ptr<VisualSource> source(service_->CreateSource(PathOf(file), {}, nullptr));
        // A null return covers both a refused file and a failed start; in the second case the
        // source is destroyed on the way out.
        if (!source || !source->Start(true)) {
            return nullptr;
        }
        // The vector holds pointers, so its growth does not move the players, and the returned
        // pointer stays valid until TearDown.
        sources_.push_back(std::move(source));
        return sources_.back().get();
    }
    void Trigger(VisualSource& source, double time)
    {
        // The frame is made on the worker thread. Only after the wait do the texture and the
        // recorded commands belong to this trigger.
        source.Trigger(time, false);
        source.WaitForWorker();
    }
    std::filesystem::path Recorded() const { return helper_.folder() / "commands"; }
    std::string Commands() const { return ZelTest::ReadFileBytes(Recorded()); }

    // The texture's level 0 as the renderer's context sees it, memory row 0 first.
    std::vector<uint8_t> Read(GPU_OLD::Texture2D& texture)
    {
        GPU_OLD::ScopedCurrentContext current(static_cast<GPU_OLD::RendererOGL&>(*renderer_).GetMainContext());
        const auto* implementation = static_cast<GPU_OLD::TextureImplOGL*>(texture.GetImplementation());
        // Four bytes for each pixel: a 32 by 16 texture takes 2048.
        std::vector<uint8_t> pixels(static_cast<size_t>(texture.GetWidth()) * texture.GetHeight() * 4);
        glBindTexture(GL_TEXTURE_2D, implementation->GetName());
        // Rows are a multiple of 4 bytes long, so with this alignment OpenGL puts no padding
        // between them and the vector's size is exact.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // As a member it is constructed before SetUp runs, so the helper is in place when Install
    // looks for it.
    ZelTest::InstalledQuartzHelper helper_;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    QuartzComposerService* service_qc_ = nullptr;
    std::vector<std::unique_ptr<VisualSource>> sources_;
};

TEST_F(QuartzComposerHelperPlayerTest, EachTriggersFrameReachesTheTextureUntilThePlayerIsSuspended)
{
    VisualSource* source = Play("");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetWidth(), kWidth);
    // Loading renders frames 1 and 2; the triggers ask for the next ones.
    struct Step {
        double time;
        uint32_t frame;
        uint32_t milliseconds;
    };
    // The helper writes the frame number into pixel 0 and the time in milliseconds into pixel 1:
    // the trigger at 1.25 seconds makes frame 4 with 1250.
    for (const Step& step : {Step{0.5, 3, 500}, Step{1.25, 4, 1250}}) {
        Trigger(*source, step.time);
        GPU_OLD::Texture2D* texture = source->GetTexture(renderer_.get());
        ASSERT_NE(texture, nullptr) << step.frame;
        EXPECT_EQ(texture->GetWidth(), kWidth);
        EXPECT_EQ(texture->GetHeight(), kHeight);
        const std::vector<uint8_t> pixels = Read(*texture);
        EXPECT_EQ(DataPixel(pixels.data(), 0), step.frame);
        EXPECT_EQ(DataPixel(pixels.data(), 1), step.milliseconds);
    }
    GPU_OLD::Texture2D* last = source->GetTexture(renderer_.get());
    source->SetSuspended(true);
    Trigger(*source, 2.0);
    EXPECT_EQ(source->GetTexture(renderer_.get()), last);
    // Two frames from loading and two from the triggers make 4, so the trigger at 2.0 sent no
    // render command. The next frame is therefore number 5, not 6.
    EXPECT_EQ(ZelTest::CountOccurrences(Commands(), "#RNDR#"), 4) << Commands();
    source->SetSuspended(false);
    Trigger(*source, 2.5);
    EXPECT_EQ(DataPixel(Read(*source->GetTexture(renderer_.get())).data(), 0), 5U);
}

TEST_F(QuartzComposerHelperPlayerTest, AStartInsideAFrameLetsTheRenderersContextGoWhileThePlayerLoads)
{
    GPU_OLD::GLContext* main = static_cast<GPU_OLD::RendererOGL&>(*renderer_).GetMainContext();
    renderer_->BeginFrame();
    ASSERT_TRUE(main->IsCurrent());
    // Another thread that needs the context gets it while the worker loads;
    // loading waits out the half second of its second frame, which never comes.
    std::atomic<bool> waiting{false};
    // Both flags pass between the two threads while they run, hence the atomics.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        waiting.store(true);
        const GPU_OLD::ScopedCurrentContext current(main);
        taken.store(current.IsCurrent());
    });
    while (!waiting.load()) {
        std::this_thread::yield();
    }
    VisualSource* source = Play("silent-from 2\n");
    // Read before EndFrame, because the frame's end gives the context up in any case and a take
    // after that would prove nothing about the start.
    const bool takenDuringStart = taken.load();
    // The frame goes on with its context current again.
    EXPECT_TRUE(main->IsCurrent());
    EXPECT_TRUE(renderer_->IsInFrame());
    // The frame ends before the join: had the start kept the context, the other thread would still
    // be waiting for it and the join would never return. The join in turn precedes the ASSERT,
    // since leaving the test with a joinable thread would terminate the process.
    renderer_->EndFrame();
    other.join();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(takenDuringStart);
    // The player has a texture although its second frame never came: a silent helper delays
    // loading but does not fail it.
    EXPECT_NE(source->GetTexture(renderer_.get()), nullptr);
    // Outside a frame the thread holds nothing to let go.
    source->Stop();
    EXPECT_FALSE(main->IsCurrent());
    EXPECT_TRUE(source->Start(true));
    EXPECT_FALSE(main->IsCurrent());
}

TEST_F(QuartzComposerHelperPlayerTest, TheInfoTextNamesTheAudioInputs)
{
    struct Case {
        const char* inputs;
        const wchar_t* info;
    };
    // The suffixes depend on which of the two audio inputs the composition declares. An input of
    // another name, such as speed, adds nothing.
    for (const Case& c : {Case{"input 0 _protocolInput_AudioSpectrum STRUCT 0 1\ninput 1 _protocolInput_AudioPeak FLOAT 0 1\n",
                               L"Quartz Composer +Spectrum +Peak"},
                          Case{"input 0 _protocolInput_AudioSpectrum STRUCT 0 1\n", L"Quartz Composer +Spectrum"},
                          Case{"input 0 _protocolInput_AudioPeak FLOAT 0 1\n", L"Quartz Composer +Peak"},
                          Case{"input 0 speed FLOAT 0 1\n", L"Quartz Composer"}}) {
        VisualSource* source = Play(c.inputs);
        ASSERT_NE(source, nullptr);
        EXPECT_STREQ(source->GetInfoText(), c.info) << c.inputs;
    }
}

TEST_F(QuartzComposerHelperPlayerTest, TextGoesToTheInputsThatTakeIt)
{
    // "URL" = 55524C, "Hi" = 4869, the track inputs' keys end in ...496E666F / ...5369676E616C.
    struct Case {
        const char* inputs;
        bool accepts;
        int strings;
        int signals;
    };
    for (const Case& c : {Case{"input 0 URL STRING 0 0\n", true, 1, 0},
                          Case{"input 0 _protocolInput_TrackSignal BOOLEAN 0 1\n", false, 0, 0},
                          Case{"input 0 _protocolInput_TrackInfo STRING 0 0\ninput 1 _protocolInput_TrackSignal BOOLEAN 0 1\n",
                               true, 1, 1}}) {
        // Starts the record afresh, so the counts below cover this case only. On the first pass
        // there is no file yet, which remove accepts without an error.
        std::filesystem::remove(Recorded());
        VisualSource* source = Play(c.inputs);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->AcceptsText(), c.accepts) << c.inputs;
        // True even for the composition with only a signal input, which does not accept text:
        // nothing is sent there, neither string nor signal. With both track inputs the text goes
        // out once, along with one signal of value 1.
        EXPECT_TRUE(source->SetText(L"Hi"));
        Trigger(*source, 0.1); // the helper has read the commands once it answers
        const std::string commands = Commands();
        EXPECT_EQ(ZelTest::CountOccurrences(commands, "#SET_STRING#"), c.strings) << commands;
        EXPECT_EQ(ZelTest::CountOccurrences(commands, "#4869#"), c.strings) << commands;
        EXPECT_EQ(ZelTest::CountOccurrences(commands, "5369676E616C#1.000000#"), c.signals) << commands;
    }
    QuartzComposerLoader loader;
    std::unique_ptr<VisualSource> idle(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    // This player was never started, so it has no composition to pass the text to, and SetText
    // returns false.
    EXPECT_FALSE(idle->SetText(L"Hi"));
}

TEST_F(QuartzComposerHelperPlayerTest, SixteenSpectrumValuesComeFromEverySixteenthBin)
{
    std::vector<uint8_t> bins(512);
    for (size_t k = 0; k < bins.size(); ++k) {
        // Halving the index spreads 0 to 255 over the 512 bins, so each value fits a byte and
        // tells which pair of bins it came from.
        bins[k] = static_cast<uint8_t>(k / 2);
    }
    AudioSpectrumSource::Install(std::make_shared<FixedSpectrum>(bins));
    VisualSource* source = Play("input 0 _protocolInput_AudioSpectrum STRUCT 0 1\n"
                                "input 1 _protocolInput_AudioPeak FLOAT 0 1\n");
    ASSERT_NE(source, nullptr);
    Trigger(*source, 0.1);
    // Bins 0, 32, ..., 480 hold 0, 16, ..., 240; each is divided by 256.
    std::string table = "#16#";
    for (int i = 0; i < 16; ++i) {
        // 512 bins for 16 values make a step of 32. For i = 1 that is bin 32, which holds 16, and
        // 16 / 256 = 0.0625, written as 0.062500. Sixteenths need at most four decimals, so the
        // six of to_string lose nothing.
        table += std::to_string(i / 16.0) + "#";
    }
    const std::string commands = Commands();
    EXPECT_EQ(ZelTest::CountOccurrences(commands, table), 1) << commands;
    // Without a control channel of the volume the peak is 0.
    EXPECT_EQ(ZelTest::CountOccurrences(commands, "5065616B#0.000000#"), 1) << commands;
}

TEST_F(QuartzComposerHelperPlayerTest, TheSnapshotIsTheLatestFrameUpsideDown)
{
    // Without a shared background the snapshot shows the frame's own pixels.
    AlphaBackground::SetShared(nullptr);
    VisualSource* source = Play("fill 32 64 128 255\n");
    ASSERT_NE(source, nullptr);
    Trigger(*source, 0.75);
    PixelBuffer* snapshot = source->GetSnapshot(0.0F);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(snapshot->GetWidth(), kWidth);
    ASSERT_EQ(snapshot->GetHeight(), kHeight);
    // Steps by the pitch, since a row in memory may be longer than its pixels. The frame's first
    // row, which carries the data pixels, must end up here in the last of the 16 rows.
    const uint8_t* bottom = snapshot->GetData() + static_cast<ptrdiff_t>(kHeight - 1) * snapshot->GetPitch();
    // Loading used up frames 1 and 2, so the single trigger at 0.75 seconds made frame 3 with 750
    // milliseconds.
    EXPECT_EQ(DataPixel(bottom, 0), 3U);
    EXPECT_EQ(DataPixel(bottom, 1), 750U);
    // The fill bytes 32, 64, 128, 255 are 20, 40, 80, FF in hexadecimal; read as a little-endian
    // number they give FF804020. The top row holds plain fill because the data pixels went to the
    // bottom.
    EXPECT_EQ(DataPixel(snapshot->GetData(), 0), 0xFF804020U);
    EXPECT_EQ(source->GetSnapshot(0.5F), snapshot);
}

} // namespace
