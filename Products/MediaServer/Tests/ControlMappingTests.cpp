/*
 * Pins down the text and XML forms of the MIDI, keyboard and DMX bindings. Table-driven tests
 * parse a channel name into a record that already holds a binding, then check the fields, the text
 * built back from it and the log. The later tests read and write the records as XML elements,
 * alone or inside a control entry, and cover range checks in the setters and the comparisons
 * between bindings. A rejected text must leave the record as it was, which is why the parser tests
 * start from a filled record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MappingTestSupport.h"
#include "Model/ControlMapping.h"

namespace {

// Logged when a segment cannot be converted to a number. The tests search for it as part of the
// log, so text before or after it does not matter.
constexpr const char* kBadCast = "Invalid cast: bad lexical cast: source type value could not be interpreted as target";

// A binding that differs from the defaults in every field a parser sets, so
// that a rejected text visibly leaves it alone.
MidiMapping Previous()
{
    MidiMapping previous;
    // Gives channel 5, type cc, number 9 and encoding 1. A row that expects encoding 0, such as a
    // note, therefore also shows that an accepted text resets the old encoding.
    EXPECT_TRUE(previous.ParseChannelName("midi:all:5:cc|:9"));
    return previous;
}

// One line of the MIDI table. In rejected rows the fields from channel to built are only fillers,
// since the test then compares the whole record with Previous() instead.
struct MidiRow {
    const char* text;
    bool accepted;
    // 0 to 15 are single channels and 16 stands for "omni". The text "16" itself is rejected, so
    // omni can only be written as the word.
    int32_t channel;
    const char* type;
    // -1 for pb and cat, which carry no number. For note and cc it lies between 0 and 127.
    int32_t number;
    // Follows from the character after "cc": none is 0, | is 1, + is 2, - is 3, _ is 4 and = is 5.
    // A further * sets circular and leaves the encoding alone.
    int32_t encoding;
    bool circular;
    const char* built;   // when accepted
    const char* message; // logged (an error, or the warning)
};

class MidiChannelNames : public MappingTest, public testing::WithParamInterface<MidiRow> {};

TEST_P(MidiChannelNames, ParseAndBuild)
{
    const MidiRow& row = GetParam();
    MidiMapping mapping = Previous();
    // Takes the lines logged so far out of the way, so that the call further down returns only
    // what parsing this row has logged.
    NewLogLines();

    EXPECT_EQ(mapping.ParseChannelName(row.text), row.accepted) << row.text;
    if (row.accepted) {
        EXPECT_EQ(mapping.interface, "all");
        EXPECT_EQ(mapping.midiChannel, row.channel);
        EXPECT_EQ(mapping.messageType, row.type);
        EXPECT_EQ(mapping.number, row.number);
        EXPECT_EQ(mapping.ccEncoding, row.encoding);
        EXPECT_EQ(mapping.circular, row.circular);
        EXPECT_EQ(mapping.BuildChannelName(), row.built);
    } else {
        // Compares the whole record, so a parser that stores segments as it goes would fail. In
        // "midi:all:0:cc:128" channel 0 is valid, yet the record must still hold channel 5 once
        // 128 is refused.
        EXPECT_EQ(mapping, Previous()) << row.text;
    }
    const std::string logged = NewLogLines();
    // Not tied to acceptance: "cc*" is accepted with a warning. A row with an empty message
    // demands that nothing at all is logged.
    if (row.message[0] != '\0') {
        EXPECT_NE(logged.find(row.message), std::string::npos) << row.text << "\n" << logged;
    } else {
        EXPECT_EQ(logged, "") << row.text;
    }
}

// The rows also fix the order of the checks. 2147483647 still fits 32 bits and fails the range
// check, while 2147483648 already fails the conversion. "midi:all:0:note" has enough segments but
// lacks its number, whereas "midi:all:0" is refused for its segment count. A number after pb is
// ignored, even 300. "cc*" is taken as encoding 2 with circular on, so it is built back as "cc+*".
INSTANTIATE_TEST_SUITE_P(
    Table, MidiChannelNames,
    testing::Values(
        MidiRow{"midi:all:omni:note:60", true, 16, "note", 60, 0, false, "midi:all:omni:note:60", ""},
        MidiRow{"midi:all:+3:note:5", true, 3, "note", 5, 0, false, "midi:all:3:note:5", ""},
        MidiRow{"midi:all:-0:note:5", true, 0, "note", 5, 0, false, "midi:all:0:note:5", ""},
        MidiRow{"midi:all:15:cc:127", true, 15, "cc", 127, 0, false, "midi:all:15:cc:127", ""},
        MidiRow{"midi:all:0:pb", true, 0, "pb", -1, 0, false, "midi:all:0:pb", ""},
        MidiRow{"midi:all:0:pb:300", true, 0, "pb", -1, 0, false, "midi:all:0:pb", ""},
        MidiRow{"midi:all:4:cat", true, 4, "cat", -1, 0, false, "midi:all:4:cat", ""},
        MidiRow{"midi:all:omni:cc+*:7", true, 16, "cc", 7, 2, true, "midi:all:omni:cc+*:7", ""},
        MidiRow{"midi:all:0:cc|:7", true, 0, "cc", 7, 1, false, "midi:all:0:cc|:7", ""},
        MidiRow{"midi:all:0:cc-:7", true, 0, "cc", 7, 3, false, "midi:all:0:cc-:7", ""},
        MidiRow{"midi:all:0:cc_:7", true, 0, "cc", 7, 4, false, "midi:all:0:cc_:7", ""},
        MidiRow{"midi:all:0:cc=*:7", true, 0, "cc", 7, 5, true, "midi:all:0:cc=*:7", ""},
        MidiRow{"midi:all:0:cc|*:7", true, 0, "cc", 7, 1, true, "midi:all:0:cc|*:7", ""},
        MidiRow{"midi:all:0:cc*:7", true, 0, "cc", 7, 2, true, "midi:all:0:cc+*:7", "Warning, cc specifier 1 is *"},
        MidiRow{"midi:all:0:cc**:7", true, 0, "cc", 7, 2, true, "midi:all:0:cc+*:7", "Warning, cc specifier 1 is *"},
        MidiRow{"midi:all:16:note:60", false, 0, "", 0, 0, false, "", "Incorrect midi channel value: 16"},
        MidiRow{"midi:all:-1:note:60", false, 0, "", 0, 0, false, "", "Incorrect midi channel value: -1"},
        MidiRow{"midi:all: 3:note:1", false, 0, "", 0, 0, false, "", kBadCast},
        MidiRow{"midi:all::note", false, 0, "", 0, 0, false, "", kBadCast},
        MidiRow{"midi:all:99999999999:note:1", false, 0, "", 0, 0, false, "", kBadCast},
        MidiRow{"midi:all:0:note:x", false, 0, "", 0, 0, false, "", kBadCast},
        MidiRow{"midi:all:0:cc:2147483648", false, 0, "", 0, 0, false, "", kBadCast},
        MidiRow{"midi:all:0:cc:2147483647", false, 0, "", 0, 0, false, "", "Incorrect midi value: 2147483647"},
        MidiRow{"midi:all:-2147483648:cc:1", false, 0, "", 0, 0, false, "", "Incorrect midi channel value: -2147483648"},
        MidiRow{"midi:ALL:0:note:1", false, 0, "", 0, 0, false, "", "Incorrect midi interface: ALL"},
        MidiRow{"midl:all:0:note:1", false, 0, "", 0, 0, false, "", "Incorrect midi channel start: midl"},
        MidiRow{"midi:all:0:note", false, 0, "", 0, 0, false, "", "No value segment in midi channel"},
        MidiRow{"midi:all:0:cc:7:9", false, 0, "", 0, 0, false, "", "Incorrect midi mapping segmets count"},
        MidiRow{"midi:all:0", false, 0, "", 0, 0, false, "", "Incorrect midi mapping segmets count"},
        MidiRow{"midi:all:0:cc:128", false, 0, "", 0, 0, false, "", "Incorrect midi value: 128"},
        MidiRow{"midi:all:0:note:-5", false, 0, "", 0, 0, false, "", "Incorrect midi value: -5"},
        MidiRow{"midi:all:0:cc+-:7", false, 0, "", 0, 0, false, "", "Incorrect midi cc specifier 2: -"},
        MidiRow{"midi:all:0:cc*#:7", false, 0, "", 0, 0, false, "", "Incorrect midi cc specifier 2: #"},
        MidiRow{"midi:all:0:cc#:7", false, 0, "", 0, 0, false, "", "Incorrect midi cc specifier 1: #"},
        MidiRow{"midi:all:0:cc+**:7", false, 0, "", 0, 0, false, "", "Incorrect midi type specifiers: cc+**"},
        MidiRow{"midi:all:0:c:1", false, 0, "", 0, 0, false, "", "Incorrect midi type: c"},
        MidiRow{"midi:all:0:Note:1", false, 0, "", 0, 0, false, "", "Incorrect midi type: Note"}));

struct TextRow {
    const char* text;
    bool accepted;
    // For a rejected row this is the text of the binding the test put in beforehand,
    // "keyboard:0:Q" or "dmx:0:%d:40", which shows that the record was not touched.
    const char* built;   // the text built from the record afterwards
    const char* message; // logged when rejected
};

class KeyboardChannelNames : public MappingTest, public testing::WithParamInterface<TextRow> {};

TEST_P(KeyboardChannelNames, ParseAndBuild)
{
    const TextRow& row = GetParam();
    KeyboardMapping mapping("Q", 1);
    NewLogLines();
    EXPECT_EQ(mapping.ParseChannelName(row.text), row.accepted) << row.text;
    EXPECT_EQ(mapping.BuildChannelName(), row.built);
    const std::string logged = NewLogLines();
    if (!row.accepted) {
        EXPECT_NE(logged.find(row.message), std::string::npos) << row.text << "\n" << logged;
    }
}

// An empty key is accepted and replaces "Q", but a record without a key builds the empty text. The
// key keeps its case, and a colon cannot be part of it because it starts a further segment.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardChannelNames,
                         testing::Values(TextRow{"keyboard:0:a", true, "keyboard:0:a", ""},
                                         TextRow{"keyboard:0:SPACE", true, "keyboard:0:SPACE", ""},
                                         TextRow{"keyboard:0:", true, "", ""},
                                         TextRow{"keyboard:1:a", false, "keyboard:0:Q", "Incorrect keyboard mapping"},
                                         TextRow{"key:0:a", false, "keyboard:0:Q", "Incorrect keyboard mapping"},
                                         TextRow{"keyboard:0:a:b", false, "keyboard:0:Q",
                                                 "Incorrect keyboard mapping segmets count"}));

class DmxChannelNames : public MappingTest, public testing::WithParamInterface<TextRow> {};

TEST_P(DmxChannelNames, ParseAndBuild)
{
    const TextRow& row = GetParam();
    DmxMapping mapping;
    mapping.SetChannel(40);
    NewLogLines();
    EXPECT_EQ(mapping.ParseChannelName(row.text), row.accepted) << row.text;
    EXPECT_EQ(mapping.BuildChannelName(), row.built);
    const std::string logged = NewLogLines();
    if (!row.accepted) {
        EXPECT_NE(logged.find(row.message), std::string::npos) << row.text << "\n" << logged;
    }
}

// "%d" is a literal part of the text, so a number in its place is refused. Channels run from 1 to
// 512, with 0 and 513 as the nearest rejected values. "+7" is accepted and built back as plain
// "7".
INSTANTIATE_TEST_SUITE_P(Table, DmxChannelNames,
                         testing::Values(TextRow{"dmx:0:%d:512", true, "dmx:0:%d:512", ""},
                                         TextRow{"dmx:0:%d:1", true, "dmx:0:%d:1", ""},
                                         TextRow{"dmx:0:%d:+7", true, "dmx:0:%d:7", ""},
                                         TextRow{"dmx:0:1:12", false, "dmx:0:%d:40", "Incorrect dmx mapping"},
                                         TextRow{"dmx:1:%d:12", false, "dmx:0:%d:40", "Incorrect dmx mapping"},
                                         TextRow{"dmx:0:%d:0", false, "dmx:0:%d:40", "Incorrect dmx chanel: 0"},
                                         TextRow{"dmx:0:%d:513", false, "dmx:0:%d:40", "Incorrect dmx chanel: 513"},
                                         TextRow{"dmx:0:%d:x", false, "dmx:0:%d:40", kBadCast},
                                         TextRow{"dmx:0:%d:99999999999", false, "dmx:0:%d:40", kBadCast},
                                         TextRow{"dmx:0:%d:-512", false, "dmx:0:%d:40", "Incorrect dmx chanel: -512"},
                                         TextRow{"dmx:0:%d", false, "dmx:0:%d:40",
                                                 "Incorrect dmx mapping segmets count"}));

TEST(ChannelNames, BindingsThatAreNotPresentBuildTheEmptyText)
{
    MidiMapping noChannel;
    // The type alone is not enough, and neither is the channel alone in the next block. Both must
    // be set before a MIDI text is built.
    noChannel.SetType("note");
    EXPECT_EQ(noChannel.BuildChannelName(), "");

    MidiMapping noType;
    noType.SetChannel(3);
    EXPECT_EQ(noType.BuildChannelName(), "");

    // Encoding 0 with circular on builds "cc*", which reads back as encoding 2.
    MidiMapping circularAbsolute;
    ASSERT_TRUE(circularAbsolute.ParseChannelName("midi:all:0:cc:7"));
    // Set on the field directly, because parsing "cc*" yields encoding 2 and so cannot produce
    // this combination.
    circularAbsolute.circular = true;
    EXPECT_EQ(circularAbsolute.BuildChannelName(), "midi:all:0:cc*:7");

    EXPECT_EQ(KeyboardMapping().BuildChannelName(), "");
    EXPECT_EQ(DmxMapping().BuildChannelName(), "");
}

TEST(ChannelNames, AKeyOfAnyLengthIsKept)
{
    // Far longer than any real key name, so a fixed-size buffer or a length limit in parsing or
    // building would show up.
    const std::string key(100000, 'k');
    KeyboardMapping mapping;
    ASSERT_TRUE(mapping.ParseChannelName("keyboard:0:" + key));
    EXPECT_EQ(mapping.key, key);
    EXPECT_EQ(mapping.BuildChannelName(), "keyboard:0:" + key);
}

// ---- binding records and their XML ----

class BindingRecords : public MappingTest {};

TEST_F(BindingRecords, MidiElementRoundTripsAndWritesOnlyValuesThatDifferFromTheDefaults)
{
    const XmlSnippet file("<Midi><Channel>midi:all:omni:cc+*:7</Channel></Midi>");
    MidiMapping mapping;
    ASSERT_TRUE(mapping.Read(file.Root()));
    EXPECT_EQ(mapping.midiChannel, 16);
    EXPECT_EQ(mapping.messageType, "cc");
    EXPECT_EQ(mapping.ccEncoding, MidiMapping::kTwosComplement);
    EXPECT_TRUE(mapping.circular);
    EXPECT_EQ(mapping.number, 7);
    // Writing returns exactly the text that was read. Minimum, maximum, sensitivity, latch and
    // active hold their defaults and so get no element.
    EXPECT_EQ(WrittenXml([&](auto& document, auto& parent) { mapping.Write(document, parent); }),
              "<Midi><Channel>midi:all:omni:cc+*:7</Channel></Midi>");

    // The minimum is deliberately larger than the maximum. Both are written and read back as they
    // stand, neither swapped nor clamped.
    mapping.min = 0.25f;
    mapping.max = 0.1f;
    mapping.sensitivity = 2.0f;
    mapping.latch = true;
    // Active is on by default, so only the off state appears in the XML. Latch is the opposite and
    // appears only when on.
    mapping.active = false;
    const std::string written = WrittenXml([&](auto& document, auto& parent) { mapping.Write(document, parent); });
    EXPECT_EQ(written, "<Midi><Channel>midi:all:omni:cc+*:7</Channel><Min>0.25</Min><Max>0.1</Max>"
                       "<Sensitivity>2</Sensitivity><Latch>true</Latch><Active>false</Active></Midi>");

    MidiMapping reread;
    ASSERT_TRUE(reread.Read(XmlSnippet(written).Root()));
    EXPECT_EQ(reread, mapping);
}

TEST_F(BindingRecords, InvalidBindingsWriteNoElement)
{
    ControlMappingEntry entry = ControlMappingEntry::ControlMappingEntryForTarget("BLACKOUT", 8);
    // Without a valid binding there is no Midi, Keyboard or Dmx element, and an entry that has no
    // target either shrinks to the bare Control element.
    EXPECT_EQ(WrittenXml([&](auto& document, auto& parent) { entry.Write(document, parent); }),
              "<Control><Target>BLACKOUT</Target></Control>");
    EXPECT_EQ(WrittenXml([&](auto& document, auto& parent) { ControlMappingEntry().Write(document, parent); }),
              "<Control/>");
}

TEST_F(BindingRecords, PitchBendIsValidWithoutANumber)
{
    const XmlSnippet file("<Midi><Channel>midi:all:3:pb</Channel></Midi>");
    MidiMapping mapping;
    ASSERT_TRUE(mapping.Read(file.Root()));
    // The number stays -1 for pitch bend, so validity cannot simply demand a number of 0 or more
    // for each type.
    EXPECT_TRUE(mapping.IsValid());
    EXPECT_EQ(WrittenXml([&](auto& document, auto& parent) { mapping.Write(document, parent); }),
              "<Midi><Channel>midi:all:3:pb</Channel></Midi>");
}

TEST_F(BindingRecords, ABadBindingIsLoggedAndTheRestOfTheControlIsRead)
{
    const XmlSnippet file(R"(<Control>
  <Target>BRIGHTNESS</Target>
  <Midi><Channel>midi:all:0:cc#:7</Channel><Latch>true</Latch></Midi>
  <Keyboard><Channel>keyboard:0:F1</Channel></Keyboard>
  <Dmx><Channel>dmx:0:%d:17</Channel><Latch>1</Latch></Dmx>
</Control>)");
    ControlMappingEntry entry;
    // Reading the control succeeds although one of its bindings is refused. The return value
    // therefore does not tell whether each binding was taken over; only the log does.
    EXPECT_TRUE(entry.Read(file.Root()));
    EXPECT_EQ(entry.GetTarget(), "BRIGHTNESS");
    // The Latch element next to the bad channel is dropped too. The binding stays at its defaults
    // as a whole instead of being half filled.
    EXPECT_EQ(entry.GetMidiMapping(), MidiMapping());
    EXPECT_EQ(entry.GetKeyboardMapping().key, "F1");
    EXPECT_EQ(entry.GetDmxMapping().dmxChannel, 17);
    EXPECT_TRUE(entry.GetDmxMapping().latch);

    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Incorrect midi cc specifier 1: #"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Tag Channel at line 3 has incorrect channel format"), std::string::npos) << logged;
}

TEST_F(BindingRecords, BindingElementsWithoutAChannelAreLogged)
{
    const XmlSnippet file(R"(<Control>
  <Keyboard><Latch>true</Latch></Keyboard>
  <Dmx>
    <Channel/>
  </Dmx>
</Control>)");
    ControlMappingEntry entry;
    EXPECT_TRUE(entry.Read(file.Root()));
    EXPECT_FALSE(entry.IsMapped());
    // Latch is true in the XML but is not taken over, because the keyboard element has no channel
    // to go with it.
    EXPECT_FALSE(entry.GetKeyboardMapping().latch);

    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Tag Keyboard at line 2 has no channel child"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Tag Channel at line 3 has no text child"), std::string::npos) << logged;
}

TEST_F(BindingRecords, AnEmptyTargetElementGivesAnEmptyTarget)
{
    ControlMappingEntry entry;
    // The temporary snippet lives until the end of the full expression, so the document behind
    // Root() still exists while Read uses it.
    entry.Read(XmlSnippet("<Control><Target></Target></Control>").Root());
    EXPECT_FALSE(entry.HasTarget());
}

TEST_F(BindingRecords, ActiveTexts)
{
    struct Row {
        const char* active; // null: no element
        bool expected;
    };
    // Only "1" and "true" in exactly this spelling switch the binding on. An empty element counts
    // as off, whereas a missing element leaves the default, which is on.
    for (const Row& row : {Row{"false", false}, Row{"0", false}, Row{"1", true}, Row{"true", true},
                           Row{"TRUE", false}, Row{"", false}, Row{nullptr, true}}) {
        std::string xml = "<Dmx><Channel>dmx:0:%d:5</Channel>";
        if (row.active != nullptr) {
            xml += std::string("<Active>") + row.active + "</Active>";
        }
        xml += "</Dmx>";
        DmxMapping mapping;
        ASSERT_TRUE(mapping.Read(XmlSnippet(xml).Root())) << xml;
        EXPECT_EQ(mapping.active, row.expected) << xml;
    }
}

TEST_F(BindingRecords, UnconvertibleValuesTakeTheirFallbacks)
{
    MidiMapping mapping;
    // Starts from values that differ from the fallbacks, so the checks show that an unreadable
    // text replaces the old value: 0.5 becomes 0 for the minimum and 1 for the maximum, and
    // sensitivity 3 becomes 1.
    mapping.min = 0.5f;
    mapping.max = 0.5f;
    mapping.sensitivity = 3.0f;
    mapping.latch = true;
    ASSERT_TRUE(mapping.Read(XmlSnippet("<Midi><Channel>midi:all:0:note:1</Channel><Min>low</Min><Max>x</Max>"
                                        "<Sensitivity></Sensitivity><Latch>yes</Latch></Midi>")
                                 .Root()));
    EXPECT_EQ(mapping.min, 0.0f);
    EXPECT_EQ(mapping.max, 1.0f);
    EXPECT_EQ(mapping.sensitivity, 1.0f);
    EXPECT_FALSE(mapping.latch);
}

TEST_F(BindingRecords, SettersCheckTheirRanges)
{
    MidiMapping mapping;
    ASSERT_TRUE(mapping.ParseChannelName("midi:all:2:note:9"));
    // An invalid channel does not keep the old 2 but clears it to -1, which makes the whole
    // mapping invalid. An invalid number, in contrast, leaves the 9 in place.
    mapping.SetChannel(17);
    EXPECT_EQ(mapping.midiChannel, -1);
    EXPECT_FALSE(mapping.IsValid());
    mapping.SetNumber(128);
    EXPECT_EQ(mapping.number, 9);
    // 16 and 0 sit on the edges of their ranges, omni as the highest channel and 0 as the lowest
    // number, and both must be accepted.
    mapping.SetChannel(16);
    mapping.SetNumber(0);
    EXPECT_EQ(mapping.BuildChannelName(), "midi:all:omni:note:0");
    const std::string logged = NewLogLines();
    EXPECT_NE(logged.find("Invalid midi channel 17"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Invalid midi value 128"), std::string::npos) << logged;

    // The first element names std::pair so that the element type of the list can be deduced; the
    // bare braces after it are converted to that type. Channels outside 1 to 512 are stored as 0,
    // which means no binding.
    for (const auto& [channel, stored] : {std::pair{0, 0}, {513, 0}, {-4, 0}, {1, 1}, {512, 512}}) {
        DmxMapping dmx;
        dmx.latch = true;
        dmx.active = false;
        dmx.SetChannel(channel);
        EXPECT_EQ(dmx.dmxChannel, stored) << channel;
        // SetChannel switches the latch off for valid and invalid channels alike but keeps the
        // active flag, so a disabled binding stays disabled when its channel changes.
        EXPECT_FALSE(dmx.latch);
        EXPECT_FALSE(dmx.active);
    }
}

TEST_F(BindingRecords, SetBindingTakesTheMessageAndKeepsTheResponse)
{
    MidiMapping response;
    // Sets encoding 3 and circular, which a note does not use. They must still be there after the
    // note binding has been taken over.
    ASSERT_TRUE(response.ParseChannelName("midi:all:0:cc-*:3"));
    response.min = 0.2f;
    response.sensitivity = 4.0f;

    MidiMapping message;
    ASSERT_TRUE(message.ParseChannelName("midi:all:9:note:64"));
    message.latch = true;
    message.active = false;

    // Takes over channel, type and number together with latch and active. Encoding, circular,
    // minimum and sensitivity belong to the response and stay.
    response.SetBinding(message);
    EXPECT_EQ(response.BuildChannelName(), "midi:all:9:note:64");
    EXPECT_TRUE(response.latch);
    EXPECT_FALSE(response.active);
    EXPECT_EQ(response.ccEncoding, MidiMapping::kSignedBit);
    EXPECT_TRUE(response.circular);
    EXPECT_EQ(response.min, 0.2f);
    EXPECT_EQ(response.sensitivity, 4.0f);
}

TEST_F(BindingRecords, DisabledBindingsAreDifferentButStillPresent)
{
    ControlMappingEntry enabled = ControlMappingEntry::ControlMappingEntryForTarget("INTENSITY", 9);
    ASSERT_TRUE(enabled.GetMidiMapping().ParseChannelName("midi:all:0:note:60"));
    // Copied before the flag is cleared, so the two entries differ in nothing but active.
    ControlMappingEntry disabled = enabled;
    disabled.GetMidiMapping().active = false;

    EXPECT_TRUE(disabled.HasMidiBinding());
    EXPECT_TRUE(disabled.IsMapped());
    // A disabled copy must not pass for the enabled one, or saving a patch
    // against the default patch would lose that it was switched off.
    EXPECT_FALSE(disabled == enabled);
    // Active is part of the comparison here as well, so a disabled binding is not reported as
    // using the same input as an enabled one.
    EXPECT_FALSE(disabled.UsesMidiBinding(enabled.GetMidiMapping()));
    EXPECT_TRUE(disabled.UsesMidiBinding(disabled.GetMidiMapping()));
}

TEST_F(BindingRecords, SharedInputIgnoresLatchAndResponse)
{
    ControlMappingEntry entry;
    ASSERT_TRUE(entry.GetMidiMapping().ParseChannelName("midi:all:1:cc:10"));
    entry.GetKeyboardMapping() = KeyboardMapping("K", 1);
    entry.GetDmxMapping().SetChannel(8);

    // A copy, so the changes below do not touch the entry it is compared with.
    MidiMapping midi = entry.GetMidiMapping();
    midi.latch = true;
    midi.min = 0.5f;
    midi.ccEncoding = MidiMapping::kFourteenBit;
    EXPECT_TRUE(entry.UsesMidiBinding(midi));
    // The number is part of the input: controller 11 is not controller 10, however well the rest
    // agrees.
    midi.number = 11;
    EXPECT_FALSE(entry.UsesMidiBinding(midi));

    KeyboardMapping key("K", 1);
    key.latch = true;
    EXPECT_TRUE(entry.UsesKeyboardBinding(key));
    // Keys are compared with their case, so "k" and "K" are different inputs.
    EXPECT_FALSE(entry.UsesKeyboardBinding(KeyboardMapping("k", 1)));

    DmxMapping dmx;
    dmx.SetChannel(8);
    dmx.latch = true;
    EXPECT_TRUE(entry.UsesDmxBinding(dmx));
    // With the same channel 8 and the latch already shown to be ignored, the active flag alone
    // makes the difference.
    dmx.active = false;
    EXPECT_FALSE(entry.UsesDmxBinding(dmx));
}

} // namespace
