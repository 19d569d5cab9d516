/*
 * Checks a single cell: its parameter table, the conversion of stored fractions into steps and
 * modes, its XML form, and the exchange of bindings with the show's control mappings. Parameters
 * are floats, and the getters for files, modes and outputs turn them into steps of 1/255, so the
 * tests write a fraction and read back an integer. Four-character codes, names and enum indices
 * address the same table. Binding slots go out through BuildControlMappings, and their codes
 * return through SyncBindingCodes.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "SimpleModeTestSupport.h"

#include "Model/FourCharCode.h"
#include "Model/SimpleModeCell.h"
#include "System/Observer.h"

namespace {

// Turns a DMX level into the fraction a cell stores. Levels above 255 are not clamped.
float Dmx(int value)
{
    return static_cast<float>(value) / 255.0f;
}

// The constructor fills the table, so a new cell is usable without a load. Parameters with no
// default of their own must read zero and not be left uninitialised.
TEST(SimpleModeCell, StartsWithTheDefaultsOfItsTable)
{
    const SimpleModeCell cell(4, 17);
    EXPECT_EQ(cell.GetPatchId(), 4);
    EXPECT_EQ(cell.GetCellIndex(), 17);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("PRIO")), 1.0f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("TSPM")), 0.001f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MSKW")), 0.2f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MSPD")), 0.25f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MLPE")), 1.0f);
    // No default: left at zero.
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("EFCT")), 0.0f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("OUTP")), 0.0f);
}

// Codes are case-sensitive: "VFIl" ends in a small l, and "VFIL" is unknown. IndexFromCode reports
// an unknown code as kParameterCount, which is one past the last valid index and must not be used
// to access the table.
TEST(SimpleModeCell, CodesAddressTheTableAndOthersReadZero)
{
    SimpleModeCell cell(0, 0);
    EXPECT_EQ(SimpleModeCell::IndexFromCode(MakeFourCharCode("VFIl")), SimpleModeCell::kVisualFile);
    // The lyrics codes are crossed: LPRV belongs to kLyricsNext and LNXT to the parameter named
    // LYRICSPREVIOUS. Other code relies on this pairing, such as the lyrics buttons of the knob
    // slots.
    EXPECT_EQ(SimpleModeCell::IndexFromCode(MakeFourCharCode("LPRV")), SimpleModeCell::kLyricsNext);
    EXPECT_EQ(SimpleModeCell::GetParameterName(MakeFourCharCode("LNXT")), L"LYRICSPREVIOUS");
    EXPECT_EQ(SimpleModeCell::IndexFromCode(MakeFourCharCode("VFIL")), SimpleModeCell::kParameterCount);

    // A write to an unknown code is dropped without an error, and a read gives 0.
    cell.SetParameterByCode(MakeFourCharCode("XXXX"), 0.7f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("XXXX")), 0.0f);
    cell.SetParameterByCode(MakeFourCharCode("TRSP"), 0.5f);
    cell.SetParameterByCode(MakeFourCharCode("FTPM"), 0.5f);
    // The effective value is the product of the two parameters, 0.5 * 0.5 = 0.25.
    EXPECT_EQ(cell.GetEffectiveTransparency(), 0.25f);
}

// Counts notifications and ignores their source and data, so a test can tell whether
// NotifyIfChanged really notified.
class CountingObserver : public Observer {
public:
    int calls = 0;

protected:
    void Update(Observable* /*source*/, ObservableData* /*data*/) override { ++calls; }
};

TEST(SimpleModeCell, OnlyADifferentValueMarksTheCell)
{
    SimpleModeCell cell(0, 0);
    CountingObserver observer;
    cell.AddObserver(&observer);
    cell.NotifyIfChanged();
    // Clears whatever construction left pending and keeps the count as a baseline, so the checks
    // below don't depend on whether the defaults caused a notification.
    const int afterDefaults = observer.calls;

    cell.SetParameter(SimpleModeCell::kSizeX, cell.GetParameter(SimpleModeCell::kSizeX));
    cell.NotifyIfChanged();
    EXPECT_EQ(observer.calls, afterDefaults);

    cell.SetParameter(SimpleModeCell::kSizeX, 0.3f);
    cell.NotifyIfChanged();
    EXPECT_EQ(observer.calls, afterDefaults + 1);
    // The observer is declared after the cell and so is destroyed first; without this line the
    // cell would be left holding a pointer to a dead object.
    cell.RemoveObserver(&observer);
}

// A mode is found by rounding value * 255 to a step and looking up the band the step falls in.
// Copy modes fit bands of 32 steps: 32 to 63 gives mode 3 and 160 to 191 gives mode 13, while
// steps below 32 or from 192 up give 0. The rows sit on both sides of such edges.
TEST(SimpleModeCell, ModesComeFromTheRoundedStep)
{
    struct ModeCase {
        SimpleModeCell::Parameter parameter;
        float value;
        int mode;
    };
    const ModeCase cases[] = {
        {SimpleModeCell::kCopyMode, Dmx(31), 0},      {SimpleModeCell::kCopyMode, Dmx(32), 3},
        // 31.6 rounds to step 32.
        {SimpleModeCell::kCopyMode, 31.6f / 255.0f, 3}, {SimpleModeCell::kCopyMode, Dmx(191), 13},
        {SimpleModeCell::kCopyMode, Dmx(192), 0},     {SimpleModeCell::kMaskType, Dmx(176), 0},
        {SimpleModeCell::kMaskType, Dmx(144), 4},     {SimpleModeCell::kShape, Dmx(80), 2},
        {SimpleModeCell::kShape, Dmx(112), 0},        {SimpleModeCell::kMovieLoopMode, Dmx(226), 9},
        {SimpleModeCell::kMovieLoopMode, Dmx(72), 1}, {SimpleModeCell::kMovieLoopMode, Dmx(236), 0},
    };
    SimpleModeCell cell(0, 0);
    for (const ModeCase& entry : cases) {
        cell.SetParameter(entry.parameter, entry.value);
        int mode = -1;
        switch (entry.parameter) {
        case SimpleModeCell::kCopyMode:
            mode = cell.GetCopyMode();
            break;
        case SimpleModeCell::kMaskType:
            mode = cell.GetMaskType();
            break;
        case SimpleModeCell::kShape:
            mode = cell.GetShape();
            break;
        // Stands for kMovieLoopMode, the one other parameter in the table. A row for a further
        // parameter needs its own case, or it would be compared with the loop mode.
        default:
            mode = cell.GetMovieLoopMode();
            break;
        }
        EXPECT_EQ(mode, entry.mode) << entry.parameter << " " << entry.value * 255.0f;
    }
}

} // namespace

namespace {

float Step(int value)
{
    return static_cast<float>(value) / 255.0f;
}

class SimpleModeCellTest : public SimpleModeTest {
protected:
    // Indentation is switched off and the line break fixed, so the expected text can be written
    // one element per line. The result is copied into a string because CStr points into the
    // printer, which is destroyed on return.
    static std::string Print(const TiXmlElement& element)
    {
        TiXmlPrinter printer;
        printer.SetIndent("");
        printer.SetLineBreak("\n");
        element.Accept(&printer);
        return printer.CStr();
    }
};

// The setters write the middle of a band, so a small change of the value doesn't tip it into the
// next one: copy mode 3 covers steps 32 to 63 and is written as 48. All rows share one cell, and
// their order matters, because a refused mode reads back what the row before it has set.
TEST_F(SimpleModeCellTest, SettersWriteTheCentreOfTheirBand)
{
    SimpleModeCell cell(0, 0);
    struct Case {
        void (SimpleModeCell::*set)(int32_t);
        int32_t (SimpleModeCell::*get)() const noexcept;
        SimpleModeCell::Parameter parameter;
        int32_t mode;
        // Refused modes are those without a band of their own, such as copy mode 1 or loop mode
        // 12.
        int32_t step; // -1: the setter changes nothing
        int32_t readBack;
    };
    const Case cases[] = {
        {&SimpleModeCell::SetCopyMode, &SimpleModeCell::GetCopyMode, SimpleModeCell::kCopyMode, 3, 48, 3},
        {&SimpleModeCell::SetCopyMode, &SimpleModeCell::GetCopyMode, SimpleModeCell::kCopyMode, 13, 176, 13},
        {&SimpleModeCell::SetCopyMode, &SimpleModeCell::GetCopyMode, SimpleModeCell::kCopyMode, 1, -1, 13},
        {&SimpleModeCell::SetMaskType, &SimpleModeCell::GetMaskType, SimpleModeCell::kMaskType, 4, 144, 4},
        // The sixth mask band reads back as no mask.
        {&SimpleModeCell::SetMaskType, &SimpleModeCell::GetMaskType, SimpleModeCell::kMaskType, 5, 176, 0},
        {&SimpleModeCell::SetMaskType, &SimpleModeCell::GetMaskType, SimpleModeCell::kMaskType, 6, -1, 0},
        {&SimpleModeCell::SetShape, &SimpleModeCell::GetShape, SimpleModeCell::kShape, 2, 80, 2},
        {&SimpleModeCell::SetShape, &SimpleModeCell::GetShape, SimpleModeCell::kShape, 3, 112, 0},
        {&SimpleModeCell::SetMovieLoopMode, &SimpleModeCell::GetMovieLoopMode, SimpleModeCell::kMovieLoopMode, 1, 72, 1},
        {&SimpleModeCell::SetMovieLoopMode, &SimpleModeCell::GetMovieLoopMode, SimpleModeCell::kMovieLoopMode, 11, 234, 11},
        {&SimpleModeCell::SetMovieLoopMode, &SimpleModeCell::GetMovieLoopMode, SimpleModeCell::kMovieLoopMode, 12, -1, 11},
    };
    for (const Case& entry : cases) {
        // Read before the setter runs, as it is the expected value for rows whose step is -1.
        const float before = cell.GetParameter(entry.parameter);
        (cell.*entry.set)(entry.mode);
        const float expected = entry.step < 0 ? before : Step(entry.step);
        EXPECT_EQ(cell.GetParameter(entry.parameter), expected) << entry.parameter << " mode " << entry.mode;
        EXPECT_EQ((cell.*entry.get)(), entry.readBack) << entry.parameter << " mode " << entry.mode;
    }
}

// Three conversions with different rules: files and libraries round to the nearest step, outputs
// also keep only the low eight bits, and priorities are used directly without the factor 255.
TEST_F(SimpleModeCellTest, StepsRoundHalvesAwayFromZeroAndOutputsKeepTheLowByte)
{
    SimpleModeCell cell(0, 0);
    cell.SetParameter(SimpleModeCell::kVisualFile, 0.5f / 255.0f);
    EXPECT_EQ(cell.GetVisualFile(), 1);
    cell.SetParameter(SimpleModeCell::kVisualFile, 0.49f / 255.0f);
    EXPECT_EQ(cell.GetVisualFile(), 0);
    cell.SetParameter(SimpleModeCell::kVisualLibrary, Step(7));
    EXPECT_EQ(cell.GetVisualLibrary(), 7);
    cell.SetOutput(200);
    EXPECT_EQ(cell.GetOutput(), 200);
    // Step(300) is above 1.0 and is stored unclamped; the getter then cuts 300 to its low byte,
    // 44.
    cell.SetParameter(SimpleModeCell::kOutput, Step(300));
    EXPECT_EQ(cell.GetOutput(), 300 & 0xff);
    // The fraction is cut off and not rounded, so 2.9 is priority 2. Setting -1 below reads back
    // as 255, its low byte.
    cell.SetParameter(SimpleModeCell::kPriority, 2.9f);
    EXPECT_EQ(cell.GetPriority(), 2);
    cell.SetPriority(-1);
    EXPECT_EQ(cell.GetPriority(), 255);
}

TEST_F(SimpleModeCellTest, EffectValuesNameLibraryEntries)
{
    SimpleModeCell cell(0, 0);
    cell.SetParameter(SimpleModeCell::kEffectId, 0.0005f);
    EXPECT_EQ(cell.GetEffect(), nullptr);
    cell.SetParameter(SimpleModeCell::kEffectId, 0.001f);
    ASSERT_NE(cell.GetEffect(), nullptr);
    EXPECT_STREQ(cell.GetEffect()->GetName(), L"Blur");
    cell.SetEffectByName(L"Wave");
    EXPECT_EQ(cell.GetEffectValue(), 4.0f / 1000.0f);
    EXPECT_STREQ(cell.GetEffect()->GetName(), L"Wave");
    // Names must match in case. An unknown name doesn't keep the old effect but resets the value
    // to 0, meaning no effect.
    cell.SetEffectByName(L"wave");
    EXPECT_EQ(cell.GetEffectValue(), 0.0f);
    EXPECT_EQ(SimpleModeCell::GetDisplayName(MakeFourCharCode("SIZX")), L"Width");
    // Parameters that have no display name give "--", while a name that CodeFromName can't find
    // gives code 0, the same value an empty slot has.
    EXPECT_EQ(SimpleModeCell::GetDisplayName(MakeFourCharCode("PRIO")), L"--");
    EXPECT_EQ(SimpleModeCell::CodeFromName(L"VISUALFILE"), MakeFourCharCode("VFIl"));
    EXPECT_EQ(SimpleModeCell::CodeFromName(L"VISUALFIL"), 0u);
}

// Compares the whole text, so order, the twelve decimals and empty attributes are all part of the
// format. The three slots are written even when empty, with -1 for a missing offset, and a slot's
// code is saved as the parameter's name. Size and mixing don't appear as PARAMETER lines but as
// the names of presets.
TEST_F(SimpleModeCellTest, SaveWritesTheElementsInFileOrder)
{
    SimpleModeCell cell(0, 0);
    cell.SetParameter(SimpleModeCell::kVisualFile, 0.25f);
    cell.SetOutput(3);
    // The slot's fields are the parameter code, the DMX offset, the MIDI offset and the key; -1
    // means no offset.
    cell.SetBindingSlot(1, {MakeFourCharCode("SIZX"), 2, -1, L"Q"});
    TiXmlElement element("Cell");
    ASSERT_TRUE(cell.Save(element));
    const std::string expected =
        "<Cell>\n"
        "<PARAMETER name=\"VISUALLIBRARY\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"VISUALFILE\" value=\"0.250000000000\" />\n"
        "<PARAMETER name=\"TEXT\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"MOVIESPEED\" value=\"0.250000000000\" />\n"
        "<PARAMETER name=\"MOVIELOOPMODE\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"MOVIESTARTPOINT\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"MOVIELOOPBEGIN\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"MOVIELOOPEND\" value=\"1.000000000000\" />\n"
        "<PARAMETER name=\"ASPECTRATIO\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"SOUNDVOLUME\" value=\"0.500000000000\" />\n"
        "<PARAMETER name=\"SOUNDPAN\" value=\"0.500000000000\" />\n"
        "<PARAMETER name=\"RED\" value=\"1.000000000000\" />\n"
        "<PARAMETER name=\"GREEN\" value=\"1.000000000000\" />\n"
        "<PARAMETER name=\"BLUE\" value=\"1.000000000000\" />\n"
        "<PARAMETER name=\"HUE\" value=\"0.000000000000\" />\n"
        "<PARAMETER name=\"SATURATION\" value=\"0.500000000000\" />\n"
        "<PARAMETER name=\"VALUE\" value=\"0.500000000000\" />\n"
        "<PARAMETER name=\"BRIGHTNESS\" value=\"0.500000000000\" />\n"
        "<PARAMETER name=\"CONTRAST\" value=\"0.000000000000\" />\n"
        "<CONTROL_PARAMETER paramindex=\"0\" name=\"\" dmxoffschannel=\"-1\" midioffschannel=\"-1\" key=\"\" />\n"
        "<CONTROL_PARAMETER paramindex=\"1\" name=\"SIZEX\" dmxoffschannel=\"2\" midioffschannel=\"-1\" key=\"Q\" />\n"
        "<CONTROL_PARAMETER paramindex=\"2\" name=\"\" dmxoffschannel=\"-1\" midioffschannel=\"-1\" key=\"\" />\n"
        "<PARAMETER name=\"PRIORITY\" value=\"1.000000000000\" />\n"
        "<PARAMETER name=\"LOCALLATCH\" value=\"0.000000000000\" />\n"
        "<EFFECT_PRESET name=\"No Effect\" />\n"
        "<POSITION_PRESET name=\"Fullscreen\" />\n"
        "<MIXING_PRESET name=\"Replace\" />\n"
        "<OUTPUT_PRESET value=\"3\" />\n"
        "</Cell>\n";
    EXPECT_EQ(Print(element), expected);
}

// Feeds Load a file with valid, unknown, nameless and out-of-range entries. The bad ones are
// skipped and Load still returns true, so one odd element doesn't cost the user the rest of the
// cell.
TEST_F(SimpleModeCellTest, LoadStartsFromDefaultsAndNeverPlays)
{
    TiXmlDocument document;
    document.Parse("<Cell>"
                   "<PARAMETER name=\"VISUALFILE\" value=\"0.5\" />"
                   "<PARAMETER name=\"TRANSPARENCY\" value=\"0.9\" />"
                   "<PARAMETER name=\"NOSUCHTHING\" value=\"0.9\" />"
                   "<PARAMETER name=\"PRIORITY\" value=\"3\" />"
                   "<PARAMETER value=\"0.9\" />"
                   "<CONTROL_PARAMETER paramindex=\"2\" name=\"POSITIONX\" dmxoffschannel=\"4\" key=\"W\" />"
                   "<CONTROL_PARAMETER paramindex=\"3\" name=\"POSITIONY\" />"
                   "<CONTROL_PARAMETER name=\"POSITIONY\" />"
                   "<MIXING_PRESET name=\"Add\" />"
                   "<OUTPUT_PRESET value=\"258\" />"
                   "</Cell>");
    // Guards the RootElement dereference below, which needs a document that was parsed.
    ASSERT_FALSE(document.Error());
    SimpleModeCell cell(0, 0);
    // Both values are set before the load to tell two rules apart: parameters go back to their
    // defaults first, so the size returns to 1.0, while slot 0 survives because no valid element
    // names it.
    cell.SetParameter(SimpleModeCell::kSizeX, 0.1f);
    cell.SetBindingSlot(0, {MakeFourCharCode("SIZY"), 1, 1, L"K"});
    ASSERT_TRUE(cell.Load(*document.RootElement()));
    EXPECT_EQ(cell.GetParameter(SimpleModeCell::kVisualFile), 0.5f);
    EXPECT_EQ(cell.GetParameter(SimpleModeCell::kSizeX), 1.0f);
    // The file says 0.9, but transparency is not taken from it, so a loaded cell stays invisible
    // until something fades it in.
    EXPECT_EQ(cell.GetTransparency(), 0.0f);
    // The file's 258 keeps only its low byte: 258 - 256 = 2.
    EXPECT_EQ(cell.GetOutput(), 2);
    EXPECT_EQ(cell.GetMixingPresetName(), L"Add");
    EXPECT_EQ(cell.GetEffectPresetName(), L"No Effect");
    // The element has no midioffschannel attribute, and a missing offset is read as -1, not as 0,
    // which would be a real offset.
    const SimpleModeCell::BindingSlot expected{MakeFourCharCode("POSX"), 4, -1, L"W"};
    EXPECT_EQ(cell.GetBindingSlot(2), expected);
    // Slots the file does not name keep what they held.
    EXPECT_EQ(cell.GetBindingSlot(0).code, MakeFourCharCode("SIZY"));
    // The element with index 3 is past the last slot and the other one has no index; neither may
    // land in a slot.
    EXPECT_EQ(cell.GetBindingSlot(1), SimpleModeCell::BindingSlot{});
    EXPECT_NE(LogText().find("Cell 0 of patch 0 has the priority 3, outside 0 to 2: it takes no layer"),
              std::string::npos);
}

// Each cell gets an intensity binding computed from its index and the show's first channels and
// counts. The chosen cells 0, 9, 10 and 12 lie at the edges of the ten controllers and the twelve
// DMX channels set here.
TEST_F(SimpleModeCellTest, TriggerBindingsFollowTheShowSettings)
{
    SimpleModeShowSettings settings;
    settings.midi[SimpleModeShowSettings::kMidiTriggerFirstChannel] = 1;
    settings.midi[SimpleModeShowSettings::kMidiTriggerChannelCount] = 10;
    settings.midi[SimpleModeShowSettings::kMidiTriggerMidiChannel] = 16;
    settings.midi[SimpleModeShowSettings::kMidiTriggerNoteFirstChannel] = 48;
    settings.midiEnables[SimpleModeShowSettings::kMidiNotesEnabled] = 0;
    settings.dmx[SimpleModeShowSettings::kDmxTriggerFirstChannel] = 0;
    settings.dmx[SimpleModeShowSettings::kDmxTriggerChannelCount] = 12;
    ControlMappings mappings;
    for (int32_t index : {0, 9, 10, 12}) {
        // The cell is a temporary that is gone before the mappings are read, so the bindings have
        // to live in the mappings alone.
        SimpleModeCell(3, index).BuildControlMappings(mappings, settings);
    }
    // Returns null both when the cell has no mapping and when the mapping has no intensity target.
    const auto intensity = [&mappings](int32_t cell) {
        const CellMapping* mapping = mappings.FindPatchCellMapping(3, cell);
        return mapping != nullptr ? mapping->FindTarget("INTENSITY") : nullptr;
    };
    ASSERT_NE(intensity(0), nullptr);
    EXPECT_EQ(intensity(0)->midi.messageType, "cc");
    EXPECT_EQ(intensity(0)->midi.number, 1);
    // The setting counts MIDI channels from 1 and this entry from 0, so 16 becomes 15.
    EXPECT_EQ(intensity(0)->midi.midiChannel, 15);
    EXPECT_EQ(intensity(0)->keyboard.key, "A");
    // DMX channel 0 + 0 is no channel.
    EXPECT_FALSE(intensity(0)->HasDmxBinding());
    // Cell 9 is the last one inside the controller range: controller 1 + 9 = 10, and DMX channel 0
    // + 9 = 9.
    EXPECT_EQ(intensity(9)->midi.number, 10);
    EXPECT_EQ(intensity(9)->dmx.dmxChannel, 9);
    // Past the controllers: the note range, switched off by NotesEnabled.
    EXPECT_EQ(intensity(10)->midi.messageType, "note");
    // The note number uses the cell's full index and doesn't restart after the controllers: 48 +
    // 10 = 58. The entry is still written when notes are disabled, only marked inactive.
    EXPECT_EQ(intensity(10)->midi.number, 58);
    EXPECT_FALSE(intensity(10)->midi.active);
    EXPECT_EQ(intensity(10)->midi.midiChannel, 16);
    // Indices 0 to 11 fill the count of 12, so cell 12 is the first without DMX.
    EXPECT_FALSE(intensity(12)->HasDmxBinding());
}

// Slot offsets are relative to the first control channels of the settings, here left at their
// defaults. The mappings hold absolute numbers, and the second half reads the slot codes back from
// them into another cell.
TEST_F(SimpleModeCellTest, SlotBindingsAndTheirCodesComeBackFromTheMappings)
{
    SimpleModeShowSettings settings;
    SimpleModeCell cell(2, 5);
    cell.SetBindingSlot(0, {MakeFourCharCode("POSX"), 3, 12, L""});
    cell.SetBindingSlot(2, {MakeFourCharCode("SIZY"), -1, 1, L"Z"});
    ControlMappings mappings;
    cell.BuildControlMappings(mappings, settings);
    const CellMapping* mapping = mappings.FindPatchCellMapping(2, 5);
    ASSERT_NE(mapping, nullptr);
    const ControlMappingEntry* first = mapping->GetParameterMapping(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->target, "POSITIONX");
    EXPECT_EQ(first->dmx.dmxChannel, 16); // ControlFirstChannel 13 + 3
    EXPECT_FALSE(first->HasMidiBinding()); // 12 is past the ten controllers
    const ControlMappingEntry* third = mapping->GetParameterMapping(2);
    ASSERT_NE(third, nullptr);
    // Offset 1 gives controller 21, one above the first controller for slots, which is 20.
    EXPECT_EQ(third->midi.number, 21);
    EXPECT_EQ(third->keyboard.key, "Z");

    // Has the same patch and cell index as the first cell, since the mappings are looked up by
    // these two numbers.
    SimpleModeCell other(2, 5);
    other.SetBindingSlot(1, {MakeFourCharCode("HUE_"), -1, -1, L""});
    // The mappings are the authority: slots 0 and 2 receive their codes, and the code in slot 1 is
    // cleared because no entry exists for it. True means that a code changed, so the second call
    // returns false.
    EXPECT_TRUE(other.SyncBindingCodes(mappings));
    EXPECT_EQ(other.GetBindingSlot(0).code, MakeFourCharCode("POSX"));
    EXPECT_EQ(other.GetBindingSlot(1).code, 0u);
    EXPECT_EQ(other.GetBindingSlot(2).code, MakeFourCharCode("SIZY"));
    EXPECT_FALSE(other.SyncBindingCodes(mappings));
}

} // namespace
