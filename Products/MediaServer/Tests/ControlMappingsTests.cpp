/*
 * Drives ControlMappings through its whole life: reading XML, saving, loading back, matching input
 * events and clearing bindings. Most tests start from a fixture file or a short XML text, then
 * look at the resulting set, at the exact text that Save writes, or at the log. The helpers of the
 * first test class build the XML and do the round trip through the test's own directory, so the
 * fixture files are not written to. A second test class puts a library folder into the preferences
 * and runs the load and save calls that take no path. Log checks depend on order: NewLogLines is
 * called before a step to discard older lines, then after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "MappingTestSupport.h"
#include "Model/ControlMappings.h"
#include "Model/Preferences.h"
#include "System/Path.h"
#include "ZelTest/NoFreeDescriptor.h"
#include "System/ZelResourcesService.h"
#include "Zip/ZelZip.h"

namespace {

namespace fs = std::filesystem;

// The base fixture supplies dir_, the directory in which files written by a test land. The static
// helpers keep no state, while SavedText and SavedAndLoaded each write to a fixed name in dir_, so
// a second call replaces the file of the first.
class ControlMappingsTest : public MappingTest {
protected:
    void TearDown() override
    {
        // Runs after every test here, although a single test creates the service, so Release is
        // also called when there is nothing to release. The service goes before the base fixture
        // is torn down.
        ZelResourcesService::Release();
        MappingTest::TearDown();
    }

    static fs::path Fixture(const char* name) { return DataFile("ControlMappings") / name; }

    static ControlMappings LoadFixture(const char* name)
    {
        ControlMappings mappings;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one. After a failed load the caller therefore still gets a set,
        // and the file name in the message tells which fixture it was.
        EXPECT_TRUE(mappings.LoadFile(Fixture(name).wstring())) << name;
        return mappings;
    }

    static ControlMappings ReadText(std::string_view xml)
    {
        ControlMappings mappings;
        // The temporary XmlSnippet lives until the end of the full expression, so its document is
        // there for the whole Read call. Keeping the result of Document() for a later statement
        // would outlive the snippet.
        EXPECT_TRUE(mappings.Read(XmlSnippet(xml).Document())) << xml;
        return mappings;
    }

    // What Save writes for the set.
    std::string SavedText(const ControlMappings& mappings)
    {
        // The file stays in dir_ after the call. SavedFileLayout relies on that name when it reads
        // the description back from saved.xml.
        const fs::path file = dir_.path() / "saved.xml";
        EXPECT_TRUE(mappings.Save(file.wstring()));
        return ZelTest::ReadFileBytes(file);
    }

    ControlMappings SavedAndLoaded(const ControlMappings& mappings)
    {
        // Uses another name than SavedText, so a round trip leaves saved.xml as it was.
        const fs::path file = dir_.path() / "reloaded.xml";
        EXPECT_TRUE(mappings.Save(file.wstring()));
        ControlMappings reloaded;
        EXPECT_TRUE(reloaded.LoadFile(file.wstring()));
        return reloaded;
    }

    // The same description, range, saved controls in order, and for each
    // patch index the same cells (by cell index).
    static void ExpectSameSet(const ControlMappings& a, const ControlMappings& b)
    {
        EXPECT_EQ(a.GetDescription(), b.GetDescription());
        EXPECT_EQ(a.GetPatchSelectorControllerRange(), b.GetPatchSelectorControllerRange());
        // Only the controls that survive a save are compared. The fixture set holds 4 controls and
        // its reloaded copy 3, and the two must still count as the same set.
        EXPECT_EQ(SavedControls(a), SavedControls(b));
        EXPECT_EQ(a.GetPatches().size(), b.GetPatches().size());
        for (int32_t patchIndex = 0; patchIndex < PatchMapping::kPatchCount; ++patchIndex) {
            const PatchMapping* left = a.FindPatch(patchIndex);
            const PatchMapping* right = b.FindPatch(patchIndex);
            // A failed ASSERT leaves this helper only, and the calling test goes on. The check
            // also ensures that right is not null once left is known to be present.
            ASSERT_EQ(left == nullptr, right == nullptr) << "patch " << patchIndex;
            if (left == nullptr) {
                continue;
            }
            // Cells are looked up by index because their order may differ after a reload, where
            // cells taken from the default patch are added to a patch's own. The equal count
            // catches a cell that exists on the right side only.
            EXPECT_EQ(left->GetCellMappings().size(), right->GetCellMappings().size()) << "patch " << patchIndex;
            for (const CellMapping& cell : left->GetCellMappings()) {
                const CellMapping* other = right->FindCellMapping(cell.GetCellIndex());
                EXPECT_TRUE(other != nullptr && *other == cell)
                    << "patch " << patchIndex << " cell " << cell.GetCellIndex();
            }
        }
    }

    // Applies the rule by which Save drops controls: one without a target or without any binding
    // is left out. The order of the others is kept, so comparing two results also compares order.
    static std::vector<ControlMappingEntry> SavedControls(const ControlMappings& mappings)
    {
        std::vector<ControlMappingEntry> controls;
        for (const ControlMappingEntry& control : mappings.GetControls()) {
            if (control.HasTarget() && control.IsMapped()) {
                controls.push_back(control);
            }
        }
        return controls;
    }

    static std::vector<int> CellIndexes(const PatchMapping* patch)
    {
        std::vector<int> indexes;
        // A null patch gives an empty list, so a test that compares indexes fails with a readable
        // difference instead of crashing on a missing patch.
        if (patch != nullptr) {
            for (const CellMapping& cell : patch->GetCellMappings()) {
                indexes.push_back(cell.GetCellIndex());
            }
        }
        return indexes;
    }

    // Builds a cell that counts as bound, since it has both a target and a MIDI channel.
    // BoundCell(1, 41) is cell 1 with INTENSITY on "midi:all:0:note:41". The note lets a test tell
    // apart two cells with the same index.
    static std::string BoundCell(int index, int note = 60)
    {
        return "<Cell><Index>" + std::to_string(index) +
            "</Index><Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:note:" + std::to_string(note) +
            "</Channel></Midi></Control></Cell>";
    }

    // The index is written as given, without a range check, so tests can also produce a patch that
    // the reader has to skip, such as 70.
    static std::string IndexedPatch(int index, const std::string& cells)
    {
        return "<Patch><Index>" + std::to_string(index) + "</Index>" + cells + "</Patch>";
    }
};

TEST_F(ControlMappingsTest, AnOldShowFileLoads)
{
    const ControlMappings mappings = LoadFixture("Controls.xml");
    EXPECT_EQ(mappings.GetDescription(), "Stage left desk");
    EXPECT_EQ(mappings.GetPatchSelectorControllerRange(), 32);

    // The control without a target is held too.
    ASSERT_EQ(mappings.GetControls().size(), 4u);
    const ControlMappingEntry* brightness = mappings.FindControl("BRIGHTNESS");
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->GetMidiMapping().min, 0.25f);
    EXPECT_EQ(brightness->GetMidiMapping().sensitivity, 0.5f);
    EXPECT_TRUE(mappings.FindControl("BLACKOUT")->GetKeyboardMapping().latch);
    EXPECT_FALSE(mappings.FindControl("CUEPLAYERPLAY")->GetDmxMapping().active);
    // BLACKOUT is in the set, but the beginning of a name is not enough to find a control.
    EXPECT_EQ(mappings.FindControl("BLACK"), nullptr);

    // Every patch takes the default cells it does not override; patch 3
    // overrides cell 1 with an empty cell.
    EXPECT_EQ(mappings.GetPatches().size(), 64u);
    EXPECT_EQ(CellIndexes(mappings.FindPatch(0)), (std::vector<int>{0, 1}));
    // The order shows how the patch was filled: its own cell 5 comes first, then default cell 0 is
    // added. Cell 1 is in the default patch too, but the empty override keeps it out.
    EXPECT_EQ(CellIndexes(mappings.FindPatch(3)), (std::vector<int>{5, 0}));
    ASSERT_EQ(mappings.GetPatchCellParameterMappings(3, 5).size(), 1u);
    EXPECT_EQ(mappings.GetPatchCellParameterMappings(3, 5)[0].GetEntry().GetTarget(), "SPEED");
    EXPECT_TRUE(mappings.GetPatchCellParameterMappings(3, 0).empty());
    // An index past the 64 patches gives an empty list, so callers need no range check of their
    // own.
    EXPECT_TRUE(mappings.GetPatchCellParameterMappings(70, 5).empty());
    // Patch 9 overrides default cell 0 with an inactive binding. The cell is kept and still has
    // its target, unlike the empty cell of patch 3, which disappears.
    EXPECT_FALSE(mappings.FindPatchCellMapping(9, 0)->FindTarget("INTENSITY")->GetMidiMapping().active);
    EXPECT_TRUE(mappings.FindPatchCellMapping(8, 0)->FindTarget("INTENSITY")->GetMidiMapping().active);

    // A patch without an index is reported with its line number and does not make the whole load
    // fail.
    EXPECT_NE(NewLogLines().find("Tag Patch at line 100 has no index child"), std::string::npos);
}

TEST_F(ControlMappingsTest, SavedShowLoadsBackEqualAndSavesTheSameBytes)
{
    const ControlMappings original = LoadFixture("Controls.xml");
    // The text is taken from the loaded set first, then compared with the text of the reloaded
    // one. Equal bytes mean that saving has settled after one round, although the control without
    // a target was lost on the way.
    const std::string saved = SavedText(original);
    const ControlMappings reloaded = SavedAndLoaded(original);
    ExpectSameSet(original, reloaded);
    EXPECT_EQ(original.GetControls().size(), 4u);
    EXPECT_EQ(reloaded.GetControls().size(), 3u);
    EXPECT_EQ(SavedText(reloaded), saved);

    // Compressed: the default patch and the two patches that differ from it.
    EXPECT_EQ(CountOccurrences(saved, "<Patch>"), 3) << saved;
    EXPECT_NE(saved.find("<DefaultPatch>"), std::string::npos);
    // Three controls (the one without a target is dropped), three default
    // cell controls, two in patch 3 and one in patch 9.
    EXPECT_EQ(CountOccurrences(saved, "<Target>"), 3 + 3 + 2 + 1) << saved;
}

TEST_F(ControlMappingsTest, ADisabledCellBindingSurvivesSavingAgainstTheDefaultPatch)
{
    const ControlMappings reloaded = SavedAndLoaded(LoadFixture("Controls.xml"));
    // The second round starts from a set that was itself read from a compressed file. If patch 9
    // were taken as equal to the default patch in either save, the reload would fill cell 0 from
    // the default and the binding would be active again.
    const ControlMappings twice = SavedAndLoaded(reloaded);
    for (const ControlMappings* mappings : {&reloaded, &twice}) {
        const CellMapping* disabled = mappings->FindPatchCellMapping(9, 0);
        ASSERT_NE(disabled, nullptr);
        EXPECT_FALSE(disabled->FindTarget("INTENSITY")->GetMidiMapping().active);
        // Patch 10 is the counter check: it takes cell 0 from the default patch, so the inactive
        // state of patch 9 must not have spread into the default.
        EXPECT_TRUE(mappings->FindPatchCellMapping(10, 0)->FindTarget("INTENSITY")->GetMidiMapping().active);
    }
}

TEST_F(ControlMappingsTest, SavedFileLayout)
{
    // BRIGHTNESS has a target but no input bound to it, so it is read and then missing from the
    // saved text. No range is given either, and the saved file states the value 64 in full.
    ControlMappings mappings = ReadText("<Controls><Description>A &amp; B</Description>"
                                        "<Control><Target>BLACKOUT</Target>"
                                        "<Keyboard><Channel>keyboard:0:B</Channel></Keyboard></Control>"
                                        "<Control><Target>BRIGHTNESS</Target></Control></Controls>");
    EXPECT_EQ(mappings.GetDescription(), "A & B");
    EXPECT_EQ(SavedText(mappings), "<Controls>\n"
                                   "    <Description>A &amp; B</Description>\n"
                                   "    <PatchSelectorControllerRange>64</PatchSelectorControllerRange>\n"
                                   "    <Control>\n"
                                   "        <Target>BLACKOUT</Target>\n"
                                   "        <Keyboard>\n"
                                   "            <Channel>keyboard:0:B</Channel>\n"
                                   "        </Keyboard>\n"
                                   "    </Control>\n"
                                   "    <Patches/>\n"
                                   "</Controls>\n");

    // An empty description is still an element that the template list reads.
    mappings.SetDescription("");
    // Called for the file it writes; the returned text is not needed. ReadDescription then opens
    // that same saved.xml.
    SavedText(mappings);
    bool valid = false;
    EXPECT_EQ(ControlMappings::ReadDescription(Path((dir_.path() / "saved.xml").wstring()), valid), "");
    EXPECT_TRUE(valid);
}

TEST_F(ControlMappingsTest, TheTemplateListTakesAnEmptyDescriptionWrittenEitherWay)
{
    // Covers the self-closed element with and without a blank before the slash, and the pair of
    // tags. In each case the description is present but empty, so valid must be true, which sets
    // it apart from a file with no description.
    for (const char* text : {"<Controls><Description/></Controls>", "<Controls><Description /></Controls>",
                             "<Controls><Description></Description></Controls>"}) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "empty.jyrt", text));
        bool valid = false;
        EXPECT_EQ(ControlMappings::ReadDescription(Path((dir_.path() / "empty.jyrt").wstring()), valid), "") << text;
        EXPECT_TRUE(valid) << text;
    }
}

TEST_F(ControlMappingsTest, PatchSelectorControllerRangeTakesOnlyItsThreeValues)
{
    struct Row {
        const char* text;
        int32_t range;
    };
    // A number that is not on the list is not rounded to a neighbour: 48 gives 64, not 32. Text
    // that is no number and an empty element end at 64 as well, and the read still succeeds.
    for (const Row& row : {Row{"16", 16}, Row{"32", 32}, Row{"64", 64}, Row{"48", 64}, Row{"x", 64}, Row{"", 64}}) {
        const ControlMappings mappings = ReadText(std::string("<Controls><Description/><PatchSelectorControllerRange>") +
                                                  row.text + "</PatchSelectorControllerRange></Controls>");
        EXPECT_EQ(mappings.GetPatchSelectorControllerRange(), row.range) << row.text;
    }
}

TEST_F(ControlMappingsTest, ADefaultPatchAloneFillsEveryPatchAndIsSavedAlone)
{
    const ControlMappings mappings = ReadText("<Controls><Description/><DefaultPatch><Patch>" + BoundCell(0) +
                                              BoundCell(7) + "</Patch></DefaultPatch><Patches/></Controls>");
    // The patches element is empty, so all 64 patches come from the default alone.
    ASSERT_EQ(mappings.GetPatches().size(), 64u);
    for (int index = 0; index < 64; ++index) {
        EXPECT_EQ(CellIndexes(mappings.FindPatch(index)), (std::vector<int>{0, 7})) << index;
    }
    const std::string saved = SavedText(mappings);
    EXPECT_NE(saved.find("<DefaultPatch>"), std::string::npos);
    // The one match is the patch inside the default patch element. Since the 64 patches equal the
    // default, none is written on its own and the patches element stays empty.
    EXPECT_EQ(CountOccurrences(saved, "<Patch>"), 1) << saved;
    EXPECT_NE(saved.find("<Patches/>"), std::string::npos) << saved;
}

TEST_F(ControlMappingsTest, PatchesWithoutBindingsAreDropped)
{
    // Cell 2 of patch 4 names a target but has no input, so the patch holds nothing bound and is
    // dropped. There is no default patch in this text, so the other indexes are not filled and one
    // patch remains.
    const ControlMappings mappings = ReadText(
        "<Controls><Description/><Patches>" +
        IndexedPatch(4, "<Cell><Index>2</Index><Control><Target>INTENSITY</Target></Control></Cell>") +
        IndexedPatch(6, BoundCell(1)) + "</Patches></Controls>");
    EXPECT_EQ(mappings.FindPatch(4), nullptr);
    EXPECT_EQ(CellIndexes(mappings.FindPatch(6)), (std::vector<int>{1}));
    EXPECT_EQ(mappings.GetPatches().size(), 1u);
}

TEST_F(ControlMappingsTest, OfTwoPatchesWithOneIndexOnlyTheFirstCounts)
{
    const ControlMappings mappings = ReadText("<Controls><Description/><Patches>" + IndexedPatch(2, BoundCell(1, 40)) +
                                              IndexedPatch(2, BoundCell(1, 41)) + "</Patches></Controls>");
    // Without a default patch both entries stay in the set, but lookup by index returns the first,
    // with note 40. Save writes that one alone, so the size of the set can differ from the number
    // of patches in the file.
    EXPECT_EQ(mappings.GetPatches().size(), 2u);
    EXPECT_EQ(mappings.FindPatchCellMapping(2, 1)->FindTarget("INTENSITY")->GetMidiMapping().number, 40);
    const std::string saved = SavedText(mappings);
    EXPECT_EQ(CountOccurrences(saved, "<Patch>"), 1) << saved;
    EXPECT_EQ(saved.find("note:41"), std::string::npos);
}

TEST_F(ControlMappingsTest, APatchIndexGivenTwiceWithADefaultPatchStillFillsEveryPatch)
{
    // The set has room for 64 patches. If both entries for index 1 stayed, 62 places would be left
    // for the 63 other indexes, and the last one would miss default cell 0. So the second entry
    // must not take a place here.
    const ControlMappings mappings =
        ReadText("<Controls><Description/><DefaultPatch><Patch>" + BoundCell(0) + "</Patch></DefaultPatch><Patches>" +
                 IndexedPatch(1, BoundCell(3, 40)) + IndexedPatch(1, BoundCell(3, 41)) + "</Patches></Controls>");
    ASSERT_EQ(mappings.GetPatches().size(), 64u);
    EXPECT_EQ(mappings.FindPatchCellMapping(1, 3)->FindTarget("INTENSITY")->GetMidiMapping().number, 40);
    for (int index = 0; index < 64; ++index) {
        EXPECT_NE(mappings.FindPatchCellMapping(index, 0), nullptr) << index;
    }
}

TEST_F(ControlMappingsTest, APatchThatLacksADefaultCellIsSavedWithAnEmptyCell)
{
    // The empty cell 3 in patch 5 keeps the default cell out. That leaves the patch without
    // bindings, so it is dropped and 63 of the 64 remain.
    const ControlMappings mappings = ReadText("<Controls><Description/><DefaultPatch><Patch>" + BoundCell(3) +
                                              "</Patch></DefaultPatch><Patches>" +
                                              IndexedPatch(5, "<Cell><Index>3</Index></Cell>") +
                                              "</Patches></Controls>");
    EXPECT_EQ(mappings.GetPatches().size(), 63u);
    EXPECT_EQ(mappings.FindPatch(5), nullptr);

    const std::string saved = SavedText(mappings);
    EXPECT_NE(saved.find("<DefaultPatch>"), std::string::npos);
    // Although patch 5 is not in the set, it must be written with an empty cell 3. Without that
    // entry the reload would fill patch 5 from the default patch and bring back a binding that had
    // been taken away.
    EXPECT_NE(saved.find("<Patch>\n            <Index>5</Index>\n            <Cell>\n"
                         "                <Index>3</Index>\n            </Cell>\n        </Patch>"),
              std::string::npos)
        << saved;
    EXPECT_EQ(CountOccurrences(saved, "<Patch>"), 2);

    const ControlMappings reloaded = SavedAndLoaded(mappings);
    EXPECT_EQ(reloaded.FindPatch(5), nullptr);
    EXPECT_EQ(CellIndexes(reloaded.FindPatch(6)), (std::vector<int>{3}));
}

TEST_F(ControlMappingsTest, TheDefaultCellIsTheMostCommonOneWhenAtLeastAsManyShareItAsLackIt)
{
    // Each row fills patches from index 0 upward with the same cell. With 32 holding it, 32 lack
    // it, and the tie goes to the default. With 31 holding it, 33 lack it, and the cell stays out.
    struct Row {
        int holding;  // patches 0 .. holding-1 hold cell 3
        bool becomesDefault;
    };
    for (const Row& row : {Row{64, true}, Row{32, true}, Row{31, false}, Row{1, false}}) {
        std::string patches;
        for (int index = 0; index < row.holding; ++index) {
            patches += IndexedPatch(index, BoundCell(3));
        }
        const ControlMappings mappings = ReadText("<Controls><Description/><Patches>" + patches + "</Patches></Controls>");
        EXPECT_EQ(mappings.BuildDefaultPatch().HasCellMapping(3), row.becomesDefault) << row.holding;
        // The round trip must hold on both sides of the limit: the default patch changes how the
        // file is written, not what the set contains.
        ExpectSameSet(mappings, SavedAndLoaded(mappings));
    }

    // Two groups of 32: the first one met wins.
    std::string patches;
    // Patches 0 to 31 hold note 70 and patches 32 to 63 hold note 71, so the two versions are
    // equally common. Note 70 is met first, at patch 0.
    for (int index = 0; index < 64; ++index) {
        patches += IndexedPatch(index, BoundCell(3, index < 32 ? 70 : 71));
    }
    const ControlMappings split = ReadText("<Controls><Description/><Patches>" + patches + "</Patches></Controls>");
    const PatchMapping defaults = split.BuildDefaultPatch();
    ASSERT_TRUE(defaults.HasCellMapping(3));
    EXPECT_EQ(defaults.FindCellMapping(3)->FindTarget("INTENSITY")->GetMidiMapping().number, 70);
    // The 32 patches with note 71 now differ from the default and have to keep their own cell
    // through the save.
    ExpectSameSet(split, SavedAndLoaded(split));
}

TEST_F(ControlMappingsTest, AFailedSaveKeepsThePreviousFileByteForByte)
{
    const fs::path file = dir_.path() / "Controls.xml";
    ControlMappings mappings = LoadFixture("Controls.xml");
    // Writes a good file into the test directory first; its bytes are what the failed save below
    // must leave in place.
    ASSERT_TRUE(mappings.Save(file.wstring()));
    const std::string before = ZelTest::ReadFileBytes(file);

    // The temporary file beside the target cannot be made.
    mappings.SetDescription("changed");
    // Discards the lines logged so far, so the message found later comes from the failed save.
    NewLogLines();
    // Starts as true, so the check below fails if the call does not run or reports success.
    bool saved = true;
    ASSERT_TRUE(ZelTest::WithNoFreeDescriptor([&] { saved = mappings.Save(file.wstring()); }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(ZelTest::ReadFileBytes(file), before);
    EXPECT_NE(NewLogLines().find("Could not save the control mappings to " + file.string()), std::string::npos);

    // Save does not create a missing parent folder. It fails and leaves no folder behind.
    EXPECT_FALSE(mappings.Save((dir_.path() / "missing" / "Controls.xml").wstring()));
    EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(ControlMappingsTest, FilesThatCannotBeReadLeaveTheSetUnchanged)
{
    struct Row {
        const char* content; // null: no file
        const char* message;
    };
    // The rows follow the stages of a load: file present, text parsed, root tag found, description
    // found. Each stage has its own message, and an empty file counts as a parse error, not as a
    // missing file.
    for (const Row& row : {Row{nullptr, "Control mappings file not found"},
                           Row{"<Controls><Description>", "Error parsing control mappings file"},
                           Row{"", "Error parsing control mappings file"},
                           Row{"<Other><Description/></Other>", "Could not find control mappings tag"},
                           Row{"<Controls><Control/></Controls>", "Could not find description tag"}}) {
        const fs::path file = dir_.path() / "broken.xml";
        // Clears what the previous row wrote. Removing a file that does not exist is no error,
        // which matters for the first row.
        fs::remove(file);
        if (row.content != nullptr) {
            ASSERT_TRUE(ZelTest::WriteFileBytes(file, row.content));
        }
        ControlMappings mappings;
        // A load that stored anything before it failed would replace this text. The last row also
        // has a control in it, which must not reach the set either.
        mappings.SetDescription("kept");
        EXPECT_FALSE(mappings.LoadFile(file.wstring()));
        EXPECT_EQ(mappings.GetDescription(), "kept");
        EXPECT_TRUE(mappings.GetControls().empty());
        EXPECT_NE(NewLogLines().find(row.message), std::string::npos) << (row.content ? row.content : "(none)");
    }

    ControlMappings mappings;
    // A folder at the given path is treated like a missing file.
    EXPECT_FALSE(mappings.LoadFile(dir_.path().wstring()));
    EXPECT_NE(NewLogLines().find("Control mappings file not found"), std::string::npos);
}

TEST_F(ControlMappingsTest, MorePatchesThanTheSetHoldsAreRefused)
{
    std::string patches;
    for (int index = 0; index < 64; ++index) {
        patches += IndexedPatch(index, BoundCell(0));
    }
    patches += IndexedPatch(70, BoundCell(0)); // skipped: bad index
    // Index 0 is valid although it is used twice, so this is the 65th patch that would need a
    // place. The one with index 70 is skipped earlier and does not count towards the limit.
    patches += IndexedPatch(0, BoundCell(1));
    ControlMappings mappings;
    // Too many patches do not make the read fail. The result is true, the first 64 are kept, and
    // the log line and LeftPatchesOut tell of the rest.
    EXPECT_TRUE(mappings.Read(XmlSnippet("<Controls><Description/><Patches>" + patches + "</Patches></Controls>")
                                  .Document()));
    EXPECT_EQ(mappings.GetPatches().size(), 64u);
    EXPECT_NE(NewLogLines().find("Control mappings hold more than 64 patches"), std::string::npos);
    EXPECT_TRUE(mappings.LeftPatchesOut());

    // The mark tells of the last read only: with room made, one more fits.
    mappings.ErasePatch(5);
    EXPECT_TRUE(mappings.Read(XmlSnippet("<Controls><Description/><Patches>" + IndexedPatch(5, BoundCell(0)) +
                                         "</Patches></Controls>")
                                  .Document()));
    EXPECT_EQ(mappings.GetPatches().size(), 64u);
    EXPECT_FALSE(mappings.LeftPatchesOut());
}

TEST_F(ControlMappingsTest, ControllerTemplatesLoadFromDisk)
{
    const Path file(Fixture("Templates/Faders.jyrt").wstring());
    ControlMappings mappings;
    // Load takes a Path, which may point to a file on disk or, as in the next test, to an entry in
    // an archive.
    ASSERT_TRUE(mappings.Load(file));
    EXPECT_EQ(mappings.GetDescription(), "Eight faders, cue buttons on notes");
    EXPECT_EQ(mappings.GetPatchSelectorControllerRange(), 16);
    EXPECT_EQ(mappings.GetControls().size(), 2u);
    EXPECT_EQ(mappings.GetPatches().size(), 64u);

    bool valid = false;
    EXPECT_EQ(ControlMappings::ReadDescription(file, valid), "Eight faders, cue buttons on notes");
    EXPECT_TRUE(valid);
}

TEST_F(ControlMappingsTest, ControllerTemplatesLoadFromTheResourceArchive)
{
    const fs::path pack = dir_.path() / "pack";
    const fs::path resources = dir_.path() / "Resources";
    fs::create_directories(pack / "Templates");
    fs::create_directories(resources);
    fs::copy_file(Fixture("Templates/Faders.jyrt"), pack / "Templates" / "Faders.jyrt");
    // An entry that exists but has no content, used below to show that it is handled like one that
    // is missing.
    ASSERT_TRUE(ZelTest::WriteFileBytes(pack / "Templates" / "Empty.jyrt", ""));
    ASSERT_TRUE(Zel::Zip::CompressFolder(pack.string(), (resources / "resources.dat").string()));
    // The alias has to be set before the archive is added, because the archive's own path is
    // written with it.
    Path::SetAlias(L"res", resources.wstring());
    ZelResourcesService::Create();
    ZelResourcesService::Get()->AddArchive(Path(L"res:resources.dat"));

    const Path entry(L"res:Templates/Faders.jyrt", true);
    // Makes sure the entry was found in the archive. The template was not copied into the
    // resources folder, so the load that follows cannot be served from a loose file.
    ASSERT_TRUE(entry.IsInArchive());
    ControlMappings fromArchive;
    ASSERT_TRUE(fromArchive.Load(entry));
    ExpectSameSet(fromArchive, LoadFixture("Templates/Faders.jyrt"));

    bool valid = false;
    EXPECT_EQ(ControlMappings::ReadDescription(entry, valid), "Eight faders, cue buttons on notes");
    EXPECT_TRUE(valid);

    const Path empty(L"res:Templates/Empty.jyrt", true);
    ASSERT_TRUE(empty.IsInArchive());
    NewLogLines();
    // valid is still true from the call before, so the check for false shows that ReadDescription
    // sets it on failure too.
    EXPECT_EQ(ControlMappings::ReadDescription(empty, valid), "");
    EXPECT_FALSE(valid);
    EXPECT_FALSE(ControlMappings().Load(empty));
    // Holds the lines of both calls above, ReadDescription and Load, since the log was last
    // emptied before them.
    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Control mappings file res:Templates/Empty.jyrt not found in resources"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Control mappings file not found"), std::string::npos) << logged;
}

TEST_F(ControlMappingsTest, DescriptionsAreReadWithoutParsing)
{
    struct Row {
        std::string content;
        bool valid;
        std::string description;
    };
    // The text is returned as it stands in the file, so "&amp;" is not decoded, whereas a full
    // read of the same text gives "&". The closing root tag is not needed. A comment before or
    // inside the root, a description ahead of the root, or one behind 4100 blanks makes the file
    // invalid, while a line break and four blanks are accepted.
    const std::vector<Row> rows = {
        {"<Controls>\n    <Description>Sixteen faders</Description>\n</Controls>", true, "Sixteen faders"},
        {"<Controls><Description>A &amp; B</Description><!-- later -->", true, "A &amp; B"},
        {"<Controls><Description /></Controls>", true, ""},
        {"<Controls><Description></Description></Controls>", true, ""},
        {"<!-- first -->\n<Controls><Description>D</Description></Controls>", false, ""},
        {"<Controls><!-- c --><Description>D</Description></Controls>", false, ""},
        {"<Description>D</Description><Controls>", false, ""},
        {"<Controls>" + std::string(4100, ' ') + "<Description>D</Description>", false, ""},
        {"", false, ""},
    };
    for (const Row& row : rows) {
        const fs::path file = dir_.path() / "template.jyrt";
        ASSERT_TRUE(ZelTest::WriteFileBytes(file, row.content));
        // Starts as the opposite of the expected value, so a call that leaves it untouched fails
        // the check.
        bool valid = !row.valid;
        EXPECT_EQ(ControlMappings::ReadDescription(Path(file.wstring()), valid), row.description) << row.content;
        EXPECT_EQ(valid, row.valid) << row.content;
    }

    bool valid = true;
    NewLogLines();
    EXPECT_EQ(ControlMappings::ReadDescription(Path((dir_.path() / "none.jyrt").wstring()), valid), "");
    EXPECT_FALSE(valid);
    // A missing file is reported through valid alone. The log stays empty, unlike in a failed
    // Load.
    EXPECT_EQ(NewLogLines(), "");
}

TEST_F(ControlMappingsTest, ControlDisplayNames)
{
    struct Row {
        const char* keyword;
        const char* name;
    };
    // Some names cannot be derived from the keyword: INTENSITY is shown as "Trigger" and
    // MOVIEPLAYPAUSE as "Pause".
    for (const Row& row : {Row{"INTENSITY", "Trigger"}, Row{"CUEPLAYERCONTROLS", "Controls"},
                           Row{"MOVIEPLAYPAUSE", "Pause"}, Row{"CUEPLAYERTOGGLEPLAYPAUSE", "Toggle Play / Pause"},
                           Row{"STRANDELMERGERINTENSITY", "Strandel Merger Intensity"},
                           Row{"BRIGHTNESS", "Brightness"}}) {
        EXPECT_EQ(ControlMappings::GetControlDisplayName(row.keyword), row.name) << row.keyword;
    }
    EXPECT_EQ(NewLogLines(), "");
    // Keywords must match exactly, with the same case and no blank at the end. Each unknown one
    // gives an empty name and logs its own line, since the log is emptied on every pass.
    for (const char* unknown : {"brightness", "BRIGHTNESS ", ""}) {
        EXPECT_EQ(ControlMappings::GetControlDisplayName(unknown), "") << unknown;
        EXPECT_NE(NewLogLines().find("Unsupported control type"), std::string::npos) << unknown;
    }
}

TEST_F(ControlMappingsTest, UpdateControlKeepsOnlyBoundControls)
{
    ControlMappings mappings = LoadFixture("Controls.xml");
    ControlMappingEntry blackout = ControlMappingEntry::ControlMappingEntryForTarget("BLACKOUT", 8);
    // An entry with no input bound removes the control of that name, so 4 controls become 3. The
    // second call finds nothing to remove and changes nothing.
    mappings.UpdateControl(blackout);
    EXPECT_EQ(mappings.FindControl("BLACKOUT"), nullptr);
    mappings.UpdateControl(blackout);
    EXPECT_EQ(mappings.GetControls().size(), 3u);

    blackout.GetDmxMapping().SetChannel(99);
    // Now that a DMX channel is set, the control is added at the end. Updating it again with
    // channel 98 replaces that entry, so the count is 4 and not 5.
    mappings.UpdateControl(blackout);
    ASSERT_NE(mappings.FindControl("BLACKOUT"), nullptr);
    blackout.GetDmxMapping().SetChannel(98);
    mappings.UpdateControl(blackout);
    EXPECT_EQ(mappings.FindControl("BLACKOUT")->GetDmxMapping().dmxChannel, 98);
    EXPECT_EQ(mappings.GetControls().size(), 4u);
    EXPECT_EQ(mappings.GetControls().back().GetTarget(), "BLACKOUT");
}

TEST_F(ControlMappingsTest, MatchesListControlsAndCellsOnTheSameInput)
{
    const ControlMappings mappings = LoadFixture("Controls.xml");

    MidiMapping note;
    ASSERT_TRUE(note.ParseChannelName("midi:all:omni:note:60"));
    const std::unique_ptr<ControlMatches> matches = mappings.MatchMidiEvent(note);
    EXPECT_TRUE(matches->controlNames.empty());
    // Every patch but 9, whose cell 0 is disabled.
    ASSERT_EQ(matches->patches.size(), 63u);
    // The binding in patch 9 is inactive and must not match, although cell 0 is still there.
    EXPECT_TRUE(std::none_of(matches->patches.begin(), matches->patches.end(),
                             [](const PatchMatch& patch) { return patch.patchIndex == 9; }));
    ASSERT_EQ(matches->patches[0].cells.size(), 1u);
    EXPECT_EQ(matches->patches[0].cells[0].cellIndex, 0);
    EXPECT_EQ(matches->patches[0].cells[0].targets[0], "INTENSITY");

    const std::unique_ptr<ControlMatches> keys = mappings.MatchKeyboardEvent(KeyboardMapping("B", 1));
    // The names are copied into a vector so that the whole list can be compared at once: BLACKOUT
    // and nothing else.
    EXPECT_EQ(std::vector<std::string>(keys->controlNames.begin(), keys->controlNames.end()),
              (std::vector<std::string>{"BLACKOUT"}));
    EXPECT_TRUE(keys->patches.empty());

    DmxMapping dmx;
    dmx.SetChannel(12);
    dmx.active = false;
    // The event is marked inactive, and one control is still listed for channel 12.
    EXPECT_EQ(mappings.MatchDmxEvent(dmx)->controlNames.size(), 1u);
}

TEST_F(ControlMappingsTest, ClearingOneKindOfBindingKeepsTheRest)
{
    ControlMappings mappings = LoadFixture("Controls.xml");
    EXPECT_TRUE(mappings.HasMidiBindings());
    EXPECT_TRUE(mappings.HasKeyboardBindings());
    EXPECT_TRUE(mappings.HasDmxBindings());
    EXPECT_TRUE(mappings.HasPatchBindings());

    mappings.ClearDmxBindings();
    EXPECT_FALSE(mappings.HasDmxBindings());
    // Clearing takes the DMX inputs out of the controls but keeps the controls themselves, so the
    // count does not change.
    EXPECT_EQ(mappings.GetControls().size(), 4u);
    mappings.ResetPatchMappings();
    EXPECT_FALSE(mappings.HasPatchBindings());
    mappings.ClearKeyboardBindings();
    EXPECT_FALSE(mappings.HasKeyboardBindings());
    // The patches are already reset at this point, so the MIDI binding still reported has to
    // belong to a control.
    EXPECT_TRUE(mappings.HasMidiBindings());
    mappings.ClearMidiBindings();
    EXPECT_FALSE(mappings.HasMidiBindings());

    // Nothing bound is left: the saved set loads empty.
    const ControlMappings reloaded = SavedAndLoaded(mappings);
    EXPECT_TRUE(reloaded.GetControls().empty());
    EXPECT_TRUE(reloaded.GetPatches().empty());
}

// Adds a library folder set through the preferences. The preferences object is shared by the whole
// process, so it is deleted before and after each test to keep one test's library root from
// reaching the next.
class LibraryControlMappingsTest : public ControlMappingsTest {
protected:
    void SetUp() override
    {
        ControlMappingsTest::SetUp();
        delete Preferences::Instance();
    }
    void TearDown() override
    {
        delete Preferences::Instance();
        ControlMappingsTest::TearDown();
    }

    void UseLibrary(const fs::path& root)
    {
        // Starts from the defaults and changes the library root alone, then hands over the whole
        // record. It must run before LoadFromLibrary or SaveToLibrary, which take the folder from
        // these settings.
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = root.wstring();
        Preferences::Instance()->SetSettings(record);
    }
};

TEST_F(LibraryControlMappingsTest, TheShowFileLivesInTheLibrary)
{
    const fs::path library = dir_.path() / "Library";
    fs::create_directories(library / "SimpleModeShow");
    // The show is expected under this fixed folder and file name below the library root. Working
    // on a copy lets the save further down overwrite it.
    fs::copy_file(Fixture("Controls.xml"), library / "SimpleModeShow" / "Controls.xml");
    UseLibrary(library);

    ControlMappings mappings;
    ASSERT_TRUE(mappings.LoadFromLibrary());
    EXPECT_EQ(mappings.GetDescription(), "Stage left desk");
    mappings.SetDescription("Stage right desk");
    ASSERT_TRUE(mappings.SaveToLibrary());

    // A new object has no description of its own, so the changed text can come from the saved file
    // alone.
    ControlMappings reloaded;
    ASSERT_TRUE(reloaded.LoadFromLibrary());
    EXPECT_EQ(reloaded.GetDescription(), "Stage right desk");
}

TEST_F(LibraryControlMappingsTest, AMissingLibraryIsNeitherReadNorWritten)
{
    const fs::path library = dir_.path() / "NoLibrary";
    UseLibrary(library);
    ControlMappings mappings;
    EXPECT_FALSE(mappings.LoadFromLibrary());
    // Saving does not create the library. The folder must still be absent afterwards, and both
    // calls leave a message in the log.
    EXPECT_FALSE(mappings.SaveToLibrary());
    EXPECT_FALSE(fs::exists(library));
    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Control mappings file not found"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Could not save the control mappings"), std::string::npos) << logged;
}

TEST_F(LibraryControlMappingsTest, ABrokenShowFileIsNamedAndKeptBeforeTheNextSave)
{
    const fs::path library = dir_.path() / "Library";
    const fs::path file = library / "SimpleModeShow" / "Controls.xml";
    fs::create_directories(file.parent_path());
    // The text breaks off inside the description, so the load fails while parsing.
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, "<Controls><Description>cut"));
    UseLibrary(library);

    ControlMappings mappings;
    NewLogLines();
    EXPECT_FALSE(mappings.LoadFromLibrary());
    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Error parsing control mappings file " + file.string()), std::string::npos) << logged;
    // The copy with ".bad" added to its name is already there after the failed load, before
    // anything is saved.
    EXPECT_EQ(ZelTest::ReadFileBytes(file.string() + ".bad"), "<Controls><Description>cut");
    ASSERT_TRUE(mappings.SaveToLibrary());
    // The save writes a new show file but must leave the kept copy alone, since it holds the last
    // state of the broken show.
    EXPECT_EQ(ZelTest::ReadFileBytes(file.string() + ".bad"), "<Controls><Description>cut");
}

} // namespace
