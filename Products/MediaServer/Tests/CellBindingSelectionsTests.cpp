/*
 * Checks how one binding is read from and written to a choice of cells, where -1 as patch or cell
 * number stands for all of them. The helpers build small entries and selections and list what the
 * mappings hold. A table of cases then runs arrange, act and check on fresh ControlMappings,
 * mostly through ReadTargetSelection, WriteTargetSelection and their parameter counterparts. Three
 * further tests cover indexes out of range, a patch list that is already full, and files with
 * damaged numbers. Where log text is checked, NewLogLines is called once beforehand, so that
 * earlier lines do not count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MappingTestSupport.h"
#include "Model/CellBindingSelections.h"
#include "Model/ControlMappings.h"
#include "ZelTest/FileBytes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kIntensity = "INTENSITY";

// An entry for the target with only its MIDI part set, by parsing a channel name: note 60 becomes
// "midi:all:0:note:60". A name that does not parse is reported as a failure of the running test,
// but the entry is still returned.
ControlMappingEntry MidiNote(const char* target, int32_t note)
{
    ControlMappingEntry entry = ControlMappingEntry::ControlMappingEntryForTarget(target, std::strlen(target));
    EXPECT_TRUE(entry.midi.ParseChannelName("midi:all:0:note:" + std::to_string(note)));
    return entry;
}

// The counterpart of MidiNote: only the keyboard part is set, so merging the two kinds of entry
// gives a selection whose parts disagree.
ControlMappingEntry Key(const char* target, const std::string& key)
{
    ControlMappingEntry entry = ControlMappingEntry::ControlMappingEntryForTarget(target, std::strlen(target));
    entry.keyboard = KeyboardMapping(key.c_str(), key.size());
    return entry;
}

// "K" and the cell index, appended: GCC 12 at -O3 takes a literal + string
// for an overlapping copy.
std::string CellKey(int32_t cell)
{
    std::string key = "K";
    key += std::to_string(cell);
    return key;
}

// The indexes come in stored order, so a comparison with a list checks the order of the patches as
// well as their presence.
std::vector<int32_t> PatchIndexes(const ControlMappings& mappings)
{
    std::vector<int32_t> indexes;
    for (const PatchMapping& patch : mappings.GetPatches()) {
        indexes.push_back(patch.GetIndex());
    }
    return indexes;
}

// The patch is looked up by its index, not by its place in the list. A patch that does not exist
// gives an empty list, so a caller that needs the patch to exist has to check a size or the exact
// cells.
std::vector<int32_t> CellIndexes(const ControlMappings& mappings, int32_t patch)
{
    std::vector<int32_t> indexes;
    if (const PatchMapping* mapping = mappings.FindPatch(patch)) {
        for (const CellMapping& cell : mapping->GetCellMappings()) {
            indexes.push_back(cell.GetCellIndex());
        }
    }
    return indexes;
}

// A selection with a new MIDI note and a keyboard part that differs from
// cell to cell.
ControlMappingSelection NoteWithMixedKey(int32_t note)
{
    // The first entry has a note and no key, the merged one a key and no note, which leaves the
    // keyboard input mixed. SetMidi comes last because it puts one definite note back after the
    // merge; set earlier, it would be merged with the entry that has none.
    ControlMappingSelection selection = ControlMappingSelection::FromEntry(MidiNote(kIntensity, note));
    selection.MergeEntry(Key(kIntensity, "K"));
    selection.SetMidi(MidiMappingSelection::FromMapping(MidiNote(kIntensity, note).midi));
    EXPECT_TRUE(selection.GetKeyboard().GetMixed().input);
    return selection;
}

// One row of the table test. The check step gets the mappings as const, so only arrange and act
// can change them; name goes into the trace of a failure.
struct Case {
    const char* name;
    std::function<void(ControlMappings&)> arrange;
    std::function<void(ControlMappings&)> act;
    std::function<void(const ControlMappings&)> check;
};

class CellBindingSelectionsTest : public MappingTest {};

TEST_F(CellBindingSelectionsTest, ReadsAndWritesOverTheChosenCells)
{
    const std::vector<Case> cases = {
        {"one cell without a mapping reads empty and unmixed",
         [](ControlMappings& m) { m.SetCellTargetBinding(0, 5, kIntensity, MidiNote(kIntensity, 60)); },
         [](ControlMappings&) {},
         [](const ControlMappings& m) {
             // Three ways of having no entry: a cell without a mapping in a patch that exists, a
             // patch that does not exist, and a parameter of a cell that has only a target
             // binding.
             EXPECT_EQ(ReadTargetSelection(m, 0, 4, kIntensity), ControlMappingSelection());
             EXPECT_EQ(ReadTargetSelection(m, 3, 5, kIntensity), ControlMappingSelection());
             EXPECT_EQ(ReadParameterSelection(m, 0, 5, 0), ControlMappingSelection());
         }},
        {"one bound cell reads its entry",
         [](ControlMappings& m) { m.SetCellTargetBinding(0, 5, kIntensity, MidiNote(kIntensity, 60)); },
         [](ControlMappings&) {},
         [](const ControlMappings& m) {
             EXPECT_EQ(ReadTargetSelection(m, 0, 5, kIntensity),
                       ControlMappingSelection::FromEntry(MidiNote(kIntensity, 60)));
             // The cell is there but has no entry for this other target, which gives null instead
             // of the entry of INTENSITY.
             EXPECT_EQ(FindCellTargetEntry(*m.FindPatch(0), 5, "MOVIEPLAYPAUSE"), nullptr);
         }},
        {"all cells of a patch in which only cell 5 is bound read mixed",
         [](ControlMappings& m) { m.SetCellTargetBinding(0, 5, kIntensity, MidiNote(kIntensity, 60)); },
         [](ControlMappings&) {},
         [](const ControlMappings& m) {
             // The same bound cell seen through 128 cells of one patch, through cell 5 of 64
             // patches, and through all 8,192 cells. Cells without an entry count as differing
             // from the bound one, so each read is mixed.
             for (const ControlMappingSelection& s :
                  {ReadTargetSelection(m, 0, -1, kIntensity), ReadTargetSelection(m, -1, 5, kIntensity),
                   ReadTargetSelection(m, -1, -1, kIntensity)}) {
                 EXPECT_TRUE(s.IsTargetMixed());
                 EXPECT_TRUE(s.GetMidi().IsBindingMixed());
                 // A mixed target has no text, just like an absent one; IsTargetMixed tells the
                 // two apart.
                 EXPECT_TRUE(s.GetTarget().empty());
             }
         }},
        {"the same binding in every cell of every patch reads unmixed",
         [](ControlMappings& m) { m.SetCellTargetBinding(-1, -1, kIntensity, MidiNote(kIntensity, 60)); },
         [](ControlMappings&) {},
         [](const ControlMappings& m) {
             // A single cell left out by the write over all cells would turn this read mixed, as
             // in the row before.
             EXPECT_EQ(ReadTargetSelection(m, -1, -1, kIntensity),
                       ControlMappingSelection::FromEntry(MidiNote(kIntensity, 60)));
         }},
        {"a MIDI binding with a mixed keyboard part keeps each cell's key",
         [](ControlMappings& m) {
             // Keys K0 to K127 differ from cell to cell, so a key that is lost or copied from a
             // neighbour shows up in the check.
             for (int32_t cell = 0; cell < CellMapping::kCellCount; ++cell) {
                 m.SetCellTargetBinding(2, cell, kIntensity, Key(kIntensity, CellKey(cell)));
             }
         },
         [](ControlMappings& m) { WriteTargetSelection(m, 2, -1, kIntensity, NoteWithMixedKey(61)); },
         [](const ControlMappings& m) {
             ASSERT_EQ(CellIndexes(m, 2).size(), 128u);
             for (int32_t cell = 0; cell < CellMapping::kCellCount; ++cell) {
                 const ControlMappingEntry* entry = FindCellTargetEntry(*m.FindPatch(2), cell, kIntensity);
                 // Stops the row here when an entry is missing, because the next lines dereference
                 // it.
                 ASSERT_NE(entry, nullptr) << cell;
                 EXPECT_EQ(entry->midi.BuildChannelName(), "midi:all:0:note:61") << cell;
                 EXPECT_EQ(entry->keyboard.key, CellKey(cell));
             }
             // Cell -1 widens the write to the cells of patch 2 only; no other patch may come into
             // being.
             EXPECT_EQ(PatchIndexes(m), std::vector<int32_t>({2}));
         }},
        {"an emptied cell and patch disappear and the later ones move up",
         [](ControlMappings& m) {
             ControlMappingEntry destination = MidiNote("TRANSPARENCY", 70);
             m.SetCellParameterBinding(1, 3, 0, destination);
             m.SetCellParameterBinding(4, 3, 0, destination);
             m.SetCellParameterBinding(4, 9, 0, destination);
             m.SetCellParameterBinding(4, 12, 0, destination);
             m.SetCellParameterBinding(6, 0, 0, destination);
         },
         [](ControlMappings& m) {
             // Clearing cell 9 leaves cells 3 and 12 in patch 4. Clearing all cells of patch 1
             // takes away its only cell, 3, and with it the patch.
             WriteParameterSelection(m, 4, 9, 0, ControlMappingSelection());
             WriteParameterSelection(m, 1, -1, 0, ControlMappingSelection());
         },
         [](const ControlMappings& m) {
             EXPECT_EQ(PatchIndexes(m), std::vector<int32_t>({4, 6}));
             EXPECT_EQ(CellIndexes(m, 4), std::vector<int32_t>({3, 12}));
             EXPECT_EQ(FindCellParameterEntry(*m.FindPatch(4), 9, 0), nullptr);
             // Cell 12 has moved from third to second place in its patch and must still be found
             // by its index.
             ASSERT_NE(FindCellParameterEntry(*m.FindPatch(4), 12, 0), nullptr);
         }},
        {"patch 7 written when only 1 and 3 exist comes behind them",
         [](ControlMappings& m) {
             m.SetCellTargetBinding(1, 0, kIntensity, MidiNote(kIntensity, 60));
             m.SetCellTargetBinding(3, 0, kIntensity, MidiNote(kIntensity, 60));
         },
         [](ControlMappings& m) {
             WriteTargetSelection(m, 7, 2, kIntensity, ControlMappingSelection::FromEntry(MidiNote(kIntensity, 62)));
         },
         [](const ControlMappings& m) {
             // The write creates patch 7 and cell 2 on demand. The new patch takes third place in
             // the list, although its index is 7.
             EXPECT_EQ(PatchIndexes(m), std::vector<int32_t>({1, 3, 7}));
             EXPECT_EQ(ReadTargetSelection(m, 7, 2, kIntensity),
                       ControlMappingSelection::FromEntry(MidiNote(kIntensity, 62)));
         }},
        {"an empty selection into cells without entries leaves nothing behind", [](ControlMappings&) {},
         [](ControlMappings& m) {
             // Goes over all 8,192 cells with nothing to store: an empty selection must not create
             // patches or cells just to clear them.
             WriteTargetSelection(m, -1, -1, kIntensity, ControlMappingSelection());
             WriteParameterSelection(m, 5, 5, 2, ControlMappingSelection());
         },
         [](const ControlMappings& m) { EXPECT_TRUE(m.GetPatches().empty()); }},
        {"a target written to every cell of every patch reaches all 8,192", [](ControlMappings&) {},
         [](ControlMappings& m) {
             WriteTargetSelection(m, -1, -1, kIntensity, ControlMappingSelection::FromEntry(Key(kIntensity, "A")));
         },
         [](const ControlMappings& m) {
             // 64 patches of 128 cells make the 8,192. The assertion comes first so that a wrong
             // patch count stops the row before the cells are counted.
             ASSERT_EQ(m.GetPatches().size(), 64u);
             for (int32_t patch = 0; patch < PatchMapping::kPatchCount; ++patch) {
                 EXPECT_EQ(CellIndexes(m, patch).size(), 128u) << patch;
             }
             EXPECT_EQ(ReadTargetSelection(m, -1, -1, kIntensity).GetKeyboard().GetMapping().key, "A");
         }},
        {"a destination and a binding of parameter 2 are stored and read",
         [](ControlMappings&) {},
         [](ControlMappings& m) {
             WriteParameterSelection(m, -1, 8, 2, ControlMappingSelection::FromEntry(MidiNote("HUE", 64)));
         },
         [](const ControlMappings& m) {
             EXPECT_EQ(ReadParameterSelection(m, -1, 8, 2), ControlMappingSelection::FromEntry(MidiNote("HUE", 64)));
             // Within patch 0 only cell 8 has the destination, so reading all its cells is mixed,
             // while reading cell 8 over all patches is not.
             EXPECT_TRUE(ReadParameterSelection(m, 0, -1, 2).IsTargetMixed());
             // Parameters of one cell are kept apart: parameter 1 stays empty although parameter 2
             // is set.
             EXPECT_EQ(ReadParameterSelection(m, 3, 8, 1), ControlMappingSelection());
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // New mappings for each row, so no row depends on what an earlier one stored.
        ControlMappings mappings;
        row.arrange(mappings);
        row.act(mappings);
        row.check(mappings);
    }
}

// Writes outside the valid indexes must leave the stored bindings as they were and say so in the
// log.
TEST_F(CellBindingSelectionsTest, IndexesBeyondTheShowAreRefusedWithALogLine)
{
    ControlMappings mappings;
    // The one existing binding uses note 60 and the refused writes note 61, so a write that got
    // through would be seen at the end.
    mappings.SetCellTargetBinding(0, 0, kIntensity, MidiNote(kIntensity, 60));
    const ControlMappingSelection note = ControlMappingSelection::FromEntry(MidiNote(kIntensity, 61));
    NewLogLines();
    // Patches run from 0 to 63 and cells from 0 to 127, with -1 for all. The pairs include the
    // first values past each end, 64 and 128, and negative numbers below -1. In {64, -1} and {-1,
    // 128} one number is valid, and the pair is still refused.
    for (auto [patch, cell] : {std::pair{99, 0}, {64, -1}, {0, 200}, {-1, 128}, {-2, 0}, {0, -7}}) {
        WriteTargetSelection(mappings, patch, cell, kIntensity, note);
        WriteParameterSelection(mappings, patch, cell, 0, note);
        EXPECT_NE(NewLogLines().find("is not stored"), std::string::npos) << patch << " " << cell;
        // Reads are compared for the four pairs that lie past an upper end; they give an empty
        // selection.
        if (patch >= PatchMapping::kPatchCount || cell >= CellMapping::kCellCount) {
            EXPECT_EQ(ReadTargetSelection(mappings, patch, cell, kIntensity), ControlMappingSelection());
        }
    }
    // Patch and cell are valid here and only the parameter number is not, which has a log text of
    // its own.
    WriteParameterSelection(mappings, 0, 0, 3, note);
    EXPECT_NE(NewLogLines().find("has no parameter 3"), std::string::npos);
    EXPECT_EQ(PatchIndexes(mappings), std::vector<int32_t>({0}));
    EXPECT_EQ(CellIndexes(mappings, 0), std::vector<int32_t>({0}));
    EXPECT_EQ(ReadTargetSelection(mappings, 0, 0, kIntensity),
              ControlMappingSelection::FromEntry(MidiNote(kIntensity, 60)));
}

// A file may repeat one patch index until the list is full: a write to
// another patch is refused instead of failing the allocation.
TEST_F(CellBindingSelectionsTest, AFullListOfRepeatedPatchesRefusesANewPatch)
{
    std::string patches;
    // Each element repeats patch index 0 with a different cell, 0 to 63, so the list holds 64
    // patches although only one index is in use.
    for (int index = 0; index < 64; ++index) {
        patches += "<Patch><Index>0</Index><Cell><Index>" + std::to_string(index) +
            "</Index><Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:note:60</Channel></Midi>"
            "</Control></Cell></Patch>";
    }
    ControlMappings mappings;
    ASSERT_TRUE(mappings.Read(XmlSnippet("<Controls><Description/><Patches>" + patches + "</Patches></Controls>")
                                  .Document()));
    // Confirms that reading keeps the repeated patches as separate elements; if they were merged,
    // the list would have room and the write below would not be refused.
    ASSERT_EQ(mappings.GetPatches().size(), 64u);
    NewLogLines();
    // Patch 5 is not in the list, so storing it would need a 65th element.
    EXPECT_NO_THROW(WriteTargetSelection(mappings, 5, 0, kIntensity,
                                         ControlMappingSelection::FromEntry(MidiNote(kIntensity, 61))));
    EXPECT_NE(NewLogLines().find("patch 5 is not bound"), std::string::npos);
    EXPECT_EQ(mappings.FindPatch(5), nullptr);
}

// Files from elsewhere: cells and patches beyond the show and values that
// are no numbers load without harm and bind nothing out of range.
TEST_F(CellBindingSelectionsTest, HostileControlMappingsFilesBindNothingOutOfRange)
{
    // The first text has well-formed numbers that lie out of range, such as patch 99 and cells 200
    // and -3. The second has values that are no plain numbers or far too large, such as "4x",
    // "1e99" and "nan", in otherwise complete elements.
    const std::vector<std::string> files = {
        "<Controls><Description>far</Description><Patches><Patch><Index>99</Index><Cell><Index>200</Index>"
        "<Control><Target>INTENSITY</Target><Dmx><Channel>4</Channel></Dmx></Control></Cell></Patch>"
        "<Patch><Index>1</Index><Cell><Index>200</Index><Control><Target>INTENSITY</Target><Dmx><Channel>4"
        "</Channel></Dmx></Control></Cell><Cell><Index>-3</Index></Cell></Patch></Patches></Controls>",
        "<Controls><Description>junk</Description><PatchSelectorControllerRange>zz</PatchSelectorControllerRange>"
        "<Patches><Patch><Index>1e99</Index></Patch><Patch><Index>2</Index><Cell><Index>4x</Index></Cell>"
        "<Cell><Index>5</Index><Control><Target>INTENSITY</Target><Dmx><Channel>-70000</Channel></Dmx>"
        "<Midi><Channel>midi:all:999:note:1234</Channel><Min>nan</Min><Sensitivity>1e40</Sensitivity></Midi>"
        "<Keyboard><Key></Key></Keyboard></Control><Parameters><Parameter><Index>300</Index><Control>"
        "<Target>HUE</Target></Control></Parameter></Parameters></Cell></Patch></Patches></Controls>",
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        const fs::path file = dir_.path() / "hostile.xml";
        ZelTest::WriteFileBytes(file, text);
        ControlMappings mappings;
        mappings.LoadFile(file.wstring());
        // Looks at whatever was kept: a patch, cell or parameter that survived loading must have
        // an index that the rest of the code can use.
        for (const PatchMapping& patch : mappings.GetPatches()) {
            EXPECT_GE(patch.GetIndex(), 0);
            EXPECT_LT(patch.GetIndex(), PatchMapping::kPatchCount);
            for (const CellMapping& cell : patch.GetCellMappings()) {
                EXPECT_GE(cell.GetCellIndex(), 0);
                EXPECT_LT(cell.GetCellIndex(), CellMapping::kCellCount);
                for (const CellParameterMapping& parameter : cell.GetParameterMappings()) {
                    EXPECT_LT(parameter.GetIndex(), CellParameterMapping::kCount);
                }
            }
        }
        const ControlMappingSelection all = ReadTargetSelection(mappings, -1, -1, kIntensity);
        // Channel 4 of the first text belongs to cells 200 only, and the second text has no
        // channel but -70000, so no valid DMX mapping may turn up in any cell.
        EXPECT_FALSE(all.GetDmx().GetMapping().IsValid());
        // Asks for the very indexes the first text names, which must read as empty.
        EXPECT_EQ(ReadTargetSelection(mappings, 99, 200, kIntensity), ControlMappingSelection());
    }
}

} // namespace
