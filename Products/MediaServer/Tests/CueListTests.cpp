/*
 * Checks the cue model by itself, without a file or a running player. The tests go from a single
 * Cue and its ranges over CueListSet, which names and numbers lists, to the order and the
 * references of cues within a CueList. Cues from MakeCue carry their id as the thing to follow,
 * and Ids reduces a list to its ids, so a move shows as a changed sequence of numbers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Model/CueListSet.h"
#include "SimpleModeTestSupport.h"

namespace {

// Preset and patch are both -1, so these cues lie on no cell and have a duration of 0. That is
// enough for tests of order and references.
Cue MakeCue(int32_t id, CueSyncMode mode = CueSyncMode::kFollow, bool freeRunning = false)
{
    Cue cue(L"cue " + std::to_wstring(id), id, -1, -1, mode, freeRunning);
    return cue;
}

std::vector<int32_t> Ids(const CueList& list)
{
    std::vector<int32_t> ids;
    for (const Cue& cue : list.GetCues()) {
        ids.push_back(cue.GetId());
    }
    return ids;
}

class CueListTest : public SimpleModeTest {
protected:
    void SetUp() override
    {
        SimpleModeTest::SetUp();
        SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount);
    }
};

TEST_F(CueListTest, CuesGuardTheirRanges)
{
    // 127 is the last preset, so 128 is out of range and the valid patch 3 is dropped along with
    // it.
    const Cue outside(L"a", 1, 128, 3, CueSyncMode::kFollow, false);
    EXPECT_EQ(outside.GetVisualPresetIndex(), -1);
    EXPECT_EQ(outside.GetPatchIndex(), -1);
    EXPECT_EQ(outside.GetDuration(), 0);
    // Here -1 means no patch and is allowed, so preset 5 stays. A duration is given only when both
    // indexes are set.
    const Cue half(L"b", 2, 5, -1, CueSyncMode::kFollow, false);
    EXPECT_EQ(half.GetVisualPresetIndex(), 5);
    EXPECT_EQ(half.GetDuration(), 0);
    EXPECT_EQ(half.GetCell(), nullptr);
    const Cue onCell(L"c", 3, 5, 2, CueSyncMode::kDelay, true);
    EXPECT_EQ(onCell.GetDuration(), 5000);
    EXPECT_EQ(onCell.GetCell(), SimpleModeShow::Instance()->FindCell(2, 5));
    // The patch goes into the upper half and the preset into the lower 16 bits: 2 * 65536 + 5 =
    // 131077.
    EXPECT_EQ(onCell.GetCellKey(), 2 << 16 | 5);

    Cue cue;
    // Values out of range are refused, not clamped: clamping would turn -1 into 0, but the
    // intensity stays at 100.
    cue.SetIntensity(101);
    cue.SetIntensity(-1);
    EXPECT_EQ(cue.GetIntensity(), 100);
    cue.SetTimeOffset(-5);
    cue.SetTimeCode(-5);
    EXPECT_EQ(cue.GetTimeOffset(), 0);
    EXPECT_EQ(cue.GetTimeCode(), 0);
    // Unlike the other setters here, this one takes a negative value as it is. Loading from a file
    // is what turns such a duration into 0.
    cue.SetFadeInDuration(-5);
    EXPECT_EQ(cue.GetFadeInDuration(), -5);
    cue.SetPatchIndex(64);
    cue.SetVisualPresetIndex(-2);
    EXPECT_EQ(cue.GetPatchIndex(), -1);
    EXPECT_EQ(cue.GetVisualPresetIndex(), -1);
}

TEST_F(CueListTest, TheSetKeepsNamesUniqueAndItsLastList)
{
    CueListSet set;
    EXPECT_FALSE(set.AddCueList(CueList(L"")));
    ASSERT_TRUE(set.AddCueList(CueList(CueListSet::MakeCueListName(1))));
    ASSERT_TRUE(set.AddCueList(CueList(CueListSet::MakeCueListName(3))));
    EXPECT_FALSE(set.AddCueList(CueList(L"Cue list 003")));
    // The lowest free number is taken, so the gap between 001 and 003 is filled before 004.
    // Numbers are padded to three digits and may grow longer.
    EXPECT_EQ(set.NextCueListName(), L"Cue list 002");
    EXPECT_EQ(CueListSet::MakeCueListName(1234), L"Cue list 1234");

    // Two lists are in the set, so index 1 is the last valid one.
    EXPECT_FALSE(set.SetActiveCueListIndex(2));
    EXPECT_TRUE(set.SetActiveCueListIndex(1));
    EXPECT_EQ(set.GetActiveCueList()->GetName(), L"Cue list 003");
    EXPECT_TRUE(set.RemoveCueList(0));
    EXPECT_FALSE(set.RemoveCueList(0)); // the last list stays
    EXPECT_EQ(set.GetCueListCount(), 1);
    EXPECT_EQ(set.GetActiveCueList(), nullptr); // the caller resets the index

    // One below the largest 32-bit number. Allocating hands out the current value; of the two
    // later settings, -1 is refused with a log entry and the largest number itself is accepted.
    set.SetNextCueId(2147483646);
    EXPECT_EQ(set.AllocateCueId(), 2147483646);
    set.SetNextCueId(-1);
    set.SetNextCueId(2147483647);
    EXPECT_EQ(set.GetNextCueId(), 2147483647);
    EXPECT_NE(LogText().find("invalid nextCueId -1"), std::string::npos);

    set.Reset(true);
    ASSERT_EQ(set.GetCueListCount(), 1);
    EXPECT_EQ(set.GetCueListNames(), std::vector<std::wstring>{L"Cue list 001"});
}

TEST_F(CueListTest, MovingStepsOverCuesOfOtherViews)
{
    CueList list(L"l");
    list.AppendCue(MakeCue(0));
    list.AppendCue(MakeCue(1, CueSyncMode::kFollow, true));
    list.AppendCue(MakeCue(2));
    list.AppendCue(MakeCue(3));
    // The cue at index 3 is the last one, so a step forward has nowhere to go and 0 comes back.
    EXPECT_EQ(list.MoveCue(1, 3, 0), 0);
    // Cue 0 trades places with cue 2, the next one of its view, while the free-running cue 1 keeps
    // index 1.
    EXPECT_EQ(list.MoveCue(1, 0, 0), 2);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 1, 0, 3}));
    EXPECT_EQ(list.MoveCue(-1, -1, 0), 0);

    // The pairs are index and id. From 2, 1, 0, 3 the first step swaps cue 0 with cue 2 across cue
    // 1, giving 0, 1, 2, 3; the second swaps cue 3 with cue 2. The result names the same ids at
    // their new indexes 0 and 2.
    const CueSelection moved = list.MoveCues({{2, 0}, {3, 3}}, -1, 0, {});
    EXPECT_EQ(moved, (CueSelection{{0, 0}, {2, 3}}));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 1, 3, 2}));
    // At the edge nothing moves.
    EXPECT_EQ(list.MoveCues({{0, 0}}, -1, 0, {}), (CueSelection{{0, 0}}));

    // The index 9 exists nowhere in the list, yet cues 1 and 2 go: removal looks at the id.
    list.RemoveCues({{9, 1}, {9, 2}});
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 3}));
}

TEST_F(CueListTest, ReferencesStopAtTheLastHalt)
{
    CueList list(L"l");
    list.AppendCue(MakeCue(10));
    list.AppendCue(MakeCue(11));
    list.AppendCue(MakeCue(12, CueSyncMode::kHalt));
    list.AppendCue(MakeCue(13, CueSyncMode::kFollow, true));
    list.AppendCue(MakeCue(14));
    list.AppendCue(MakeCue(15));
    // Going back from cue 15 the search ends with the Halt, 12, which is itself allowed. Cues 10
    // and 11 and the value -2 lie behind it, and 13 is left out as free-running.
    EXPECT_EQ(list.GetReferenceCandidates(list.GetCue(5)), (std::set<int32_t>{-1, 12, 14}));
    EXPECT_EQ(list.GetReferenceCandidates(list.GetCue(1)), (std::set<int32_t>{-2, -1, 10}));
    // A free-running cue may refer to any other cue of this list, before or after it and across
    // the Halt.
    EXPECT_EQ(list.GetReferenceCandidates(list.GetCue(3)), (std::set<int32_t>{-2, -1, 10, 11, 12, 14, 15}));
    EXPECT_TRUE(list.GetReferenceCandidates(MakeCue(99)).empty());

    // A copy, so trying out references leaves the list unchanged. The lambda captures it by
    // reference and overwrites the reference on each call.
    Cue cue = list.GetCue(5);
    const auto valid = [&list, &cue](int32_t reference) {
        cue.SetReferenceCueId(reference);
        return list.IsReferenceValid(cue);
    };
    EXPECT_TRUE(valid(-1));
    EXPECT_TRUE(valid(12));
    EXPECT_TRUE(valid(14));
    EXPECT_FALSE(valid(11)); // a Halt lies between
    EXPECT_FALSE(valid(-2));
    EXPECT_FALSE(valid(15)); // itself
    EXPECT_FALSE(valid(77));
    Cue free = list.GetCue(3);
    free.SetReferenceCueId(15);
    EXPECT_TRUE(list.IsReferenceValid(free));
}

} // namespace
