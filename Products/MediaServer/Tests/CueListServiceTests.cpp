/*
 * Checks how CueListService turns a cue list set into CueLists.xml and back. Tests either save a
 * set and compare the file's bytes, or write a text of their own and inspect the set that Load
 * fills. Load reports success apart from the set, so LoadSet returns the set and leaves the result
 * in loaded_, which tests assert before they look at single cues. Values that do not fit are
 * replaced and logged while the load still succeeds; a file that cannot be used at all makes Load
 * return false and leaves the set as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/CueList/CueListService.h"
#include "SimpleModeTestSupport.h"

namespace {

namespace fs = std::filesystem;

// UTF-16LE with its mark, for texts of ASCII characters.
std::string Utf16Bytes(const std::string& text)
{
    // The two mark bytes come first, then each character with its low byte first: '<' becomes 3C
    // 00. The high byte is fixed at 0, which is why only ASCII texts come out right.
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes += c;
        // Appended as a char on purpose: the literal "\0" would count as an empty string and add
        // nothing.
        bytes += '\0';
    }
    return bytes;
}

class CueListServiceTest : public SimpleModeTest {
protected:
    void SetUp() override
    {
        SimpleModeTest::SetUp();
        SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount);
    }

    fs::path File() const { return library_ / "CueLists.xml"; }

    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
    // failed but goes on with whatever file is there.
    void WriteFile(const std::string& text) { ASSERT_TRUE(ZelTest::WriteFileBytes(File(), text)); }

    // Starts from a new set each time, so what a test finds in the result came from the file or
    // from the defaults.
    CueListSet LoadSet()
    {
        CueListSet set;
        loaded_ = CueListService::Load(set);
        return set;
    }

    static std::string CueElement(const std::string& attributes) { return "<cue " + attributes + " />"; }

    bool loaded_ = false;
};

// Fixes the file format: attribute order, indentation, 0 and 1 for flags, and escaping. A change
// to any of them fails here even if Load could still read the file.
TEST_F(CueListServiceTest, TheFileIsWrittenByteForByte)
{
    CueListSet set;
    CueList opening(L"Opening & Close");
    opening.SetLooping(true);
    opening.SetTimecodeOffset(5000);
    // The arguments are name, id, visual preset index, patch index, sync mode and free running.
    // The double quotes in the name make the writer put that attribute in single quotes and write
    // each quote as &quot;.
    Cue first(L"Intro \"one\"", 4, 3, 0, CueSyncMode::kFollow, false);
    first.SetIntensity(80);
    first.SetFadeIn(true);
    first.SetFadeInDuration(500);
    first.SetReferenceCueId(Cue::kOriginReference);
    opening.AppendCue(first);
    Cue second(L"", 9, 127, 63, CueSyncMode::kCrossfade, true);
    // Too large for 32 bits: 3000000000 - 4294967296 = -1294967296, which is the duration expected
    // in the file.
    second.SetDuration(3000000000);
    second.SetHold(true);
    second.SetTimeCode(60000);
    second.SetTimeOffset(250);
    second.SetReferenceCueId(4);
    opening.AppendCue(second);
    ASSERT_TRUE(set.AddCueList(opening));
    ASSERT_TRUE(set.AddCueList(CueList(L"Empty")));
    // Has to follow the two AddCueList calls, as an index without a list is refused.
    set.SetActiveCueListIndex(1);
    set.SetDisplayNames(true);
    ASSERT_TRUE(CueListService::Save(set));

    // The first cue never set a duration; its 5000 comes from the constructor, which gives it to
    // cues with both a preset and a patch. The unset fade durations of 1000 and the second cue's
    // intensity of 100 are a cue's defaults too.
    const std::string expected =
        "<cue_lists active_cue_list_index=\"1\" display_name=\"1\">\n"
        "    <cue_list name=\"Opening &amp; Close\" looping=\"1\" timecode_offset=\"5000\">\n"
        "        <cue duration=\"5000\" fadein=\"1\" fadeout=\"0\" fadein_duration=\"500\" fadeout_duration=\"1000\" "
        "visual_preset_index=\"3\" intensity=\"80\" patch_index=\"0\" hold=\"0\" reference_cue_id=\"origin\" "
        "free_running=\"0\" id=\"4\" sync_mode=\"follow\" time_code=\"0\" time_offset=\"0\" "
        "name='Intro &quot;one&quot;' />\n"
        "        <cue duration=\"-1294967296\" fadein=\"0\" fadeout=\"0\" fadein_duration=\"1000\" "
        "fadeout_duration=\"1000\" visual_preset_index=\"127\" intensity=\"100\" patch_index=\"63\" hold=\"1\" "
        "reference_cue_id=\"4\" free_running=\"1\" id=\"9\" sync_mode=\"crossfade\" time_code=\"60000\" "
        "time_offset=\"250\" name=\"\" />\n"
        "    </cue_list>\n"
        "    <cue_list name=\"Empty\" looping=\"0\" timecode_offset=\"0\" />\n"
        "</cue_lists>\n";
    // Comparing bytes instead of text also pins the encoding, the mark and the bare \n line ends.
    EXPECT_EQ(ZelTest::ReadFileBytes(File()), Utf16Bytes(expected));

    // Read back: the 32-bit duration is negative, logged and 0.
    const CueListSet loaded = LoadSet();
    ASSERT_TRUE(loaded_);
    ASSERT_EQ(loaded.GetCueListCount(), 2);
    EXPECT_EQ(loaded.GetActiveCueListIndex(), 1u);
    EXPECT_TRUE(loaded.GetDisplayNames());
    const CueList& list = *loaded.GetCueList(0);
    EXPECT_EQ(list.GetName(), L"Opening & Close");
    EXPECT_TRUE(list.IsLooping());
    EXPECT_EQ(list.GetTimecodeOffset(), 5000);
    ASSERT_EQ(list.GetCueCount(), 2);
    EXPECT_EQ(list.GetCue(0), first);
    Cue expectedSecond = second;
    // Only the duration is changed in the copy, so the comparison still demands that every other
    // compared value of the second cue survives.
    expectedSecond.SetDuration(0);
    EXPECT_EQ(list.GetCue(1), expectedSecond);
    // One above the highest id in the file, 9.
    EXPECT_EQ(loaded.GetNextCueId(), 10);
    EXPECT_NE(LogText().find("Cue duration is invalid -1294967296"), std::string::npos);
}

// One file gathers the faults, a few per cue, and the load must still succeed. The cues keep their
// order, so GetCue(0) to GetCue(5) match the elements below from top to bottom.
TEST_F(CueListServiceTest, LoadingRepairsWhatDoesNotFit)
{
    WriteFile("<cue_lists>"
              "<cue_list name=\"A\" looping=\"3\">" +
              CueElement("id=\"7\" sync_mode=\"delay\" name=\"plain\"") +
              CueElement("id=\"7\" reference_cue_id=\"origin\" sync_mode=\"follow\" name=\"dup\"") +
              CueElement("id=\"-4\" reference_cue_id=\"x\" hold=\"2\" fadeout=\"1\" free_running=\"1\"") +
              CueElement("id=\"20\" reference_cue_id=\"12\" intensity=\"150\" patch_index=\"64\" "
                         "visual_preset_index=\"2\" sync_mode=\"bogus\" name=\"n\"") +
              CueElement("id=\"21\" patch_index=\"1\" visual_preset_index=\"128\" time_offset=\"-3\" name=\"m\"") +
              CueElement("id=\"5\" duration=\"-5\" fadein=\"3\" fadeout=\"-1\" fadein_duration=\"-6\" "
                         "fadeout_duration=\"-2\" time_code=\"-7\" patch_index=\"-2\" sync_mode=\"halt\" name=\"o\"") +
              "</cue_list>"
              "<cue_list looping=\"1\" />"
              "<cue_list name=\"A\" />"
              "<cue_list name=\"B\" />"
              "</cue_lists>");
    const CueListSet set = LoadSet();
    ASSERT_TRUE(loaded_);
    // Four lists are in the file, two remain: the one without a name and the second "A" are
    // dropped, which moves "B" to index 1.
    ASSERT_EQ(set.GetCueListCount(), 2);
    EXPECT_EQ(set.GetCueList(1)->GetName(), L"B");
    const CueList& list = *set.GetCueList(0);
    // A flag other than 0 or 1 counts as off, so looping="3" does not loop.
    EXPECT_FALSE(list.IsLooping());
    ASSERT_EQ(list.GetCueCount(), 6);

    const Cue& plain = list.GetCue(0);
    EXPECT_EQ(plain.GetId(), 7);
    EXPECT_EQ(plain.GetIntensity(), 0); // the file's default differs from a plain cue's
    EXPECT_EQ(plain.GetSyncMode(), CueSyncMode::kDelay);
    // The second 7 and the negative id get fresh ids above the highest.
    EXPECT_EQ(list.GetCue(1).GetId(), 22);
    // A new id leaves the cue's other values alone; its reference is still the one from the file.
    EXPECT_EQ(list.GetCue(1).GetReferenceCueId(), Cue::kOriginReference);
    const Cue& loose = list.GetCue(2);
    EXPECT_EQ(loose.GetId(), 23);
    // The reference "x" is neither a number nor "origin", so it falls back to the default.
    EXPECT_EQ(loose.GetReferenceCueId(), Cue::kDefaultReference);
    EXPECT_FALSE(loose.GetHold());
    EXPECT_TRUE(loose.GetFadeOut());
    EXPECT_EQ(loose.GetSyncMode(), CueSyncMode::kFollow); // free-running: never Halt
    const Cue& repaired = list.GetCue(3);
    // No cue in this list has the id 12, yet the reference stays: loading does not check that the
    // target exists.
    EXPECT_EQ(repaired.GetReferenceCueId(), 12);
    EXPECT_EQ(repaired.GetIntensity(), 100);
    // Preset and patch stand or fall together. Patch 64 is out of range here and takes the valid
    // preset 2 with it; in the next cue preset 128 does the same to the valid patch 1.
    EXPECT_EQ(repaired.GetPatchIndex(), -1);
    EXPECT_EQ(repaired.GetVisualPresetIndex(), -1);
    // An unknown mode becomes Halt in a cue that is not free-running; the free-running cue above,
    // with no mode at all, became Follow.
    EXPECT_EQ(repaired.GetSyncMode(), CueSyncMode::kHalt);
    EXPECT_EQ(list.GetCue(4).GetPatchIndex(), -1);
    EXPECT_EQ(list.GetCue(4).GetTimeOffset(), 0);
    // The highest id in the file is 21, the two repaired cues took 22 and 23, so 24 is next.
    EXPECT_EQ(set.GetNextCueId(), 24);
    // The last cue has nearly every value out of range, so it is compared as a whole with a cue
    // built by hand. The negative fade durations must be 0, not a cue's usual 1000, and the
    // missing intensity is 0.
    Cue odd;
    odd.SetName(L"o");
    odd.SetId(5);
    odd.SetIntensity(0);
    odd.SetSyncMode(CueSyncMode::kHalt);
    odd.SetFadeInDuration(0);
    odd.SetFadeOutDuration(0);
    EXPECT_EQ(list.GetCue(5), odd);

    const std::string log = LogText();
    // Each repair has to leave its own message with the rejected value; the streamed text names
    // the one that is absent.
    for (const char* message :
         {"Cue list looping in is invalid 3", "Cue is missing sync mode", "Cue is missing name",
          "Cue hold is invalid 2", "Cue intensity is invalid 150", "Cue patch index is invalid 64",
          "Cue visual preset index is invalid 128", "Cue time offset is invalid -3", "Cue duration is invalid -5",
          "Cue fade in is invalid 3", "Cue fade out is invalid -1", "Cue fade in duration is invalid -6",
          "Cue fade out duration is invalid -2", "Cue timecode is invalid -7", "Cue patch index is invalid -2"}) {
        EXPECT_NE(log.find(message), std::string::npos) << message;
    }
}

// Three failing loads run on the same set: no file, broken XML and a wrong root element. The names
// are checked after the third, which covers all of them.
TEST_F(CueListServiceTest, UnusableFilesChangeNothingAndAreKeptAside)
{
    CueListSet set;
    set.AddCueList(CueList(L"Mine"));
    EXPECT_FALSE(CueListService::Load(set));
    WriteFile("<cue_lists><cue_list name=\"x\"");
    EXPECT_FALSE(CueListService::Load(set));
    EXPECT_TRUE(fs::exists(library_ / "CueLists.xml.bad"));
    // Well-formed XML, but with another root element. As CueLists.xml.bad is taken by the file
    // before, this one is kept under the next number instead of replacing it.
    WriteFile("<lists />");
    EXPECT_FALSE(CueListService::Load(set));
    EXPECT_TRUE(fs::exists(library_ / "CueLists.xml.bad.1"));
    EXPECT_EQ(set.GetCueListNames(), std::vector<std::wstring>{L"Mine"});

    // The file's UTF-8 and big-endian forms read too; the display flag
    // defaults to on.
    WriteFile("\xFE\xFF" + std::string("\0<\0c\0u\0e\0_\0l\0i\0s\0t\0s\0/\0>", 24));
    // The text above contains zero bytes, so its length is given: 12 characters of two bytes make
    // 24. Without it the string would end at the first zero.
    CueListSet other;
    EXPECT_TRUE(CueListService::Load(other));
    EXPECT_TRUE(other.GetDisplayNames());
}

TEST_F(CueListServiceTest, TheAutoStartListWinsOverTheFile)
{
    // Three lists are needed so that the preference's index 2 names an existing one, while the
    // file asks for index 0.
    WriteFile("<cue_lists active_cue_list_index=\"0\" display_name=\"0\">"
              "<cue_list name=\"A\" /><cue_list name=\"B\" /><cue_list name=\"C\" /></cue_lists>");
    // The whole record is read, changed and set again, which leaves the other preferences as they
    // are.
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.autoStartCueList = true;
    record.autoStartCueListIndex = 2;
    Preferences::Instance()->SetSettings(record);
    const CueListSet set = LoadSet();
    EXPECT_EQ(set.GetActiveCueListIndex(), 2u);
    // The preference overrides the active index only; the display flag still comes from the file.
    EXPECT_FALSE(set.GetDisplayNames());
}

} // namespace
