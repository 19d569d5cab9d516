// What a composition's helper process writes back: the text cut into reads
// of varying size (the first input byte picks them) and fed to the answer
// parser as the client reads it, each answer stored in a property table.
// Whatever the cuts, the answers are those of the whole text at once, and
// the table never grows past its records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Services/VisualSources/QuartzComposerPlayer/QuartzProtocol.h"

namespace {

bool Same(const QuartzProtocol::Answer& a, const QuartzProtocol::Answer& b)
{
    return a.kind == b.kind && a.value == b.value && a.surfaceId == b.surfaceId && a.key == b.key &&
           a.type == b.type && std::memcmp(&a.minimum, &b.minimum, sizeof(double)) == 0 &&
           std::memcmp(&a.maximum, &b.maximum, sizeof(double)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t readSize = 1 + data[0] % 32;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    QuartzProtocol::AnswerParser pieces;
    std::vector<QuartzProtocol::Answer> answers;
    QuartzProtocol::PropertyTable table;
    for (size_t at = 0; at < text.size(); at += readSize) {
        const size_t before = answers.size();
        pieces.Feed(text.substr(at, std::min(readSize, text.size() - at)), answers);
        for (size_t i = before; i < answers.size(); ++i) {
            table.Store(answers[i]);
        }
        if (table.GetSize() > QuartzProtocol::PropertyTable::kCapacity) {
            __builtin_trap(); // the table keeps its 49 records
        }
    }
    QuartzProtocol::AnswerParser whole;
    std::vector<QuartzProtocol::Answer> once;
    whole.Feed(text, once);
    if (once.size() != answers.size() || !std::equal(once.begin(), once.end(), answers.begin(), Same)) {
        __builtin_trap(); // a cut between reads changes no answer
    }
    return 0;
}
