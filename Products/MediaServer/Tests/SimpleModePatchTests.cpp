/*
 * Checks how a patch of simple-mode cells is initialised, saved, loaded, copied and changed by
 * presets, using real XML files in the fixture's show folder. Most tests give cells recognisable
 * values, go through a file or a copy, and compare cell by cell. A patch file holds its cells in
 * two halves of 64, "Patch" and "Patch2", and several tests probe that boundary. The log text and
 * the ".bad" files serve as evidence of how bad input was handled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Model/SimpleModePatch.h"
#include "SimpleModeTestSupport.h"
#include "ZelTest/TextSearch.h"

namespace {

namespace fs = std::filesystem;

class SimpleModePatchTest : public SimpleModeTest {
protected:
    // Cell 0 gives 1/1024 and cell 127 gives 128/1024 = 0.125. The +1 keeps the first marker apart
    // from the 0.0 of an unread cell. Multiples of 1/1024 are exact in a float and need at most
    // ten decimals, so they survive "%.12f" and can be compared with EXPECT_EQ.
    static float Marker(int index) { return static_cast<float>(index + 1) / 1024.0f; }

    static void Mark(SimpleModePatch& patch)
    {
        for (SimpleModeCell& cell : patch.GetCells()) {
            cell.SetParameter(SimpleModeCell::kVisualFile, Marker(cell.GetCellIndex()));
        }
    }

    static std::string Cells(int count)
    {
        std::string cells;
        for (int i = 0; i < count; ++i) {
            char value[32];
            std::snprintf(value, sizeof value, "%.12f", static_cast<double>(Marker(i)));
            cells += "<Cell><PARAMETER name=\"VISUALFILE\" value=\"" + std::string(value) + "\" /></Cell>";
        }
        return cells;
    }
};

TEST_F(SimpleModePatchTest, AFullPatchSavesTwoHalvesAndLoadsInPlace)
{
    SimpleModePatch patch;
    ASSERT_TRUE(patch.Init(12, 128));
    EXPECT_EQ(patch.GetFileName(), L"SimpleModeShow/Patch_12.xml");
    Mark(patch);
    ASSERT_TRUE(patch.Save());
    const std::string text = Utf16FileAsUtf8(ShowFolder() / "Patch_12.xml");
    // Splitting the text at the second half's tag lets the cells of each half be counted
    // separately: 128 cells must give 64 and 64.
    const std::size_t second = text.find("<Patch2>");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(ZelTest::CountOccurrences(text.substr(0, second), "<Cell>"), 64);
    EXPECT_EQ(ZelTest::CountOccurrences(text.substr(second), "<Cell>"), 64);

    SimpleModePatch loaded;
    loaded.Init(12, 128);
    ASSERT_TRUE(loaded.Load());
    for (const SimpleModeCell& cell : loaded.GetCells()) {
        EXPECT_EQ(cell.GetParameter(SimpleModeCell::kVisualFile), Marker(cell.GetCellIndex())) << cell.GetCellIndex();
    }
}

TEST_F(SimpleModePatchTest, ShortFilesFillOnlyTheFirstCells)
{
    // 70 cells in "Patch" and no "Patch2": only the first 64 are read.
    ASSERT_TRUE(ZelTest::WriteFileBytes(ShowFolder() / "Patch_0.xml", "<Patch>" + Cells(70) + "</Patch>"));
    SimpleModePatch patch;
    patch.Init(0, 128);
    ASSERT_TRUE(patch.Load());
    EXPECT_EQ(patch.GetCells()[63].GetParameter(SimpleModeCell::kVisualFile), Marker(63));
    // Index 64 belongs to the second half, so the surplus cells of "Patch" must not spill into it;
    // Marker(64) here would mean that they did.
    EXPECT_EQ(patch.GetCells()[64].GetParameter(SimpleModeCell::kVisualFile), 0.0f);
    EXPECT_NE(LogText().find("holds more than 64 cells in Patch: the rest are left out"), std::string::npos);

    // A small patch reads only what fits.
    ASSERT_TRUE(ZelTest::WriteFileBytes(ShowFolder() / "Patch_6.xml", "<Patch>" + Cells(5) + "</Patch>"));
    SimpleModePatch three;
    // Five cells in the file against room for three: cells 0 to 2 are filled and the surplus is
    // logged with a different message from the 64-cell limit.
    three.Init(6, 3);
    ASSERT_TRUE(three.Load());
    EXPECT_EQ(three.GetCells()[2].GetParameter(SimpleModeCell::kVisualFile), Marker(2));
    EXPECT_NE(LogText().find("holds more cells than the patch's 3"), std::string::npos);

    SimpleModePatch small;
    small.Init(1, 10);
    ASSERT_TRUE(small.Save());
    // Ten cells fit in the first half, yet the second element is still written, empty.
    EXPECT_NE(Utf16FileAsUtf8(ShowFolder() / "Patch_1.xml").find("<Patch2 />"), std::string::npos);
}

TEST_F(SimpleModePatchTest, UnreadableFilesLeaveDefaultsAndAreKeptAside)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(ShowFolder() / "Patch_2.xml", "<Patch><Cell>"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(ShowFolder() / "Patch_3.xml", "<Cells />"));
    // Id 2 is cut-off XML, id 3 is well-formed with the wrong root, and id 4 has no file. All
    // three fail to load, but only an existing file can be set aside.
    for (int id : {2, 3, 4}) {
        SimpleModePatch patch;
        patch.Init(id, 4);
        EXPECT_FALSE(patch.Load()) << id;
        EXPECT_EQ(patch.GetCells()[0].GetParameter(SimpleModeCell::kSizeX), 1.0f);
    }
    EXPECT_TRUE(fs::exists(ShowFolder() / "Patch_2.xml.bad"));
    EXPECT_TRUE(fs::exists(ShowFolder() / "Patch_3.xml.bad"));
    EXPECT_FALSE(fs::exists(ShowFolder() / "Patch_4.xml.bad"));
}

TEST_F(SimpleModePatchTest, CopiesTakeTheNewIdAndKeepTheirOwnFile)
{
    SimpleModePatch source;
    source.Init(3, 6);
    Mark(source);
    source.GetCells()[2].SetBindingSlot(0, {MakeFourCharCode("HUE_"), 1, 2, L"K"});
    SimpleModePatch copy;
    copy.Init(12, 128);
    // The target starts with 128 cells and must shrink to the source's six. Contents and bindings
    // come from the source, while the patch id and the file name follow the id passed in.
    copy.CopyFrom(source, 12);
    ASSERT_EQ(copy.GetCells().size(), 6u);
    EXPECT_EQ(copy.GetFileName(), L"SimpleModeShow/Patch_12.xml");
    for (const SimpleModeCell& cell : copy.GetCells()) {
        EXPECT_EQ(cell.GetPatchId(), 12);
        EXPECT_EQ(cell.GetParameter(SimpleModeCell::kVisualFile), Marker(cell.GetCellIndex()));
    }
    EXPECT_EQ(copy.GetCells()[2].GetBindingSlot(0).code, MakeFourCharCode("HUE_"));
    // The lookup must return the patch's own element, not a copy; index 6 is one past the end and
    // gives null.
    EXPECT_EQ(copy.FindCell(5), &copy.GetCells()[5]);
    EXPECT_EQ(copy.FindCell(6), nullptr);

    copy.ClearCellBindings();
    EXPECT_EQ(copy.GetCells()[2].GetBindingSlot(0), SimpleModeCell::BindingSlot{});
}

TEST_F(SimpleModePatchTest, PresetOperationsSaveOnlyWhenACellMatched)
{
    SimpleModePatch patch;
    patch.Init(5, 3);
    // No cell uses this preset name, so nothing changes and no file may appear.
    patch.RenameMixingPreset(L"Nobody", L"Else");
    EXPECT_FALSE(fs::exists(ShowFolder() / "Patch_5.xml"));

    patch.GetCells()[1].SetMixingPresetName(L"Dim");
    SimpleModePreset dim(L"Dim");
    dim.SetValue(MakeFourCharCode("FTPM"), 0.5f);
    // Only cell 1 carries the name "Dim", so cell 0 keeps its 1.0. The file checked below comes
    // from this call, as the test never calls Save itself.
    patch.ApplyMixingPreset(dim);
    EXPECT_EQ(patch.GetCells()[1].GetParameter(SimpleModeCell::kTransparencyMax), 0.5f);
    EXPECT_EQ(patch.GetCells()[0].GetParameter(SimpleModeCell::kTransparencyMax), 1.0f);
    EXPECT_TRUE(fs::exists(ShowFolder() / "Patch_5.xml"));

    SimpleModePreset bright(L"Bright");
    bright.SetValue(MakeFourCharCode("FTPM"), 0.75f);
    // Replacing changes both the name the cell refers to and its value, here from 0.5 to 0.75.
    patch.ReplaceMixingPreset(L"Dim", bright);
    EXPECT_EQ(patch.GetCells()[1].GetMixingPresetName(), L"Bright");
    EXPECT_EQ(patch.GetCells()[1].GetParameter(SimpleModeCell::kTransparencyMax), 0.75f);
    // Cell 0 was never given a position preset in this test, so the rename also shows that new
    // cells refer to "Fullscreen".
    patch.RenamePositionPreset(L"Fullscreen", L"Whole");
    EXPECT_EQ(patch.GetCells()[0].GetPositionPresetName(), L"Whole");
    EXPECT_NE(Utf16FileAsUtf8(ShowFolder() / "Patch_5.xml").find("<POSITION_PRESET name=\"Whole\" />"),
              std::string::npos);
}

} // namespace
