/*
 * Checks how generator modules read their parameters and find their resources, without drawing
 * anything. Assignments such as "a = b" are split from XML elements, typed parameters parse the
 * text, and a processor receives each pair through LoadRessources until one is refused. Small
 * recording classes stand in for real processors and modules, so the tests can compare what was
 * handed on and in which order. The libraries and the clock are shared by the process: the fixture
 * deletes the libraries after each test, and the animation test installs and releases its own
 * clock.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FXTestSupport.h"
#include "Generators/GeneratorLibrary.h"
#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "System/SysTime.h"
#include "System/WideText.h"

namespace {

// A processor that keeps what it was given and refuses the names it is told.
class RecordingProcessor final : public GeneratorModuleProcessor {
public:
    bool Start(double) override { return true; }
    void Stop() override {}
    void Process(GPU_OLD::Texture2D*, GPU_OLD::Int2, double) override {}
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override
    {
        // The pair is stored before the answer is given, so a refused name is in the list too.
        loaded.emplace_back(name, value);
        return name != refused;
    }

    std::vector<std::pair<std::wstring, std::wstring>> loaded;
    std::wstring refused = L"bad";
};

// A module without resources that logs its calls under its name, for checking the order in which
// the library goes through its modules.
class CountingModule final : public GeneratorModule {
public:
    CountingModule(std::wstring name, std::vector<std::wstring>& calls)
        : GeneratorModule(std::move(name))
        , calls_(calls)
    {
    }
    bool CreateResources(const RenderContext&) override
    {
        calls_.push_back(L"create " + GetName());
        // Failure is reported on purpose, to show that one module's answer neither stops the
        // others nor reaches the caller.
        return false;
    }
    void ReleaseResources() override { calls_.push_back(L"release " + GetName()); }
    std::unique_ptr<GeneratorModuleProcessor> CreateProcessor() override { return std::make_unique<RecordingProcessor>(); }

private:
    // Shared by all modules of a test, so that one list shows the order across them.
    std::vector<std::wstring>& calls_;
};

class GeneratorModuleTest : public FXParseTest {
protected:
    // Modules added by one test would otherwise still be registered in the next.
    void TearDown() override
    {
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        FXParseTest::TearDown();
    }
};

// One assignment and its result. When read is false, name and value are not compared.
struct Split {
    const char* text;
    bool read;
    const wchar_t* name;
    const wchar_t* value;
};

TEST_F(GeneratorModuleTest, AssignmentsSplitAtTheirFirstEqualsSign)
{
    // The value ends at a second equals sign, so "a=b=c" gives "b" and the rest is dropped. For
    // the same reason "a==b" is accepted with an empty value, whereas "a=" with nothing after the
    // sign is refused. Blanks are cut from both ends but kept inside.
    const Split cases[] = {
        {"a=b", true, L"a", L"b"},
        {"a=b=c", true, L"a", L"b"},
        {"=x", true, L"", L"x"},
        {"   speed   =   0.5  ", true, L"speed", L"0.5"},
        {" my name = a value ", true, L"my name", L"a value"},
        {"a==b", true, L"a", L""},
        {"a", false, L"", L""},
        {"a=", false, L"", L""},
        {"", false, L"", L""},
    };
    for (const Split& c : cases) {
        std::wstring name;
        std::wstring value;
        const TiXmlElement& element = Element(std::string("<parameter exp=\"") + c.text + "\"/>");
        EXPECT_EQ(ReadParameterElement(element, name, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(name, c.name) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    std::wstring name;
    std::wstring value;
    // Only the attribute exp is read; the same text under another name counts as no assignment.
    EXPECT_FALSE(ReadParameterElement(Element("<parameter value=\"a=b\"/>"), name, value));
}

TEST_F(GeneratorModuleTest, EachParameterKindReadsItsOwnForm)
{
    GeneratorValue value(2.0F);
    EXPECT_EQ(value.GetKind(), 0);
    // Leading blanks and whatever follows the number are ignored. Text that does not begin with a
    // number is refused, and the old value stays.
    EXPECT_TRUE(value.SetFromText(L" 0.25xyz"));
    EXPECT_FLOAT_EQ(value.Get(), 0.25F);
    EXPECT_FALSE(value.SetFromText(L"x1"));
    EXPECT_FLOAT_EQ(value.Get(), 0.25F);

    GeneratorVector2D two(0.0F, 0.0F);
    EXPECT_EQ(two.GetKind(), 1);
    EXPECT_TRUE(two.SetFromText(L"1,2"));
    EXPECT_EQ(two.Get(), (std::array<float, 2>{1.0F, 2.0F}));
    // A component is missing, so the vector is refused as a whole and neither component changes.
    EXPECT_FALSE(two.SetFromText(L"3"));
    EXPECT_EQ(two.Get(), (std::array<float, 2>{1.0F, 2.0F}));

    GeneratorVector3D three(0.0F, 0.0F, 0.0F);
    EXPECT_EQ(three.GetKind(), 2);
    EXPECT_TRUE(three.SetFromText(L"1,2,3"));
    EXPECT_EQ(three.Get(), (std::array<float, 3>{1.0F, 2.0F, 3.0F}));
    EXPECT_FALSE(three.SetFromText(L"1,2"));

    GeneratorString text(L"a");
    EXPECT_EQ(text.GetKind(), 5);
    EXPECT_TRUE(text.SetFromText(L"any text = at all"));
    EXPECT_EQ(text.Get(), L"any text = at all");

    GeneratorColor colour({0.1F, 0.2F, 0.3F, 0.4F});
    EXPECT_EQ(colour.GetKind(), 4);
    EXPECT_FALSE(colour.IsAnimated());
    EXPECT_EQ(colour.Evaluate(), (std::array<float, 4>{0.1F, 0.2F, 0.3F, 0.4F}));
    // Three components set alpha to 1 rather than keeping the 0.4 from before.
    EXPECT_TRUE(colour.SetFromText(L"1,0,0"));
    EXPECT_EQ(colour.Evaluate(), (std::array<float, 4>{1.0F, 0.0F, 0.0F, 1.0F}));
    EXPECT_TRUE(colour.SetFromText(L"1,0,0,0.5"));
    EXPECT_EQ(colour.Evaluate(), (std::array<float, 4>{1.0F, 0.0F, 0.0F, 0.5F}));
    // Animation words are case-sensitive. A refused text leaves the colour as it was, which the
    // check of IsAnimated after these calls confirms.
    EXPECT_FALSE(colour.SetFromText(L"rainbow"));
    EXPECT_FALSE(colour.SetFromText(L""));
    EXPECT_FALSE(colour.SetFromText(std::wstring(64, L'R')));
    EXPECT_FALSE(colour.IsAnimated());
    // Leading blanks are skipped and the first word alone decides, so the text after it does no
    // harm.
    EXPECT_TRUE(colour.SetFromText(L"  Rainbow please"));
    EXPECT_EQ(colour.GetAnimation(), GeneratorColor::kRainbow);
    EXPECT_TRUE(colour.IsAnimated());
}

// The installed clock, set by the test.
class ScriptedClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds; }
    // Set directly by the test; time stands still between two changes.
    int64_t milliseconds = 0;
};

// An animation word, the clock time in seconds and the colour expected at that time with phase 0.
struct Animated {
    const wchar_t* word;
    double seconds;
    std::array<float, 4> expected;
};

TEST_F(GeneratorModuleTest, TheFiveColourAnimationsFollowTheInstalledClock)
{
    auto clock = std::make_shared<ScriptedClock>();
    // Installed for the whole process, hence the release at the end of the test.
    SysTime::Install(clock);
    // Maps a sine or cosine from -1 .. 1 to a channel value from 0 to 1.
    const auto half = [](double x) { return static_cast<float>((x + 1.0) * 0.5); };
    // The single-hue animations swing one other channel. At 1 s Blue has a red part of (cos 2 + 1)
    // * 0.4 * 0.5, about 0.117, and Red a green part of about 0.088 with 0.3 as its factor. Green
    // at 2 s uses cos 3 and gets a blue part of only about 0.0025.
    const Animated cases[] = {
        {L"FastRainbow", 1.0, {half(std::cos(2.0)), half(std::sin(2.0)), half(std::cos(1.0)), 1.0F}},
        // 2 s into the 6 s cycle: a third of the way, from green towards cyan.
        {L"Rainbow", 2.0, {0.0F * (2.0F / 3.0F), 1.0F, 1.0F / 3.0F, 1.0F}},
        {L"Rainbow", 0.0, {1.0F, 0.0F, 0.0F, 1.0F}},
        {L"Blue", 1.0, {static_cast<float>((std::cos(2.0) + 1.0) * static_cast<double>(0.4F) * 0.5), 0.0F, 1.0F, 1.0F}},
        {L"Red", 1.0, {1.0F, static_cast<float>((std::cos(2.0) + 1.0) * static_cast<double>(0.3F) * 0.5), 0.0F, 1.0F}},
        {L"Green", 2.0, {0.0F, 1.0F, static_cast<float>((std::cos(3.0) + 1.0) * 0.25), 1.0F}},
    };
    for (const Animated& c : cases) {
        GeneratorColor colour({0.5F, 0.5F, 0.5F, 0.5F});
        // A colour starts with a phase of its own, which would shift the animation; the expected
        // values hold for phase 0.
        colour.SetPhase(0.0F);
        ASSERT_TRUE(colour.SetFromText(c.word));
        clock->milliseconds = static_cast<int64_t>(c.seconds * 1000.0);
        const std::array<float, 4> got = colour.Evaluate();
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], c.expected[k], 1e-5F) << WideToUtf8(c.word) << " channel " << k;
        }
    }
    // Each colour draws its own phase, in 0 .. 20.
    GeneratorColor a({0, 0, 0, 1});
    GeneratorColor b({0, 0, 0, 1});
    EXPECT_GE(a.GetPhase(), 0.0F);
    EXPECT_LT(a.GetPhase(), 20.0F);
    EXPECT_NE(a.GetPhase(), b.GetPhase());
    SysTime::Release();
}

TEST_F(GeneratorModuleTest, LoadRessourcesHandsEachParameterOnAndStopsAtTheFirstRefusal)
{
    RecordingProcessor processor;
    EXPECT_TRUE(processor.LoadRessources(Element("<pass/>")));
    // Children that are not parameter elements are passed over, so the skipped assignment never
    // reaches the processor.
    EXPECT_TRUE(processor.LoadRessources(Element(R"(<pass><parameter exp="a = 1"/><x exp="skip=1"/>
                                                   <parameter exp="b=2"/></pass>)")));
    EXPECT_EQ(processor.loaded, (std::vector<std::pair<std::wstring, std::wstring>>{{L"a", L"1"}, {L"b", L"2"}}));

    const std::string line = R"(Assertion "result" failed in LoadRessources (GeneratorModule))";
    const struct {
        const char* pass;
        // How many pairs the processor saw. A refused name counts, as it was handed on first,
        // which makes 2 in the first case. An element that cannot be split fails before that,
        // leaving 1 and 0 in the others.
        size_t handedOn;
    } refusals[] = {
        {R"(<pass><parameter exp="a=1"/><parameter exp="bad=2"/><parameter exp="c=3"/></pass>)", 2},
        {R"(<pass><parameter exp="a=1"/><parameter value="b=2"/><parameter exp="c=3"/></pass>)", 1},
        {R"(<pass><parameter exp="a"/></pass>)", 0},
    };
    for (const auto& refusal : refusals) {
        processor.loaded.clear();
        EXPECT_FALSE(ExpectLine([&] {
            // Cleared inside the call as well, so that the count belongs to a single run of
            // LoadRessources.
            processor.loaded.clear();
            return processor.LoadRessources(Element(refusal.pass));
        }, line, "GeneratorModule", true)) << refusal.pass;
        EXPECT_EQ(processor.loaded.size(), refusal.handedOn) << refusal.pass;
    }
}

TEST_F(GeneratorModuleTest, TexturesCamerasAndRenderTargetNamesAreFoundByName)
{
    GeneratorModuleProcessor::Pictures pictures;
    pictures.push_back(std::make_unique<GeneratorPicture2D>(L"same"));
    GeneratorModuleProcessor::RenderTargets targets;
    targets.push_back(std::make_unique<GeneratorRenderTarget>(L"first"));
    targets.push_back(std::make_unique<GeneratorRenderTarget>(L"same"));
    targets.push_back(std::make_unique<GeneratorRenderTarget>(L"rt3"));
    targets.push_back(std::make_unique<GeneratorRenderTarget>(L"rt4"));
    GeneratorModuleProcessor::Cameras cameras;
    cameras.push_back(std::make_unique<GeneratorCamera>(L"cam"));

    RecordingProcessor processor;
    GeneratorTexture* texture = nullptr;
    std::wstring name = L"untouched";
    // Before the lists are set, a lookup fails in the ordinary way.
    EXPECT_FALSE(processor.FindTexture(L"same", texture));
    EXPECT_FALSE(processor.FindRenderTargetNameContaining(L"rt", name));
    // The processor is given pointers to the lists, which therefore are declared before it and
    // outlive it.
    processor.SetGeneratorResources(&pictures, &targets, &cameras);

    ASSERT_TRUE(processor.FindTexture(L"same", texture));
    // A picture and a render target share this name, and the picture wins.
    EXPECT_EQ(texture, pictures[0].get());
    ASSERT_TRUE(processor.FindTexture(L"first", texture));
    EXPECT_EQ(texture, targets[0].get());
    EXPECT_FALSE(processor.FindTexture(L"Same", texture));
    EXPECT_FALSE(processor.FindTexture(L"sam", texture));
    // The failed lookups for other spellings leave the pointer from the last success in place.
    EXPECT_EQ(texture, targets[0].get());

    GeneratorCamera* camera = nullptr;
    ASSERT_TRUE(processor.FindCamera(L"cam", camera));
    EXPECT_EQ(camera, cameras[0].get());
    EXPECT_FALSE(processor.FindCamera(L"ca", camera));

    ASSERT_TRUE(processor.FindRenderTargetNameContaining(L"rt", name));
    // Here a part of the name is enough. Neither "first" nor "same" contains "rt", so the first
    // match is "rt3", and the later "rt4" is not considered.
    EXPECT_EQ(name, L"rt3");
    EXPECT_FALSE(processor.FindRenderTargetNameContaining(L"zz", name));
    EXPECT_EQ(name, L"rt3");
}

TEST_F(GeneratorModuleTest, TheModuleLibraryFindsExactNamesAndPreparesEveryModuleWithTheEngine)
{
    std::vector<std::wstring> calls;
    GeneratorModuleLibrary* modules = GeneratorModuleLibrary::GetInstance();
    modules->Add(std::make_unique<CountingModule>(L"Fade", calls));
    modules->Add(std::make_unique<CountingModule>(L"Volume", calls));
    EXPECT_NE(modules->FindModule(L"Fade"), nullptr);
    EXPECT_EQ(modules->FindModule(L"fade"), nullptr);
    EXPECT_EQ(modules->FindModule(L"Fad"), nullptr);
    EXPECT_EQ(modules->FindModule(L"Volume")->GetRequiredGPULevel(), 0);

    // The generator library's engine run prepares and releases them in order,
    // whatever they answer.
    EXPECT_TRUE(GeneratorLibrary::GetInstance()->CreateResources(EngineContext{}));
    GeneratorLibrary::GetInstance()->ReleaseResources();
    // All modules are created before the first is released, and both rounds follow the order in
    // which they were added.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"create Fade", L"create Volume", L"release Fade", L"release Volume"}));

    GeneratorCameraModuleLibrary* cameras = GeneratorCameraModuleLibrary::GetInstance();
    cameras->Add(std::make_unique<ZoomingCamera>(L"ZoomingCamera"));
    EXPECT_NE(cameras->FindModule(L"ZoomingCamera"), nullptr);
    // Camera modules are matched by exact case, like the other modules.
    EXPECT_EQ(cameras->FindModule(L"zoomingcamera"), nullptr);
}

} // namespace
