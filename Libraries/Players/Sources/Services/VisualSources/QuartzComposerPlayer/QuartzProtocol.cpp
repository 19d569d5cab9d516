/*
 * Turns commands into '#'-separated text and turns the helper's text back into typed answers. Feed
 * collects output until a record is complete, MakeAnswer converts its fields, and a PropertyTable
 * can then store the answers that describe the composition. Keys, paths and string values travel
 * as hexadecimal, so a '#' inside them cannot be taken for a separator. Malformed numbers and
 * hexadecimal do not raise errors; they decay to zero or to empty text.
 */
#include "Services/VisualSources/QuartzComposerPlayer/QuartzProtocol.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "System/HexText.h"

namespace QuartzProtocol {

namespace {

// Leading numeric text; 0 when there is none.
long long Integer(const std::string& field)
{
    // Parsing stops at the first character that does not fit, so "12ab" gives 12; values beyond
    // the range are clamped to its ends.
    return std::strtoll(field.c_str(), nullptr, 10);
}

unsigned long long Unsigned(const std::string& field)
{
    // A leading minus would wrap around: no identifier is negative.
    const char* text = field.c_str();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') {
        ++text;
    }
    return *text == '-' ? 0 : std::strtoull(text, nullptr, 10);
}

// Keeps the low 32 bits instead of clamping: 4294967295 becomes -1.
int32_t Int32(long long value) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

double Decimal(const std::string& field)
{
    return std::strtod(field.c_str(), nullptr);
}

// Fields after the word of each answer.
int FieldsAfter(std::string_view word) noexcept
{
    if (word == "INPUT_VAR") {
        return 5;
    }
    if (word == "RNDR") {
        return 2;
    }
    if (word == "HAS_INPUT" || word == "NUM_INPUTS") {
        return 1;
    }
    // Marks a field that starts no record; zero would mean a word that stands alone.
    return -1;
}

// The caller must have checked that every field the word calls for is present, since the indexing
// here is unchecked. The last branch serves both one-value words.
Answer MakeAnswer(const std::vector<std::string>& fields, size_t at)
{
    Answer answer;
    const std::string& word = fields[at];
    if (word == "INPUT_VAR") {
        answer.kind = Answer::Kind::kInputVar;
        answer.value = Int32(Integer(fields[at + 1]));
        answer.key = FromHex(fields[at + 2]);
        answer.type = TypeOfWord(fields[at + 3]);
        answer.minimum = Decimal(fields[at + 4]);
        answer.maximum = Decimal(fields[at + 5]);
    } else if (word == "RNDR") {
        answer.kind = Answer::Kind::kRender;
        answer.surfaceId = static_cast<uint32_t>(Unsigned(fields[at + 1]));
        answer.value = Int32(Integer(fields[at + 2]));
    } else {
        answer.kind = word == "HAS_INPUT" ? Answer::Kind::kHasInput : Answer::Kind::kNumInputs;
        answer.value = Int32(Integer(fields[at + 1]));
    }
    return answer;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    // Measuring uses up an argument list, so the first pass works on a copy and leaves the
    // original for the pass that writes.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        // The extra byte is the terminator, which lands on the string's own closing null.
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    return text;
}

} // namespace

std::string ToHex(std::string_view text)
{
    return HexEncode(text);
}

std::string FromHex(std::string_view hex)
{
    std::string bytes;
    // An odd last digit is ignored.
    if (!HexDecode(hex.substr(0, hex.size() - hex.size() % 2), bytes) || !IsUtf8(bytes)) {
        return {};
    }
    return bytes;
}

bool IsUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only start overlong two-byte forms; the
        // overlong test below therefore needs to look at three and four bytes only.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1FU;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0FU;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07U;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid, and the check keeps the loop below
        // within bounds.
        if (i + length > bytes.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            // Each continuation byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to
            // 0x20AC.
            code = (code << 6) | (next & 0x3FU);
        }
        // Rejects what the lead byte alone cannot reveal: E0 80 80 is an overlong zero, ED A0 80
        // is the surrogate D800, and F4 90 80 80 gives 110000, past the last code point.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

int32_t TypeOfWord(std::string_view word)
{
    static constexpr std::string_view kWords[] = {"BOOLEAN", "INDEX", "FLOAT", "STRING", "COLOR", "IMAGE", "STRUCT"};
    for (size_t i = 0; i < std::size(kWords); ++i) {
        if (word == kWords[i]) {
            // Codes follow the order of the table and start at 1, leaving 0 for unknown words:
            // "FLOAT" gives 3. Reordering the words would change the codes.
            return static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

void AnswerParser::Feed(std::string_view text, std::vector<Answer>& answers)
{
    kept_.append(text);
    // Only fields whose closing '#' has come; the rest waits.
    std::vector<std::string> fields;
    // Remembers where each field began in the kept text, so that an incomplete record can be kept
    // from its word onward.
    std::vector<size_t> starts;
    size_t start = 0;
    for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i] == '#') {
            fields.emplace_back(kept_, start, i - start);
            starts.push_back(start);
            start = i + 1;
        }
    }
    // By default only the unclosed tail stays. After "#RNDR#7#3" the record still lacks a field,
    // so keepFrom moves back to its word and "RNDR#7#3" is kept; a following "#" completes it with
    // surface 7 and frame 3.
    size_t keepFrom = start;
    size_t at = 0;
    while (at < fields.size()) {
        const int after = FieldsAfter(fields[at]);
        if (after < 0) {
            // Moves on by one field only, so a record right behind unknown text is still found.
            // The empty field before a leading '#' is passed over here too.
            ++at;
            continue;
        }
        if (at + static_cast<size_t>(after) >= fields.size()) {
            keepFrom = starts[at];
            break;
        }
        answers.push_back(MakeAnswer(fields, at));
        at += static_cast<size_t>(after) + 1;
    }
    kept_.erase(0, keepFrom);
    // Bounds the memory taken by output that never closes a field. Everything kept is dropped,
    // including a record that had begun.
    if (kept_.size() > kMaxKept) {
        kept_.clear();
    }
}

void PropertyTable::Store(const Answer& answer)
{
    Property* record = nullptr;
    if (answer.kind == Answer::Kind::kInputVar) {
        // The cast only undoes the const added by the lookup; the records themselves are not const
        // here. Finding an existing record makes a repeated answer overwrite it instead of adding
        // a second.
        record = const_cast<Property*>(FindInput(answer.value));
    } else if (answer.kind == Answer::Kind::kHasInput || answer.kind == Answer::Kind::kNumInputs) {
        record = const_cast<Property*>(Find(answer.kind == Answer::Kind::kHasInput ? "HAS_INPUT" : "NUM_INPUTS"));
    } else {
        return;
    }
    if (record == nullptr) {
        // A full table refuses new records, while those already present can still be updated
        // above.
        if (records_.size() >= kCapacity) {
            return;
        }
        record = &records_.emplace_back();
        record->name = answer.kind == Answer::Kind::kInputVar ? "INPUT_VAR"
                       : answer.kind == Answer::Kind::kHasInput ? "HAS_INPUT"
                                                                 : "NUM_INPUTS";
    }
    record->intValue = answer.value;
    if (answer.kind == Answer::Kind::kInputVar) {
        record->key = answer.key;
        record->type = answer.type;
        record->minimum = answer.minimum;
        record->maximum = answer.maximum;
    }
}

const Property* PropertyTable::Find(std::string_view name) const
{
    for (const Property& record : records_) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

const Property* PropertyTable::FindInput(int32_t index) const
{
    for (const Property& record : records_) {
        // The name has to match as well, because intValue holds an input's index here but a plain
        // value in the other records.
        if (record.name == "INPUT_VAR" && record.intValue == index) {
            return &record;
        }
    }
    return nullptr;
}

const Property* PropertyTable::FindInputByKey(std::string_view key) const
{
    for (const Property& record : records_) {
        if (record.name == "INPUT_VAR" && record.key == key) {
            return &record;
        }
    }
    return nullptr;
}

int PropertyTable::Count(std::string_view name) const
{
    int count = 0;
    for (const Property& record : records_) {
        count += record.name == name ? 1 : 0;
    }
    return count;
}

std::string ParentCommand(int32_t pid)
{
    return Format("#%s#%d#", "PARENT", pid);
}

std::string LoadCommand(size_t width, size_t height, std::string_view path)
{
    // Size 320 by 240 with path "/a" gives "#WIDTH#320#HEIGHT#240#LOAD#2F61#".
    return Format("#WIDTH#%zu#HEIGHT#%zu#LOAD#", width, height) + ToHex(path) + "#";
}

std::string WordCommand(std::string_view word)
{
    // Appended in place: the optimiser's overlap check misreads the
    // concatenation of temporaries and warns.
    std::string command;
    command.reserve(word.size() + 2);
    command += '#';
    command += word;
    command += '#';
    return command;
}

std::string RenderCommand(double time, uint32_t inputSurfaceId, int32_t frame)
{
    // The time is padded with zeros to at least nine characters, three of them decimals: 1.5
    // becomes "00001.500".
    return Format("#%s#%09.3lf#%u#%d#", "RNDR", time, inputSurfaceId, frame);
}

std::string SetDoubleCommand(std::string_view key, double value)
{
    // Key "a" with 0.5 gives "#SET_DOUBLE#61#0.500000#"; six decimals are written, so finer
    // differences are lost.
    return "#SET_DOUBLE#" + ToHex(key) + Format("#%lf#", value);
}

std::string SetIntegerCommand(std::string_view key, int32_t value)
{
    return "#SET_INTEGER#" + ToHex(key) + Format("#%d#", value);
}

std::string SetColorCommand(std::string_view key, double red, double green, double blue)
{
    return "#SET_COLOR#" + ToHex(key) + Format("#%lf#%lf#%lf#", red, green, blue);
}

std::string SetDoubleTableCommand(std::string_view key, const double* values, int32_t count)
{
    // A null table or a count below one is sent as count 0 with no values, so the announced count
    // matches the fields that follow.
    const int32_t n = values != nullptr && count > 0 ? count : 0;
    std::string text = "#SET_DOUBLE_TABLE#" + ToHex(key) + Format("#%d#", n);
    for (int32_t i = 0; i < n; ++i) {
        text += Format("%lf#", values[i]);
    }
    return text;
}

std::string SetStringCommand(std::string_view key, std::string_view value)
{
    // An empty value still leaves its field in place, as two adjacent '#'.
    return "#SET_STRING#" + ToHex(key) + "#" + ToHex(value) + "#";
}

} // namespace QuartzProtocol
