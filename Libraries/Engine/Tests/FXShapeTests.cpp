/*
 * Checks the shapes an effect can draw: presets and shapes that play an animation. The first tests
 * parse XML into lists and look at order, defaults and refusals. The clock tests make a graphical
 * object from an animation shape, feed it Update calls with chosen times and compare the animation
 * time after each one; that time depends on the earlier updates, so the order of the steps
 * matters. The last test draws the presets over a red target and counts green pixels.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <string>

#include "EffectGLFixture.h"
#include "Effects/Animation/Model/AnimationObject.h"
#include "Effects/ShaderFXLoader/FXAnimationShape.h"
#include "Effects/ShaderFXLoader/FXPresetShape.h"
#include "FXTestSupport.h"
#include "Renderer/Mapping.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerSource.h"
#include "Services/Tempo/TempoService.h"
#include "Services/Tempo/TempoSource.h"

namespace {

// An animation long enough that the times the tests read never wrap.
constexpr const char* kLongAnimation =
    R"(<Animation><Items><Item name="q" type="SimpleQuad"/></Items>)"
    R"(<Sequence><Cue length="100"/><Cue length="100"/></Sequence></Animation>)";

class FXShapeTest : public FXParseTest {
protected:
    std::unique_ptr<FXShapeList> List(const std::string& children)
    {
        return FXShapeList::Parse(Element("<shapes>" + children + "</shapes>"));
    }
    // The name is fixed to a, so a test gives just the attributes it is about. The default
    // animation lasts 200 seconds, the length that the position tests reckon with.
    std::unique_ptr<FXAnimationShape> AnimationShape(const std::string& attributes,
                                                     const std::string& animation = kLongAnimation)
    {
        return FXAnimationShape::Parse(Element("<animation_shape name=\"a\" " + attributes + ">" + animation +
                                               "</animation_shape>"));
    }
};

TEST_F(FXShapeTest, TheListBeginsWithTheFullTargetQuadThenPresetsThenAnimations)
{
    const auto none = FXShapeList::CreateDefault();
    ASSERT_EQ(none->GetCount(), 1U);
    // The quad is found under the name none, and its cast proves that it is an ordinary preset
    // shape with the default size and resolution.
    auto* quad = dynamic_cast<FXPresetShape*>(none->Find(L"none"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetType(), FXPresetShape::kFullTarget);
    EXPECT_EQ(quad->GetSize(), (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(quad->GetResolution(), (std::array<int, 3>{20, 20, 20}));

    // The file order is anim, ball, none, other. The list must be the built-in quad, ball, the
    // cube called none, then anim: four entries, with the unknown element left out.
    const auto list = List(std::string(R"(<animation_shape name="anim">)") + kLongAnimation +
                           R"(</animation_shape><preset_shape name="ball" type="sphere"/>)"
                           R"(<preset_shape name="none" type="cube"/><other/>)");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4U);
    EXPECT_EQ(list->GetAt(1)->GetName(), L"ball");
    EXPECT_EQ(list->GetAt(3)->GetName(), L"anim");
    EXPECT_EQ(list->GetAt(3)->GetKind(), FXShape::kAnimation);
    // Two shapes are now called none. The search returns the first, so a file cannot replace the
    // built-in quad by reusing its name.
    EXPECT_EQ(list->Find(L"none"), list->GetAt(0));
    EXPECT_EQ(list->Find(L"Ball"), nullptr);
    EXPECT_EQ(list->GetAt(4), nullptr);
    const FXShapeList copy(*list);
    // Copying a list makes new shape objects, but the copied animation shape points to the same
    // animation as the original.
    EXPECT_NE(copy.Find(L"anim"), list->Find(L"anim"));
    EXPECT_EQ(static_cast<FXAnimationShape*>(copy.Find(L"anim"))->GetAnimation(),
              static_cast<FXAnimationShape*>(list->Find(L"anim"))->GetAnimation());
}

TEST_F(FXShapeTest, PresetSizesAndResolutionsKeepTheDefaultsTheyDoNotGive)
{
    // Numbers are read from the left until one fails, and the rest keep their defaults: "1,2x"
    // gives 1 and 2 and leaves the third size at 1, and "3,y" sets just the first resolution. An
    // empty text changes nothing.
    struct Case {
        const char* attributes;
        std::array<float, 3> size;
        std::array<int, 3> resolution;
        int type;
    } cases[] = {
        {R"(type="plane")", {1, 1, 1}, {20, 20, 20}, FXPresetShape::kPlane},
        {R"(type="cube" size="2")", {2, 1, 1}, {20, 20, 20}, FXPresetShape::kCube},
        {R"(type="sphere" size="" resolution="5")", {1, 1, 1}, {5, 20, 20}, FXPresetShape::kSphere},
        {R"(type="cylinder" size="0.5, 2,3" resolution="4,8,2")", {0.5F, 2, 3}, {4, 8, 2}, FXPresetShape::kCylinder},
        {R"(type="torus" size="1,2x" resolution="3,y")", {1, 2, 1}, {3, 20, 20}, FXPresetShape::kTorus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto shape = FXPresetShape::Parse(Element(std::string(R"(<preset_shape name="s" )") + c.attributes + "/>"));
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetType(), c.type);
        EXPECT_EQ(shape->GetSize(), c.size);
        EXPECT_EQ(shape->GetResolution(), c.resolution);
    }
}

TEST_F(FXShapeTest, RefusedShapesLogTheirLineAndFailTheList)
{
    // The texts are strings and not pointers because some are joined at run time, and a pointer
    // into such a temporary would dangle.
    struct Case {
        std::string xml;
        std::string line;
        std::string source;
        bool error;
    } cases[] = {
        {R"(<preset_shape type="cube"/>)", "Shape name not defined.", "FXPresetShape", false},
        {R"(<preset_shape name="s"/>)", "Shape type not defined.", "FXPresetShape", false},
        {R"(<preset_shape name="s" type="Cube"/>)", R"(Unknown shape type: "Cube")", "FXPresetShape", false},
        {R"(<preset_shape name="s" type="cube" size="big"/>)", R"(Shape size syntax error: "big")", "FXPresetShape", false},
        {R"(<preset_shape name="s" type="cube" resolution="fine"/>)", R"(Shape resolution_str syntax error: "fine")",
         "FXPresetShape", false},
        {R"(<animation_shape>)" + std::string(kLongAnimation) + "</animation_shape>", "Shape name not defined.",
         "FXAnimationShape", false},
        {R"(<animation_shape name="a"/>)", "Parsing AnimationShape, Animation node not found", "FXAnimationShape", true},
        {R"(<animation_shape name="a" control_mode="speed">)" + std::string(kLongAnimation) + "</animation_shape>",
         "Unknown Animation Control Mode: speed", "FXAnimationShape", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // The shapes are parsed through the list and not one by one, which shows as well that a
        // single refused shape makes the whole list null.
        EXPECT_FALSE(ExpectLine([&] { return List(c.xml) != nullptr; }, c.line, c.source, c.error));
    }
    // A failing animation has logged its own line; the shape adds none.
    TakeLog();
    EXPECT_EQ(List(R"(<animation_shape name="a"><Animation><Sequence/></Animation></animation_shape>)"), nullptr);
    const std::string log = TakeLog();
    EXPECT_TRUE(HasLine(log, "Animation", "Animation has no Items node")) << log;
    EXPECT_EQ(log.find("FXAnimationShape.cpp"), std::string::npos) << log;
}

TEST_F(FXShapeTest, AnAnimationShapesTextsDefault)
{
    // Speed, sync, position and fades are kept as texts, because a text may be a number or the
    // name of a variable or controller channel that is looked up while playing.
    const auto shape = AnimationShape("");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetControlMode(), FXAnimationShape::kSpeedControl);
    EXPECT_EQ(shape->GetBpmSync(), "off");
    EXPECT_EQ(shape->GetSpeed(), "0.6");
    EXPECT_EQ(shape->GetPosition(), "elapsed_time");
    EXPECT_EQ(shape->GetFadeIn(), "0");
    EXPECT_EQ(shape->GetFadeOut(), "0");
    EXPECT_EQ(AnimationShape(R"(control_mode="position_control")")->GetControlMode(),
              FXAnimationShape::kPositionControl);
}

// A shape played on a manual clock: one update per step, the animation time
// read after each.
struct Step {
    double time;
    // Expected right after the update at that time, to within 0.0001.
    double animationTime;
};

class FXAnimationShapeClockTest : public FXShapeTest {
protected:
    // The shape carries its state from one call to the next, so a later Play goes on where the
    // last one stopped. Without an object both calls apply to the object the shape made last.
    void Play(FXAnimationShape& shape, std::initializer_list<Step> steps, AnimationObject* object = nullptr)
    {
        for (const Step& s : steps) {
            shape.Update(&user_, &builtIns_, s.time, object);
            EXPECT_NEAR(shape.GetAnimationTime(object), s.animationTime, 1e-4) << "at " << s.time;
        }
    }

    // A shape has nothing to move until it has made an object, so the clock tests call this before
    // Play and hold on to the result. No renderer is needed for that. EXPECT is used because
    // ASSERT cannot return from a function with a result.
    std::unique_ptr<GPU_OLD::GraphicalObject> Object(FXAnimationShape& shape)
    {
        auto object = shape.CreateGraphicalObject(nullptr, nullptr);
        EXPECT_NE(object, nullptr);
        return object;
    }

    FXVariableList user_{FXVariable(L"", "fast", FXVariable::kNormal, 1.0F),
                         FXVariable(L"", "sync", FXVariable::kNormal, 0.5F)};
    // Tests change these by index: 0 is elapsed_time and 1 is still.
    FXVariableList builtIns_{FXVariable(L"", "elapsed_time", FXVariable::kNormal, 0.0F),
                             FXVariable(L"", "still", FXVariable::kNormal, 0.5F)};
};

TEST_F(FXAnimationShapeClockTest, TheSpeedMapsOntoAnimationSecondsPerSecond)
{
    // Around the middle the result is 12 x (speed - 0.5): 0.6 gives 1.2, 0.9 gives 4.8 and 0.25
    // gives -3. The ends go further, to 10.8 either way instead of 6. The names fast and still are
    // read from the two variable lists, an unknown name acts like 0.6, and letters after a number
    // are ignored.
    struct Case {
        const char* speed;
        double perSecond;
    } cases[] = {
        {"0.5", 0.0},   {"1", 10.8},     {"0", -10.8},   {"0.6", 1.2},  {"0.9", 4.8},
        {"fast", 10.8}, {"still", 0.0},  {"nothing", 1.2}, {"0.25abc", -3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const auto shape = AnimationShape(std::string("speed=\"") + c.speed + "\"");
        ASSERT_NE(shape, nullptr);
        const auto object = Object(*shape);
        // The first update shows time 0 whatever the clock says.
        Play(*shape, {{5.0, 0.0}, {6.0, c.perSecond}, {6.5, 1.5 * c.perSecond}});
    }
}

TEST_F(FXAnimationShapeClockTest, BpmSyncMovesWholeAnimationSecondsPerBeat)
{
    auto tempo = std::make_shared<TempoService>(false);
    tempo->GetSource(TempoService::kManualSlot)->SetTempo(120);
    // The tempo service is installed for the whole process, so the test releases it at the end to
    // keep it from later tests.
    TempoService::Install(tempo);
    // k = 1.2 rounds up to 2 animation seconds a beat: 4 a second at 120.
    const auto on = AnimationShape(R"(bpm_sync="on")");
    auto first = Object(*on);
    Play(*on, {{1.0, 0.0}, {2.0, 4.0}, {2.5, 6.0}});
    tempo->GetSource(TempoService::kManualSlot)->SetTempo(90);
    // At 90 beats a minute 2 seconds a beat make 3 a second, so one more second goes from 6 to 9.
    // The new tempo changes the rate from here on and does not move the time already reached.
    Play(*on, {{3.5, 9.0}});
    // A user variable switches it from 0.5 up; "off" and unknown names do not.
    const auto byVariable = AnimationShape(R"(bpm_sync="sync" speed="0.5")");
    auto second = Object(*byVariable);
    Play(*byVariable, {{1.0, 0.0}, {2.0, 0.0}});
    const auto unknown = AnimationShape(R"(bpm_sync="elapsed_time")");
    auto third = Object(*unknown);
    // The plain 1.2 a second shows that sync is off: at the 90 beats still set it would be 3.
    Play(*unknown, {{1.0, 0.0}, {2.0, 1.2}});
    TempoService::Release();
}

TEST_F(FXAnimationShapeClockTest, PositionControlJumpsOrFadesToTheFraction)
{
    // The target is p x (200 - 0.001) animation seconds.
    const auto jump = AnimationShape(R"(control_mode="position_control" position="0.5")");
    auto a = Object(*jump);
    // Both fades default to 0, so the second update goes straight to 0.5 x 199.999 = 99.9995
    // although a tenth of a second has passed. The first update still shows 0.
    Play(*jump, {{1.0, 0.0}, {1.1, 99.9995}});
    const auto fade = AnimationShape(R"(control_mode="position_control" position="0.005" fade_in="2" fade_out="0.5")");
    auto b = Object(*fade);
    // 0.5 animation seconds a second forwards, stopping exactly on 0.999995.
    Play(*fade, {{0.0, 0.0}, {1.0, 0.5}, {1.5, 0.75}, {3.0, 0.999995}, {4.0, 0.999995}});
    builtIns_[1].SetValue(0.0F);
    const auto back = AnimationShape(R"(control_mode="position_control" position="still" fade_out="0.5")");
    auto c = Object(*back);
    builtIns_[1].SetValue(0.01F);
    // There is no fade_in here, so moving forwards jumps to 0.01 x 199.999 = 1.99999.
    Play(*back, {{0.0, 0.0}, {10.0, 1.99999}});
    builtIns_[1].SetValue(0.0F);
    // Moving back uses fade_out: 0.5 means 2 animation seconds a second, so half a second takes
    // off 1. The next half second would pass 0 and stops there.
    Play(*back, {{10.5, 0.99999}, {11.0, 0.0}, {12.0, 0.0}});
}

TEST_F(FXAnimationShapeClockTest, PositionsWrapIntoOneAndFallBackOnTheElapsedTime)
{
    // A position keeps its fraction within one run: 1.25 becomes 0.25 and -0.5 becomes 0.5. An
    // unknown name takes the value of elapsed_time, here 0.75, and that value wraps too, from 2.5
    // to 0.5.
    struct Case {
        const char* position;
        float elapsed;
        double fraction;
    } cases[] = {{"1.25", 0.0F, 0.25}, {"-0.5", 0.0F, 0.5}, {"nothing", 0.75F, 0.75}, {"elapsed_time", 2.5F, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        builtIns_[0].SetValue(c.elapsed);
        const auto shape = AnimationShape(std::string(R"(control_mode="position_control" position=")") + c.position + "\"");
        auto object = Object(*shape);
        // The elapsed time comes from the variable and not from the clock of the steps, which is
        // why 1.0 here does not change the result.
        Play(*shape, {{0.0, 0.0}, {1.0, static_cast<float>(c.fraction) * (200.0F - 0.001F)}});
    }
}

// A controller source of kind "test" with one channel, "test:0:speed".
class OneChannelSource final : public ControllerSource {
public:
    OneChannelSource()
        : ControllerSource(L"test", L"one")
    {
        // The source is open for as long as it exists, and the destructor closes it again.
        SetOpen(true);
    }
    ~OneChannelSource() override { SetOpen(false); }
    // Answers for the part of the address after "test:0:"; other names get null.
    Channel* GetChannel(std::wstring_view rest) override { return rest == L"speed" ? &channel : nullptr; }
    // Nothing to poll, since the test sets the channel's value itself.
    void Poll(double) override {}
    Channel channel{L"speed"};
};

TEST_F(FXAnimationShapeClockTest, SpeedsMayFollowAControllerChannel)
{
    // Declared before the shape that reads its channel, so it is destroyed after it.
    OneChannelSource source;
    source.channel.SetValue(false, 1.0F);
    const auto shape = AnimationShape(R"(speed="test:0:speed")");
    auto object = Object(*shape);
    Play(*shape, {{0.0, 0.0}, {1.0, 10.8}});
    // The text is looked up again on later updates: at 0.5 the speed becomes 0, and the time holds
    // at 10.8 instead of reaching 21.6.
    source.channel.SetValue(false, 0.5F);
    Play(*shape, {{2.0, 10.8}});
}

TEST_F(FXAnimationShapeClockTest, EveryObjectOfAShapeKeepsItsOwnTimes)
{
    const auto shape = AnimationShape(R"(speed="1")");
    auto first = Object(*shape);
    auto second = Object(*shape);
    auto* one = static_cast<AnimationObject*>(first.get());
    auto* two = static_cast<AnimationObject*>(second.get());
    Play(*shape, {{0.0, 0.0}, {1.0, 10.8}}, one);
    // The second object starts its own clock at 0.5, so by 1.0 it has run half a second: 0.5 x
    // 10.8 = 5.4. The first object's time must not leak into it.
    Play(*shape, {{0.5, 0.0}, {1.0, 5.4}}, two);
    EXPECT_NEAR(one->GetLocalTime(), 10.8, 1e-4);
    EXPECT_NEAR(two->GetLocalTime(), 5.4, 1e-4);
    // Without an object the one made last moves; a copy starts afresh.
    Play(*shape, {{2.0, 16.2}});
    const auto copy = shape->Clone();
    auto& copied = static_cast<FXAnimationShape&>(*copy);
    // The copy needs an object of its own, and its first update shows 0 again although the
    // original has already played.
    auto third = Object(copied);
    Play(copied, {{3.0, 0.0}, {4.0, 10.8}});
    // A shape that made no object does nothing.
    const auto idle = AnimationShape("");
    idle->Update(&user_, &builtIns_, 1.0);
    EXPECT_EQ(idle->GetAnimationTime(), 0.0);
}

// The five primitives drawn with a green picture over red.
class FXPresetShapeDrawTest : public EffectGLTestOf<FXShapeTest> {
};

TEST_F(FXPresetShapeDrawTest, TheFivePrimitivesAreBuiltAndDrawn)
{
    struct Case {
        const char* xml;
        // A pixel that the shape must cover; -1 skips that check.
        int x;
        int y;
    } cases[] = {
        {R"(<preset_shape name="s" type="plane" size="0.5,0.5"/>)", 8, 8},
        {R"(<preset_shape name="s" type="cube" size="1"/>)", 8, 8},
        {R"(<preset_shape name="s" type="sphere" size="0.8,0.8,0.8" resolution="12"/>)", 8, 8},
        // The tube stands along the view's axis (turned across it below) and
        // the ring lies across it: no one pixel is sure to be covered, only some.
        {R"(<preset_shape name="s" type="cylinder" size="0.5,0.5,0.5" resolution="12,4"/>)", -1, -1},
        {R"(<preset_shape name="s" type="torus" size="0.5,0.5,0.25" resolution="24"/>)", -1, -1},
    };
    GPU_OLD::Texture2D* green = Picture({0, 1, 0, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto shape = FXPresetShape::Parse(Element(c.xml));
        ASSERT_NE(shape, nullptr);
        auto mapping = GPU_OLD::Mapping::Create(renderer_.get(), 2);
        mapping->SetTexture(0, green);
        auto object = shape->CreateGraphicalObject(renderer_.get(), mapping.get());
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->IsValid());
        if (std::string(c.xml).find("cylinder") != std::string::npos) {
            // Seen along its axis an open tube covers nothing: lay it along y.
            GPU_OLD::Mesh* mesh = object->GetMesh();
            for (int32_t v = 0; v < mesh->GetVertexCount(); ++v) {
                // Swapping y and z turns the tube's axis from z to y.
                std::swap(mesh->GetPositions()[3 * v + 1], mesh->GetPositions()[3 * v + 2]);
            }
            // The positions were edited in place, so they are committed before the draw.
            mesh->CommitPositions();
        }
        GPU_OLD::RenderTarget2D* target = Target({1, 0, 0, 1});
        renderer_->BeginRenderToTexture(target);
        renderer_->Draw(object.get());
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide * kSide * 4));
        // Read while the target is still bound, before EndRender. The bytes come in the order
        // blue, green, red, alpha, so index 1 is green and index 2 is red.
        glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        renderer_->EndRender();
        int green = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Just pure green counts, so neither the red ground nor a blend of the two can pass
            // for the shape.
            green += pixels[i + 1] == 255 && pixels[i + 2] == 0 ? 1 : 0;
        }
        EXPECT_GT(green, 0);
        if (c.x >= 0) {
            const uint8_t* covered = &pixels[static_cast<size_t>((c.y * kSide + c.x) * 4)];
            EXPECT_EQ(covered[1], 255);
            EXPECT_EQ(covered[2], 0);
        }
        // This is the red byte of the corner pixel, which must still show the ground.
        EXPECT_EQ(pixels[2], 255) << "the shape stays inside the target";
        object.reset();
    }
    // The full-target quad covers everything; impossible shapes make nothing.
    auto mapping = GPU_OLD::Mapping::Create(renderer_.get(), 2);
    mapping->SetTexture(0, green);
    // The default list is a temporary that is gone after this line, so the object has to draw
    // without its shape.
    auto whole = FXShapeList::CreateDefault()->Find(L"none")->CreateGraphicalObject(renderer_.get(), mapping.get());
    ASSERT_NE(whole, nullptr);
    GPU_OLD::RenderTarget2D* target = Target({1, 0, 0, 1});
    renderer_->BeginRenderToTexture(target);
    renderer_->Draw(whole.get());
    renderer_->EndRender();
    EXPECT_RGB_NEAR(Read(target), (Rgba{0, 1, 0, 1}), 0.01F);
    // These resolutions are accepted by Parse, and it is the making of the object that refuses
    // them with null. Code that draws a parsed shape has to check for that.
    for (const char* xml : {R"(<preset_shape name="s" type="sphere" resolution="0"/>)",
                            R"(<preset_shape name="s" type="cylinder" resolution="-3,-3"/>)",
                            R"(<preset_shape name="s" type="torus" resolution="100000"/>)"}) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(FXPresetShape::Parse(Element(xml))->CreateGraphicalObject(renderer_.get(), mapping.get()), nullptr);
    }
}

} // namespace
