// The shipped generators played by the engine's layers, as the program starts
// them: the library reads the program's generator folder, the media library
// lists it in folder 240 and the engine's set-up gives the generators its GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "EngineAdapterTestFixture.h"
#include "Effects/Invert/Invert.h"
#include "Generators/GeneratorLibrary.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryLiveFolders.h"
#include "Service/GPULevelService.h"
#include "System/System.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionTransparency.h"
#include "ZelTest/ServerPublisher.h"

namespace EngineAdapterTesting {
namespace {

class EngineGeneratorTest : public EngineAdapterTest {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    void SetUp() override
    {
        EngineAdapterTest::SetUp();
        System::Install(std::make_shared<LinuxSystem>());
        const std::unique_ptr<DisplayProperties> display = MonitorService::Get()->GetDisplayProperties(nullptr);
        ASSERT_TRUE(GPULevelService::Instance()->DetectLevel(display.get()));
        std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
        TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<Invert>(), L"Colour");
        // Start-up points "gen:" at the program's folder and loads it before
        // the media library.
        Path::SetAlias(L"gen", Utf8ToWide(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/GENFiles"));
        ASSERT_TRUE(GeneratorLibrary::GetInstance()->Load());
        // Ends with the base's library, after the engine and before the singletons.
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{});
        auto media = std::make_shared<MediaLibrary>(nullptr);
        auto folder = std::make_unique<MediaLibraryGeneratorFolder>(L"240_GENERATORS", nullptr);
        ASSERT_TRUE(folder->Load());
        generators_ = folder.get();
        media->InstallFolder(MediaLibrary::kGeneratorFolder, std::move(folder));
        Zel::Singleton<MediaLibrary>::instance_ = media;
        displayers_->onPresent = [this] {
            mainOut_.Keep(*engine_, [this] {
                if (watched_ != nullptr) {
                    users_.store(std::max(users_.load(), watched_->GetUseCount()));
                }
            });
        };
    }
    void TearDown() override
    {
        EngineAdapterTest::TearDown();
        System::Release();
    }

    // The slot of folder 240 (or another) that lists the generator.
    int Slot(const std::wstring& name, MediaLibraryFolder* folder = nullptr) const
    {
        for (int slot = 1; slot < 256; ++slot) {
            auto* generator = dynamic_cast<Generator*>((folder != nullptr ? folder : generators_)->GetFile(slot));
            if (generator != nullptr && generator->GetDescriptionName() == name) {
                return slot;
            }
        }
        return 0;
    }
    static void Show(Layer& layer, int slot, int folder = MediaLibrary::kGeneratorFolder)
    {
        EngineTest::SetNeutralLook(layer);
        layer.GetVariable(Layer::kVisualLibrary).SetValue(static_cast<float>(folder) / 255.0F);
        layer.GetVariable(Layer::kVisualFile).SetValue(static_cast<float>(slot) / 255.0F);
        layer.SetTransparency(1.0F);
    }
    // Stops the engine; the centre of its last main output.
    Colour StopAndTakeCentre()
    {
        engine_->StopEngine();
        executer_->Join();
        const std::vector<Colour> out = mainOut_.Get();
        EXPECT_EQ(out.size(), static_cast<size_t>(kWidth * kHeight));
        return out.size() == static_cast<size_t>(kWidth * kHeight) ? mainOut_.At(out, kWidth / 2, kHeight / 2)
                                                                      : Colour{};
    }
    MediaLibraryFolder* generators_ = nullptr;
    MainOutKeeper mainOut_{kWidth, kHeight};
    std::atomic<int> users_{0};
    Generator* watched_ = nullptr;
};

TEST_F(EngineGeneratorTest, TheShippedGeneratorsAreListedInFolder240WithTheirThumbnails)
{
    for (const wchar_t* name : {L"Beat Planes", L"Audio Lines", L"Whirling Grid", L"Scattered Sphere", L"Particles",
                                L"Strobe", L"Spectrum 3D", L"Inverted Planes"}) {
        SCOPED_TRACE(WideToUtf8(name));
        const int slot = Slot(name);
        ASSERT_GT(slot, 0);
        wxImage thumbnail;
        ASSERT_TRUE(generators_->GetFile(slot)->GetThumbnail(thumbnail));
        EXPECT_GT(thumbnail.GetWidth(), 1);
    }
}

TEST_F(EngineGeneratorTest, ALayerPlayingAShippedInputShowsWhatAnotherProgramPublishes)
{
    // Only the servers of this test: the engine's thread starts after this.
    if (!ZelTest::PrivateSegmentFolder()) {
        GTEST_SKIP() << "needs a mount namespace of its own";
    }
    ZelTest::ServerPublisher publisher("Camera", "mixer");
    ASSERT_TRUE(publisher.Started());
    ASSERT_TRUE(publisher.Publish({1, 0, 0}, {1, 0, 0}));
    auto inputs = std::make_unique<MediaLibraryInputFolder>(L"241_INPUTS", nullptr);
    ASSERT_TRUE(inputs->Load());
    const int slot = Slot(L"Syphon Input 1", inputs.get());
    ASSERT_GT(slot, 0);
    Zel::Singleton<MediaLibrary>::instance_->InstallFolder(MediaLibrary::kInputFolder, std::move(inputs));
    Show(*Project::Instance()->GetLayer(0), slot, MediaLibrary::kInputFolder);
    StartAndRun();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return mainOut_.Drawn() >= 6; }));
    ASSERT_TRUE(publisher.Publish({0, 0, 1}, {0, 0, 1}));
    const int drawn = mainOut_.Drawn();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return mainOut_.Drawn() >= drawn + 6; }));
    publisher.Stop();
    const Colour centre = StopAndTakeCentre();
    EXPECT_NEAR(centre.r, 0, 6);
    EXPECT_NEAR(centre.g, 0, 6);
    EXPECT_NEAR(centre.b, 255, 6);
}

TEST_F(EngineGeneratorTest, ALayerPlayingAShippedGeneratorShowsItsFramesAlsoWithTwoLayersOnIt)
{
    const int slot = Slot(L"Whirling Grid");
    ASSERT_GT(slot, 0);
    watched_ = dynamic_cast<Generator*>(generators_->GetFile(slot));
    Show(*Project::Instance()->GetLayer(0), slot);
    Show(*Project::Instance()->GetLayer(1), slot);
    StartAndRun();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return mainOut_.Drawn() >= 6; }));
    // The layers share the source's one controller: it is started once.
    EXPECT_EQ(users_.load(), 1);
    // The middle of the plate is one warm colour, whirled or not.
    const Colour centre = StopAndTakeCentre();
    EXPECT_NEAR(centre.r, 240, 6);
    EXPECT_NEAR(centre.g, 140, 6);
    EXPECT_NEAR(centre.b, 30, 6);
    // The engine's end stopped it and took its resources back.
    EXPECT_FALSE(watched_->IsStarted());
    EXPECT_FALSE(watched_->AreResourcesReady());
}

TEST_F(EngineGeneratorTest, AGeneratorThroughALibraryEffectShowsTheEffectsPicture)
{
    const int slot = Slot(L"Inverted Planes");
    ASSERT_GT(slot, 0);
    Show(*Project::Instance()->GetLayer(0), slot);
    StartAndRun();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return mainOut_.Drawn() >= 6; }));
    engine_->StopEngine();
    executer_->Join();
    const std::vector<Colour> out = mainOut_.Get();
    ASSERT_EQ(out.size(), static_cast<size_t>(kWidth * kHeight));
    // The plate at rest fills the view; inverted it is a cool blue.
    const Colour centre = mainOut_.At(out, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre.r, 255 - 240, 8);
    EXPECT_NEAR(centre.g, 255 - 140, 8);
    EXPECT_NEAR(centre.b, 255 - 30, 8);
}

} // namespace
} // namespace EngineAdapterTesting
