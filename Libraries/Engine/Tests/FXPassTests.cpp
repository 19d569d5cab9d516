/*
 * Checks how one pass element, and then a list of them, is turned into FXPass objects, and how the
 * condition attribute is parsed and evaluated. The fixture builds the XML from attribute text. A
 * good element yields a pass whose fields are compared one by one, while a bad one yields null
 * plus a log line that the tests match word for word. Condition evaluation needs no XML and no
 * log, so those tests use plain TEST and build their variable lists by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "Effects/ShaderFXLoader/FXPass.h"
#include "FXTestSupport.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"

namespace {

class FXPassTest : public FXParseTest {
protected:
    // The text is pasted into the markup unescaped, so a case must bring its own quotes. A null
    // result means the pass was refused.
    std::unique_ptr<FXPass> Parse(const std::string& attributes)
    {
        return FXPass::Parse(Element("<pass " + attributes + "/>"));
    }
};

TEST_F(FXPassTest, APassWithoutAttributesHasTheDefaults)
{
    const auto pass = Parse("");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->vertexShader, L"none");
    EXPECT_EQ(pass->pixelShader, L"none");
    // Two inputs count even though no sampler is given, because slots 0 and 1 have default names.
    // The remaining slots are empty, which the loop below confirms from index 2 on.
    EXPECT_EQ(pass->inputCount, 2);
    EXPECT_EQ(pass->inputs[0], L"input_visual");
    EXPECT_EQ(pass->inputs[1], L"input_visual_B");
    for (int unit = 2; unit < FXPass::kMaxInputs; ++unit) {
        EXPECT_TRUE(pass->inputs[static_cast<size_t>(unit)].empty());
    }
    EXPECT_EQ(pass->renderTarget, L"output");
    EXPECT_EQ(pass->shape, L"none");
    EXPECT_EQ(pass->depthTest, 1);
    EXPECT_EQ(pass->cullMode, 2);
    EXPECT_EQ(pass->fillMode, 0);
    EXPECT_EQ(pass->alphaBlending, 1);
    EXPECT_EQ(pass->blendOperation, 0);
    // 4 and 5 are the positions of src_alpha and inv_src_alpha in the name tables of the blend
    // test below.
    EXPECT_EQ(pass->sourceBlend, 4);
    EXPECT_EQ(pass->destinationBlend, 5);
    EXPECT_TRUE(pass->clearDepthFirst);
    EXPECT_FALSE(pass->clearColourFirst);
    EXPECT_FALSE(pass->perspective);
    EXPECT_EQ(pass->fieldOfView, 90.0F);
    EXPECT_EQ(pass->aspectRatio, 1.3333F);
    EXPECT_EQ(pass->nearPlane, 0.01F);
    EXPECT_EQ(pass->farPlane, 10.0F);
    EXPECT_EQ(pass->viewPoint, (std::array<float, 3>{0.0F, 0.0F, -1.0F}));
    // Null stands for a pass without a condition. A condition attribute that is present but empty
    // is an error instead, as the next test shows.
    EXPECT_EQ(pass->condition, nullptr);
}

struct RefusedPass {
    const char* attributes;
    const char* line;
};

TEST_F(FXPassTest, TheFirstBadAttributeIsLoggedAndRefusesThePass)
{
    // Sampler attributes must run without a gap from 1 upwards, and the first missing number is
    // the one reported: 1 and 3 name 2 as missing. Sampler 2 alone is refused although slot 1 has
    // a default name, so the attributes written are what counts. Sampler 0 may be left out. Flags
    // and mode names are matched exactly, so "True", "1" and "Back" fail where "true" and "back"
    // pass.
    const RefusedPass cases[] = {
        {R"(texture_sampler_1="a" texture_sampler_3="b")", R"(Pass defines "texture_sampler_3" but not "texture_sampler_2")"},
        {R"(texture_sampler_2="b")", R"(Pass defines "texture_sampler_2" but not "texture_sampler_1")"},
        {R"(texture_sampler_1="a" texture_sampler_2="a" texture_sampler_3="a" texture_sampler_4="a" texture_sampler_5="a" texture_sampler_7="a")",
         R"(Pass defines "texture_sampler_7" but not "texture_sampler_6")"},
        {R"(ZEnable="True")", R"(Pass parameter "ZEnable" syntax error: True)"},
        {R"(cullmode="Back")", R"(Unknown pass "cullmode": Back)"},
        {R"(fillmode="wire")", R"(Unknown pass "fillmode": wire)"},
        {R"(alpha_blend_enable="1")", R"(Pass parameter "alpha_blend_enable" syntax error: 1)"},
        {R"(fov="wide")", R"(Pass FOV syntaxt error: "wide")"},
        {R"(aspect_ratio="")", R"(Pass aspect ratio syntaxt error: "")"},
        {R"(zmin="near")", R"(Pass zmin syntaxt error: "near")"},
        {R"(zmax="far")", R"(Pass zmax syntaxt error: "far")"},
        {R"(view_point="here")", R"(Pass view point syntaxt error: "here")"},
        {R"(condition="")", R"(Pass parameter "condition" syntax error: )"},
        {R"(ResetZBuffer="yes")", R"(Pass parameter "ResetZBuffer" syntax error: yes)"},
        {R"(ResetColorBuffer="no")", R"(Pass parameter "ResetColorBuffer" syntax error: no)"},
        {R"(perspective="TRUE")", R"(Pass parameter "perspective" syntax error: TRUE)"},
        // The first bad attribute in the reading order wins.
        {R"(perspective="x" ZEnable="y")", R"(Pass parameter "ZEnable" syntax error: y)"},
    };
    for (const RefusedPass& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The lambda reduces the parse result to a bool, so a refused pass shows up as false.
        EXPECT_FALSE(ExpectLine([&] { return Parse(c.attributes) != nullptr; }, c.line, "FXPass", false));
    }
}

TEST_F(FXPassTest, ABadConditionLogsItsOwnErrorLineThenThePassLine)
{
    // Words are split at spaces, not at tabs. "level\t> 1" therefore becomes the words "level\t>"
    // and "1", and "1" is rejected as the operator, while "level\t>" is a single word with no
    // operator at all. The range operator needs two numbers, and a missing or unreadable upper
    // bound gives the same message as a missing first number.
    struct Case {
        const char* condition;
        const char* line;
    } cases[] = {
        {"level", R"(Pass condition "level", no operator)"},
        {"level > ", R"(Pass condition "level > ", second argument must be an integer or float)"},
        {"level >=and< 0.2", R"(Pass condition "level >=and< 0.2", second argument must be an integer or float)"},
        {"level >=and< 0.2 x", R"(Pass condition "level >=and< 0.2 x", second argument must be an integer or float)"},
        {"level => 1", R"(Pass condition "level => 1", unknwon operator)"},
        {"level\t> 1", R"(Pass condition "level	> 1", unknwon operator)"},
        {"level\t>", R"(Pass condition "level	>", no operator)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const std::string attributes = std::string("condition=\"") + c.condition + "\"";
        EXPECT_FALSE(ExpectLine([&] { return Parse(attributes) != nullptr; }, c.line, "FXPassCondition", true));
        // Parsed a second time to get a log in which the positions of both lines can be compared.
        Parse(attributes);
        const std::string log = TakeLog();
        const size_t own = log.find(c.line);
        const size_t pass = log.find(std::string("Pass parameter \"condition\" syntax error: ") + c.condition);
        // Both lines must be found before they are compared: npos is the largest size_t, so a
        // missing pass line would otherwise satisfy the order check below.
        ASSERT_NE(own, std::string::npos) << log;
        ASSERT_NE(pass, std::string::npos) << log;
        EXPECT_LT(own, pass);
    }
}

TEST_F(FXPassTest, AttributesSetTheirFields)
{
    // The pieces join into one string, and the space at the end of each keeps neighbouring
    // attributes apart. Most values differ from the defaults, so a field that is not read shows up
    // below.
    const auto pass = Parse(R"(vertex_shader="vs" pixel_shader="ps" texture_sampler_0="a" texture_sampler_1="b" )"
                            R"(texture_sampler_2="c" render_target="rt" shape="ball" ZEnable="false" cullmode="back" )"
                            R"(fillmode="point" alpha_blend_enable="false" blending_op="mul" src_blend="dst_alpha" )"
                            R"(dst_blend="inv_src_color" fov="45deg" aspect_ratio="1.5" zmin="0.5" zmax="20" )"
                            R"(view_point="1, 2" condition="  level   >=and<  0.2 0.8 extra " ResetZBuffer="false" )"
                            R"(ResetColorBuffer="true" perspective="true")");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->vertexShader, L"vs");
    EXPECT_EQ(pass->pixelShader, L"ps");
    EXPECT_EQ(pass->inputCount, 3);
    EXPECT_EQ(pass->inputs[2], L"c");
    EXPECT_EQ(pass->renderTarget, L"rt");
    EXPECT_EQ(pass->shape, L"ball");
    EXPECT_EQ(pass->depthTest, 0);
    EXPECT_EQ(pass->cullMode, 1);
    EXPECT_EQ(pass->fillMode, 2);
    EXPECT_EQ(pass->alphaBlending, 0);
    // "mul" is not a known operation, yet the pass still parses and stores -1. Unknown cullmode
    // and fillmode names refuse the pass instead.
    EXPECT_EQ(pass->blendOperation, -1);
    EXPECT_EQ(pass->sourceBlend, 6);
    EXPECT_EQ(pass->destinationBlend, 3);
    // "45deg" is read as 45: text after the number is ignored, while text without a leading
    // number, such as "wide", is an error.
    EXPECT_EQ(pass->fieldOfView, 45.0F);
    EXPECT_EQ(pass->aspectRatio, 1.5F);
    EXPECT_EQ(pass->nearPlane, 0.5F);
    EXPECT_EQ(pass->farPlane, 20.0F);
    // The coordinate the text leaves out keeps its default.
    EXPECT_EQ(pass->viewPoint, (std::array<float, 3>{1.0F, 2.0F, -1.0F}));
    ASSERT_NE(pass->condition, nullptr);
    // The condition text has leading and repeated spaces and a surplus last word. Neither disturbs
    // the name, the operator or the two bounds.
    EXPECT_EQ(pass->condition->GetKind(), FXPassCondition::kInRange);
    EXPECT_EQ(pass->condition->GetVariableName(), "level");
    EXPECT_EQ(pass->condition->GetFirstValue(), 0.2F);
    EXPECT_EQ(pass->condition->GetSecondValue(), 0.8F);
    EXPECT_FALSE(pass->clearDepthFirst);
    EXPECT_TRUE(pass->clearColourFirst);
    EXPECT_TRUE(pass->perspective);
    // Sampler 1 without sampler 0 still counts two inputs, since slot 0 is filled by its default.
    EXPECT_EQ(Parse(R"(texture_sampler_1="b")")->inputCount, 2);

    const FXPass copy(*pass);
    ASSERT_NE(copy.condition, nullptr);
    // Different addresses with the same contents show that copying a pass clones its condition
    // instead of sharing it.
    EXPECT_NE(copy.condition.get(), pass->condition.get());
    EXPECT_EQ(copy.condition->GetVariableName(), "level");
    EXPECT_EQ(copy.inputs, pass->inputs);
}

TEST_F(FXPassTest, BlendNamesAreExactAndOthersGiveMinusOne)
{
    // The position in each table is the number the parser must return, so the order of the names
    // matters.
    const wchar_t* operations[] = {L"add", L"subtract", L"reverse_subtract", L"min", L"max"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ParseBlendOperation(operations[i]), i);
    }
    // The two tables differ only at 2 and 3, where each side names the colour of the opposite
    // side. Its own side's colour is therefore unknown to it and gives -1 below.
    const wchar_t* sources[] = {L"zero", L"one", L"dst_color", L"inv_dst_color", L"src_alpha", L"inv_src_alpha",
                                L"dst_alpha", L"inv_dst_alpha"};
    const wchar_t* destinations[] = {L"zero", L"one", L"src_color", L"inv_src_color", L"src_alpha", L"inv_src_alpha",
                                     L"dst_alpha", L"inv_dst_alpha"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ParseSourceBlend(sources[i]), i);
        EXPECT_EQ(ParseDestinationBlend(destinations[i]), i);
    }
    EXPECT_EQ(ParseSourceBlend(L"src_color"), -1);
    EXPECT_EQ(ParseDestinationBlend(L"dst_color"), -1);
    EXPECT_EQ(ParseBlendOperation(L"Add"), -1);
}

TEST_F(FXPassTest, AListNeedsOnePassAndFailsWithItsFirstBadOne)
{
    // The x element is skipped without taking a place, so the second pass lands at index 1.
    const auto list = ParsePassList(Element(R"(<passes><pass shape="a"/><x/><pass shape="b"/></passes>)"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2U);
    EXPECT_EQ((*list)[1]->shape, L"b");
    EXPECT_EQ(CopyPassList(*list)[1]->shape, L"b");
    EXPECT_EQ(ParsePassList(Element("<passes><other/></passes>")), nullptr);
    // One bad pass discards the whole list, including the good pass before it.
    EXPECT_EQ(ParsePassList(Element(R"(<passes><pass/><pass ZEnable="on"/></passes>)")), nullptr);
}

struct ConditionCase {
    const wchar_t* text;
    float value;
    bool expected;
};

TEST(FXPassConditionTest, ComparesTheVariableFoundFirstInTheEffectThenInTheBuiltIns)
{
    // The range is half open: with bounds 0.2 and 0.8 the value 0.2 is inside and 0.8 is outside.
    const ConditionCase cases[] = {
        {L"v == 0.5", 0.5F, true},  {L"v == 0.5", 0.4F, false}, {L"v > 0.5", 0.6F, true},
        {L"v > 0.5", 0.5F, false},  {L"v >= 0.5", 0.5F, true},  {L"v < 0.5", 0.5F, false},
        {L"v < 0.5", 0.4F, true},   {L"v <= 0.5", 0.5F, true},  {L"v != 0.5", 0.5F, false},
        {L"v != 0.5", 1.0F, true},  {L"v >=and< 0.2 0.8", 0.2F, true}, {L"v >=and< 0.2 0.8", 0.5F, true},
        {L"v >=and< 0.2 0.8", 0.8F, false}, {L"v >=and< 0.2 0.8", 0.1F, false},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        const auto condition = FXPassCondition::Parse(c.text);
        ASSERT_NE(condition, nullptr);
        FXVariableList effect{FXVariable(L"", "v", FXVariable::kNormal, c.value)};
        // The built-in of the same name is a decoy. If it were looked up first, -100 would make "v
        // == 0.5" false where 0.5 has to make it true.
        FXVariableList builtIns{FXVariable(L"", "v", FXVariable::kNormal, -100.0F)};
        EXPECT_EQ(condition->Evaluate(&effect, &builtIns, nullptr), c.expected);
        // Without the effect's variable the built-in of that name counts.
        FXVariableList none;
        builtIns[0].SetValue(c.value);
        EXPECT_EQ(condition->Evaluate(&none, &builtIns, nullptr), c.expected);
    }
    const auto missing = FXPassCondition::Parse(L"absent >= 0");
    FXVariableList effect{FXVariable(L"", "v", FXVariable::kNormal, 1.0F)};
    // An unknown variable makes the condition false. It is not taken as zero, because "absent >=
    // 0" would then hold.
    EXPECT_FALSE(missing->Evaluate(&effect, &effect, nullptr));
    EXPECT_EQ(FXPassCondition::Parse(L"   "), nullptr);
}

TEST(FXPassConditionTest, TheCardTestsFollowTheRenderersVendor)
{
    // Words after the test's name are ignored, and a leading exclamation mark selects the opposite
    // kind.
    EXPECT_EQ(FXPassCondition::Parse(L"RequiresRGBInputOnATIMac and the rest")->GetKind(), FXPassCondition::kATI);
    EXPECT_EQ(FXPassCondition::Parse(L"!RequiresRGBInputOnATIMac")->GetKind(), FXPassCondition::kNotATI);
    struct Vendor {
        const char* text;
        // "Corporation" contains "ati" in lower case, so a search for the vendor that ignored case
        // would wrongly accept the last entry.
        bool ati;
    } vendors[] = {{"ATI Technologies Inc.", true}, {"AMD", true}, {"Mesa", false}, {"NVIDIA Corporation", false}};
    for (const Vendor& v : vendors) {
        EXPECT_EQ(GPU_OLD::RendererOGL::IsATIVendor(v.text), v.ati) << v.text;
    }
}

} // namespace
