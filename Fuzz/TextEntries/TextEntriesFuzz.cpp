// A text or SubRip file as a Flash movie's text list reads it, in whatever
// encoding the detector finds. Whatever the bytes, every entry stays inside
// them and decodes, the time lookups answer entries whose span holds the
// time, and reading the same bytes again gives the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Services/VisualSources/MoviePlayers/TextEntryList.h"
#include "Services/VisualSources/TextEncodingDetector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    TextEntryList list;
    list.Parse(bytes);
    if (list.GetEncoding() != TextEncodingDetector::DetectEncoding(bytes.data(), bytes.size())) {
        std::abort();
    }
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TextEntry& entry = *list.EntryAt(i);
        if (entry.offset < 0 || entry.length <= 0 ||
            static_cast<std::size_t>(entry.offset) + static_cast<std::size_t>(entry.length) > size) {
            std::abort();
        }
        list.DecodeEntry(entry);
        if (entry.start < entry.end) {
            const TextEntry* found = list.FindByTime(entry.start);
            if (found == nullptr || found->start > entry.start || entry.start >= found->end) {
                std::abort();
            }
        }
        if (list.TimeToNext(entry.start) < 0) {
            std::abort();
        }
    }
    if (!list.IsTimed() && list.FindByTime(0) != nullptr) {
        std::abort();
    }
    TextEntryList again;
    again.Parse(bytes);
    if (again.Count() != list.Count() || again.IsTimed() != list.IsTimed()) {
        std::abort();
    }
    return 0;
}
