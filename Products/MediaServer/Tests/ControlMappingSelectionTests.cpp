/*
 * Checks how several control entries are edited as one. Entries are folded one by one into a
 * selection, where a field whose values differ loses its value and gets a mixed mark. Setters then
 * change the selection and clear the mark of the field they set, and ApplyTo writes the selection
 * back into one entry at a time. Target, MIDI binding, MIDI response, keyboard and DMX are written
 * back separately, so a mixed part leaves the entry's own values alone while the others are still
 * applied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MappingTestSupport.h"
#include "Model/ControlMappingSelection.h"

namespace {

class SelectionTest : public MappingTest {
protected:
    // A control bound to a MIDI note on a channel, a key and a DMX channel.
    static ControlMappingEntry Entry(const char* target, int32_t midiChannel, const char* key = "K", int32_t dmx = 5)
    {
        ControlMappingEntry entry = ControlMappingEntry::ControlMappingEntryForTarget(target, std::strlen(target));
        // The type and number are the same for each entry, so two entries differ only in what the
        // test passes or changes afterwards. Channel 2 gives "midi:all:2:note:60".
        EXPECT_TRUE(entry.midi.ParseChannelName("midi:all:" + std::to_string(midiChannel) + ":note:60"));
        entry.keyboard = KeyboardMapping(key, std::strlen(key));
        entry.dmx.SetChannel(dmx);
        return entry;
    }

    // Needs at least one entry: front() on an empty vector is undefined. The first entry seeds the
    // selection, so merging starts at index 1.
    static ControlMappingSelection Merged(const std::vector<ControlMappingEntry>& entries)
    {
        ControlMappingSelection selection = ControlMappingSelection::FromEntry(entries.front());
        for (std::size_t i = 1; i < entries.size(); ++i) {
            selection.MergeEntry(entries[i]);
        }
        return selection;
    }
};

TEST_F(SelectionTest, AMixedMidiChannelKeepsEachBindingWhileAnUnmixedResponseIsApplied)
{
    std::vector<ControlMappingEntry> entries = {Entry("INTENSITY", 2), Entry("INTENSITY", 5)};
    // Channel and latch now both differ, while type, number and the whole response agree. The
    // checks below show that latch counts as part of the binding, not of the response.
    entries[1].midi.latch = true;
    ControlMappingSelection selection = Merged(entries);
    // A mixed channel reads as -1, the same value as a channel that is not set, so only the mark
    // tells the two apart.
    EXPECT_EQ(selection.GetMidi().GetMapping().midiChannel, -1);
    EXPECT_TRUE(selection.GetMidi().GetMixed().midiChannel);
    EXPECT_TRUE(selection.GetMidi().GetMixed().latch);
    EXPECT_TRUE(selection.GetMidi().IsBindingMixed());
    EXPECT_FALSE(selection.GetMidi().IsResponseMixed());
    EXPECT_FALSE(selection.IsTargetMixed());

    selection.GetMidi().SetSensitivity(3.0f);
    // Works on a copy, so that the untouched originals can show that channels 2 and 5 and the
    // differing latches survived the apply.
    std::vector<ControlMappingEntry> applied = entries;
    for (ControlMappingEntry& entry : applied) {
        selection.ApplyTo(entry);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(applied[i].midi.BuildChannelName(), entries[i].midi.BuildChannelName());
        EXPECT_EQ(applied[i].midi.latch, entries[i].midi.latch);
        EXPECT_EQ(applied[i].midi.sensitivity, 3.0f);
    }

    // Setting the channel and the latch unmixes the group: every entry gets
    // the channel with the common type and number.
    selection.GetMidi().SetChannel(3);
    selection.GetMidi().SetLatch(false);
    EXPECT_FALSE(selection.GetMidi().IsBindingMixed());
    for (ControlMappingEntry& entry : applied) {
        selection.ApplyTo(entry);
        // Only the 3 comes from the setter. "note" and 60 are the values both entries shared when
        // they were merged.
        EXPECT_EQ(entry.midi.BuildChannelName(), "midi:all:3:note:60");
        EXPECT_FALSE(entry.midi.latch);
    }
}

TEST_F(SelectionTest, MixedTargetsStayTheirOwnUntilATargetIsSet)
{
    std::vector<ControlMappingEntry> entries = {Entry("A", 1), Entry("B", 1)};
    ControlMappingSelection selection = Merged(entries);
    EXPECT_TRUE(selection.IsTargetMixed());
    EXPECT_EQ(selection.GetTarget(), "");
    for (ControlMappingEntry& entry : entries) {
        // The entry's target is remembered before the apply, because the selection's own target is
        // empty here and must not overwrite "A" or "B".
        const std::string before = entry.target;
        selection.ApplyTo(entry);
        EXPECT_EQ(entry.target, before);
    }
    selection.SetTarget("C");
    EXPECT_FALSE(selection.IsTargetMixed());
    for (ControlMappingEntry& entry : entries) {
        selection.ApplyTo(entry);
        EXPECT_EQ(entry.target, "C");
    }
}

TEST_F(SelectionTest, AMixedKeyBlocksTheWholeKeyboardGroup)
{
    std::vector<ControlMappingEntry> entries = {Entry("X", 1, "A"), Entry("X", 1, "B")};
    ControlMappingSelection selection = Merged(entries);
    EXPECT_TRUE(selection.GetKeyboard().GetMixed().input);
    // Setting the latch does not settle which key is meant. The input mark stays, so nothing of
    // the keyboard group, the new latch included, may reach the entries.
    selection.GetKeyboard().SetLatch(true);
    for (ControlMappingEntry& entry : entries) {
        const KeyboardMapping before = entry.keyboard;
        selection.ApplyTo(entry);
        EXPECT_EQ(entry.keyboard, before);
    }
    // The DMX group agreed and is written as it stands.
    selection.GetDmx().SetChannel(600); // no range check here
    for (ControlMappingEntry& entry : entries) {
        selection.ApplyTo(entry);
        EXPECT_EQ(entry.dmx.dmxChannel, 600);
    }
}

TEST_F(SelectionTest, ResettingTheMidiBindingClearsItsMarksAndRemovesEveryBinding)
{
    std::vector<ControlMappingEntry> entries = {Entry("X", 1), Entry("X", 4)};
    entries[1].midi.SetType("cc");
    ControlMappingSelection selection = Merged(entries);
    EXPECT_TRUE(selection.GetMidi().GetMixed().midiChannel);
    EXPECT_TRUE(selection.GetMidi().GetMixed().messageType);
    selection.GetMidi().ResetBinding();
    EXPECT_FALSE(selection.GetMidi().IsBindingMixed());
    for (ControlMappingEntry& entry : entries) {
        // Set after the merge, so the selection still holds the common sensitivity of 1. Seeing 2
        // replaced by 1 proves that the response is written even though the binding was reset.
        entry.midi.sensitivity = 2.0f;
        selection.ApplyTo(entry);
        EXPECT_FALSE(entry.HasMidiBinding());
        EXPECT_EQ(entry.midi.sensitivity, 1.0f); // the response agreed: the selection's
    }

    // The response reset likewise.
    ControlMappingEntry scaled = Entry("X", 1);
    // The other entry has the default minimum of 0, so this one value is enough to mark the
    // response as mixed.
    scaled.midi.min = 0.5f;
    ControlMappingSelection response = ControlMappingSelection::FromEntry(scaled);
    response.MergeEntry(Entry("X", 1));
    EXPECT_TRUE(response.GetMidi().IsResponseMixed());
    response.GetMidi().ResetResponse();
    EXPECT_FALSE(response.GetMidi().IsResponseMixed());
    response.ApplyTo(scaled);
    EXPECT_EQ(scaled.midi.min, 0.0f);
}

TEST_F(SelectionTest, SettersGoThroughTheRecordsChecks)
{
    MidiMappingSelection midi = MidiMappingSelection::FromMapping(Entry("X", 1).midi);
    // Channels 1 and 2 differ, so the field is marked. The next merge brings channel 2 again and
    // must not remove the mark.
    midi.Merge(Entry("X", 2).midi);
    midi.Merge(Entry("X", 2, "K", 5).midi);
    MidiMapping other = Entry("X", 1).midi;
    // 61 against the common 60 marks the number, which the range check below needs as its starting
    // point.
    other.SetNumber(61);
    midi.Merge(other);
    ASSERT_TRUE(midi.GetMixed().number);
    midi.SetNumber(300); // logged; the number stays, the mark goes
    EXPECT_FALSE(midi.GetMixed().number);
    // The 0 is what the mixed number already held. The rejected 300 clears the mark but is not
    // stored.
    EXPECT_EQ(midi.GetMapping().number, 0);
    // A rejected channel behaves differently from a rejected number: it is stored as -1, so the
    // binding ends up without a channel.
    midi.SetChannel(40);
    EXPECT_EQ(midi.GetMapping().midiChannel, -1);
    EXPECT_FALSE(midi.GetMixed().midiChannel);
    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Invalid midi value 300"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Invalid midi channel 40"), std::string::npos) << logged;
}

TEST_F(SelectionTest, MergingASelectionCarriesItsMarksOverEvenWhereTheValuesAgree)
{
    ControlMappingSelection marked = Merged({Entry("X", 1), Entry("X", 1, "Q")});
    ASSERT_TRUE(marked.GetKeyboard().GetMixed().input);
    // An entry without key agrees with the marked selection's empty key.
    ControlMappingEntry keyless = Entry("X", 1, "");
    ControlMappingSelection plain = ControlMappingSelection::FromEntry(keyless);
    // Both sides hold an empty key, one because there is none and one because "K" and "Q" clashed.
    // Comparing values alone would find no difference, so the mark itself has to be carried over.
    plain.MergeSelection(marked);
    EXPECT_TRUE(plain.GetKeyboard().GetMixed().input);
    EXPECT_EQ(plain.GetKeyboard().GetMapping().key, "");
    EXPECT_FALSE(plain.GetMidi().IsBindingMixed());

    // A selection from another place with a value of its own: merged, the field turns mixed.
    ControlMappingSelection elsewhere = ControlMappingSelection::FromEntry(Entry("Y", 7));
    elsewhere.MergeSelection(ControlMappingSelection::FromEntry(Entry("X", 7)));
    EXPECT_TRUE(elsewhere.IsTargetMixed());
    EXPECT_EQ(elsewhere.GetTarget(), "");
    EXPECT_FALSE(elsewhere.GetMidi().IsBindingMixed());

    // A place without an entry contributes the default selection.
    ControlMappingSelection withEmpty = ControlMappingSelection::FromEntry(Entry("X", 7));
    // The default selection has no target, channel, key or DMX channel, so each of these differs
    // from the entry's "X", 7, "K" and 5. The interface is equal on both sides and stays unmarked.
    withEmpty.MergeSelection(ControlMappingSelection());
    EXPECT_TRUE(withEmpty.IsTargetMixed());
    EXPECT_TRUE(withEmpty.GetMidi().GetMixed().midiChannel);
    EXPECT_TRUE(withEmpty.GetKeyboard().GetMixed().input);
    EXPECT_TRUE(withEmpty.GetDmx().GetMixed().input);
    EXPECT_FALSE(withEmpty.GetMidi().GetMixed().interface);
}

} // namespace
