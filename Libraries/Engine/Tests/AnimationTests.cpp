/*
 * Follows animations from their XML text to the pixels they draw. The first tests parse elements,
 * property values and cue recordings, and compare the log line of each refused text. The timeline
 * tests build an AnimationObject on a parsed animation, create its processors, set a time and read
 * back the values and cues chosen for it. The drawing tests do the same with a real renderer, then
 * read the target's pixels, the GL state or the mesh. An AnimationObject works on the parsed
 * animation by pointer, so the animation has to outlive it in every test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EffectGLFixture.h"
#include "Effects/Animation/Model/AnimationObject.h"
#include "FXTestSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mesh.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace {

class AnimationTest : public FXParseTest {
protected:
    // Null when the text is refused, so callers check the result before they use it.
    std::unique_ptr<Animation> Parse(const std::string& xml) { return Animation::Parse(Element(xml)); }

    // Items "q" (simple) and "c" (custom) and the cues given.
    static constexpr const char* kBoth = R"(<Item name="q" type="SimpleQuad"/><Item name="c" type="CustomQuad"/>)";

    // Wraps the cues into a complete animation, so a test spells out only what it is about. The
    // attributes go on the Animation element itself, and the items given replace both default
    // ones.
    std::unique_ptr<Animation> WithCues(const std::string& cues, const std::string& attributes = "",
                                        const std::string& items = kBoth)
    {
        return Parse("<Animation " + attributes + "><Items>" + items + "</Items><Sequence>" + cues +
                     "</Sequence></Animation>");
    }
};

TEST_F(AnimationTest, ElementsParseWithTheirDefaults)
{
    // A cue without attributes shows every default at once; the items must come out in the order
    // they were declared.
    const auto animation = WithCues("<Cue/>");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->loopMode, Animation::kLoop);
    EXPECT_FALSE(animation->usePrivateRenderTarget);
    ASSERT_EQ(animation->items.size(), 2U);
    EXPECT_EQ(animation->items[0]->GetKind(), AnimationItem::kSimpleQuad);
    EXPECT_EQ(animation->items[1]->GetKind(), AnimationItem::kCustomQuad);
    ASSERT_EQ(animation->cues.size(), 1U);
    const AnimationCue& cue = *animation->cues[0];
    EXPECT_EQ(cue.length, 1.0);
    EXPECT_EQ(cue.beatLength, 1);
    EXPECT_FALSE(cue.interpolate);
    EXPECT_FALSE(cue.clear);
    EXPECT_TRUE(cue.records.empty());

    // Text after the leading number is accepted: "2.5s" reads as 2.5 and "4 beats" as 4.
    const auto set = WithCues(R"(<Cue length="2.5s" beatLength="4 beats" interpolate="true" clear="true"/>)",
                              R"(LoopMode="pingpong" UsePrivateRT="true")");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->loopMode, Animation::kPingPong);
    EXPECT_TRUE(set->usePrivateRenderTarget);
    EXPECT_EQ(set->cues[0]->length, 2.5);
    EXPECT_EQ(set->cues[0]->beatLength, 4);
    EXPECT_TRUE(set->cues[0]->interpolate);
    EXPECT_TRUE(set->cues[0]->clear);
    // With a single cue the duration is that cue's length.
    EXPECT_EQ(set->GetDuration(), 2.5);
    // A sequence without cues still parses; it yields an animation with an empty cue list, not
    // null.
    EXPECT_EQ(WithCues("", R"(LoopMode="once")")->cues.size(), 0U);
}

TEST_F(AnimationTest, ItemsDeclareTheirPropertiesWithTypesAndDefaults)
{
    const AnimationItemQuad quad(L"q");
    // What a property must declare. The floats stay empty for booleans and texts, whose defaults
    // are checked by name after the loop.
    struct Declared {
        const wchar_t* name;
        uint32_t type;
        std::vector<float> floats;
    } simple[] = {
        {L"Visible", PropertyValue::kBool, {}},           {L"Pos", PropertyValue::kFloat3, {0, 0, 0}},
        {L"Size", PropertyValue::kFloat2, {2, 2}},         {L"Rotation", PropertyValue::kFloat3, {0, 0, 0}},
        {L"RGBA", PropertyValue::kFloat4, {1, 1, 1, 1}},   {L"BlendingMode", PropertyValue::kText, {}},
        {L"ColorCombinationMode", PropertyValue::kText, {}}, {L"AlphaCombinationMode", PropertyValue::kText, {}},
    };
    // Asserted before the loop, which indexes the properties by the table's positions. The order
    // of declaration is therefore part of the check.
    ASSERT_EQ(quad.GetProperties().size(), std::size(simple));
    for (size_t i = 0; i < std::size(simple); ++i) {
        const AnimationItemProperty& p = quad.GetProperties()[i];
        EXPECT_EQ(p.name, simple[i].name);
        EXPECT_EQ(p.value.type, simple[i].type);
        for (size_t k = 0; k < simple[i].floats.size(); ++k) {
            EXPECT_EQ(p.value.Floats()[k], simple[i].floats[k]) << i;
        }
    }
    EXPECT_TRUE(quad.FindProperty(L"Visible")->value.boolean);
    EXPECT_EQ(quad.FindProperty(L"BlendingMode")->value.text, L"ADD,ONE,ZERO");
    EXPECT_EQ(quad.FindProperty(L"AlphaCombinationMode")->value.text, L"REPLACE,TEXTURE_ALPHA");
    const AnimationItemCustomQuad custom(L"c");
    // The custom quad has its own set of properties: four corners, and Translation where the
    // simple quad has Pos.
    ASSERT_EQ(custom.GetProperties().size(), 15U);
    // Corners run top left, top right, bottom left, bottom right, so V3 is the bottom left one at
    // (-1, -1).
    EXPECT_EQ(custom.FindProperty(L"V3")->value.float3, (std::array<float, 3>{-1, -1, 0}));
    EXPECT_EQ(custom.FindProperty(L"T2")->value.float2, (std::array<float, 2>{1, 0}));
    EXPECT_EQ(custom.FindProperty(L"Translation")->value.type, PropertyValue::kFloat3);
    EXPECT_EQ(custom.FindProperty(L"Pos"), nullptr);
}

TEST_F(AnimationTest, ValuesParseStrictlyByTypeAndLeniently)
{
    // strict tells whether Parse must yield a value. Trailing text and surplus numbers pass
    // ("1.5x", and four numbers for a kFloat3), while a missing number fails ("1" for a kFloat2).
    // Booleans are case-sensitive, and any text will do for kText, even an empty one.
    struct Case {
        uint32_t type;
        const wchar_t* text;
        bool strict;
    } cases[] = {
        {PropertyValue::kFloat1, L"1.5x", true}, {PropertyValue::kFloat1, L"x", false},
        {PropertyValue::kFloat2, L"1,2", true},  {PropertyValue::kFloat2, L"1", false},
        {PropertyValue::kFloat3, L"1,2,3,4", true}, {PropertyValue::kFloat4, L"1,2,3", false},
        {PropertyValue::kBool, L"true", true},   {PropertyValue::kBool, L"True", false},
        {PropertyValue::kText, L"", true},       {PropertyValue::kText, L"any text", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyValue::Parse(c.type, c.text).has_value(), c.strict) << c.text;
    }
    // The constructor takes what it can instead of refusing: the 4 is read, the x stops the
    // reading, and the remaining components are 0.
    const PropertyValue lenient(PropertyValue::kFloat3, L"4,x");
    EXPECT_EQ(lenient.float3, (std::array<float, 3>{4, 0, 0}));
    EXPECT_FALSE(PropertyValue(PropertyValue::kBool, L"yes").boolean);
    // A type number outside the known ones reads nothing from the text, so float1 is 0 and not 1.
    // Parse still returns a value for it.
    const PropertyValue beyond(9, L"1");
    EXPECT_EQ(beyond.float1, 0.0F);
    EXPECT_TRUE(PropertyValue::Parse(9, L"1").has_value());

    PropertyValue out;
    // Each component is blended by itself: 0 + 0.25 * 4 = 1 and 10 + 0.25 * 10 = 12.5.
    PropertyValue::Lerp(PropertyValue(PropertyValue::kFloat2, L"0,10"), PropertyValue(PropertyValue::kFloat2, L"4,20"),
                        0.25F, out);
    EXPECT_EQ(out.float2, (std::array<float, 2>{1, 12.5F}));
    // Texts cannot be mixed, so the second one is taken even at weight 0. The timeline shows the
    // same when a segment leads to an interpolating cue.
    PropertyValue::Lerp(PropertyValue(PropertyValue::kText, L"a"), PropertyValue(PropertyValue::kText, L"b"), 0.0F, out);
    EXPECT_EQ(out.text, L"b");
}

// One text that must be refused, with the log line, the source and the error flag expected for it.
// The flag is false just for an item without a name or without a type.
struct RefusedAnimation {
    std::string xml;
    std::string line;
    std::string source;
    bool error;
};

TEST_F(AnimationTest, TheFirstErrorIsLoggedAndRefusesTheWholeAnimation)
{
    // Two items share the name "q", first a simple quad and then a custom one. The V1 case depends
    // on this order: only the custom quad has V1, so the property would be found if the search
    // went on to the second item.
    const std::string items = R"(<Items><Item name="q" type="SimpleQuad"/><Item name="q" type="CustomQuad"/></Items>)";
    // Too long for either half of a recording's name. Used as property and as item, it must give a
    // syntax error, not the message for an unknown property or item.
    const std::string longName(512, 'n');
    const std::vector<RefusedAnimation> cases = {
        {R"(<Animation LoopMode="Loop"><Items/><Sequence/></Animation>)", "Animation loop mode syntaxt error", "Animation", true},
        {R"(<Animation UsePrivateRT="1"><Items/><Sequence/></Animation>)", "Animation UsePrivateRT syntaxt error", "Animation", true},
        {"<Animation><Sequence/></Animation>", "Animation has no Items node", "Animation", true},
        {"<Animation><Items/></Animation>", "Animation has no Sequence node", "Animation", true},
        {R"(<Animation><Items><Item type="SimpleQuad"/></Items><Sequence/></Animation>)", "AnimationItem name not defined",
         "AnimationItem", false},
        {R"(<Animation><Items><Item name="q"/></Items><Sequence/></Animation>)", "AnimationItem type not defined",
         "AnimationItem", false},
        {R"(<Animation><Items><Item name="q" type="simplequad"/></Items><Sequence/></Animation>)",
         R"(Parsing animation item, unknown item type "simplequad")", "AnimationItem", true},
        {R"(<Animation><Items/><Sequence><Cue length="long"/></Sequence></Animation>)",
         R"(Parsing AnimationCue, syntaxt error in "length" ("long"))", "AnimationCue", true},
        {R"(<Animation><Items/><Sequence><Cue beatLength="x"/></Sequence></Animation>)",
         R"(Parsing AnimationCue, syntaxt error in "beatLength" ("x"))", "AnimationCue", true},
        {R"(<Animation><Items/><Sequence><Cue interpolate="yes"/></Sequence></Animation>)",
         R"(Parsing AnimationCue, syntaxt error in "interpolate" ("yes"))", "AnimationCue", true},
        {R"(<Animation><Items/><Sequence><Cue clear="1"/></Sequence></Animation>)",
         R"(Parsing AnimationCue, syntaxt error in "clear" ("1"))", "AnimationCue", true},
        {"<Animation>" + items + R"(<Sequence><Cue>q="1"</Cue></Sequence></Animation>)",
         R"(Parsing AnimationItem, syntaxt error in recording "q")", "AnimationCue", true},
        {"<Animation>" + items + R"(<Sequence><Cue>z.Pos="1,1,1"</Cue></Sequence></Animation>)",
         R"(Parsing AnimationCue: item "z" not declared)", "AnimationCue", true},
        // A recording addresses the first item of a name.
        {"<Animation>" + items + R"(<Sequence><Cue>q.V1="1,1,1"</Cue></Sequence></Animation>)",
         R"(Parsing AnimationItem, property "V1" not found in item "q")", "AnimationCue", true},
        {"<Animation>" + items + R"(<Sequence><Cue>q.Visible="true" q.Pos</Cue></Sequence></Animation>)",
         R"(Parsing AnimationCue: no value after item property "q.Pos")", "AnimationCue", true},
        {"<Animation>" + items + R"(<Sequence><Cue>q.Pos="1,2"</Cue></Sequence></Animation>)",
         R"(Parsing property record: q.Pos="1,2")", "PropertyValueRecord", true},
        // A space inside the quotes cuts the value; the rest is a name.
        {"<Animation>" + items + R"(<Sequence><Cue>q.BlendingMode="ADD, ONE, ZERO"</Cue></Sequence></Animation>)",
         R"(Parsing AnimationItem, syntaxt error in recording "ONE,")", "AnimationCue", true},
        {"<Animation>" + items + "<Sequence><Cue>q." + longName + R"(="1"</Cue></Sequence></Animation>)",
         "Parsing AnimationItem, syntaxt error in recording \"q." + longName + "\"", "AnimationCue", true},
        {"<Animation>" + items + "<Sequence><Cue>" + longName + R"(.Pos="1"</Cue></Sequence></Animation>)",
         "Parsing AnimationItem, syntaxt error in recording \"" + longName + ".Pos\"", "AnimationCue", true},
    };
    for (const RefusedAnimation& c : cases) {
        // All cases fail at the same source line, so the trace names the XML that was being
        // parsed.
        SCOPED_TRACE(c.xml);
        EXPECT_FALSE(ExpectLine([&] { return Parse(c.xml) != nullptr; }, c.line, c.source, c.error));
    }
}

TEST_F(AnimationTest, RecordingsSpreadOverLinesAndKeepTheirFirstValue)
{
    // Recordings may be parted by spaces, tabs and line breaks, and spaces around the equals sign
    // are allowed.
    const auto animation = WithCues(
        "<Cue>\n\tq.Pos = \"1,2,3\"\n   q.Pos=\"9,9,9\"  c.Translation=\"0.5,0,0\"\n"
        "q.Visible=xfalsex q.BlendingMode=\"ADD,SRC_ALPHA,ONE\" q.Size=\"2,2x\" </Cue>");
    ASSERT_NE(animation, nullptr) << LogText();
    const AnimationCue& cue = *animation->cues[0];
    // Both recordings of q.Pos are kept, which makes six; the lookups below return the earlier
    // one.
    ASSERT_EQ(cue.records.size(), 6U);
    EXPECT_EQ(cue.FindRecord(L"q", L"Pos")->float3, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(cue.FindRecord(L"c", L"Translation")->float3[0], 0.5F);
    // The first and last characters go whatever they are.
    EXPECT_FALSE(cue.FindRecord(L"q", L"Visible")->boolean);
    EXPECT_EQ(cue.FindRecord(L"q", L"BlendingMode")->text, L"ADD,SRC_ALPHA,ONE");
    // The x after the second number is ignored, as in strict parsing.
    EXPECT_EQ(cue.FindRecord(L"q", L"Size")->float2, (std::array<float, 2>{2, 2}));
    // Item names are matched case-sensitively, and a record that is not there gives null.
    EXPECT_EQ(cue.FindRecord(L"Q", L"Pos"), nullptr);
}

// The x of "Pos" of item "q" after SetTime.
class AnimationTimelineTest : public AnimationTest {
protected:
    // SetTime has to come first, as it works out the values that FindValue returns. Processors
    // stand in the order of the items, so index 0 is "q"; the list is filled by CreateProcessors,
    // which the test must have called before.
    float PosX(AnimationObject& object, double time, bool forward = true)
    {
        object.SetTime(forward, time);
        return object.GetProcessors()[0]->FindValue(L"Pos")->float3[0];
    }
};

TEST_F(AnimationTimelineTest, TimesFindTheirSegmentInLoopAndOnce)
{
    // A time, the local time it maps to, and the x expected from each loop mode. The two cues last
    // 1 + 2 = 3 seconds, so 3.5 wraps to 0.5 and -3.5 to 2.5. At 2.5 the second segment is (2.5 -
    // 1) / 2 = 0.75 through: looping goes from 10 back towards 0 and gives 2.5, while "once" stays
    // at 10. Times beyond the end wrap for "once" too, which is why 3.5 gives 5 in both columns.
    struct Case {
        double time;
        double local;
        float loopX;
        float onceX;
    } cases[] = {
        {0.0, 0.0, 0.0F, 0.0F},   {0.5, 0.5, 5.0F, 5.0F},  {1.0, 1.0, 10.0F, 10.0F},
        {2.0, 2.0, 5.0F, 10.0F},  {2.5, 2.5, 2.5F, 10.0F}, {3.5, 0.5, 5.0F, 5.0F},
        {-0.5, 2.5, 2.5F, 10.0F}, {-3.5, 2.5, 2.5F, 10.0F}, {7.0, 1.0, 10.0F, 10.0F},
    };
    // A cue's length is that of the segment that starts at it: the way from 0 to 10 takes 1
    // second, the way back 2.
    const std::string cues = R"(<Cue length="1" interpolate="true">q.Pos="0,0,0"</Cue>)"
                             R"(<Cue length="2" interpolate="true">q.Pos="10,0,0"</Cue>)";
    const auto loop = WithCues(cues);
    const auto once = WithCues(cues, R"(LoopMode="once")");
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(once, nullptr);
    // The timeline needs no renderer, so null is passed as long as nothing visible is drawn.
    AnimationObject looping(nullptr, loop.get());
    AnimationObject single(nullptr, once.get());
    ASSERT_TRUE(looping.CreateProcessors());
    ASSERT_TRUE(single.CreateProcessors());
    // The same two objects serve all cases while the time jumps forwards and backwards, so a
    // result must depend on the time given and not on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(PosX(looping, c.time), c.loopX, 1e-5);
        EXPECT_DOUBLE_EQ(looping.GetLocalTime(), c.local);
        EXPECT_NEAR(PosX(single, c.time), c.onceX, 1e-5);
    }
    // In the last segment "loop" leads to the first cue, "once" holds the last.
    PosX(looping, 2.0);
    EXPECT_EQ(looping.GetFromCue(), loop->cues[1].get());
    EXPECT_EQ(looping.GetToCue(), loop->cues[0].get());
    PosX(single, 2.0);
    EXPECT_EQ(single.GetFromCue(), once->cues[1].get());
    EXPECT_EQ(single.GetToCue(), once->cues[1].get());
    // On a boundary the earlier segment wins.
    PosX(looping, 1.0);
    // The value is 10 from either segment at this time, so only the cue tells which one was
    // chosen.
    EXPECT_EQ(looping.GetToCue(), loop->cues[1].get());
}

TEST_F(AnimationTimelineTest, WithoutInterpolationTheFromValueShowsOnlyAtTheSegmentsStart)
{
    // The flag that counts is that of the cue being approached. Going forwards through the first
    // segment this is the second cue, which does not interpolate, so its 10 shows as soon as the
    // time leaves 0.
    const auto animation = WithCues(R"(<Cue interpolate="true">q.Pos="0,0,0"</Cue><Cue>q.Pos="10,0,0"</Cue>)");
    AnimationObject object(nullptr, animation.get());
    ASSERT_TRUE(object.CreateProcessors());
    EXPECT_EQ(PosX(object, 0.0), 0.0F);
    EXPECT_EQ(PosX(object, 0.001), 10.0F);
    EXPECT_EQ(PosX(object, 0.75), 10.0F);
    // Backwards the cues swap and t runs from the other end: the first cue,
    // which interpolates, is reached.
    EXPECT_NEAR(PosX(object, 0.25, false), 2.5F, 1e-5);
    // Backwards, time 0.25 means t = 1 - 0.25 = 0.75, so the value above is 10 + 0.75 * (0 - 10) =
    // 2.5.
    EXPECT_EQ(object.GetFromCue(), animation->cues[1].get());
    EXPECT_EQ(object.GetToCue(), animation->cues[0].get());
}

TEST_F(AnimationTimelineTest, RecordsCarryForwardAndUnrecordedPropertiesKeepTheirDefaults)
{
    // Four cues of one second each. Pos, Visible and BlendingMode are recorded in the first, RGBA
    // in the second, nothing in the third; the fourth changes Visible and BlendingMode again.
    const auto animation = WithCues(R"(<Cue>q.Pos="3,0,0" q.Visible="false" q.BlendingMode="MAXIMUM,ONE,ONE"</Cue>)"
                                    R"(<Cue>q.RGBA="0,0,0,1"</Cue><Cue/><Cue interpolate="true">q.Visible="true" )"
                                    R"(q.BlendingMode="ADD,ONE,ONE"</Cue>)");
    AnimationObject object(nullptr, animation.get());
    ASSERT_TRUE(object.CreateProcessors());
    const AnimationItemProcessor& q = *object.GetProcessors()[0];
    // Time 2.0 still belongs to the segment between the second and third cues, because the earlier
    // segment wins on a boundary. The fourth cue therefore has no influence yet.
    for (double time : {0.5, 1.5, 2.0}) {
        SCOPED_TRACE(time);
        EXPECT_EQ(PosX(object, time), 3.0F);
        EXPECT_EQ(q.FindValue(L"Size")->float2, (std::array<float, 2>{2, 2}));
        EXPECT_FALSE(q.FindValue(L"Visible")->boolean);
        EXPECT_EQ(q.FindValue(L"BlendingMode")->text, L"MAXIMUM,ONE,ONE");
    }
    // Booleans and texts blended towards an interpolating cue take the new
    // value from the segment's start.
    PosX(object, 2.1);
    EXPECT_TRUE(q.FindValue(L"Visible")->boolean);
    EXPECT_EQ(q.FindValue(L"BlendingMode")->text, L"ADD,ONE,ONE");
    // Neither cue of this segment records RGBA; the value is carried over from the second cue.
    EXPECT_EQ(q.FindValue(L"RGBA")->float4, (std::array<float, 4>{0, 0, 0, 1}));
    // The custom quad shares no record with "q".
    EXPECT_EQ(object.GetProcessors()[1]->FindValue(L"RGBA")->float4, (std::array<float, 4>{1, 1, 1, 1}));
}

TEST_F(AnimationTimelineTest, OneCueIsConstantAndAnimationsThatCannotPlayAreLeftAlone)
{
    // With one cue the segment leads back to the cue it started from, so any time gives its value,
    // also beyond its end or below zero.
    const auto one = WithCues(R"(<Cue length="2">q.Pos="4,0,0"</Cue>)");
    AnimationObject object(nullptr, one.get());
    ASSERT_TRUE(object.CreateProcessors());
    for (double time : {0.0, 0.7, 1.9, 5.0, -1.0}) {
        EXPECT_EQ(PosX(object, time), 4.0F) << time;
    }
    // Total lengths of 0, 0 and -0.5: these parse and get their processors, but offer no stretch
    // of time to play.
    for (const char* cues : {"", R"(<Cue length="0"/>)", R"(<Cue length="-1"/><Cue length="0.5"/>)"}) {
        SCOPED_TRACE(cues);
        const auto still = WithCues(cues);
        ASSERT_NE(still, nullptr);
        AnimationObject none(nullptr, still.get());
        ASSERT_TRUE(none.CreateProcessors());
        none.SetTime(true, 1.0);
        // SetTime leaves the object without a cue, and Draw then reports 0 instead of using one.
        EXPECT_EQ(none.GetToCue(), nullptr);
        EXPECT_EQ(none.Draw(), 0);
    }
}

// Items drawn into a 16 x 16 target over a red background.
class AnimationDrawTest : public EffectGLTestOf<AnimationTest> {
protected:
    // Lets go of the objects, and with them their surfaces, when the base fixture asks for it. The
    // animations hold no drawing objects and may stay.
    void ReleaseGPUObjects() override { objects_.clear(); }

    // Draws one frame of the animation (at time 0.5) with the picture as its
    // texture; the target.
    GPU_OLD::RenderTarget2D* Draw(const std::string& cues, const Rgba& picture = {0, 1, 0, 1},
                                  const std::string& items = R"(<Item name="q" type="SimpleQuad"/>)")
    {
        animations_.push_back(WithCues(cues, "", items));
        EXPECT_NE(animations_.back(), nullptr) << LogText();
        // The ASSERT macros work only in functions that return void, so a refused text is reported
        // by EXPECT and the plain background is returned, which the caller can still read.
        if (animations_.back() == nullptr) {
            return Target({1, 0, 0, 1});
        }
        objects_.push_back(std::make_unique<AnimationObject>(renderer_.get(), animations_.back().get()));
        AnimationObject& object = *objects_.back();
        EXPECT_TRUE(object.CreateProcessors());
        GPU_OLD::RenderTarget2D* target = Target({1, 0, 0, 1});
        object.SetTexture(Picture(picture));
        // The time must be set before drawing, since without a chosen cue nothing is drawn. 0.5
        // lies within a cue of default length.
        object.SetTime(true, 0.5);
        renderer_->BeginRenderToTexture(target);
        renderer_->Draw(&object);
        renderer_->EndRender();
        return target;
    }

    // One pixel as RGBA from 0 to 1. Rows count from the bottom, so a small y lies in the lower
    // half of the picture.
    Rgba ReadAt(GPU_OLD::RenderTarget2D* target, int x, int y)
    {
        uint8_t bgra[4] = {};
        renderer_->BeginRenderToTexture(target);
        glReadPixels(x, y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        renderer_->EndRender();
        // The bytes arrive as blue, green, red, alpha, so the first and third change places.
        return {bgra[2] / 255.0F, bgra[1] / 255.0F, bgra[0] / 255.0F, bgra[3] / 255.0F};
    }

    // Declared before objects_ and so destroyed after it, because the objects point into the
    // animations. The unique_ptr keeps each animation's address when the vector grows.
    std::vector<std::unique_ptr<Animation>> animations_;
    std::vector<std::unique_ptr<AnimationObject>> objects_;
};

// The background, which shows wherever no quad was drawn, and the default picture.
constexpr Rgba kRed{1, 0, 0, 1};
constexpr Rgba kGreen{0, 1, 0, 1};

TEST_F(AnimationDrawTest, BlendAndCombineTextsDecideWhatIsDrawn)
{
    // Expected colours follow from a red background: at alpha 0.5 green over red gives (0.5, 0.5,
    // 0), and the minimum of (0.5, 1, 0) and (1, 0, 0) is (0.5, 0, 0). Apart from the invisible
    // quad, a plain red result means the text was not understood, through a missing part, one too
    // many or a factor not taken in that place. The quad is then left out and not drawn with a
    // default mode.
    struct Case {
        const char* records;
        Rgba picture;
        Rgba expected;
    } cases[] = {
        {"", kGreen, kGreen},
        {R"(q.BlendingMode="ADD,SRC_ALPHA,ONE_MINUS_SRC_ALPHA")", {0, 1, 0, 0.5F}, {0.5F, 0.5F, 0, 1}},
        {R"(q.BlendingMode="ADD,SRC_COLOR,ONE")", kGreen, kRed},
        {R"(q.BlendingMode="ADD,ONE")", kGreen, kRed},
        {R"(q.BlendingMode="ADD,ONE,ONE")", kGreen, {1, 1, 0, 1}},
        {R"(q.BlendingMode="MINIMUM,ONE,ONE")", {0.5F, 1, 0, 1}, {0.5F, 0, 0, 1}},
        {R"(q.ColorCombinationMode="MULTIPLY,TEXTURE_COLOR,PREVIOUS_COLOR" q.RGBA="0,0.5,1,1")", {1, 1, 1, 1},
         {0, 0.5F, 1, 1}},
        {R"(q.ColorCombinationMode="MULTIPLY" q.RGBA="0,0,1,1")", {1, 1, 1, 1}, kRed},
        {R"(q.ColorCombinationMode="REPLACE,PREVIOUS_COLOR,NOTHING")", kGreen, kRed},
        {R"(q.ColorCombinationMode="REPLACE,PREVIOUS_COLOR" q.RGBA="0,0,1,1")", kGreen, {0, 0, 1, 1}},
        {R"(q.AlphaCombinationMode="MULTIPLY,TEXTURE_ALPHA,PREVIOUS_ALPHA" q.RGBA="1,1,1,0.5" )"
         R"(q.BlendingMode="ADD,SRC_ALPHA,ONE_MINUS_SRC_ALPHA")", kGreen, {0.5F, 0.5F, 0, 1}},
        {R"(q.AlphaCombinationMode="MULTIPLY")", kGreen, kRed},
        {R"(q.Visible="false")", kGreen, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        EXPECT_RGB_NEAR(Read(Draw(std::string("<Cue>") + c.records + "</Cue>", c.picture)), c.expected, 0.02F);
    }
}

TEST_F(AnimationDrawTest, AnInvisibleItemStillSetsItsBlendingForWhatFollows)
{
    // REVERSE_SUBTRACT with ONE, ONE differs from the default mode in both the equation and the
    // destination factor, so leftover defaults cannot pass for it.
    GPU_OLD::RenderTarget2D* target = Draw(R"(<Cue>q.Visible="false" q.BlendingMode="REVERSE_SUBTRACT,ONE,ONE"</Cue>)");
    EXPECT_RGB_NEAR(Read(target), kRed, 0.02F);
    renderer_->BeginRenderToTexture(target);
    renderer_->SetRenderState(0, false);
    // Draws the object a second time in a pass opened by hand, so that GL can be asked for its
    // state before the pass ends.
    objects_.back()->Draw();
    // The starting values differ from those expected, so a query that writes nothing makes the
    // test fail.
    GLboolean blending = GL_FALSE;
    GLint source = 0;
    GLint destination = 0;
    GLint equation = 0;
    glGetBooleanv(GL_BLEND, &blending);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    renderer_->EndRender();
    EXPECT_EQ(blending, GL_TRUE);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_EQ(equation, GL_FUNC_REVERSE_SUBTRACT);
}

TEST_F(AnimationDrawTest, QuadsMoveAndTurnAboutTheOrigin)
{
    // Moved right by one unit: the left half keeps the background.
    GPU_OLD::RenderTarget2D* moved = Draw(R"(<Cue>q.Pos="1,0,0"</Cue>)");
    // Across 16 pixels the range -1 to 1 puts x = 3 at about -0.56 and x = 12 at about 0.56, well
    // away from the quad's edge at 0.
    EXPECT_RGB_NEAR(ReadAt(moved, 3, 8), kRed, 0.02F);
    EXPECT_RGB_NEAR(ReadAt(moved, 12, 8), kGreen, 0.02F);
    // Turned a quarter about the origin, not about its centre: it covers
    // the lower half.
    GPU_OLD::RenderTarget2D* turned = Draw(R"(<Cue>q.Pos="1,0,0" q.Rotation="0,0,1.5708"</Cue>)");
    // The turn takes the centre from (1, 0) to (0, -1). Turned about its own centre, the quad
    // would still cover the right half, and both pixels at x = 8 would be green.
    EXPECT_RGB_NEAR(ReadAt(turned, 8, 3), kGreen, 0.02F);
    EXPECT_RGB_NEAR(ReadAt(turned, 8, 12), kRed, 0.02F);
}

TEST_F(AnimationDrawTest, TheSimpleQuadsCornersFollowTheFormula)
{
    // A turn about x alone leaves the x coordinates as they are and makes y and z easy to work out
    // by hand.
    Draw(R"(<Cue>q.Rotation="0.5,0,0"</Cue>)");
    // The surface's vertices: top left, bottom left, top right, bottom right.
    GPU_OLD::Mesh* mesh = objects_.back()->GetProcessors()[0]->GetSurface()->GetMesh();
    const float c = std::cos(0.5F);
    const float s = std::sin(0.5F);
    // A corner (x, y, 0) becomes (x, y * c, -y * s), so the top edge is at (0.88, -0.48) in y and
    // z and the bottom edge at (-0.88, 0.48). The mesh goes down the left side first, unlike V1 to
    // V4 of the custom quad, which go along the top first.
    const float expected[4][3] = {{-1, c, -s}, {-1, -c, s}, {1, c, -s}, {1, -c, s}};
    for (int v = 0; v < 4; ++v) {
        // Positions lie packed, three floats to a vertex.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(mesh->GetPositions()[3 * v + k], expected[v][k], 1e-5) << v << " " << k;
        }
    }
}

TEST_F(AnimationDrawTest, CustomQuadsTakeTheirCornersAndAClearingCueClearsToBlack)
{
    // Only the right half, by its corners and translation.
    GPU_OLD::RenderTarget2D* half =
        Draw(R"(<Cue>q.Visible="false" c.V1="-1,1,0" c.V2="0,1,0" c.V3="-1,-1,0" c.V4="0,-1,0" )"
             R"(c.Translation="1,0,0" c.Rotation="0,0,2"</Cue>)",
             kGreen, kBoth);
    // The corners span -1 to 0 in x and the translation moves them to 0 to 1. The recorded
    // Rotation must not show: turned by 2 radians about the origin, the quad would no longer cover
    // (12, 8).
    EXPECT_RGB_NEAR(ReadAt(half, 3, 8), kRed, 0.02F);
    EXPECT_RGB_NEAR(ReadAt(half, 12, 8), kGreen, 0.02F);
    GPU_OLD::RenderTarget2D* cleared =
        Draw(R"(<Cue clear="true">q.Visible="false"</Cue>)");
    // The only item is invisible, so the red can have given way to black only through the cue's
    // clear.
    EXPECT_RGB_NEAR(Read(cleared), (Rgba{0, 0, 0, 1}), 0.01F);
}

} // namespace
