#pragma once

#include <boost/locale/utf.hpp>

namespace Zel::Utf {

// Decodes [begin, end) and hands every valid code point to emit. Returns false
// when something was left out. A broken sequence loses only its first unit, so
// a valid character that interrupts it is still decoded (the library's own
// skipping mode would swallow it together with the broken lead).
template <typename In, typename Emit>
bool ForEachCodePoint(const In* begin, const In* end, Emit&& emit)
{
    namespace utf = boost::locale::utf;
    bool clean = true;
    while (begin != end) {
        const In* const start = begin;
        const utf::code_point c = utf::utf_traits<In>::decode(begin, end);
        if (c == utf::illegal || c == utf::incomplete) {
            clean = false;
            begin = start + 1;
            continue;
        }
        emit(c);
    }
    return clean;
}

// Re-encodes [begin, end) as Out units through out, leaving invalid elements
// out. Returns false when something was left out.
template <typename Out, typename In, typename OutIt>
bool Transcode(const In* begin, const In* end, OutIt out)
{
    return ForEachCodePoint(begin, end, [&out](boost::locale::utf::code_point c) {
        out = boost::locale::utf::utf_traits<Out>::encode(c, out);
    });
}

} // namespace Zel::Utf
