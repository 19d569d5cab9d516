/*
 * Drives simulated key, MIDI and DMX input through the show's control mappings and checks what
 * reaches a cell or the patch window. A binding test first writes entries into the mappings, then
 * calls UpdateControlBindings so that the binding object picks them up, then moves an input and
 * reads the cell's parameters or the window's pending requests. The show and the input services
 * are shared singletons, so the fixture creates the patches before a test and deletes the services
 * after it. DMX and MIDI input is followed by a Frame call before a result is read, while key
 * input is passed on by notifying the key's channel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ControlInputsSupport.h"
#include "Model/CellBindingSelections.h"
#include "Model/SimpleModeShow.h"
#include "Model/TextLibrary.h"
#include "Services/Keyboard/KeyboardService.h"
#include "SimpleModeTestSupport.h"
#include "UI/PatchWindowBindings.h"
#include "UI/SimpleModeCellBindings.h"

namespace {

constexpr const char* kIntensity = "INTENSITY";

// The length comes from strlen, so target must be a null-terminated string and never a null
// pointer. No input is filled in here; the three helpers below start from this entry and add one
// input each.
ControlMappingEntry Control(const char* target)
{
    return ControlMappingEntry::ControlMappingEntryForTarget(target, std::strlen(target));
}

ControlMappingEntry KeyControl(const char* target, const char* key)
{
    ControlMappingEntry entry = Control(target);
    entry.keyboard = KeyboardMapping(key, std::strlen(key));
    return entry;
}

ControlMappingEntry DmxControl(const char* target, int32_t channel)
{
    ControlMappingEntry entry = Control(target);
    entry.dmx.SetChannel(channel);
    return entry;
}

ControlMappingEntry MidiControl(const char* target, const char* address)
{
    ControlMappingEntry entry = Control(target);
    entry.midi = ParsedMidi(address);
    return entry;
}

// The simple-mode show of 64 patches with the control inputs of the
// edition; the bindings under test follow the show's control mappings.
class SimpleModeBindingsTest : public SimpleModeTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and the patches last, since Cell() below can only find
        // cells of patches that exist.
        SimpleModeTest::SetUp();
        inputs_ = std::make_unique<TestControlInputs>();
        SimpleModeShow::Instance()->CreatePatches(SimpleModeShow::kPatchCount);
    }
    void TearDown() override
    {
        // Binding objects local to a test body are already destroyed at this point. The input
        // helper goes before the services are deleted, and the base fixture is torn down last, the
        // reverse of SetUp.
        inputs_.reset();
        delete MultiMIDIInputAdapter::Existing();
        delete KeyboardService::Existing();
        delete DMXService::Existing();
        delete ControllerService::Existing();
        delete TextLibrary::Existing();
        SimpleModeTest::TearDown();
    }

    static ControlMappings& Mappings() { return SimpleModeShow::Instance()->GetControlMappings(); }
    // Dereferences the result of FindCell without a check, so patch and cell must name a cell that
    // CreatePatches has made.
    static SimpleModeCell& Cell(int32_t patch, int32_t cell) { return *SimpleModeShow::Instance()->FindCell(patch, cell); }
    // Writes only to the show's mappings, under the target named in the entry. A binding object
    // follows the change after its next UpdateControlBindings call.
    static void BindCell(int32_t patch, int32_t cell, const ControlMappingEntry& entry)
    {
        WriteTargetSelection(Mappings(), patch, cell, entry.target, ControlMappingSelection::FromEntry(entry));
    }
    // Binds one of a cell's three knob slots; slot counts from 0, and the entry's target decides
    // which parameter the knob moves.
    static void BindParameter(int32_t patch, int32_t cell, int32_t slot, const ControlMappingEntry& entry)
    {
        WriteParameterSelection(Mappings(), patch, cell, slot, ControlMappingSelection::FromEntry(entry));
    }
    // A press is value 1 and a release is value 0 on the same channel. The explicit notification
    // delivers the value at once, so key tests need no Frame call.
    static void PressKey(const wchar_t* key, float value)
    {
        KeyboardService::Instance()->GetChannel(key)->SetValue(true, value);
        KeyboardService::Instance()->GetChannel(key)->NotifyIfChanged();
    }
    // Takes a raw DMX level from 0 to 255; the bindings see it as a fraction, so 51 arrives as 51
    // / 255 = 0.2.
    void SetLevel(int32_t channel, uint8_t level)
    {
        inputs_->SetDmxLevel(channel, level);
        TestControlInputs::Frame();
    }

    std::unique_ptr<TestControlInputs> inputs_;
    PatchWindowBindings window_;
};

// Runs the same fade for four kinds of input: full input must set the intensity target to exactly
// 1 and released input to exactly 0. The second half points the same widget at a cell without
// bindings to show that the old link is cut.
TEST_F(SimpleModeBindingsTest, EachKindOfIntensityBindingFadesTheCellAndNamesItsInput)
{
    struct Case {
        const char* name;
        ControlMappingEntry entry;
        // The texts stand in the order key, DMX, MIDI. A cell that has a binding but no key shows
        // a single space as its key text, while a cell with no binding at all has three empty
        // texts.
        SimpleModeCellBindings::Texts texts;
        std::function<void(bool)> move;
    };
    const std::vector<Case> cases = {
        {"key", KeyControl(kIntensity, "Q"), {L"Q", L"", L""},
         [](bool on) { PressKey(L"Q", on ? 1.0f : 0.0f); }},
        {"note", MidiControl(kIntensity, "midi:all:omni:note:60"), {L" ", L"", L"n.60"},
         [this](bool on) {
             // Status 0x92 is a note-on for the third MIDI channel, which the omni address
             // accepts. In MIDI a note-on with velocity 0 counts as a release, so the same message
             // serves for both directions.
             inputs_->Play({{0x92, 60, static_cast<uint8_t>(on ? 127 : 0)}});
             TestControlInputs::Frame();
         }},
        {"controller", MidiControl(kIntensity, "midi:all:omni:cc:7"), {L" ", L"", L"c.7"},
         [this](bool on) {
             inputs_->PlayController(7, on ? 127 : 0);
             TestControlInputs::Frame();
         }},
        {"dmx", DmxControl(kIntensity, 12), {L" ", L"12", L""},
         [this](bool on) { SetLevel(12, on ? 255 : 0); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts each row with empty mappings; otherwise the input of the previous row would still
        // be bound to cell 0 and show up in the texts.
        Mappings() = ControlMappings();
        BindCell(0, 0, row.entry);
        SimpleModeCellBindings bindings(&window_);
        bindings.SetCell(&Cell(0, 0));
        bindings.UpdateControlBindings(SimpleModeCellBindings::kAll);
        EXPECT_EQ(bindings.GetTexts(), row.texts);
        row.move(true);
        EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 1.0f);
        row.move(false);
        EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 0.0f);

        // Once the widget shows another cell, the controller reaches only that one.
        bindings.SetCell(&Cell(0, 1));
        bindings.UpdateControlBindings(SimpleModeCellBindings::kAll);
        // Cell 1 has no entry in the mappings, so the widget shows nothing and the input moves
        // neither the old cell nor the new one.
        EXPECT_EQ(bindings.GetTexts(), SimpleModeCellBindings::Texts());
        row.move(true);
        EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 0.0f);
        EXPECT_EQ(Cell(0, 1).GetIntensityTarget(), 0.0f);
        // Returns the input to rest so that the next row starts from a released state.
        row.move(false);
    }
}

// Without the latch a release fades the cell out, as the test above shows. With it the release is
// ignored and each press flips the target: 0 to 1 on the first, 1 to 0 on the second.
TEST_F(SimpleModeBindingsTest, WithTheWindowsLatchOnAKeyPressFadesInAndTheNextFadesOut)
{
    BindCell(0, 0, KeyControl(kIntensity, "Q"));
    SimpleModeCellBindings bindings(&window_);
    bindings.SetCell(&Cell(0, 0));
    bindings.UpdateControlBindings(SimpleModeCellBindings::kAll);
    window_.SetLatch(true);
    PressKey(L"Q", 1.0f);
    PressKey(L"Q", 0.0f);
    EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 1.0f);
    PressKey(L"Q", 1.0f);
    PressKey(L"Q", 0.0f);
    EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 0.0f);
}

// One entry carries all three inputs, so this shows that UnbindControls takes a kind of input and
// leaves the others of the same entry attached.
TEST_F(SimpleModeBindingsTest, UnbindingMidiAloneLeavesTheKeyAndTheConsoleWorking)
{
    ControlMappingEntry entry = KeyControl(kIntensity, "Q");
    entry.dmx.SetChannel(12);
    entry.midi = ParsedMidi("midi:all:omni:cc:7");
    BindCell(0, 0, entry);
    SimpleModeCellBindings bindings(&window_);
    bindings.SetCell(&Cell(0, 0));
    bindings.UpdateControlBindings(SimpleModeCellBindings::kAll);
    EXPECT_EQ(bindings.GetTexts(), (SimpleModeCellBindings::Texts{L"Q", L"12", L"c.7"}));
    bindings.UnbindControls(SimpleModeCellBindings::kMidi);
    EXPECT_FALSE(bindings.GetIntensityMidi().IsBound());
    inputs_->PlayController(7, 127);
    TestControlInputs::Frame();
    EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 0.0f);
    SetLevel(12, 255);
    EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 1.0f);
    // DMX channel 12 still stands at 255 here, yet the key's release brings the target down to 0:
    // the latest change wins, not the highest input.
    PressKey(L"Q", 1.0f);
    PressKey(L"Q", 0.0f);
    EXPECT_EQ(Cell(0, 0).GetIntensityTarget(), 0.0f);
}

// Slots 0 and 1 ask for the same DMX channel, and the lower slot gets it. Slot 2 and the
// play/pause target use inputs of their own and must work beside them.
TEST_F(SimpleModeBindingsTest, OfTwoKnobSlotsOnOneDmxChannelOnlyTheFirstFollows)
{
    ControlMappingEntry hue = DmxControl("HUE", 20);
    ControlMappingEntry saturation = DmxControl("SATURATION", 20);
    BindParameter(0, 3, 0, hue);
    BindParameter(0, 3, 1, saturation);
    BindParameter(0, 3, 2, MidiControl("BRIGHTNESS", "midi:all:omni:cc:9"));
    BindCell(0, 3, Control("MOVIEPLAYPAUSE"));
    // Writes the same target a second time, now with a channel; the check on channel 21 below
    // shows that this later selection is the one in force.
    BindCell(0, 3, DmxControl("MOVIEPLAYPAUSE", 21));
    SimpleModeCell& cell = Cell(0, 3);
    const float saturationBefore = cell.GetParameterByCode(MakeFourCharCode("SATU"));
    SimpleModeCellBindings bindings(&window_);
    bindings.SetCell(&cell);
    // The return value tells whether the cell's slot codes changed. The mappings were written
    // directly, so the cell learns its codes only here, and the repeated call at the end of the
    // test finds nothing new and returns false.
    EXPECT_TRUE(bindings.UpdateControlBindings(SimpleModeCellBindings::kAll)); // the codes came
    EXPECT_EQ(bindings.GetKnobCode(0), MakeFourCharCode("HUE_"));
    EXPECT_TRUE(bindings.IsKnobBound(0, SimpleModeCellBindings::kDmx));
    EXPECT_FALSE(bindings.IsKnobBound(1, SimpleModeCellBindings::kDmx));
    SetLevel(20, 51);
    EXPECT_FLOAT_EQ(cell.GetParameterByCode(MakeFourCharCode("HUE_")), 0.2f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("SATU")), saturationBefore);
    inputs_->PlayController(9, 127);
    TestControlInputs::Frame();
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("BRTS")), 1.0f);
    SetLevel(21, 255);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MPPE")), 1.0f);
    EXPECT_FALSE(bindings.UpdateControlBindings(SimpleModeCellBindings::kAll));
}

// Slots turn into lyrics buttons only if the library value selects a lyrics folder, the text value
// selects an existing text and all three slots are empty. UpdateKnobKinds returns the new faces,
// or nullopt when there is nothing to redraw.
TEST_F(SimpleModeBindingsTest, ATextFileInALyricsFolderTurnsEmptySlotsIntoButtons)
{
    TextLibrary::Instance()->SetText(7, L"song.txt");
    SimpleModeCell& cell = Cell(0, 0);
    // Parameters are stored as fractions of 255, so these two lines select library 249 and text 7,
    // the index given to SetText above.
    cell.SetParameter(SimpleModeCell::kVisualLibrary, 249.0f / 255.0f);
    cell.SetParameter(SimpleModeCell::kText, 7.0f / 255.0f);
    SimpleModeCellBindings bindings(&window_);
    bindings.SetCell(&cell);
    using Face = SimpleModeCellBindings::KnobFace;
    const SimpleModeCellBindings::KnobFaces lyrics = {Face::kLyricsNext, Face::kLyricsPrevious, Face::kLyricsReset};
    EXPECT_EQ(bindings.UpdateKnobKinds(false, false), std::nullopt); // the slot holds no file
    EXPECT_EQ(bindings.UpdateKnobKinds(true, false), lyrics);
    // The call changes the cell as well as the widget: the empty slots now hold the codes of the
    // lyrics parameters.
    EXPECT_EQ(cell.GetBindingSlot(2).code, MakeFourCharCode("LRST"));
    EXPECT_EQ(bindings.UpdateKnobKinds(true, false), std::nullopt); // nothing changed
    // With the second argument true the faces are returned even though nothing changed since the
    // last call.
    EXPECT_EQ(bindings.UpdateKnobKinds(true, true), lyrics);

    // The buttons send 1 on press and 0 on release.
    bindings.SetKnobValue(0, 1.0f);
    // Slot 0 shows the "next" face but writes LPRV. That is the code under which the parameter
    // table keeps kLyricsNext, so the two names cross on purpose of the table and not by a mix-up
    // of slots.
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("LPRV")), 1.0f);
    bindings.SetKnobValue(0, 0.0f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("LPRV")), 0.0f);

    // Another text: the buttons go.
    cell.SetParameter(SimpleModeCell::kText, 1.0f / 255.0f);
    EXPECT_EQ(bindings.UpdateKnobKinds(true, false), (SimpleModeCellBindings::KnobFaces{}));
    EXPECT_EQ(cell.GetBindingSlot(0).code, 0u);

    // A slot with a DMX offset keeps them from coming.
    SimpleModeCell::BindingSlot offset;
    // The slot has no parameter code, yet its offset alone makes it count as occupied, and then
    // none of the three slots is converted.
    offset.dmxOffset = 4;
    cell.SetBindingSlot(1, offset);
    cell.SetParameter(SimpleModeCell::kText, 7.0f / 255.0f);
    EXPECT_EQ(bindings.UpdateKnobKinds(true, false), std::nullopt);
    EXPECT_EQ(cell.GetBindingSlot(0).code, 0u);
}

// DMX and MIDI split their values differently. With range 8, level 224 gives DMX patch 224 * 8 /
// 256 = 7, but as a 7-bit value it is 111, and 111 * 8 / 128 gives MIDI patch 6. A range of 0 or
// less selects patch 0, and one above 64 still ends at patch 63.
TEST_F(SimpleModeBindingsTest, PatchSelectorBandsFollowTheRange)
{
    struct Case {
        float value;
        int32_t range;
        int32_t dmxPatch;
        int32_t midiPatch;
    };
    for (const Case& c : {Case{40.0f / 255.0f, 16, 2, 2}, Case{250.0f / 255.0f, 16, 15, 15}, Case{0.5f, 16, 7, 7},
                          Case{0.0f, 64, 0, 0}, Case{0.5f, 64, 31, 31}, Case{1.0f, 64, 63, 63},
                          Case{31.0f / 255.0f, 8, 0, 0}, Case{224.0f / 255.0f, 8, 7, 6},
                          Case{1.0f, 0, 0, 0}, Case{1.0f, -5, 0, 0}, Case{1.0f, 100, 63, 63}}) {
        SCOPED_TRACE(testing::Message() << c.value << " range " << c.range);
        EXPECT_EQ(PatchWindowBindings::PatchFromDmx(c.value, c.range), c.dmxPatch);
        EXPECT_EQ(PatchWindowBindings::PatchFromMidi(c.value, c.range), c.midiPatch);
    }
    // Levels fall into 64 bands of 4.
    for (int level = 0; level < 256; ++level) {
        EXPECT_EQ(PatchWindowBindings::PatchFromDmx(static_cast<float>(level) / 255.0f, 64), level / 4) << level;
    }
}

// Input only records a request, and TakeRequests hands it over and clears it. In the expected
// values -1 means no request for the scroll position or the patch, and the last number counts
// latch flips.
TEST_F(SimpleModeBindingsTest, ThePatchWindowsControlsRecordTheirRequestsUntilIdle)
{
    Mappings().UpdateControl(DmxControl("PATCHSELECTOR", 30));
    ControlMappingEntry latch = KeyControl("TOGGLELATCH", "L");
    latch.midi = ParsedMidi("midi:all:omni:cc:5");
    // Limits the controller's top value, so that even a full 127 stays below the 1.0 that flips
    // the latch.
    latch.midi.max = 0.99f;
    Mappings().UpdateControl(latch);
    Mappings().UpdateControl(MidiControl("PATCHDISPLAYOFFSET", "midi:all:omni:cc:6"));
    ASSERT_TRUE(Mappings().SetPatchSelectorControllerRange(16));
    SimpleModeShow::Instance()->GetSettings().midi[SimpleModeShowSettings::kMidiPatchSelectionRangeChannel] = 16;
    window_.SetVisibleCount(8);
    window_.UpdateControlBindings(PatchWindowBindings::kAll);
    using Requests = PatchWindowBindings::Requests;
    // Attaching the controls must not itself count as input.
    EXPECT_EQ(window_.TakeRequests(), Requests());

    SetLevel(30, 40);
    EXPECT_EQ(window_.TakeRequests(), (Requests{-1, 2, 0}));
    SetLevel(30, 250);
    EXPECT_EQ(window_.TakeRequests(), (Requests{-1, 15, 0}));
    // Many values between two idle events: one change, to the latest.
    for (int i = 0; i < 1000; ++i) {
        // The last pass has i = 999, so the level left standing is 999 % 200 = 199, and 199 * 16 /
        // 256 is patch 12.
        SetLevel(30, static_cast<uint8_t>(i % 200));
    }
    EXPECT_EQ(window_.TakeRequests(), (Requests{-1, 199 * 16 / 256, 0}));
    EXPECT_EQ(window_.TakeRequests(), Requests());

    inputs_->PlayController(6, 32); // 0.25 of the 120 scroll positions
    TestControlInputs::Frame();
    inputs_->PlayController(6, 64);
    TestControlInputs::Frame();
    // The first message is overwritten by the second: 64 / 127 of 120 is 60.47, cut to 60.
    EXPECT_EQ(window_.TakeRequests().scroll, static_cast<int32_t>(64.0f / 127.0f * 120.0f));

    // Only a full value flips the latch; the 0.99 of the controller does not.
    inputs_->PlayController(5, 127);
    TestControlInputs::Frame();
    EXPECT_EQ(window_.TakeRequests(), Requests());
    // Two presses with a release between them count as two flips; unlike patch and scroll requests
    // they add up and are not replaced by the latest.
    PressKey(L"L", 1.0f);
    PressKey(L"L", 0.0f);
    PressKey(L"L", 1.0f);
    EXPECT_EQ(window_.TakeRequests(), (Requests{-1, -1, 2}));

    // Unbound, no value reaches the window.
    window_.UnbindControls(PatchWindowBindings::kAll);
    SetLevel(30, 90);
    // The key was left down above, so it is released first; only then is the next press a real
    // change that a remaining binding would notice.
    PressKey(L"L", 0.0f);
    PressKey(L"L", 1.0f);
    EXPECT_EQ(window_.TakeRequests(), Requests());
}

} // namespace
