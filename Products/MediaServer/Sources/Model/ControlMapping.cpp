#include "Model/ControlMapping.h"

#include <optional>

#include <boost/container/small_vector.hpp>
#include <boost/lexical_cast.hpp>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/MappingXml.h"

namespace {

using Fields = boost::container::small_vector<std::string_view, 6>;

// Every ':' separates two fields; empty fields count.
Fields SplitFields(std::string_view text)
{
    Fields fields;
    for (;;) {
        const std::size_t colon = text.find(':');
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) {
            return fields;
        }
        text.remove_prefix(colon + 1);
    }
}

int Length(std::string_view text)
{
    return static_cast<int>(text.size());
}

// A whole field as a 32-bit integer: an optional sign and decimal digits.
std::optional<int32_t> ParseInteger(std::string_view field)
{
    try {
        return boost::lexical_cast<int32_t>(field.data(), field.size());
    } catch (const boost::bad_lexical_cast& error) {
        ZEL_LOG_ERROR("Invalid cast: %s", error.what());
        return std::nullopt;
    }
}

// Range checks compare as unsigned, so every negative value is outside.
bool InRange(int32_t value, uint32_t first, uint32_t last)
{
    const auto unsignedValue = static_cast<uint32_t>(value);
    return unsignedValue >= first && unsignedValue <= last;
}

// The text of the binding element's "Channel" child; null after logging why
// there is none.
const char* ChannelText(const tinyxml2::XMLElement& binding)
{
    const tinyxml2::XMLElement* channel = binding.FirstChildElement("Channel");
    if (channel == nullptr) {
        ZEL_LOG_ERROR("Tag %s at line %d has no channel child", MappingXml::NameOf(binding), binding.GetLineNum());
        return nullptr;
    }
    const char* text = channel->GetText();
    if (text == nullptr) {
        ZEL_LOG_ERROR("Tag %s at line %d has no text child", "Channel", binding.GetLineNum());
    }
    return text;
}

void LogIncorrectFormat(const tinyxml2::XMLElement& binding)
{
    ZEL_LOG_ERROR("Tag %s at line %d has incorrect channel format", "Channel", binding.GetLineNum());
}

// An absent value element leaves the field; one whose text does not convert
// gives the fallback.
void ReadFloat(const tinyxml2::XMLElement& binding, const char* name, float& field, float fallback)
{
    if (const tinyxml2::XMLElement* value = binding.FirstChildElement(name)) {
        float converted = fallback;
        field = value->QueryFloatText(&converted) == tinyxml2::XML_SUCCESS ? converted : fallback;
    }
}

void ReadBool(const tinyxml2::XMLElement& binding, const char* name, bool& field)
{
    if (const tinyxml2::XMLElement* value = binding.FirstChildElement(name)) {
        bool converted = false;
        field = MappingXml::ToBool(value->GetText(), converted) && converted;
    }
}

void WriteFlags(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& binding, bool latch, bool active)
{
    if (latch) {
        MappingXml::AppendText(document, binding, "Latch", "true");
    }
    if (!active) {
        MappingXml::AppendText(document, binding, "Active", "false");
    }
}

constexpr std::string_view kNote = "note";
constexpr std::string_view kControlChange = "cc";
constexpr std::string_view kPitchBend = "pb";
constexpr std::string_view kChannelAftertouch = "cat";

bool CarriesNumber(std::string_view type)
{
    return type == kNote || type == kControlChange;
}

// The first specifier after "cc" for each encoding; none for absolute.
constexpr char kEncodingSpecifiers[] = {'\0', '|', '+', '-', '_', '='};

struct MidiType {
    std::string_view type;
    int32_t encoding = MidiMapping::kAbsolute;
    bool circular = false;
};

std::optional<MidiType> ParseMidiType(std::string_view field)
{
    if (field == kNote || field == kPitchBend || field == kChannelAftertouch || field == kControlChange) {
        return MidiType{field};
    }
    if (!field.starts_with(kControlChange)) {
        ZEL_LOG_ERROR("Incorrect midi type: %.*s", Length(field), field.data());
        return std::nullopt;
    }
    if (field.size() > 4) {
        ZEL_LOG_ERROR("Incorrect midi type specifiers: %.*s", Length(field), field.data());
        return std::nullopt;
    }
    MidiType parsed{kControlChange};
    const char first = field[2];
    if (first == '*') {
        ZEL_LOG_ERROR("Warning, cc specifier 1 is *");
        parsed.encoding = MidiMapping::kTwosComplement;
        parsed.circular = true;
    } else {
        bool known = false;
        for (int32_t encoding = MidiMapping::kFourteenBit; encoding <= MidiMapping::kBinaryOffset; ++encoding) {
            if (kEncodingSpecifiers[encoding] == first) {
                parsed.encoding = encoding;
                known = true;
            }
        }
        if (!known) {
            ZEL_LOG_ERROR("Incorrect midi cc specifier 1: %c", first);
            return std::nullopt;
        }
    }
    if (field.size() == 4) {
        if (field[3] != '*') {
            ZEL_LOG_ERROR("Incorrect midi cc specifier 2: %c", field[3]);
            return std::nullopt;
        }
        parsed.circular = true;
    }
    return parsed;
}

// The "Channel" child parsed by the binding's own address syntax; false (and
// logged) when it is missing or malformed.
template <typename Mapping>
bool ReadChannel(const tinyxml2::XMLElement& element, Mapping& mapping)
{
    const char* text = ChannelText(element);
    if (text == nullptr) {
        return false;
    }
    if (!mapping.ParseChannelName(text)) {
        LogIncorrectFormat(element);
        return false;
    }
    return true;
}

// The binding's element with its "Channel" child; null for a binding that
// drives nothing and is not written.
template <typename Mapping>
tinyxml2::XMLElement* WriteChannel(const Mapping& mapping, tinyxml2::XMLDocument& document,
                                   tinyxml2::XMLElement& parent, const char* elementName)
{
    if (!mapping.IsValid()) {
        return nullptr;
    }
    tinyxml2::XMLElement* binding = MappingXml::AppendElement(document, parent, elementName);
    MappingXml::AppendText(document, *binding, "Channel", mapping.BuildChannelName().c_str());
    return binding;
}

} // namespace

// ---- MidiMapping ----

bool MidiMapping::IsValid() const
{
    if (interface.empty() || !InRange(midiChannel, 0, kOmni) || messageType.empty()) {
        return false;
    }
    return !CarriesNumber(messageType) || InRange(number, 0, 127);
}

bool MidiMapping::ParseChannelName(std::string_view text)
{
    const Fields fields = SplitFields(text);
    if (fields.size() != 4 && fields.size() != 5) {
        ZEL_LOG_ERROR("Incorrect midi mapping segmets count");
        return false;
    }
    if (fields[0] != "midi") {
        ZEL_LOG_ERROR("Incorrect midi channel start: %.*s", Length(fields[0]), fields[0].data());
        return false;
    }
    if (fields[1] != "all") {
        ZEL_LOG_ERROR("Incorrect midi interface: %.*s", Length(fields[1]), fields[1].data());
        return false;
    }

    int32_t channel = kOmni;
    if (fields[2] != "omni") {
        const std::optional<int32_t> parsed = ParseInteger(fields[2]);
        if (!parsed) {
            return false;
        }
        if (!InRange(*parsed, 0, 15)) {
            ZEL_LOG_ERROR("Incorrect midi channel value: %.*s", Length(fields[2]), fields[2].data());
            return false;
        }
        channel = *parsed;
    }

    const std::optional<MidiType> type = ParseMidiType(fields[3]);
    if (!type) {
        return false;
    }

    int32_t value = -1;
    if (CarriesNumber(type->type)) {
        if (fields.size() < 5) {
            ZEL_LOG_ERROR("No value segment in midi channel");
            return false;
        }
        const std::optional<int32_t> parsed = ParseInteger(fields[4]);
        if (!parsed) {
            return false;
        }
        if (!InRange(*parsed, 0, 127)) {
            ZEL_LOG_ERROR("Incorrect midi value: %.*s", Length(fields[4]), fields[4].data());
            return false;
        }
        value = *parsed;
    }

    interface = fields[1];
    midiChannel = channel;
    messageType = type->type;
    number = value;
    ccEncoding = type->encoding;
    circular = type->circular;
    return true;
}

std::string MidiMapping::BuildChannelName() const
{
    if (!IsValid()) {
        return {};
    }
    std::string text = "midi:" + interface + ":";
    text += midiChannel == kOmni ? std::string("omni") : std::to_string(midiChannel);
    text += ":" + messageType;
    if (messageType == kControlChange) {
        if (ccEncoding >= kFourteenBit && ccEncoding <= kBinaryOffset) {
            text += kEncodingSpecifiers[ccEncoding];
        }
        if (circular) {
            text += '*';
        }
    }
    if (CarriesNumber(messageType)) {
        text += ":" + std::to_string(number);
    }
    return text;
}

void MidiMapping::SetChannel(int32_t channel)
{
    if (channel == kNoChannel || InRange(channel, 0, kOmni)) {
        midiChannel = channel;
        return;
    }
    ZEL_LOG_ERROR("Invalid midi channel %d", channel);
    midiChannel = kNoChannel;
}

void MidiMapping::SetNumber(int32_t value)
{
    if (!InRange(value, 0, 127)) {
        ZEL_LOG_ERROR("Invalid midi value %d", value);
        return;
    }
    number = value;
}

void MidiMapping::SetBinding(const MidiMapping& other)
{
    interface = other.interface;
    midiChannel = other.midiChannel;
    messageType = other.messageType;
    number = other.number;
    latch = other.latch;
    active = other.active;
}

bool MidiMapping::Read(const tinyxml2::XMLElement& element)
{
    if (!ReadChannel(element, *this)) {
        return false;
    }
    ReadFloat(element, "Min", min, 0.0f);
    ReadFloat(element, "Max", max, 1.0f);
    ReadFloat(element, "Sensitivity", sensitivity, 1.0f);
    ReadBool(element, "Latch", latch);
    ReadBool(element, "Active", active);
    return true;
}

void MidiMapping::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* binding = WriteChannel(*this, document, parent, "Midi");
    if (binding == nullptr) {
        return;
    }
    if (min != 0.0f) {
        MappingXml::AppendFloat(document, *binding, "Min", min);
    }
    if (max != 1.0f) {
        MappingXml::AppendFloat(document, *binding, "Max", max);
    }
    if (sensitivity != 1.0f) {
        MappingXml::AppendFloat(document, *binding, "Sensitivity", sensitivity);
    }
    WriteFlags(document, *binding, latch, active);
}

// ---- KeyboardMapping ----

bool KeyboardMapping::ParseChannelName(std::string_view text)
{
    const Fields fields = SplitFields(text);
    if (fields.size() != 3) {
        ZEL_LOG_ERROR("Incorrect keyboard mapping segmets count");
        return false;
    }
    if (fields[0] != "keyboard" || fields[1] != "0") {
        ZEL_LOG_ERROR("Incorrect keyboard mapping");
        return false;
    }
    key = fields[2];
    return true;
}

std::string KeyboardMapping::BuildChannelName() const
{
    return key.empty() ? std::string() : "keyboard:0:" + key;
}

bool KeyboardMapping::Read(const tinyxml2::XMLElement& element)
{
    if (!ReadChannel(element, *this)) {
        return false;
    }
    ReadBool(element, "Latch", latch);
    ReadBool(element, "Active", active);
    return true;
}

void KeyboardMapping::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* binding = WriteChannel(*this, document, parent, "Keyboard");
    if (binding == nullptr) {
        return;
    }
    WriteFlags(document, *binding, latch, active);
}

// ---- DmxMapping ----

void DmxMapping::SetChannel(int32_t channel)
{
    dmxChannel = InRange(channel, kFirstChannel, kLastChannel) ? channel : 0;
    latch = false;
}

bool DmxMapping::ParseChannelName(std::string_view text)
{
    const Fields fields = SplitFields(text);
    if (fields.size() != 4) {
        ZEL_LOG_ERROR("Incorrect dmx mapping segmets count");
        return false;
    }
    if (fields[0] != "dmx" || fields[1] != "0" || fields[2] != "%d") {
        ZEL_LOG_ERROR("Incorrect dmx mapping");
        return false;
    }
    const std::optional<int32_t> parsed = ParseInteger(fields[3]);
    if (!parsed) {
        return false;
    }
    if (!InRange(*parsed, kFirstChannel, kLastChannel)) {
        ZEL_LOG_ERROR("Incorrect dmx chanel: %.*s", Length(fields[3]), fields[3].data());
        return false;
    }
    dmxChannel = *parsed;
    return true;
}

std::string DmxMapping::BuildChannelName() const
{
    return IsValid() ? "dmx:0:%d:" + std::to_string(dmxChannel) : std::string();
}

bool DmxMapping::Read(const tinyxml2::XMLElement& element)
{
    if (!ReadChannel(element, *this)) {
        return false;
    }
    ReadBool(element, "Latch", latch);
    ReadBool(element, "Active", active);
    return true;
}

void DmxMapping::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* binding = WriteChannel(*this, document, parent, "Dmx");
    if (binding == nullptr) {
        return;
    }
    WriteFlags(document, *binding, latch, active);
}

// ---- ControlMappingEntry ----

ControlMappingEntry ControlMappingEntry::ControlMappingEntryForTarget(const char* name, std::size_t length)
{
    ControlMappingEntry entry;
    entry.target.assign(name, length);
    return entry;
}

bool ControlMappingEntry::Read(const tinyxml2::XMLElement& element)
{
    if (const tinyxml2::XMLElement* name = element.FirstChildElement("Target")) {
        if (const char* text = name->GetText()) {
            target = text;
        }
    }
    if (const tinyxml2::XMLElement* binding = element.FirstChildElement("Midi")) {
        midi.Read(*binding);
    }
    if (const tinyxml2::XMLElement* binding = element.FirstChildElement("Dmx")) {
        dmx.Read(*binding);
    }
    if (const tinyxml2::XMLElement* binding = element.FirstChildElement("Keyboard")) {
        keyboard.Read(*binding);
    }
    return true;
}

void ControlMappingEntry::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* control = MappingXml::AppendElement(document, parent, "Control");
    if (!target.empty()) {
        MappingXml::AppendText(document, *control, "Target", target.c_str());
    }
    midi.Write(document, *control);
    keyboard.Write(document, *control);
    dmx.Write(document, *control);
}

bool ControlMappingEntry::UsesKeyboardBinding(const KeyboardMapping& binding) const
{
    return keyboard.key == binding.key && keyboard.active == binding.active;
}

bool ControlMappingEntry::UsesMidiBinding(const MidiMapping& binding) const
{
    return midi.interface == binding.interface && midi.midiChannel == binding.midiChannel &&
        midi.messageType == binding.messageType && midi.number == binding.number && midi.active == binding.active;
}

bool ControlMappingEntry::UsesDmxBinding(const DmxMapping& binding) const
{
    return dmx.dmxChannel == binding.dmxChannel && dmx.active == binding.active;
}
