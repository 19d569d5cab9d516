/*
 * Checks how effect variables are read from XML attributes and how their values then move over
 * time. The parsing tests build a `ui_variable` element from attribute text and look at the
 * resulting object, or at the logged line when none is returned. The update tests skip XML: they
 * construct an FXVariable directly, set its range, filter levels or increments, and pass it to
 * Play with a table of steps. A variable carries its value and last time from one update to the
 * next, so the steps of a table depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "Effects/ShaderFXLoader/FXVariable.h"
#include "FXTestSupport.h"

namespace {

class FXVariableTest : public FXParseTest {
protected:
    // Pastes the attributes into a self-closing element, so the text has to be well-formed XML by
    // itself. Null means the variable was refused.
    std::unique_ptr<FXVariable> Parse(const std::string& attributes)
    {
        return FXVariable::Parse(Element("<ui_variable " + attributes + "/>"));
    }
};

struct RefusedVariable {
    const char* attributes;
    const char* line;
};

TEST_F(FXVariableTest, TheFirstBadAttributeIsLoggedAndRefusesTheVariable)
{
    // From the third entry on, both required names are present, so the attribute under test is the
    // only bad one. Messages about a value quote it just as it was written.
    const RefusedVariable cases[] = {
        {R"(variable_name="a")", R"(Variable display name is not defined ("display_name").)"},
        {R"(display_name="A")", R"(Variable display name is not defined ("variable_name").)"},
        {R"(display_name="A" variable_name="timer")", "Variable name: timer is reserved"},
        {R"(display_name="A" variable_name="WorldViewProj")", "Variable name: WorldViewProj is reserved"},
        {R"(display_name="A" variable_name="a" type="Normal")", "Unknown variable_type: Normal"},
        {R"(display_name="A" variable_name="a" default="x")", R"(Variable "a" default value is incorrect: "x")"},
        {R"(display_name="A" variable_name="a" range="1")", R"(Variable parameter "range" is incorrect: "1")"},
        {R"(display_name="A" variable_name="a" range="2,2")",
         R"(Variable parameter "range" is incorrect, min is equal to max: "2,2")"},
        {R"(display_name="A" variable_name="a" increment_min="fast")",
         R"(Variable parameter "increment_min" is incorrect: "fast")"},
        {R"(display_name="A" variable_name="a" increment_max="")",
         R"(Variable parameter "increment_max" is incorrect: "")"},
        {R"(display_name="A" variable_name="a" enumeration="A=1,B")", R"(Variable enumeration syntax error: "A=1,B")"},
        {R"(display_name="A" variable_name="a" enumeration="A=1,B=x")",
         R"(Variable enumeration syntax error: "A=1,B=x")"},
        {R"(display_name="A" variable_name="a" enumeration="A=1,B=-")", R"(Variable enumeration syntax error: "A=1,B=-")"},
        // More pairs or longer names than the record holds are refused, not cut.
        {R"(display_name="A" variable_name="a" enumeration="a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10,k=11,l=12,m=13,n=14,o=15,p=16,q=17")",
         R"(Variable enumeration syntax error: "a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10,k=11,l=12,m=13,n=14,o=15,p=16,q=17")"},
    };
    for (const RefusedVariable& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The lambda reduces the pointer to a bool, so a false result stands for a refused
        // variable.
        EXPECT_FALSE(ExpectLine([&] { return Parse(c.attributes) != nullptr; }, c.line, "FXVariable", false));
    }
    // The pair "nnn...=1" is sound in syntax; only its 64-character name makes it fail.
    const std::string longName(64, 'n');
    const std::string text = longName + "=1";
    EXPECT_FALSE(ExpectLine([&] { return Parse(R"(display_name="A" variable_name="a" enumeration=")" + text + "\"") != nullptr; },
                            "Variable enumeration syntax error: \"" + text + "\"", "FXVariable", false));
}

TEST_F(FXVariableTest, AbsentAttributesTakeTheirDefaults)
{
    const auto v = Parse(R"(display_name="Speed" variable_name="speed")");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetDisplayName(), L"Speed");
    EXPECT_EQ(v->GetName(), "speed");
    EXPECT_EQ(v->GetType(), FXVariable::kNormal);
    EXPECT_EQ(v->GetDefault(), 0.0F);
    EXPECT_EQ(v->GetRangeMin(), 0.0F);
    EXPECT_EQ(v->GetRangeMax(), 1.0F);
    EXPECT_EQ(v->GetIncrementMin(), -1.0F);
    EXPECT_EQ(v->GetIncrementMax(), 1.0F);
    EXPECT_EQ(v->GetUnit(), L"%");
    EXPECT_TRUE(v->GetIncreaseFilterLevel().empty());
    EXPECT_TRUE(v->GetDecreaseFilterLevel().empty());
    EXPECT_EQ(v->GetEnumerationCount(), 0);
    EXPECT_EQ(v->GetLastTime(), 0.0F);
}

TEST_F(FXVariableTest, AttributesAreReadAsTheCLibraryReadsThem)
{
    // The number reader skips the leading space and stops at the first letter, so " 0.5abc" gives
    // 0.5 and "2.5f" gives 2.5. A range may run downwards and keeps its order. Enumeration pairs
    // may also be split by a semicolon, and spaces around names are dropped. The 11-letter unit is
    // cut to 10 characters, whereas an enumeration that is too long refuses the variable.
    const auto v = Parse(R"(display_name="A" variable_name="tempo" type="incremental" default=" 0.5abc" )"
                         R"(range="1, 0" unit="centimetres" increment_min="-2" increment_max="3" )"
                         R"(increase_filter_level="rise" decrease_filter_level="0.25" enumeration=" A = 1 ; B = 2.5f ")");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), FXVariable::kIncremental);
    EXPECT_EQ(v->GetDefault(), 0.5F);
    EXPECT_EQ(v->GetRangeMin(), 1.0F);
    EXPECT_EQ(v->GetRangeMax(), 0.0F);
    EXPECT_EQ(v->GetUnit(), L"centimetre");
    EXPECT_EQ(v->GetIncrementMin(), -2.0F);
    EXPECT_EQ(v->GetIncrementMax(), 3.0F);
    EXPECT_EQ(v->GetIncreaseFilterLevel(), "rise");
    EXPECT_EQ(v->GetDecreaseFilterLevel(), "0.25");
    ASSERT_EQ(v->GetEnumerationCount(), 2);
    EXPECT_EQ(v->GetEnumerationName(0), L"A");
    EXPECT_EQ(v->GetEnumerationValue(0), 1.0F);
    EXPECT_EQ(v->GetEnumerationName(1), L"B");
    EXPECT_EQ(v->GetEnumerationValue(1), 2.5F);
    // An incremental variable starts at 0 whatever its default.
    EXPECT_EQ(v->GetValue(), 0.0F);
    // Unlike "timer", "random" can be used as a variable name.
    EXPECT_NE(Parse(R"(display_name="A" variable_name="random")"), nullptr);
}

TEST_F(FXVariableTest, TheParameterDefaultIsTheDefaultOnTheRangeUnclamped)
{
    // The parameter default is (default - min) / (max - min): 20 on 0..10 gives 2, and 0.25 on
    // 1..0 gives -0.75 / -1 = 0.75. Equal ends would divide by zero, which the parser rules out by
    // refusing them.
    struct Case {
        const char* attributes;
        float parameterDefault;
        float value;
    } cases[] = {
        {R"(default="5" range="0,10")", 0.5F, 5.0F},
        {R"(default="20" range="0,10")", 2.0F, 20.0F},
        {R"(default="0.25" range="1,0")", 0.75F, 0.25F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto v = Parse(std::string(R"(display_name="A" variable_name="a" )") + c.attributes);
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->GetParameterDefault(), c.parameterDefault);
        // Before any update a normal variable holds its default, even outside the range.
        EXPECT_FLOAT_EQ(v->GetValue(), c.value);
    }
}

TEST_F(FXVariableTest, AListFailsWithItsFirstBadVariable)
{
    // The `other` element is skipped without failing the list, and two variables may share a name.
    const auto two = ParseVariableList(Element(R"(<variables><ui_variable display_name="A" variable_name="a"/>)"
                                               R"(<other/><ui_variable display_name="B" variable_name="a"/></variables>)"));
    ASSERT_TRUE(two.has_value());
    ASSERT_EQ(two->size(), 2U);
    // Comparing addresses shows that the first of the two duplicates is found, inside the list
    // itself. The lookup is case-sensitive, so "A" finds nothing.
    EXPECT_EQ(FindVariable(&*two, "a"), &(*two)[0]);
    EXPECT_EQ(FindVariable(&*two, "A"), nullptr);
    // No variables gives an empty list, which differs from the failed one below.
    EXPECT_TRUE(ParseVariableList(Element("<variables/>"))->empty());
    // The second variable lacks its name, so the good first one is lost with it.
    EXPECT_FALSE(ParseVariableList(Element(R"(<variables><ui_variable display_name="A" variable_name="a"/>)"
                                           R"(<ui_variable display_name="B"/></variables>)")));
}

// The variable moved by a manual clock: parameter p held from one time to
// the next.
struct Step {
    // Absolute time, not the time since the previous step.
    float time;
    float p;
    float value;
};

// Applies the steps in order to the same variable and checks the value after each. The two lists
// are where a filter level that is a name gets looked up; tests with numeric levels leave them
// null.
void Play(FXVariable& v, std::initializer_list<Step> steps, const FXVariableList* others = nullptr,
          const FXVariableList* builtIns = nullptr)
{
    for (const Step& s : steps) {
        v.Update(s.p, s.time, others, builtIns);
        EXPECT_NEAR(v.GetValue(), s.value, 1e-5) << "at " << s.time << " with " << s.p;
    }
}

TEST(FXVariableUpdate, ANormalVariableFollowsItsParameterOntoItsRange)
{
    FXVariable v(L"", "a", FXVariable::kNormal, 0.0F);
    v.SetRange(1.0F, 0.0F);
    // The value is min + p * (max - min), so p 0.25 on 1..0 gives 1 - 0.25 = 0.75.
    Play(v, {{0.1F, 0.0F, 1.0F}, {0.2F, 1.0F, 0.0F}, {0.3F, 0.25F, 0.75F}});
}

TEST(FXVariableUpdate, AnIncreaseFilterRisesOneUnitInItsLevelOfSeconds)
{
    FXVariable v(L"", "a", FXVariable::kNormal, 0.0F);
    v.SetIncreaseFilterLevel("2");
    // The first update measures from time 0.
    Play(v, {{10.0F, 1.0F, 1.0F}, {11.0F, 0.0F, 0.0F}, {12.0F, 1.0F, 0.5F}, {13.0F, 1.0F, 1.0F}, {14.0F, 1.0F, 1.0F}});
}

TEST(FXVariableUpdate, ADecreaseFilterFallsAndTheRiseIsDirect)
{
    FXVariable v(L"", "a", FXVariable::kNormal, 1.0F);
    v.SetRange(0.0F, 10.0F);
    v.SetDecreaseFilterLevel("0.5");
    // Level 0.5 allows a fall of 2 per second, counted in units of the value and not as a share of
    // the range: 10, 8, 6. The last step could reach 4 but stops at its target, 5.
    Play(v, {{0.5F, 0.0F, 0.0F}, {1.0F, 1.0F, 10.0F}, {2.0F, 0.0F, 8.0F}, {3.0F, 0.5F, 6.0F}, {4.0F, 0.5F, 5.0F}});
}

TEST(FXVariableUpdate, AFilterLevelMayFollowAnotherVariableOrABuiltIn)
{
    // "lag" is in both lists with different levels to show which one wins. The effect's 4 gives 2
    // s / 4 = 0.5, while the built-in 1 would have reached the full 1.
    FXVariableList effect{FXVariable(L"", "lag", FXVariable::kNormal, 4.0F)};
    FXVariableList builtIns{FXVariable(L"", "tempo", FXVariable::kNormal, 120.0F),
                            FXVariable(L"", "lag", FXVariable::kNormal, 1.0F)};
    FXVariable byEffect(L"", "a", FXVariable::kNormal, 0.0F);
    byEffect.SetIncreaseFilterLevel("lag");
    Play(byEffect, {{0.001F, 0.0F, 0.0F}, {2.001F, 1.0F, 0.5F}}, &effect, &builtIns);
    FXVariable byTempo(L"", "b", FXVariable::kNormal, 0.0F);
    byTempo.SetRange(0.0F, 100.0F);
    byTempo.SetIncreaseFilterLevel("tempo");
    // "tempo" exists only among the built-ins, so the lookup goes on to them: 1.2 s / 120 = 0.01.
    Play(byTempo, {{0.001F, 0.0F, 0.0F}, {1.201F, 1.0F, 0.01F}}, &effect, &builtIns);
}

TEST(FXVariableUpdate, LevelsOfZeroOrBelowOrNamingNothingMeanNoFilter)
{
    for (const char* level : {"nothing", "0", "-1"}) {
        SCOPED_TRACE(level);
        FXVariable v(L"", "a", FXVariable::kNormal, 0.0F);
        v.SetIncreaseFilterLevel(level);
        v.SetDecreaseFilterLevel(level);
        // The second step repeats time 1, so no time has passed, yet the value drops straight to
        // 0. A filter would have held it.
        Play(v, {{1.0F, 1.0F, 1.0F}, {1.0F, 0.0F, 0.0F}, {2.0F, 0.5F, 0.5F}});
    }
}

TEST(FXVariableUpdate, AnIncrementalVariableIntegratesItsSpeed)
{
    FXVariable v(L"", "a", FXVariable::kIncremental, 3.0F);
    // The first update does not move; the range does not bound the value.
    Play(v, {{1.0F, 1.0F, 0.0F}, {2.0F, 0.5F, 0.0F}, {3.0F, 0.0F, -1.0F}, {5.0F, 1.0F, 1.0F}, {7.0F, 1.0F, 3.0F}});
    FXVariable fast(L"", "b", FXVariable::kIncremental, 0.0F);
    fast.SetIncrements(2.0F, 4.0F);
    // Halfway between 2 and 4 the speed is 3, so half a second adds 1.5.
    Play(fast, {{1.0F, 0.5F, 0.0F}, {1.5F, 0.5F, 1.5F}});
}

} // namespace
