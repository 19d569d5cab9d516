#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text exchanged with a composition's helper process: '#'-separated
// fields, numbers in decimal, keys and strings as upper-case hexadecimal of
// their UTF-8 bytes.
namespace QuartzProtocol {

// "%02X" of every byte, no separator.
std::string ToHex(std::string_view text);
// Pairs of hexadecimal digits into bytes (an odd last digit is ignored);
// empty when a pair is not hexadecimal or the bytes are not UTF-8.
std::string FromHex(std::string_view hex);
bool IsUtf8(std::string_view bytes);
// The type code of an input's type word; 0 for an unknown word.
int32_t TypeOfWord(std::string_view word);

// One answer of the helper.
struct Answer {
    enum class Kind { kHasInput, kNumInputs, kInputVar, kRender };
    Kind kind = Kind::kHasInput;
    // HAS_INPUT and NUM_INPUTS: the value; INPUT_VAR: the index; RNDR: the frame number.
    int32_t value = 0;
    // RNDR.
    uint32_t surfaceId = 0;
    // INPUT_VAR.
    std::string key;
    int32_t type = 0;
    double minimum = 0.0;
    double maximum = 0.0;
};

// Splits the helper's output into answers. Text may arrive in any pieces: a
// field counts once its closing '#' has come, and a record whose fields have
// not all come waits for the next piece. Unknown fields are skipped.
class AnswerParser {
public:
    // Text kept waiting for its end beyond this is dropped.
    static constexpr size_t kMaxKept = 1 << 20;

    void Feed(std::string_view text, std::vector<Answer>& answers);
    size_t GetKeptSize() const noexcept { return kept_.size(); }

private:
    std::string kept_;
};

// One record of the property table.
struct Property {
    std::string name;
    int32_t intValue = 0;
    std::string key;
    int32_t type = 0;
    double minimum = 0.0;
    double maximum = 0.0;
};

// What the helper said about its composition: at most 49 records, one for
// "HAS_INPUT", one for "NUM_INPUTS" and one per input index.
class PropertyTable {
public:
    static constexpr size_t kCapacity = 49;

    // HAS_INPUT, NUM_INPUTS and INPUT_VAR answers; RNDR is not stored here.
    void Store(const Answer& answer);
    const Property* Find(std::string_view name) const;
    const Property* FindInput(int32_t index) const;
    const Property* FindInputByKey(std::string_view key) const;
    int Count(std::string_view name) const;
    size_t GetSize() const noexcept { return records_.size(); }

private:
    std::vector<Property> records_;
};

// The commands, byte for byte.
std::string ParentCommand(int32_t pid);
std::string LoadCommand(size_t width, size_t height, std::string_view path);
std::string WordCommand(std::string_view word);
std::string RenderCommand(double time, uint32_t inputSurfaceId, int32_t frame);
std::string SetDoubleCommand(std::string_view key, double value);
std::string SetIntegerCommand(std::string_view key, int32_t value);
std::string SetColorCommand(std::string_view key, double red, double green, double blue);
std::string SetDoubleTableCommand(std::string_view key, const double* values, int32_t count);
std::string SetStringCommand(std::string_view key, std::string_view value);
inline constexpr std::string_view kExitCommand = "#EXIT";

} // namespace QuartzProtocol
