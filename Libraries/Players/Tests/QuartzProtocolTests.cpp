/*
 * Feeds protocol bytes, hex keys and hand-made answers to the QuartzProtocol code and compares
 * what comes back. The parser tests feed a stream in pieces, and wherever it is cut the same five
 * records have to come out. The table test fills its answers by hand, without the parser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Services/VisualSources/QuartzComposerPlayer/QuartzProtocol.h"

namespace {

using QuartzProtocol::Answer;
using QuartzProtocol::AnswerParser;
using QuartzProtocol::PropertyTable;

// Text before the first record is skipped and numbers are read leniently: " 2x" gives 2, "1e3"
// gives 1000 and "none" gives 0. The key is the hex of UTF-8 bytes, so 20 is the space and C3A9
// the accented e.
const std::string kStream = "noise#HAS_INPUT#1##NUM_INPUTS# 2x##INPUT_VAR#7#4361666520C3A9#COLOR#-0.5#1e3#"
                            "#RNDR#4294967295#-3##RNDR#12#none#";

void ExpectStreamAnswers(const std::vector<Answer>& answers)
{
    ASSERT_EQ(answers.size(), 5U);
    EXPECT_EQ(answers[0].kind, Answer::Kind::kHasInput);
    EXPECT_EQ(answers[0].value, 1);
    EXPECT_EQ(answers[1].kind, Answer::Kind::kNumInputs);
    EXPECT_EQ(answers[1].value, 2);
    EXPECT_EQ(answers[2].kind, Answer::Kind::kInputVar);
    EXPECT_EQ(answers[2].value, 7);
    EXPECT_EQ(answers[2].key, "Cafe \xC3\xA9");
    EXPECT_EQ(answers[2].type, 5);
    EXPECT_EQ(answers[2].minimum, -0.5);
    EXPECT_EQ(answers[2].maximum, 1000.0);
    EXPECT_EQ(answers[3].kind, Answer::Kind::kRender);
    EXPECT_EQ(answers[3].surfaceId, 4294967295U);
    EXPECT_EQ(answers[3].value, -3);
    EXPECT_EQ(answers[4].surfaceId, 12U);
    EXPECT_EQ(answers[4].value, 0);
}

TEST(QuartzProtocolTest, AnswersCutAtAnyByteAreReadWhole)
{
    // Both ends are included, so the first or the second feed is empty at the outermost cuts.
    for (size_t cut = 0; cut <= kStream.size(); ++cut) {
        SCOPED_TRACE(cut);
        AnswerParser parser;
        std::vector<Answer> answers;
        parser.Feed(kStream.substr(0, cut), answers);
        parser.Feed(kStream.substr(cut), answers);
        ExpectStreamAnswers(answers);
        EXPECT_EQ(parser.GetKeptSize(), 0U);
    }
}

TEST(QuartzProtocolTest, ARecordWaitsForItsLastFieldToClose)
{
    AnswerParser parser;
    std::vector<Answer> answers;
    // The 1 may be a whole number or the start of a longer one; only the closing # settles it,
    // here as 12.
    parser.Feed("#RNDR#55#1", answers);
    EXPECT_TRUE(answers.empty());
    parser.Feed("2#", answers);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].surfaceId, 55U);
    EXPECT_EQ(answers[0].value, 12);
}

TEST(QuartzProtocolTest, KeysThatAreNotTextAreStoredEmpty)
{
    // An odd last digit is dropped, so 414 reads as 41. A bad digit, a cut sequence (C3) or a
    // wrong continuation byte (C328) empties the whole key.
    const std::pair<std::string, std::string> cases[] = {
        {"41", "A"}, {"414", "A"}, {"4G", ""}, {"C3", ""}, {"C328", ""}, {"", ""}, {"F09F9880", "\xF0\x9F\x98\x80"}};
    for (const auto& [hex, key] : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(QuartzProtocol::FromHex(hex), key);
    }
}

TEST(QuartzProtocolTest, TheTableKeepsFortyNineRecordsAndReplacesByIndex)
{
    PropertyTable table;
    for (int i = 0; i < 60; ++i) {
        Answer answer;
        answer.kind = Answer::Kind::kInputVar;
        answer.value = i;
        answer.key = "k";
        answer.key += std::to_string(i);
        table.Store(answer);
    }
    // Indexes 0 to 48 fill the table, and the stores of 49 to 59 are dropped.
    EXPECT_EQ(table.GetSize(), 49U);
    EXPECT_EQ(table.FindInput(49), nullptr);
    // A full table takes no new word, but still replaces a record it has.
    Answer count;
    count.kind = Answer::Kind::kNumInputs;
    count.value = 60;
    table.Store(count);
    EXPECT_EQ(table.Find("NUM_INPUTS"), nullptr);
    Answer again;
    again.kind = Answer::Kind::kInputVar;
    again.value = 3;
    again.key = "new";
    again.type = 2;
    table.Store(again);
    EXPECT_EQ(table.GetSize(), 49U);
    EXPECT_EQ(table.FindInput(3)->key, "new");
    EXPECT_EQ(table.FindInputByKey("k3"), nullptr);
}

} // namespace
