#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "PlayersTestSupport.h"
#include "Renderer/Renderer.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerLoader.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/FileKinds.h"
#include "System/System.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "ZelTest/TextSearch.h"

namespace {

using PlayersTest::Bgra;

class QuartzComposerPlayerTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        System::Install(std::make_shared<LinuxSystem>());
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
        ZelTest::WriteFileBytes(helper, "#!/bin/sh\nexit 0\n");
        ::chmod(helper.c_str(), 0755);
    }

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
    EXPECT_EQ(service_->CreateSource(PathOf(File("glow.qtz")), {}, nullptr), nullptr);
    QuartzComposerLoader loader;
    EXPECT_FALSE(loader.CanHandle(FileKind::kComposition));
}

TEST_F(QuartzComposerPlayerTest, WithTheHelperTheLoaderTakesCompositionFilesOnly)
{
    InstallHelper();
    InstallService();
    EXPECT_EQ(log_.Text().find("compositions are not supported"), std::string::npos);
    VisualHandler* loader = service_->GetHandlers().back().get();
    EXPECT_EQ(service_->FindHandler(0x5F5A5451), loader);
    EXPECT_STREQ(loader->GetHandlerName(), L"Quartz Composer Movie Loader");
    for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
        EXPECT_EQ(loader->CanHandle(kind), kind == FileKind::kComposition) << kind;
    }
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

TEST_F(QuartzComposerPlayerTest, TheServiceHandsTheRendererToTheOpenPlayersOnly)
{
    GPU_OLD::ServiceOGL gpu;
    std::unique_ptr<GPU_OLD::Renderer> renderer = gpu.CreateRenderer(nullptr, {64, 48}, GPU_OLD::RendererOptions{});
    ASSERT_NE(renderer, nullptr);
    QuartzComposerService* service = InstallService();
    QuartzComposerLoader loader;
    std::unique_ptr<VisualSource> early(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    std::unique_ptr<VisualSource> late(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    std::unique_ptr<VisualSource> closed(loader.CreateSource(PathOf(File("glow.qtz")), {}));
    ASSERT_TRUE(early->Open());
    ASSERT_TRUE(closed->Open());
    closed->Close();
    EXPECT_EQ(early->GetWidth(), 0);

    EXPECT_TRUE(service->SetRenderer(renderer.get()));
    EXPECT_EQ(early->GetWidth(), 64);
    EXPECT_EQ(early->GetHeight(), 48);
    EXPECT_EQ(closed->GetWidth(), 0);
    // A player opened while the engine runs gets the renderer at once.
    ASSERT_TRUE(late->Open());
    EXPECT_EQ(late->GetWidth(), 64);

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
    service->ReleaseRenderer();
}

TEST_F(QuartzComposerPlayerTest, APlayerThatRendersNothingSnapshotsTheBareBackground)
{
    auto background = PixelBuffer::Create(2, 1, 3, true);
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
            const Bgra expected = x % 2 == 0 ? Bgra{10, 20, 30, 0} : Bgra{200, 100, 50, 0};
            EXPECT_EQ(PlayersTest::PixelOf(*snapshot, x, y), expected) << x << " " << y;
        }
    }
    EXPECT_EQ(source->GetSnapshot(0.5F), snapshot);
    EXPECT_FALSE(source->SetText(L"Track"));
    source->Close();
    AlphaBackground::SetShared(nullptr);
}

} // namespace
