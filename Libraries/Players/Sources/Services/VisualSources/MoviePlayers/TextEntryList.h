#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of a text file, or one subtitle of a SubRip file.
struct TextEntry {
    enum Kind : int32_t { kText = 0, kNumber = 1, kTiming = 2 };

    // Bytes of the entry's text in the raw file, from offset.
    int32_t length = 0;
    // Milliseconds; both 0 without timing.
    int32_t start = 0;
    int32_t end = 0;
    // The SubRip number; 0 when none.
    int32_t index = 0;
    int32_t offset = 0;
    Kind kind = kText;
};

// The entries of a text (".txt", one per non-empty line) or SubRip (".srt",
// timed subtitles) file, read in the encoding the detector finds. A file is
// read again only when its size or modification time changed.
class TextEntryList {
public:
    // Larger files are not read: their path stays a plain text.
    static constexpr int64_t kMaxBytes = 16 * 1024 * 1024;

    // Whether entries are loaded from the file afterwards; a missing file
    // drops what was loaded.
    bool Load(const std::wstring& path);
    // Splits the bytes into entries as a file's content.
    void Parse(std::vector<uint8_t> bytes);
    void Clear();

    bool IsLoaded() const noexcept { return loaded_; }
    int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
    // Timed when SubRip timing lines were found.
    bool IsTimed() const noexcept { return timedLines_ > 0; }
    int32_t GetEncoding() const noexcept { return encoding_; }

    // The first entry whose time span holds the time; null when none.
    const TextEntry* FindByTime(int32_t milliseconds) const;
    const TextEntry* EntryAt(int32_t index) const;
    // From the time to the start of the next entry; 0 past the last.
    int32_t TimeToNext(int32_t milliseconds) const;
    // From the start of the previous entry to the time; 0 before the second.
    int32_t TimeSincePrevious(int32_t milliseconds) const;
    // The entry's text; empty when it does not decode.
    std::wstring DecodeEntry(const TextEntry& entry) const;

private:
    // The entry holding the time between its start and the next entry's start.
    int32_t SpanAt(int32_t milliseconds) const;
    size_t UnitSize() const noexcept;
    uint32_t UnitAt(size_t byte) const noexcept;
    void Classify(TextEntry& entry);
    // A combining pass over the timed entries.
    template <typename Combine>
    void CombinePass(Combine combine);

    std::vector<uint8_t> raw_;
    bool loaded_ = false;
    std::vector<TextEntry> entries_;
    int32_t timedLines_ = 0;
    int32_t encoding_ = 0;
    int64_t fileSize_ = -1;
    int64_t modifiedSeconds_ = 0;
    int64_t modifiedNanoseconds_ = 0;
};
