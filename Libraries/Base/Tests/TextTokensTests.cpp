/*
 * Runs TokenizeString over short texts and compares the linked list it builds with expected rows.
 * Collect makes the call and copies the tokens into plain values, which the parameterised test
 * then checks field by field. Two further tests cover a 600-character token and a list of 200000
 * tokens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/TextTokens.h"

namespace {

// Holds copies, so the values don't depend on the list's lifetime. One isNumber stands for both
// number flags, which Collect requires to agree.
struct Expected {
    std::wstring text;
    bool isNumber;
    float floatValue;
    int32_t intValue;
};

std::vector<Expected> Collect(const wchar_t* text, const std::wstring& separators)
{
    // For empty or null text, the loop below would follow this bad pointer if the call left it
    // unset.
    Token* first = reinterpret_cast<Token*>(0x1); // must be overwritten
    TokenizeString(first, text, static_cast<int>(separators.size()), separators.c_str());
    TokenList list(first);
    std::vector<Expected> tokens;
    for (const Token* t = first; t != nullptr; t = t->next) {
        EXPECT_TRUE(t->hasText);
        // Even a fraction such as "3.5f" carries both flags; its integer value is then 3.
        EXPECT_EQ(t->isFloat, t->isInteger);
        EXPECT_EQ(t->text.c_str()[t->text.size()], L'\0');
        tokens.push_back({t->text, t->isFloat, t->floatValue, t->intValue});
    }
    return tokens;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The separators are a wstring because its size also counts an embedded null character.
struct Case {
    const char* name;
    const wchar_t* text;
    std::wstring separators;
    std::vector<Expected> tokens;
};

class TokenizeTest : public testing::TestWithParam<Case> {};

TEST_P(TokenizeTest, GivesTrimmedTokensWithNumbers)
{
    const Case& c = GetParam();
    const std::vector<Expected> tokens = Collect(c.text, c.separators);
    // Must stop the test on a mismatch, since the loop indexes both vectors by the size of the
    // first.
    ASSERT_EQ(tokens.size(), c.tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].text, c.tokens[i].text);
        EXPECT_EQ(tokens[i].isNumber, c.tokens[i].isNumber);
        EXPECT_FLOAT_EQ(tokens[i].floatValue, c.tokens[i].floatValue);
        EXPECT_EQ(tokens[i].intValue, c.tokens[i].intValue);
    }
}

// Empty pieces between separators give no token. Integers are cut towards zero, so -2.75 gives -2,
// and one too large for int32_t reads 0 while the float keeps its magnitude. The number flag
// doesn't mean the whole token was read: "1.5.2" is flagged but gives 1.5, and a lone "-" is
// flagged with 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, TokenizeTest,
    testing::Values(
        Case{"CommaList", L" 12 , 3.5f,,abc ,  , -2.75", L",",
             {{L"12", true, 12.0f, 12}, {L"3.5f", true, 3.5f, 3}, {L"abc", false, 0, 0}, {L"-2.75", true, -2.75f, -2}}},
        Case{"SeparatorsOnly", L" , ;  ,; ", L",;", {}},
        Case{"Empty", L"", L",", {}},
        Case{"NullText", nullptr, L",", {}},
        Case{"NoSeparatorInText", L"  7  ", L",", {{L"7", true, 7.0f, 7}}},
        Case{"Exponent", L"1e5", L",", {{L"1e5", false, 0, 0}}},
        Case{"LeadingF", L"f1,1f2", L",", {{L"f1", false, 0, 0}, {L"1f2", false, 0, 0}}},
        Case{"LoneMinus", L"-", L",", {{L"-", true, 0, 0}}},
        Case{"FractionOnly", L".5,5.", L",", {{L".5", true, 0.5f, 0}, {L"5.", true, 5.0f, 5}}},
        Case{"ReadsLongestPrefix", L"1.5.2", L",", {{L"1.5.2", true, 1.5f, 1}}},
        Case{"HugeIntegerReadsZero", L"99999999999", L",", {{L"99999999999", true, 99999999999.0f, 0}}},
        Case{"Pairs", L"alpha = 0.25; beta=4", L"=;",
             {{L"alpha", false, 0, 0}, {L"0.25", true, 0.25f, 0}, {L"beta", false, 0, 0}, {L"4", true, 4.0f, 4}}},
        // Only the space is trimmed; tabs stay in the token.
        Case{"TabsStay", L"\tx \t, y", L",", {{L"\tx \t", false, 0, 0}, {L"y", false, 0, 0}}},
        Case{"SpaceSeparated", L"a  b   c", L" ", {{L"a", false, 0, 0}, {L"b", false, 0, 0}, {L"c", false, 0, 0}}},
        // The count reaches the terminator, which changes nothing.
        Case{"TerminatorAsSeparator", L"1 2", std::wstring(L" \0", 2), {{L"1", true, 1.0f, 1}, {L"2", true, 2.0f, 2}}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(TokenizeLongTest, LongTokenIsReadWhole)
{
    const std::wstring longToken(600, L'x');
    const std::wstring text = L"a," + longToken + L",b";
    const std::vector<Expected> tokens = Collect(text.c_str(), L",");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].text, L"a");
    EXPECT_EQ(tokens[1].text, longToken);
    EXPECT_EQ(tokens[2].text, L"b");
}

// At this length, a free that called itself once per token could exhaust the stack.
TEST(TokenizeLongTest, LongListIsFreedWithoutRecursion)
{
    std::wstring text;
    for (int i = 0; i < 200000; ++i) {
        text += L"1,";
    }
    Token* first = nullptr;
    TokenizeString(first, text.c_str(), 1, L",");
    size_t count = 0;
    for (const Token* t = first; t != nullptr; t = t->next) {
        ++count;
    }
    // The text ends in a comma, which must not add an empty last token.
    EXPECT_EQ(count, 200000u);
    // This test walks the raw list without a TokenList, so it frees it by hand; a null list must
    // be accepted too.
    FreeTokenList(first);
    FreeTokenList(nullptr);
}

} // namespace
