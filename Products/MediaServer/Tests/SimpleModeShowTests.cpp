/*
 * Checks the show as a whole: default settings, the control mappings built from them, the settings
 * file in both directions, and the per-frame walk that hands cells to the layer dispatcher. To
 * prove that something came from disk, tests delete the show singleton and let the next Show()
 * call make a fresh one. Master variables live in MasterControl and the dispatched cells in
 * LayerDispatcher, so both outlast such a deletion and have to be considered separately.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SimpleModeTestSupport.h"
#include "ZelTest/TextSearch.h"

namespace {

namespace fs = std::filesystem;
using S = SimpleModeShowSettings;

class SimpleModeShowTest : public SimpleModeTest {
protected:
    // Creates the patches only when the instance has none, so repeated calls in one test return
    // the same show with its state, while the first call after a deletion yields a complete new
    // one.
    SimpleModeShow& Show()
    {
        SimpleModeShow* show = SimpleModeShow::Instance();
        if (show->GetPatchCount() == 0) {
            show->CreatePatches(SimpleModeShow::kPatchCount);
        }
        return *show;
    }

    // A failed write ends only this helper, not the calling test.
    void WriteSettings(const std::string& body)
    {
        ASSERT_TRUE(ZelTest::WriteFileBytes(ShowFolder() / "Settings.xml", body));
    }
};

TEST_F(SimpleModeShowTest, WithoutFilesTheShowHasItsDefaultsAndBuildsItsControls)
{
    SimpleModeShow& show = Show();
    // False means that no settings file was read; the defaults checked below are in place all the
    // same.
    EXPECT_FALSE(show.Load());
    EXPECT_EQ(show.GetSettings().triggerKeys[0], L"A");
    EXPECT_EQ(show.GetSettings().triggerKeys[25], L"Z");
    EXPECT_EQ(show.GetSettings().dmx[S::kDmxMergerIntensity], 42);
    EXPECT_EQ(show.GetSettings().midi[S::kMidiCuePlayerPlayPauseChannel], 107);
    EXPECT_TRUE(show.GetSettings().controlKeys[S::kKeyLatch].empty());

    EXPECT_FALSE(show.LoadControlMappings());
    ASSERT_TRUE(show.BuildControlMappings());
    const ControlMappings& mappings = show.GetControlMappings();
    ASSERT_EQ(mappings.GetControls().size(), 19u);
    const ControlMappingEntry* latch = mappings.FindControl("TOGGLELATCH");
    ASSERT_NE(latch, nullptr);
    // The latch key was empty in the settings just above, yet the built mapping has "SP".
    EXPECT_EQ(latch->keyboard.key, "SP");
    const ControlMappingEntry* play = mappings.FindControl("CUEPLAYERPLAY");
    EXPECT_EQ(play->dmx.dmxChannel, 33);
    EXPECT_EQ(play->midi.messageType, "note");
    EXPECT_EQ(play->midi.number, 102);
    EXPECT_EQ(play->midi.midiChannel, 16);
    EXPECT_FALSE(play->HasKeyboardBinding());
    EXPECT_EQ(mappings.GetPatches().size(), 64u);
    // Patch 63 and cell 127 are the last valid pair, which shows that all the ranges were filled
    // to their ends.
    ASSERT_NE(mappings.FindPatchCellMapping(63, 127), nullptr);
    EXPECT_TRUE(fs::exists(ShowFolder() / "Controls.xml"));

    // The next start reads the file it wrote.
    delete SimpleModeShow::Instance();
    EXPECT_TRUE(Show().LoadControlMappings());
    EXPECT_EQ(Show().GetControlMappings().FindControl("CUEPLAYERPLAY")->dmx.dmxChannel, 33);
}

TEST_F(SimpleModeShowTest, UnreadableControlsAreKeptBeforeTheyAreRebuilt)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(ShowFolder() / "Controls.xml", "<Controls><Description>"));
    SimpleModeShow& show = Show();
    // A file that cannot be parsed makes loading fail and is moved to ".bad". That leaves the name
    // free for BuildControlMappings, whose new file then loads.
    EXPECT_FALSE(show.LoadControlMappings());
    EXPECT_EQ(ZelTest::ReadFileBytes(ShowFolder() / "Controls.xml.bad"), "<Controls><Description>");
    ASSERT_TRUE(show.BuildControlMappings());
    EXPECT_TRUE(show.LoadControlMappings());
}

TEST_F(SimpleModeShowTest, SettingsRoundTripInTheirFileOrder)
{
    SimpleModeShow& show = Show();
    show.GetSettings().dmx[S::kDmxTriggerFirstChannel] = 100;
    show.GetSettings().midiEnables[S::kMidiCuePlayerPrevEnabled] = 0;
    // Two trigger slots share one key on purpose. Both lie beyond index 63, so they also exercise
    // the second block of triggers.
    show.GetSettings().triggerKeys[70] = L"SP";
    show.GetSettings().triggerKeys[71] = L"SP";
    show.GetSettings().controlKeys[S::kKeyCuePlayerNext] = L"PGD";
    show.GetSettings().fadeOutOnPatch = 1;
    // Master variables are not part of the show's settings object but are saved in the same file.
    MasterControl::Instance()->FindVariableByName(L"CONTRAST")->SetValue(0.25f);
    ASSERT_TRUE(show.Save());

    bool hasMark = false;
    const std::string text = Utf16FileAsUtf8(ShowFolder() / "Settings.xml", &hasMark);
    EXPECT_TRUE(hasMark);
    EXPECT_NE(text.find("<Settings FADEOUTONPATCH=\"1\">"), std::string::npos);
    // Keys are written in their long form; the Keyboard parameters in file order.
    EXPECT_NE(text.find("<Trigger key=\"SPACE\" />"), std::string::npos);
    // find returns npos, the largest size_t, for missing text, so a missing left-hand name fails
    // the order checks below as well.
    const std::size_t next = text.find("name=\"KeyboardCuePlayerNext\" value=\"PAGE DOWN\"");
    const std::size_t latch = text.find("name=\"KeyboardLatch\"");
    const std::size_t keyboardDefault = text.find("name=\"KeyboardDefault\" value=\"1\"");
    EXPECT_LT(next, latch);
    EXPECT_LT(latch, keyboardDefault);
    EXPECT_LT(text.find("name=\"ContrastEnabled\""), text.find("name=\"BrightnessEnabled\""));
    EXPECT_LT(text.find("name=\"TriggerMidiChannel\""), text.find("name=\"TriggerChannelCount\" value=\"10\""));
    // Starting the searches at this offset keeps matches from earlier sections out of the
    // comparison.
    const std::size_t midi = text.find("<MIDI>");
    EXPECT_LT(text.find("name=\"PatchSelectionMidiChannel\"", midi), text.find("name=\"PatchSelectionRangeChannel\"", midi));
    EXPECT_LT(text.find("name=\"PatchSelectionRangeChannel\"", midi), text.find("name=\"PatchDisplayOffsetChannel\"", midi));
    EXPECT_NE(text.find("<parameter name=\"CONTRAST\" value=\"0.250000000000\" />"), std::string::npos);
    EXPECT_EQ(text.find("SOFTEDGE_SETUP"), std::string::npos);

    delete SimpleModeShow::Instance();
    // MasterControl survives the deletion of the show, so without this reset the 0.25 checked
    // below could be the old value instead of the loaded one.
    MasterControl::Instance()->FindVariableByName(L"CONTRAST")->SetValue(0.0f);
    SimpleModeShow& loaded = Show();
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetSettings().dmx[S::kDmxTriggerFirstChannel], 100);
    EXPECT_EQ(loaded.GetSettings().midiEnables[S::kMidiCuePlayerPrevEnabled], 0);
    // The file says "SPACE", but loading turns it back into the short form; the long form remains
    // available as the display name.
    EXPECT_EQ(loaded.GetSettings().triggerKeys[70], L"SP");
    EXPECT_EQ(loaded.GetSettings().triggerKeyDisplayNames[70], L"SPACE");
    EXPECT_EQ(loaded.GetSettings().controlKeys[S::kKeyCuePlayerNext], L"PGD");
    EXPECT_TRUE(loaded.GetFadeOutOnPatch());
    EXPECT_EQ(MasterControl::Instance()->FindVariableByName(L"CONTRAST")->GetValue(), 0.25f);
    // A key shared by two triggers is kept and only logged, with the index of the later one, 71.
    EXPECT_NE(LogText().find("Allowed conflict detected at the Visual Presets on index: 71 value: SP"), std::string::npos);
}

TEST_F(SimpleModeShowTest, KeyboardSectionRules)
{
    std::string triggers;
    // Keys K0 to K65 are two more than one block takes, so K64 and K65 must be dropped.
    for (int i = 0; i < 66; ++i) {
        triggers += "<Trigger key=\"K" + std::to_string(i) + "\" />";
    }
    WriteSettings("<Settings><Keyboard><Triggers>" + triggers +
                  "</Triggers>"
                  "<parameter name=\"KeyboardCuePlayerPlay\" value=\"K3\" />"
                  "<parameter name=\"KeyboardCuePlayerStop\" value=\"k3\" />"
                  "</Keyboard>"
                  "<MASTERPARAMETERS><parameter name=\"BRIGHTNESS\" value=\"1.5\" />"
                  "<parameter name=\"MASK\" value=\"-2\" /><parameter name=\"NOPE\" value=\"1\" /></MASTERPARAMETERS>"
                  "</Settings>");
    SimpleModeShow& show = Show();
    ASSERT_TRUE(show.Load());
    EXPECT_EQ(show.GetSettings().triggerKeys[63], L"K63");
    // Without "Triggers2" the pass ends after index 63.
    EXPECT_EQ(show.GetSettings().triggerKeys[64], std::wstring(1, static_cast<wchar_t>(65 + 64)));
    // "K3" is already the key of trigger 3, so the control loses it. "k3" is accepted because keys
    // are compared with regard to case.
    EXPECT_TRUE(show.GetSettings().controlKeys[S::kKeyCuePlayerPlay].empty());
    EXPECT_EQ(show.GetSettings().controlKeys[S::kKeyCuePlayerStop], L"k3");
    // The file has no KeyboardDefault parameter, and in that case the latch gets "SP"; the next
    // test shows the opposite case.
    EXPECT_EQ(show.GetSettings().controlKeys[S::kKeyLatch], L"SP");
    // Master values are limited to 0 to 1: 1.5 becomes 1 and -2 becomes 0. The unknown name "NOPE"
    // does not make the load fail.
    EXPECT_EQ(MasterControl::Instance()->FindVariableByName(L"BRIGHTNESS")->GetValue(), 1.0f);
    EXPECT_EQ(MasterControl::Instance()->FindVariableByName(L"MASK")->GetValue(), 0.0f);
    EXPECT_NE(LogText().find("Confilcing key found KeyboardCuePlayerPlay value K3"), std::string::npos);
    EXPECT_NE(LogText().find("Triggers holds more than 64 keys: the rest are left out"), std::string::npos);
    EXPECT_FALSE(show.IsKeyFree(L"k3"));
    // Trigger 4 holds "K4", which does not block the lower-case key.
    EXPECT_TRUE(show.IsKeyFree(L"k4"));
}

TEST_F(SimpleModeShowTest, AKeyboardDefaultLeavesTheLatchEmptyAndARootlessFileIsKeptAside)
{
    WriteSettings("<Settings><Keyboard><parameter name=\"KeyboardDefault\" value=\"1\" /></Keyboard></Settings>");
    ASSERT_TRUE(Show().Load());
    EXPECT_TRUE(Show().GetSettings().controlKeys[S::kKeyLatch].empty());

    WriteSettings("<Other FADEOUTONPATCH=\"1\" />");
    // Unlike a patch, the show reports success for a well-formed file with the wrong root, but it
    // reads nothing from it: the attribute set to 1 has no effect.
    EXPECT_TRUE(Show().Load());
    EXPECT_FALSE(Show().GetFadeOutOnPatch());
    EXPECT_TRUE(fs::exists(ShowFolder() / "Settings.xml.bad"));
    WriteSettings("<Settings");
    EXPECT_FALSE(Show().Load());
    // The name ending in ".bad" is taken by the previous file, so a number is added and the
    // earlier copy is not overwritten.
    EXPECT_TRUE(fs::exists(ShowFolder() / "Settings.xml.bad.1"));
}

TEST_F(SimpleModeShowTest, TheFrameWalkDispatchesRisingCells)
{
    UseLayers(3);
    SimpleModeShow& show = Show();
    SimpleModeCell* cell = show.FindCell(40, 100);
    ASSERT_NE(cell, nullptr);
    // Patches run from 0 to 63 and cells from 0 to 127, so one past either end gives null.
    EXPECT_EQ(show.FindCell(64, 0), nullptr);
    EXPECT_EQ(show.FindCell(0, 128), nullptr);
    cell->SetParameter(SimpleModeCell::kVisualFile, 2.0f / 255.0f);
    cell->SetIntensity(false, 0.5f);
    // The walk itself; the running program's engine runs it every frame
    // (XevStartupTest.InTheaterModeACellsFaderReachesALayerOfTheRunningEngine).
    show.Update(nullptr, nullptr);
    EXPECT_TRUE(cell->IsDispatched());
    // The walk only puts the cell on the dispatcher; this step carries its intensity over to the
    // first layer.
    LayerDispatcher::Instance()->ApplyToLayers();
    EXPECT_EQ(layers_[0]->GetVariable(Layer::kTransparency).GetValue(), 0.5f);

    show.FadeOutAll();
    // Refreshes the fade time before the clock moves. The 200 ms that follow are twice the 0.1 s
    // fade, so the fade is over by the next walk.
    cell->UpdateFadeTime(); // 0.1 s
    AdvanceMilliseconds(200);
    show.Update(nullptr, nullptr);
    show.Update(nullptr, nullptr);
    EXPECT_FALSE(cell->IsDispatched());

    // While saving is suspended the call returns false and writes nothing; the same call succeeds
    // once it is allowed again.
    show.SetSavingSuspended(true);
    EXPECT_FALSE(show.SavePatchOfCell(cell));
    EXPECT_FALSE(fs::exists(ShowFolder() / "Patch_40.xml"));
    show.SetSavingSuspended(false);
    EXPECT_TRUE(show.SavePatchOfCell(cell));
    EXPECT_TRUE(fs::exists(ShowFolder() / "Patch_40.xml"));
}

TEST_F(SimpleModeShowTest, TheShowTakesItsCellsOffTheDispatcherWhenItGoes)
{
    // As at exit: the dispatcher, made first, goes after the show.
    UseLayers(2);
    SimpleModeCell* cell = Show().FindCell(0, 3);
    ASSERT_NE(cell, nullptr);
    cell->SetParameter(SimpleModeCell::kVisualFile, 2.0f / 255.0f);
    cell->SetIntensity(false, 0.5f);
    Show().Update(nullptr, nullptr);
    ASSERT_EQ(LayerDispatcher::Instance()->GetItem(0), cell);
    delete SimpleModeShow::Existing();
    // The cell belonged to the deleted show, so a slot that still held it would be a dangling
    // pointer. Only the slot is examined here, since the local pointer is no longer valid.
    EXPECT_EQ(LayerDispatcher::Instance()->GetItem(0), nullptr);
}

} // namespace
