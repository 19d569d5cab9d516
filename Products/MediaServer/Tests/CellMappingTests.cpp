/*
 * Checks how a cell's controls and parameters are read from XML, looked up, matched against an
 * input, edited and written back. Most tests build a cell from a snippet, then compare its entries
 * in stored order, its written XML and the log. The later tests start from an empty cell and feed
 * it selections, where the outcome depends on whether a target and a binding are left. Many checks
 * concern the difference between an entry held in memory and one worth writing, since a cell may
 * hold entries that its XML omits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MappingTestSupport.h"
#include "Model/CellMapping.h"
#include "Model/ControlMappingSelection.h"

namespace {

class CellMappingTest : public MappingTest {
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions work only in functions
    // returning void. A failed read is therefore reported with its XML, and the test goes on with
    // whatever the cell then holds.
    static CellMapping ReadCell(std::string_view xml)
    {
        CellMapping cell;
        EXPECT_TRUE(cell.Read(XmlSnippet(xml).Root())) << xml;
        return cell;
    }

    // The lambda lets the cell write itself under the parent that WrittenXml supplies. The tests
    // compare the resulting text exactly, so element order and absent elements count as much as
    // values.
    static std::string Written(const CellMapping& cell)
    {
        return WrittenXml([&](auto& document, auto& parent) { cell.Write(document, parent); });
    }

    // Keeps the cell's own order and does not sort, so comparing the result with a list also
    // checks the order in which the controls are stored.
    static std::vector<std::string> Targets(const CellMapping& cell)
    {
        std::vector<std::string> targets;
        for (const ControlMappingEntry& control : cell.GetControls()) {
            targets.emplace_back(control.GetTarget());
        }
        return targets;
    }

    // Collects the indexes in stored order as int, so a failed comparison prints plain numbers and
    // a wrong order is noticed as well as a wrong index.
    static std::vector<int> ParameterIndexes(const CellMapping& cell)
    {
        std::vector<int> indexes;
        for (const CellParameterMapping& parameter : cell.GetParameterMappings()) {
            indexes.push_back(parameter.GetIndex());
        }
        return indexes;
    }
};

TEST_F(CellMappingTest, CellIndexTexts)
{
    // One index text with the expected outcome. A null index and an empty one are different cases:
    // the first gives a cell without the child, the second an Index element without text.
    struct Row {
        const char* index; // null: no "Index" child
        bool read;
        int32_t cellIndex;
        const char* message;
    };
    // Accepted indexes run from 0 to 127, and text after the leading digits is ignored, so "12 and
    // more" gives 12. A number outside the range, a text without a number and a missing child each
    // have their own message.
    for (const Row& row : {Row{"127", true, 127, ""}, Row{"0", true, 0, ""}, Row{"12 and more", true, 12, ""},
                           Row{"128", false, -1, "Tag Index at line 1 has index value out of range"},
                           Row{"-1", false, -1, "Tag Index at line 1 has index value out of range"},
                           Row{"x", false, -1, "Tag Index at line 1 has wrong or missing index value"},
                           Row{"", false, -1, "Tag Index at line 1 has wrong or missing index value"},
                           Row{nullptr, false, -1, "Tag Cell at line 1 has no index child"}}) {
        const std::string xml = row.index != nullptr ? std::string("<Cell><Index>") + row.index + "</Index></Cell>"
                                                     : std::string("<Cell/>");
        CellMapping cell;
        EXPECT_EQ(cell.Read(XmlSnippet(xml).Root()), row.read) << xml;
        // Checked for refused rows too: a failed read leaves the index at -1, not at the rejected
        // number such as 128.
        EXPECT_EQ(cell.GetCellIndex(), row.cellIndex) << xml;
        // Fetched once per row, after the read, so that the text judged below belongs to this row.
        // A successful read must log nothing at all.
        const std::string logged = NewLogLines();
        if (row.read) {
            EXPECT_EQ(logged, "") << xml;
        } else {
            EXPECT_NE(logged.find(row.message), std::string::npos) << xml << "\n" << logged;
        }
    }
}

// Reading keeps all four controls, even one without a target or without a binding. Writing is
// stricter and needs both, so the entry with an empty target and INTENSITYX disappear from the
// XML.
TEST_F(CellMappingTest, ControlsAreSortedAndOnlyBoundOnesAreWrittenBack)
{
    const CellMapping cell = ReadCell(R"(<Cell><Index>4</Index>
  <Control><Target>MOVIEPLAYPAUSE</Target><Keyboard><Channel>keyboard:0:P</Channel></Keyboard></Control>
  <Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:note:60</Channel></Midi></Control>
  <Control><Midi><Channel>midi:all:0:note:61</Channel></Midi></Control>
  <Control><Target>INTENSITYX</Target></Control>
</Cell>)");
    // The file order is MOVIEPLAYPAUSE, INTENSITY, no target, INTENSITYX. Sorting by target puts
    // the empty name first, and INTENSITY before the longer name that begins with it.
    EXPECT_EQ(Targets(cell), (std::vector<std::string>{"", "INTENSITY", "INTENSITYX", "MOVIEPLAYPAUSE"}));
    EXPECT_EQ(Written(cell), "<Cell><Index>4</Index>"
                             "<Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:note:60</Channel></Midi>"
                             "</Control>"
                             "<Control><Target>MOVIEPLAYPAUSE</Target><Keyboard><Channel>keyboard:0:P</Channel>"
                             "</Keyboard></Control></Cell>");
    EXPECT_TRUE(cell.HasAnyMapping());
    ASSERT_NE(cell.FindTarget("INTENSITY"), nullptr);
    EXPECT_EQ(cell.FindTarget("INTENSITY")->GetMidiMapping().number, 60);
    // A lookup needs the whole name. INTENSIT is a prefix of two stored targets and still finds
    // nothing.
    EXPECT_EQ(cell.FindTarget("INTENSIT"), nullptr);
}

// Index 258 is 0x102, whose low eight bits are 2, so it is accepted as parameter 2. Index 3 stays
// 3, lies outside 0 to 2 and is dropped with a log line, while the rest of the cell still reads.
TEST_F(CellMappingTest, ParametersAreReadByTheLowEightBitsOfTheirIndexAndSorted)
{
    const CellMapping cell = ReadCell(R"(<Cell><Index>9</Index><Parameters>
  <Parameter><Index>258</Index><Control><Target>ZOOM</Target></Control></Parameter>
  <Parameter><Index>3</Index><Control><Target>LOST</Target></Control></Parameter>
  <Parameter><Index>0</Index><Control><Dmx><Channel>dmx:0:%d:3</Channel></Dmx></Control></Parameter>
  <Parameter><Index>1</Index><Control/></Parameter>
</Parameters></Cell>)");
    // Parameter 1 has an empty control, yet it is present in memory. It is missing only from the
    // written XML below.
    EXPECT_EQ(ParameterIndexes(cell), (std::vector<int>{0, 1, 2}));
    EXPECT_NE(NewLogLines().find("Tag Index at line 3 has index value out of range"), std::string::npos);

    // A parameter with only a destination is kept; one with nothing is not.
    EXPECT_EQ(Written(cell), "<Cell><Index>9</Index><Parameters>"
                             "<Parameter><Index>0</Index><Control><Dmx><Channel>dmx:0:%d:3</Channel></Dmx></Control>"
                             "</Parameter>"
                             "<Parameter><Index>2</Index><Control><Target>ZOOM</Target></Control></Parameter>"
                             "</Parameters></Cell>");
    // The name comes from parameter 2 and the DMX binding from parameter 0: these queries look at
    // parameters too, as the cell has no controls of its own.
    EXPECT_TRUE(cell.HasNamedParameters());
    EXPECT_TRUE(cell.HasDmxBindings());
    EXPECT_FALSE(cell.HasMidiBindings());
    ASSERT_NE(cell.GetParameterMapping(2), nullptr);
    EXPECT_EQ(cell.GetParameterMapping(2)->GetTarget(), "ZOOM");
}

// The three places are filled in the order 2, 1, 0 before the fourth entry arrives. That one
// repeats index 0 with target D, and it must not replace C, nor make the read fail.
TEST_F(CellMappingTest, AFourthParameterIsIgnoredAndTheCellStillReads)
{
    const CellMapping cell = ReadCell(R"(<Cell><Index>1</Index><Parameters>
  <Parameter><Index>2</Index><Control><Target>A</Target></Control></Parameter>
  <Parameter><Index>1</Index><Control><Target>B</Target></Control></Parameter>
  <Parameter><Index>0</Index><Control><Target>C</Target></Control></Parameter>
  <Parameter><Index>0</Index><Control><Target>D</Target></Control></Parameter>
</Parameters></Cell>)");
    EXPECT_EQ(ParameterIndexes(cell), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(cell.GetParameterMapping(0)->GetTarget(), "C");
    EXPECT_NE(NewLogLines().find("one parameter too many for cell 1"), std::string::npos);
}

// A target without a binding and a parameter without content do not count as a mapping. Neither
// the Control nor an empty Parameters element may then be written, so the result equals that of a
// cell built from an index alone.
TEST_F(CellMappingTest, ACellWithoutContentWritesOnlyItsIndex)
{
    const CellMapping cell = ReadCell(R"(<Cell><Index>3</Index>
  <Control><Target>INTENSITY</Target></Control>
  <Parameters><Parameter><Index>1</Index><Control/></Parameter></Parameters>
</Cell>)");
    EXPECT_FALSE(cell.HasAnyMapping());
    EXPECT_EQ(Written(cell), "<Cell><Index>3</Index></Cell>");
    EXPECT_EQ(Written(CellMapping(7)), "<Cell><Index>7</Index></Cell>");
}

// Both lookups return null, for different reasons. Index 3 can never exist in a cell and is
// logged; index 1 is allowed but simply absent, which is silent.
TEST_F(CellMappingTest, FindParameterRefusesIndexesOutsideTheCell)
{
    const CellMapping cell(2);
    EXPECT_EQ(cell.FindParameter(3), nullptr);
    EXPECT_NE(NewLogLines().find("Parameter index is out of range 3"), std::string::npos);
    EXPECT_EQ(cell.FindParameter(1), nullptr);
    // Relies on the earlier NewLogLines call having consumed the range message, so only output
    // from the second lookup could appear here.
    EXPECT_EQ(NewLogLines(), "");
}

// Controls are reported by target and parameters by index. The enabled flag takes part in the
// comparison, but the latch does not: parameter 0 matches although it latches and the input does
// not. Parameter 1 listens to controller 2 and stays out.
TEST_F(CellMappingTest, MatchesNameEveryEntryOnTheSameInput)
{
    const CellMapping cell = ReadCell(R"(<Cell><Index>6</Index>
  <Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:cc:1</Channel></Midi></Control>
  <Control><Target>MOVIEPLAYPAUSE</Target><Midi><Channel>midi:all:0:cc:1</Channel><Active>false</Active></Midi></Control>
  <Parameters>
    <Parameter><Index>0</Index><Control><Midi><Channel>midi:all:0:cc:1</Channel><Latch>true</Latch></Midi></Control></Parameter>
    <Parameter><Index>1</Index><Control><Midi><Channel>midi:all:0:cc:2</Channel></Midi></Control></Parameter>
  </Parameters>
</Cell>)");
    MidiMapping input;
    // Fatal, because with an unparsed input the matches below would say nothing about the cell.
    ASSERT_TRUE(input.ParseChannelName("midi:all:0:cc:1"));

    const CellBindingMatches matches = cell.MatchMidiBinding(input);
    EXPECT_EQ(matches.cellIndex, 6);
    EXPECT_EQ(std::vector<std::string>(matches.targets.begin(), matches.targets.end()),
              (std::vector<std::string>{"INTENSITY"}));
    EXPECT_EQ(std::vector<int>(matches.parameters.begin(), matches.parameters.end()), (std::vector<int>{0}));

    // Now only the disabled MOVIEPLAYPAUSE binding on the same channel matches; the enabled
    // INTENSITY and parameter 0 drop out.
    input.active = false;
    const CellBindingMatches disabled = cell.MatchMidiBinding(input);
    EXPECT_EQ(std::vector<std::string>(disabled.targets.begin(), disabled.targets.end()),
              (std::vector<std::string>{"MOVIEPLAYPAUSE"}));
    EXPECT_TRUE(disabled.parameters.empty());

    EXPECT_TRUE(cell.MatchKeyboardBinding(KeyboardMapping("A", 1)).IsEmpty());
}

// Clearing takes away bindings or targets but never the entries that held them, so the sizes stay
// at one control and one parameter to the end.
TEST_F(CellMappingTest, BulkChangesKeepTheEntries)
{
    CellMapping cell = ReadCell(R"(<Cell><Index>0</Index>
  <Control><Target>INTENSITY</Target><Midi><Channel>midi:all:0:cc:1</Channel></Midi>
    <Keyboard><Channel>keyboard:0:A</Channel></Keyboard></Control>
  <Parameters><Parameter><Index>0</Index><Control><Target>SPEED</Target>
    <Dmx><Channel>dmx:0:%d:9</Channel></Dmx></Control></Parameter></Parameters>
</Cell>)");
    cell.ClearMidiBindings();
    EXPECT_FALSE(cell.HasMidiBindings());
    EXPECT_TRUE(cell.HasKeyboardBindings());
    // The keyboard binding was the control's last one after the MIDI binding went, which leaves
    // the control in the list but unmapped.
    cell.ClearKeyboardBindings();
    EXPECT_FALSE(cell.HasKeyboardBindings());
    EXPECT_EQ(cell.GetControls().size(), 1u);
    EXPECT_FALSE(cell.GetControls()[0].IsMapped());

    // Done before the DMX bindings are cleared, to show that a parameter without a destination
    // still counts as a mapping while it has a binding.
    cell.ClearParameterTargets();
    EXPECT_FALSE(cell.HasNamedParameters());
    EXPECT_TRUE(cell.HasAnyMapping()); // the parameter's DMX binding
    cell.ClearDmxBindings();
    EXPECT_FALSE(cell.HasAnyMapping());
    EXPECT_EQ(cell.GetParameterMappings().size(), 1u);
}

// A cell holds at most three parameters, and AddParameter reports a refusal by returning false.
// The entry to erase is given by pointer, as FindParameter returns it, and the others keep their
// order.
TEST_F(CellMappingTest, ParametersAreAddedUpToThreeAndErasedInPlace)
{
    CellMapping cell(1);
    for (uint8_t index = 0; index < 3; ++index) {
        EXPECT_TRUE(cell.AddParameter(CellParameterMapping(index, ControlMappingEntry())));
    }
    EXPECT_FALSE(cell.AddParameter(CellParameterMapping(0, ControlMappingEntry())));
    cell.EraseParameter(cell.FindParameter(1));
    EXPECT_EQ(ParameterIndexes(cell), (std::vector<int>{0, 2}));
    // Erasing null changes nothing, so the result of a failed FindParameter can be passed on
    // unchecked.
    cell.EraseParameter(nullptr);
    EXPECT_EQ(cell.GetParameterMappings().size(), 2u);
}

// Equality covers the Active flag and the entries, not just the index and channel. Two reads of
// the same text compare equal, which shows that the differences found afterwards come from the
// content.
TEST_F(CellMappingTest, CellsThatDifferOnlyInAnEnabledFlagAreNotEqual)
{
    const char* enabled = "<Cell><Index>2</Index><Control><Target>INTENSITY</Target>"
                          "<Dmx><Channel>dmx:0:%d:4</Channel></Dmx></Control></Cell>";
    const char* disabled = "<Cell><Index>2</Index><Control><Target>INTENSITY</Target>"
                           "<Dmx><Channel>dmx:0:%d:4</Channel><Active>false</Active></Dmx></Control></Cell>";
    EXPECT_EQ(ReadCell(enabled), ReadCell(enabled));
    EXPECT_FALSE(ReadCell(enabled) == ReadCell(disabled));
    EXPECT_FALSE(ReadCell(enabled) == CellMapping(2));
}

// A selection of one place: a control bound to DMX channel 9.
ControlMappingSelection DmxSelection(const char* target)
{
    ControlMappingSelection selection;
    selection.SetTarget(target);
    selection.GetDmx().SetChannel(9);
    return selection;
}

// A selection creates, updates or removes the control with its target. MOVIEPLAYPAUSE is applied
// first on purpose, so the expected list proves an insertion by name and not an append.
TEST_F(CellMappingTest, ApplyingASelectionAddsInNameOrderAndRemovesWhatLostItsLastBinding)
{
    CellMapping cell(4);
    cell.ApplySelection(DmxSelection("MOVIEPLAYPAUSE"));
    cell.ApplySelection(DmxSelection("INTENSITY"));
    EXPECT_EQ(Targets(cell), (std::vector<std::string>{"INTENSITY", "MOVIEPLAYPAUSE"}));
    EXPECT_EQ(cell.FindTarget("INTENSITY")->dmx.dmxChannel, 9);

    // The selection of a place without DMX binding empties the last binding.
    ControlMappingSelection cleared = DmxSelection("INTENSITY");
    // Channel 0 stands for no DMX binding. INTENSITY had nothing else bound, so applying this
    // selection removes the whole entry.
    cleared.GetDmx().SetChannel(0);
    cell.ApplySelection(cleared);
    EXPECT_EQ(Targets(cell), (std::vector<std::string>{"MOVIEPLAYPAUSE"}));

    // A mixed target gives a new entry no target: nothing is added.
    ControlMappingSelection mixed = DmxSelection("A");
    mixed.MergeEntry(ControlMappingEntry::ControlMappingEntryForTarget("B", 1));
    // Makes sure the merge of A with B really produced a mixed target; otherwise the unchanged
    // list below could have another cause.
    ASSERT_TRUE(mixed.IsTargetMixed());
    cell.ApplySelection(mixed);
    EXPECT_EQ(Targets(cell), (std::vector<std::string>{"MOVIEPLAYPAUSE"}));
    // A target without binding is not added either.
    ControlMappingSelection unbound;
    unbound.SetTarget("INTENSITY");
    cell.ApplySelection(unbound);
    EXPECT_EQ(Targets(cell), (std::vector<std::string>{"MOVIEPLAYPAUSE"}));
}

// The name passed in wins over the selection's own target. The selection itself keeps OTHER, so
// the caller can go on using it.
TEST_F(CellMappingTest, ASelectionStoredUnderANameRenamesItsCopyOnly)
{
    CellMapping cell(4);
    const ControlMappingSelection selection = DmxSelection("OTHER");
    cell.SetTargetFromSelection("INTENSITY", selection);
    EXPECT_EQ(Targets(cell), (std::vector<std::string>{"INTENSITY"}));
    EXPECT_EQ(selection.GetTarget(), "OTHER");
    // Even over a mixed target.
    ControlMappingSelection mixed = DmxSelection("A");
    mixed.MergeEntry(ControlMappingEntry::ControlMappingEntryForTarget("B", 1));
    // Set after the merge so that the selection carries one definite channel. As 11 differs from
    // the 9 stored before, the check also shows that the existing entry was overwritten.
    mixed.GetDmx().SetChannel(11);
    cell.SetTargetFromSelection("INTENSITY", mixed);
    EXPECT_EQ(cell.FindTarget("INTENSITY")->dmx.dmxChannel, 11);
}

// Parameters are looser than controls here: either a destination or a binding is enough to store
// one, and only when both are missing is nothing stored or an existing entry removed.
TEST_F(CellMappingTest, AParameterSelectionIsStoredWhenItCarriesADestinationOrABinding)
{
    CellMapping cell(4);
    cell.SetParameterFromSelection(1, ControlMappingSelection());
    EXPECT_TRUE(cell.GetParameterMappings().empty());
    // A cell has parameters 0 to 2 only.
    cell.SetParameterFromSelection(3, DmxSelection("Speed"));
    EXPECT_TRUE(cell.GetParameterMappings().empty());

    ControlMappingSelection destination;
    destination.SetTarget("Speed");
    cell.SetParameterFromSelection(1, destination);
    // The opposite of parameter 1: a binding with an empty target. It is stored second but comes
    // first, since parameters are kept in index order.
    cell.SetParameterFromSelection(0, DmxSelection(""));
    EXPECT_EQ(ParameterIndexes(cell), (std::vector<int>{0, 1}));
    EXPECT_EQ(cell.GetParameterMapping(1)->target, "Speed");
    EXPECT_EQ(cell.GetParameterMapping(0)->dmx.dmxChannel, 9);

    // Stored over the existing one; emptied, it goes.
    cell.SetParameterFromSelection(1, DmxSelection("Speed"));
    EXPECT_EQ(cell.GetParameterMapping(1)->dmx.dmxChannel, 9);
    ControlMappingSelection empty;
    // Target and channel are both emptied, because either one left over would keep the parameter.
    empty.ClearTarget();
    empty.GetDmx().SetChannel(0);
    cell.SetParameterFromSelection(1, empty);
    EXPECT_EQ(ParameterIndexes(cell), (std::vector<int>{0}));
    EXPECT_NE(Written(cell).find("<Parameters><Parameter><Index>0</Index>"), std::string::npos) << Written(cell);
}

} // namespace
