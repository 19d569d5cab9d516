/*
 * Checks how the mixing, effect and position preset lists are read, filled with defaults, saved
 * and reloaded. Each test first puts files or the default archive in place and then asks
 * SimpleModePresetManager for a list, because files that appear after the lists were loaded are
 * not seen until ReloadAll. The results are checked through the lists, through cells that apply a
 * preset, and through the saved UTF-16 text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SimpleModeTestSupport.h"
#include "System/WideText.h"
#include "ZelTest/TextSearch.h"

namespace {

namespace fs = std::filesystem;

class SimpleModePresetTest : public SimpleModeTest {
protected:
    fs::path PresetFile(const char* name) const { return ShowFolder() / name; }

    // The ASSERT inside returns from this helper only; after a failed write the test itself goes
    // on, already marked as failed.
    void WriteMixing(const std::string& body)
    {
        ASSERT_TRUE(ZelTest::WriteFileBytes(PresetFile("MixingPresets.xml"), body));
    }

    // Copies the preset's value range into a vector, so that its size and order can be checked by
    // index.
    static std::vector<SimpleModePreset::Value> Values(const SimpleModePreset& preset)
    {
        return {preset.GetValues(), preset.GetValuesEnd()};
    }
};

TEST_F(SimpleModePresetTest, MissingFilesAreMadeFromTheDefaultArchive)
{
    // Must come before the first list is requested, since the missing files are made while the
    // lists load.
    InstallDefaultArchive();
    for (SimpleModePresetList* list :
         {&SimpleModePresetManager::GetMixingPresets(), &SimpleModePresetManager::GetEffectPresets(),
          &SimpleModePresetManager::GetPositionPresets()}) {
        ASSERT_NE(list->Find(list->GetDefaultPresetName()), nullptr) << WideToUtf8(list->GetDefaultPresetName());
    }
    bool hasMark = false;
    const std::string mixing = Utf16FileAsUtf8(PresetFile("MixingPresets.xml"), &hasMark);
    EXPECT_TRUE(hasMark);
    // Every pair of a preset read from a file, in "%.12f".
    EXPECT_NE(mixing.find("<Preset NAME=\"Replace\">\n        <PARAMETER NAME=\"TRANSPARENCYMAX\" "
                          "VALUE=\"1.000000000000\" />\n        <PARAMETER NAME=\"RED\" VALUE=\"1.000000000000\" />"),
              std::string::npos)
        << mixing;
    const std::string effects = Utf16FileAsUtf8(PresetFile("EffectPresets.xml"));
    // An effect preset that selects no effect is saved with the parameter name but without a VALUE
    // attribute.
    EXPECT_NE(effects.find("<PARAMETER NAME=\"EFFECTID\" />"), std::string::npos) << effects;
    EXPECT_TRUE(fs::exists(PresetFile("PositionPresets.xml")));

    // A fresh cell takes the default presets: "Fullscreen" centres it.
    SimpleModeCell cell(0, 0);
    // Moves the cell off centre first, so that the 0.5 below can only come from applying the
    // preset.
    cell.SetParameter(SimpleModeCell::kPositionX, 0.9f);
    cell.ApplyPresets();
    EXPECT_EQ(cell.GetParameter(SimpleModeCell::kPositionX), 0.5f);
}

TEST_F(SimpleModePresetTest, PresetsStartWithTheDefaultsOfTheirKind)
{
    // Covers four cases at once: a preset without values, a known parameter, an unknown name and a
    // value that is not a number, followed by a second preset with a name already in use.
    WriteMixing("<Presets><Preset NAME=\"Plain\" />"
                "<Preset NAME=\"Dim\"><PARAMETER NAME=\"TRANSPARENCYMAX\" VALUE=\"0.25\" />"
                "<PARAMETER NAME=\"NOTAPARAMETER\" VALUE=\"0.5\" /><PARAMETER NAME=\"RED\" VALUE=\"abc\" />"
                "</Preset><Preset NAME=\"Dim\" /></Presets>");
    const SimpleModePresetList& list = SimpleModePresetManager::GetMixingPresets();
    // Presets of the same name are not merged: "Plain" and both "Dim" entries count.
    ASSERT_EQ(list.GetCount(), 3);
    const SimpleModePreset* plain = list.Find(L"Plain");
    ASSERT_NE(plain, nullptr);
    const std::vector<SimpleModePreset::Value> plainValues = Values(*plain);
    ASSERT_EQ(plainValues.size(), 14u);
    EXPECT_EQ(plainValues.front(), SimpleModePreset::Value(MakeFourCharCode("FTPM"), 1.0f));
    EXPECT_EQ(plainValues.back(), SimpleModePreset::Value(MakeFourCharCode("TILE"), 0.0f));

    // The first of two presets of one name; a file value replaces its
    // default in place; an unknown name stays as code 0.
    EXPECT_EQ(list.IndexOf(L"Dim"), 1);
    const std::vector<SimpleModePreset::Value> dim = Values(*list.Find(L"Dim"));
    // The 14 defaults plus one entry for the unknown parameter. TRANSPARENCYMAX adds none, because
    // it overwrites entry 0, and RED stays entry 1 with the value 0 after the unreadable "abc".
    ASSERT_EQ(dim.size(), 15u);
    EXPECT_EQ(dim[0], SimpleModePreset::Value(MakeFourCharCode("FTPM"), 0.25f));
    EXPECT_EQ(dim[1], SimpleModePreset::Value(MakeFourCharCode("RED_"), 0.0f));
    EXPECT_EQ(dim[14], SimpleModePreset::Value(0, 0.5f));

    SimpleModeCell cell(0, 0);
    cell.SetMixingPresetName(L"Dim");
    cell.ApplyPresets();
    EXPECT_EQ(cell.GetParameter(SimpleModeCell::kTransparencyMax), 0.25f);

    ASSERT_TRUE(list.Save());
    const std::string saved = Utf16FileAsUtf8(PresetFile("MixingPresets.xml"));
    // Code 0 has no parameter name to write, so NAME comes out empty, but the value 0.5 is kept.
    EXPECT_NE(saved.find("<PARAMETER NAME=\"\" VALUE=\"0.500000000000\" />"), std::string::npos) << saved;
    // The second "Dim" was an empty element in the input; it is now saved with an opening tag
    // because it holds the defaults of its kind.
    EXPECT_EQ(ZelTest::CountOccurrences(saved, "<Preset NAME=\"Dim\">"), 2);
}

TEST_F(SimpleModePresetTest, EffectsAreStoredByName)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(PresetFile("EffectPresets.xml"),
                                        "<Presets><Preset NAME=\"Z\"><PARAMETER NAME=\"EFFECTID\" VALUE=\"Zoom\" />"
                                        "</Preset><Preset NAME=\"Gone\"><PARAMETER NAME=\"EFFECTID\" "
                                        "VALUE=\"Unknown Effect\" /></Preset></Presets>"));
    SimpleModePresetList& list = SimpleModePresetManager::GetEffectPresets();
    // The file stores the effect's name while the preset holds a number. "Zoom" is the fifth
    // effect added in SetUp and becomes 0.005; a name the library does not know becomes 0.
    EXPECT_EQ(Values(*list.Find(L"Z"))[0], SimpleModePreset::Value(MakeFourCharCode("EFCT"), 0.005f));
    EXPECT_EQ(Values(*list.Find(L"Gone"))[0], SimpleModePreset::Value(MakeFourCharCode("EFCT"), 0.0f));
    ASSERT_TRUE(list.Save());
    const std::string saved = Utf16FileAsUtf8(PresetFile("EffectPresets.xml"));
    EXPECT_NE(saved.find("<PARAMETER NAME=\"EFFECTID\" VALUE=\"Zoom\" />"), std::string::npos) << saved;
    // The unknown name is not carried through: once the value is 0, saving leaves VALUE out.
    EXPECT_NE(saved.find("<Preset NAME=\"Gone\">\n        <PARAMETER NAME=\"EFFECTID\" />"), std::string::npos)
        << saved;
}

TEST_F(SimpleModePresetTest, UnusableFilesAreKeptAsideBeforeTheDefaultsReplaceThem)
{
    InstallDefaultArchive();
    // Two kinds of unusable file: this one is cut off inside a tag, the next is well-formed but
    // has the wrong root element. Both must take the same path.
    WriteMixing("<Presets><Preset NAME=\"Broken\"");
    ASSERT_TRUE(ZelTest::WriteFileBytes(PresetFile("EffectPresets.xml"), "<Other />"));
    EXPECT_NE(SimpleModePresetManager::GetMixingPresets().Find(L"Replace"), nullptr);
    EXPECT_NE(SimpleModePresetManager::GetEffectPresets().Find(L"No Effect"), nullptr);
    // The raw bytes are compared, so the file set aside must be the user's file unchanged and not
    // a rewritten version.
    EXPECT_EQ(ZelTest::ReadFileBytes(PresetFile("MixingPresets.xml.bad")), "<Presets><Preset NAME=\"Broken\"");
    EXPECT_EQ(ZelTest::ReadFileBytes(PresetFile("EffectPresets.xml.bad")), "<Other />");
    EXPECT_NE(Utf16FileAsUtf8(PresetFile("MixingPresets.xml")).find("Replace"), std::string::npos);
    EXPECT_NE(LogText().find("Could not find settings master node"), std::string::npos);
}

TEST_F(SimpleModePresetTest, WithoutArchiveOrLibraryTheListsStayEmpty)
{
    // This first request loads the lists with nothing to read. It must not leave an empty file
    // behind either.
    EXPECT_EQ(SimpleModePresetManager::GetMixingPresets().GetCount(), 0);
    EXPECT_FALSE(fs::exists(PresetFile("MixingPresets.xml")));

    // A reload starts from an empty list and reads the new files.
    WriteMixing("<Presets><Preset NAME=\"Mine\" /></Presets>");
    // Still 0 although the file now exists: asking again returns the list already in memory.
    EXPECT_EQ(SimpleModePresetManager::GetMixingPresets().GetCount(), 0);
    SimpleModePresetManager::ReloadAll();
    EXPECT_EQ(SimpleModePresetManager::GetMixingPresets().GetCount(), 1);
    // Removing a name that is not in the list leaves it as it was.
    SimpleModePresetManager::GetMixingPresets().Remove(L"Absent");
    EXPECT_EQ(SimpleModePresetManager::GetMixingPresets().GetCount(), 1);
}

} // namespace
