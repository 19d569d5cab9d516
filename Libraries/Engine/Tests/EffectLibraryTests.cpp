/*
 * Checks the effect library behind Effects() and the LayerEffectDriver that runs an effect's
 * processor for a layer. The library tests register fake effects, then read the list back by
 * index, name and iterator to see numbering, GPU level filtering, replacement and removal. The
 * driver tests call the frame steps by hand and compare a journal of processor events or the
 * texture that comes out. The forced GPU level sits in a singleton, so the fixture sets it after
 * the base set-up and resets it before the base tear-down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Effects/EffectCategory.h"
#include "Effects/LayerEffectDriver.h"
#include "EffectFakes.h"
#include "Service/GPULevelService.h"

namespace {

class EffectLibraryTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // With the machine at 4, the levels up to 3 used by the name test all pass, so a refusal
        // there comes from the name rule alone.
        SetMachineLevel(4);
    }
    void TearDown() override
    {
        SetMachineLevel(GPULevelService::kNotSupported);
        EffectsTest::TearDown();
    }

    static void SetMachineLevel(uint8_t level) { GPULevelService::Instance()->ForceLevel(level); }

    // Gives one entry per effect in list order, so a category shared by two effects would appear
    // twice.
    static std::vector<std::wstring> Categories()
    {
        std::vector<std::wstring> names;
        for (auto it = Effects().CreateIterator(false); !it->IsDone(); it->Next()) {
            names.push_back(it->Current()->GetCategory()->GetName());
        }
        return names;
    }

    static FakeEffect* Add(const wchar_t* name, const wchar_t* category, int8_t level = -1)
    {
        auto effect = std::make_unique<FakeEffect>(name, std::vector<std::wstring>{});
        effect->RequireGpuLevel(level);
        // The raw pointer is taken before the move because the library takes over ownership. It
        // must not be followed once the library has refused, replaced or removed the effect.
        FakeEffect* added = effect.get();
        Effects().AddEffect(std::move(effect), category);
        return added;
    }

    static std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (auto it = Effects().CreateIterator(false); !it->IsDone(); it->Next()) {
            names.emplace_back(it->Current()->GetName());
        }
        return names;
    }
};

TEST_F(EffectLibraryTest, EffectsAreNumberedInRegistrationOrder)
{
    FakeEffect* blur = Add(L"Motion Blur", L"Blur");
    FakeEffect* invert = Add(L"Invert", L"Color");
    FakeEffect* contrast = Add(L"Contrast", L"Color");

    EXPECT_EQ(Effects().GetEffectAt(0), blur);
    EXPECT_EQ(Effects().GetEffectAt(2), contrast);
    EXPECT_EQ(Effects().GetEffectAt(3), nullptr);
    EXPECT_EQ(Effects().GetEffectAt(-1), nullptr);

    // The starting 7 is neither answer, so a hit has to write the position. The miss further down
    // has to overwrite the 1 with -1.
    int32_t position = 7;
    EXPECT_EQ(Effects().FindEffect(L"Invert", &position), invert);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(Effects().FindEffect(L"contrast", &position), nullptr);
    EXPECT_EQ(position, -1);
    // The view covers "Contras" although the final "t" follows in memory. A lookup that ran on to
    // the terminator would wrongly find the effect.
    EXPECT_EQ(Effects().FindEffect(std::wstring_view(L"Contrast", 7)), nullptr);
    // Effects with the same category name share one category object, hence the comparison of
    // pointers.
    EXPECT_EQ(invert->GetCategory(), contrast->GetCategory());
    EXPECT_EQ(invert->GetCategory()->GetName(), L"Color");
}

TEST_F(EffectLibraryTest, SameNameKeepsTheOneRequiringTheHigherLevel)
{
    FakeEffect* first = Add(L"Contrast", L"Color", 2);
    Add(L"Invert", L"Color", 0);
    Add(L"Contrast", L"Shader", 1); // refused: lower level
    Add(L"Contrast", L"Shader", 2); // refused: a tie keeps the first
    EXPECT_EQ(Effects().FindEffect(L"Contrast"), first);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Contrast", L"Invert"}));

    // Level 3 beats 2, so the first Contrast leaves position 0 and the new one is appended. Invert
    // therefore moves from 1 to 0; a replacement does not inherit the old position.
    FakeEffect* stronger = Add(L"Contrast", L"Shader", 3);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Invert", L"Contrast"}));
    EXPECT_EQ(Effects().GetEffectAt(1), stronger);
    EXPECT_EQ(Effects().GetEffectAt(0)->GetName(), std::wstring(L"Invert"));
}

TEST_F(EffectLibraryTest, LevelsAreComparedAsSignedValues)
{
    // An unsupported GPU reads as -1: built-in effects (level 0) are refused,
    // an effect keeping the default 255 (-1) is accepted.
    SetMachineLevel(GPULevelService::kNotSupported);
    Add(L"Invert", L"Color", 0);
    Add(L"Default", L"Any", -1);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Default"}));
    EXPECT_EQ(Categories(), (std::vector<std::wstring>{L"Any"}));

    // Raising the level does not bring back what was refused before: Invert stays out. Now 2 on a
    // machine of 2 is accepted, 3 is not, and the Contrast of level 1 loses to the one already
    // listed, whose category stays Color.
    SetMachineLevel(2);
    Add(L"Contrast", L"Color", 2);
    Add(L"Shader", L"Shader", 3); // above the machine: dropped
    Add(L"Contrast", L"Shader", 1);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Default", L"Contrast"}));
    EXPECT_EQ(Effects().FindEffect(L"Contrast")->GetCategory()->GetName(), L"Color");
}

TEST_F(EffectLibraryTest, FailedInitialisationRemovesTheEffectWithoutGaps)
{
    FakeEffect* blur = Add(L"Motion Blur", L"Blur");
    FakeEffect* broken = Add(L"Broken", L"Blur");
    FakeEffect* invert = Add(L"Invert", L"Color");
    broken->failInitialize = true;
    ASSERT_EQ(Effects().GetEffectAt(2), invert); // the index is built before the removal

    // An address that serves for comparison alone; nothing may dereference it.
    auto* renderer = reinterpret_cast<GPU_OLD::Renderer*>(0x10);
    EngineContext context;
    context.renderer = renderer;
    // One effect that fails does not make the whole call fail. From here on the pointer to the
    // removed effect is left alone, while the other two are still held by the library.
    EXPECT_TRUE(Effects().InitializeAll(context));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Motion Blur", L"Invert"}));
    // Invert moves from 2 to 1, so an index built earlier has to be rebuilt after the removal.
    EXPECT_EQ(Effects().GetEffectAt(1), invert);
    EXPECT_EQ(Effects().GetEffectAt(2), nullptr);
    EXPECT_EQ(blur->initializedWith, renderer);
    EXPECT_FALSE(invert->InitializationFailed());
    EXPECT_NE(LogText().find("Effect Broken failed to initialize and is removed"), std::string::npos);

    Effects().UninitializeAll();
    EXPECT_EQ(blur->uninitialized, 1);
    EXPECT_EQ(invert->uninitialized, 1);
    EXPECT_EQ(Effects().GetEngineContext().renderer, nullptr);
}

// A processor that reports its life into a shared journal.
class JournalProcessor : public Processor {
public:
    // The journal is held by reference and the destructor still writes to it, so it must outlive
    // the processor.
    JournalProcessor(std::wstring name, std::vector<std::wstring>& journal, bool resources)
        : Processor(nullptr)
        , name_(std::move(name))
        , journal_(journal)
        , resources_(resources)
    {
    }
    ~JournalProcessor() override { journal_.push_back(L"delete " + name_); }
    bool CreateResources(GPU_OLD::Renderer*, const double&) override
    {
        // Logged before the result is returned, so failed attempts show up in the journal too.
        journal_.push_back(L"create " + name_);
        return resources_;
    }
    void ReleaseResources() override { journal_.push_back(L"release " + name_); }
    // The time is cut to a whole number, so 1.0 reads "time 1".
    void SetFrameTime(const double& time) override { journal_.push_back(L"time " + std::to_wstring(int(time))); }
    void AfterFrame() override { journal_.push_back(L"after " + name_); }

private:
    std::wstring name_;
    std::vector<std::wstring>& journal_;
    bool resources_;
};

// Hands its resources flag to each processor it makes, so an effect built with false yields
// processors whose CreateResources keeps failing.
class JournalEffect : public FakeEffect {
public:
    JournalEffect(const wchar_t* name, std::vector<std::wstring>& journal, bool resources = true)
        : FakeEffect(name, {})
        , journal_(journal)
        , resources_(resources)
    {
    }
    std::unique_ptr<Processor> CreateProcessor() override
    {
        journal_.push_back(std::wstring(L"make ") + GetName());
        return std::make_unique<JournalProcessor>(GetName(), journal_, resources_);
    }

private:
    std::vector<std::wstring>& journal_;
    bool resources_;
};

TEST_F(EffectLibraryTest, TheLayerDriverReplacesProcessorsWhenTheEffectChanges)
{
    // Declared before the driver, and so destroyed after it, as processors write here when they
    // die.
    std::vector<std::wstring> journal;
    JournalEffect blur(L"Blur", journal);
    JournalEffect invert(L"Invert", journal, false);
    LayerEffectDriver driver;

    driver.BeforeFrame(&blur, nullptr, 1.0);
    // The same effect again keeps its processor: just "time 2" is added.
    driver.BeforeFrame(&blur, nullptr, 2.0);
    driver.AfterFrame();
    driver.BeforeFrame(&invert, nullptr, 3.0); // its resources fail: it stays all the same
    EXPECT_FALSE(driver.CreateResources(nullptr, 3.0)); // at graph start it goes
    EXPECT_EQ(driver.GetProcessor(), nullptr);
    driver.BeforeFrame(&blur, nullptr, 4.0);
    // A null effect releases and deletes the processor, and no "time 5" is logged. The next frame
    // with Blur makes a new processor instead of reviving the old one.
    driver.BeforeFrame(nullptr, nullptr, 5.0);
    driver.BeforeFrame(&blur, nullptr, 6.0);
    driver.Release();
    // At the change from Blur to Invert, the old processor is released and deleted before the new
    // one is made.
    EXPECT_EQ(journal, (std::vector<std::wstring>{
                           L"make Blur", L"create Blur", L"time 1", L"time 2", L"after Blur",
                           L"release Blur", L"delete Blur", L"make Invert", L"create Invert", L"time 3",
                           L"create Invert", L"release Invert", L"delete Invert", L"make Blur", L"create Blur",
                           L"time 4", L"release Blur", L"delete Blur", L"make Blur", L"create Blur", L"time 6",
                           L"release Blur", L"delete Blur"}));
}

TEST_F(EffectLibraryTest, TheLayerDriverUsesTheProcessorsOwnTextureOrTheInput)
{
    ProcessorCalls calls;
    FakeEffect effect(L"Own", {}, &calls);
    // The fake processor now offers its own texture, which is still null until calls.texture is
    // set below.
    calls.ownTexture = true;
    LayerEffectDriver driver;
    auto* input = reinterpret_cast<GPU_OLD::Texture*>(0x20);
    GPU_OLD::TextureRef held;
    const float values[4] = {0.1F, 0.2F, 0.3F, 0.4F};

    EXPECT_EQ(driver.Process(nullptr, nullptr, input, {8, 8}, values, held), input); // no processor yet
    driver.BeforeFrame(&effect, nullptr, 0.5);
    EXPECT_EQ(driver.Process(nullptr, nullptr, input, {8, 8}, values, held), input); // null own texture
    calls.texture = reinterpret_cast<GPU_OLD::Texture*>(0x30);
    EXPECT_EQ(driver.Process(nullptr, nullptr, input, {8, 8}, values, held), calls.texture);
    // Two calls out of three: the first Process came before BeforeFrame had made a processor.
    ASSERT_EQ(calls.values.size(), 2U);
    EXPECT_EQ(calls.values[1], (std::vector<float>{0.1F, 0.2F, 0.3F, 0.4F}));
    EXPECT_EQ(calls.frameTimes, (std::vector<double>{0.5}));
    // Neither the input nor the processor's own texture is handed over through held.
    EXPECT_FALSE(held);
}

} // namespace
