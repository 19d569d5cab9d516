/*
 * Checks a patch's list of cell mappings: reading it from XML, editing it, matching it against
 * MIDI and DMX input, and writing it as the difference to a reference patch. The fixture's helpers
 * turn short XML into cells and a patch back into one string or into its list of cell indexes. The
 * list keeps the order in which cells were added, while writing goes by cell index, so the tests
 * compare both orders. Reading reports a bad index in the log, and the tests take those lines
 * after the read.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "MappingTestSupport.h"
#include "Model/PatchMapping.h"

namespace {

class PatchMappingTest : public MappingTest {
protected:
    // One cell with an INTENSITY control bound to a MIDI channel; extra is put behind the channel.
    // The same string serves as input and as expected output, so its elements must stand in the
    // order the writer uses.
    static std::string BoundCell(int index, const char* channel = "midi:all:0:note:60", const char* extra = "")
    {
        return "<Cell><Index>" + std::to_string(index) + "</Index><Control><Target>INTENSITY</Target><Midi><Channel>" +
            channel + "</Channel>" + extra + "</Midi></Control></Cell>";
    }

    static CellMapping Cell(const std::string& xml)
    {
        CellMapping cell;
        // The snippet is a temporary that lives to the end of this statement, long enough for Read
        // to use its root. A failed read marks the test as failed but still returns the cell.
        EXPECT_TRUE(cell.Read(XmlSnippet(xml).Root()));
        return cell;
    }

    static std::string Written(const PatchMapping& patch, const PatchMapping& reference)
    {
        return WrittenXml([&](auto& document, auto& parent) { patch.Write(document, parent, reference); });
    }

    static std::vector<int> CellIndexes(const PatchMapping& patch)
    {
        std::vector<int> indexes;
        for (const CellMapping& cell : patch.GetCellMappings()) {
            indexes.push_back(cell.GetCellIndex());
        }
        return indexes;
    }
};

TEST_F(PatchMappingTest, IndexedPatchesNeedAValidIndex)
{
    struct Row {
        const char* index; // null: no "Index" child
        bool read;
        const char* message;
    };
    // Valid indexes run from 0 to 63. One past either end, a word in place of a number and a
    // missing element are refused, each with its own message.
    for (const Row& row : {Row{"0", true, ""}, Row{"63", true, ""},
                           Row{"64", false, "Tag Index at line 1 has index value out of range"},
                           Row{"-1", false, "Tag Index at line 1 has index value out of range"},
                           Row{"five", false, "Tag Index at line 1 has wrong or missing index value"},
                           Row{nullptr, false, "Tag Patch at line 1 has no index child"}}) {
        const std::string xml = std::string("<Patch>") +
            (row.index != nullptr ? std::string("<Index>") + row.index + "</Index>" : std::string()) + "</Patch>";
        PatchMapping patch(true);
        EXPECT_EQ(patch.Read(XmlSnippet(xml).Root()), row.read) << xml;
        // Taken in every row, also in the good ones, so that a row sees only its own messages.
        const std::string logged = NewLogLines();
        if (row.read) {
            EXPECT_EQ(patch.GetIndex(), std::stoi(row.index));
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_NE(logged.find(row.message), std::string::npos) << xml << "\n" << logged;
        }
    }
}

TEST_F(PatchMappingTest, TheDefaultPatchIgnoresAnIndexAndSkipsBadCells)
{
    // A patch made with false has no index: the 12 is passed over and GetIndex stays -1. Cell 200
    // is dropped with a log line, but the read as a whole succeeds and keeps 5 and 1 in file
    // order.
    PatchMapping defaults(false);
    ASSERT_TRUE(defaults.Read(XmlSnippet("<Patch><Index>12</Index>" + BoundCell(5) +
                                         "<Cell><Index>200</Index></Cell>" + BoundCell(1) + "</Patch>")
                                  .Root()));
    EXPECT_EQ(defaults.GetIndex(), -1);
    EXPECT_FALSE(defaults.IsIndexed());
    EXPECT_EQ(CellIndexes(defaults), (std::vector<int>{5, 1}));
    EXPECT_NE(NewLogLines().find("has index value out of range"), std::string::npos);
}

// No output means "same as the reference". A cell that the reference has and the patch lacks must
// therefore be written as an empty cell, or its absence would be lost.
TEST_F(PatchMappingTest, APatchIsWrittenAsItsDifferenceToTheReference)
{
    PatchMapping reference(false);
    reference.AddCellMapping(Cell(BoundCell(7)));
    reference.AddCellMapping(Cell(BoundCell(2)));

    // Identical: nothing at all.
    PatchMapping same(4);
    // Added in the opposite order to the reference and under another patch index. Neither counts
    // as a difference.
    same.AddCellMapping(Cell(BoundCell(2)));
    same.AddCellMapping(Cell(BoundCell(7)));
    EXPECT_EQ(Written(same, reference), "");

    // Empty: an empty cell for every cell of the reference, in index order.
    EXPECT_EQ(Written(PatchMapping(5), reference),
              "<Patch><Index>5</Index><Cell><Index>2</Index></Cell><Cell><Index>7</Index></Cell></Patch>");

    // Own cells in index order whatever the list order; changed ones too.
    PatchMapping own(6);
    own.AddCellMapping(Cell(BoundCell(9)));
    own.AddCellMapping(Cell(BoundCell(7, "midi:all:0:note:61")));
    own.AddCellMapping(Cell(BoundCell(2)));
    // Cell 2 equals the reference and is left out. Cell 7 has note 61 where the reference has 60,
    // and cell 9 is new; both are written, 7 before 9 although it was added later.
    EXPECT_EQ(Written(own, reference), "<Patch><Index>6</Index>" + BoundCell(7, "midi:all:0:note:61") + BoundCell(9) +
                                           "</Patch>");

    // Against an empty reference every cell is written, without an index for
    // the default patch.
    EXPECT_EQ(Written(reference, PatchMapping(false)), "<Patch>" + BoundCell(2) + BoundCell(7) + "</Patch>");
}

TEST_F(PatchMappingTest, ADisabledCellIsADifference)
{
    PatchMapping reference(false);
    reference.AddCellMapping(Cell(BoundCell(3)));
    PatchMapping patch(1);
    // Channel and target are those of the reference; the Active element alone makes the cell
    // different.
    patch.AddCellMapping(Cell(BoundCell(3, "midi:all:0:note:60", "<Active>false</Active>")));
    EXPECT_EQ(Written(patch, reference),
              "<Patch><Index>1</Index>" + BoundCell(3, "midi:all:0:note:60", "<Active>false</Active>") + "</Patch>");
}

TEST_F(PatchMappingTest, SetCellMappingReplacesInPlaceOrAppends)
{
    PatchMapping patch(0);
    patch.AddCellMapping(Cell(BoundCell(4)));
    patch.AddCellMapping(Cell(BoundCell(8)));
    // Cell 4 exists, so it is exchanged at its place. Cell 1 does not, so it goes to the end and
    // is not sorted in: 4, 8, 1.
    patch.SetCellMapping(Cell(BoundCell(4, "midi:all:1:cc:4")));
    patch.SetCellMapping(Cell(BoundCell(1)));
    EXPECT_EQ(CellIndexes(patch), (std::vector<int>{4, 8, 1}));
    EXPECT_EQ(patch.FindCellMapping(4)->FindTarget("INTENSITY")->GetMidiMapping().messageType, "cc");
}

TEST_F(PatchMappingTest, UnboundCellsAreRemovedInOrder)
{
    PatchMapping patch(0);
    // A cell made from an index alone has no binding, so cells 1 and 3 are the ones to go. Cells 2
    // and 0 keep their order.
    patch.AddCellMapping(CellMapping(1));
    patch.AddCellMapping(Cell(BoundCell(2)));
    patch.AddCellMapping(CellMapping(3));
    patch.AddCellMapping(Cell(BoundCell(0)));
    EXPECT_TRUE(patch.HasBoundCell());
    patch.RemoveUnboundCells();
    EXPECT_EQ(CellIndexes(patch), (std::vector<int>{2, 0}));
    // Takes the bindings away but leaves the cells in the list, so two of them remain.
    patch.ClearMidiBindings();
    EXPECT_FALSE(patch.HasBoundCell());
    EXPECT_EQ(patch.GetCellMappings().size(), 2u);
}

TEST_F(PatchMappingTest, MatchesKeepOnlyCellsThatMatched)
{
    PatchMapping patch(11);
    patch.AddCellMapping(Cell(BoundCell(0, "midi:all:0:note:60")));
    patch.AddCellMapping(Cell(BoundCell(1, "midi:all:0:note:62")));
    patch.AddCellMapping(Cell(BoundCell(2, "midi:all:0:note:60")));
    MidiMapping input;
    ASSERT_TRUE(input.ParseChannelName("midi:all:0:note:60"));
    const PatchMatch matches = patch.MatchMidi(input);
    EXPECT_EQ(matches.patchIndex, 11);
    ASSERT_EQ(matches.cells.size(), 2u);
    EXPECT_EQ(matches.cells[0].cellIndex, 0);
    EXPECT_EQ(matches.cells[1].cellIndex, 2);
    // These cells are bound to MIDI only, so a DMX input finds nothing among them.
    DmxMapping dmx;
    dmx.SetChannel(5);
    EXPECT_TRUE(patch.MatchDmx(dmx).cells.empty());
}

TEST_F(PatchMappingTest, A129thCellIsRefused)
{
    PatchMapping patch(0);
    for (int index = 0; index < CellMapping::kCellCount; ++index) {
        patch.AddCellMapping(CellMapping(index));
    }
    // The list is full at 128 cells. One more throws and leaves the size as it was.
    EXPECT_THROW(patch.AddCellMapping(CellMapping(0)), std::bad_alloc);
    EXPECT_EQ(patch.GetCellMappings().size(), 128u);
}

} // namespace
