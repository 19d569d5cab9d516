#include "Services/VisualSources/MoviePlayers/TextEntryList.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/TextEncodingDetector.h"
#include "System/WideText.h"

namespace {

bool IsBreak(uint32_t unit)
{
    return unit == 13 || unit == 10;
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// "hh:mm:ss,mmm" at the position, in milliseconds; -1 when it is not one.
int32_t TimeAt(const std::wstring& text, size_t at)
{
    static constexpr const wchar_t* kPattern = L"dd:dd:dd,ddd";
    for (size_t i = 0; i < 12; ++i) {
        const wchar_t c = text[at + i];
        if (kPattern[i] == L'd' ? !IsDigit(c) : c != kPattern[i]) {
            return -1;
        }
    }
    auto number = [&](size_t from, size_t count) {
        int32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            value = value * 10 + (text[at + from + i] - L'0');
        }
        return value;
    };
    return number(0, 2) * 3600000 + number(3, 2) * 60000 + number(6, 2) * 1000 + number(9, 3);
}

bool DecodeUtf8(const uint8_t* bytes, size_t length, std::wstring& out)
{
    for (size_t at = 0; at < length;) {
        const uint8_t lead = bytes[at++];
        uint32_t code = lead;
        size_t following = 0;
        uint32_t least = 0;
        if (lead < 0x80) {
            following = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (length - at < following) {
            return false;
        }
        for (size_t i = 0; i < following; ++i) {
            const uint8_t next = bytes[at++];
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        out += static_cast<wchar_t>(code);
    }
    return true;
}

} // namespace

void TextEntryList::Clear()
{
    raw_.clear();
    raw_.shrink_to_fit();
    loaded_ = false;
    entries_.clear();
    timedLines_ = 0;
    encoding_ = 0;
    fileSize_ = -1;
    modifiedSeconds_ = 0;
    modifiedNanoseconds_ = 0;
}

bool TextEntryList::Load(const std::wstring& path)
{
    const std::string file = Zel::FileNameBytes(path);
    struct stat status {};
    if (file.empty() || ::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (loaded_) {
            Clear();
        }
        return loaded_;
    }
    if (status.st_size == fileSize_ && status.st_mtim.tv_sec == modifiedSeconds_ &&
        status.st_mtim.tv_nsec == modifiedNanoseconds_) {
        return loaded_;
    }
    Clear();
    if (status.st_size > kMaxBytes) {
        ZEL_LOG_INFO("Text file \"%ls\" is larger than %lld bytes: shown as its name", path.c_str(),
                     static_cast<long long>(kMaxBytes));
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!stream) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    const size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), stream.get());
    bytes.resize(read);
    Parse(std::move(bytes));
    fileSize_ = status.st_size;
    modifiedSeconds_ = status.st_mtim.tv_sec;
    modifiedNanoseconds_ = status.st_mtim.tv_nsec;
    return loaded_;
}

size_t TextEntryList::UnitSize() const noexcept
{
    return encoding_ >= TextEncodingDetector::kUtf16LeBom && encoding_ <= TextEncodingDetector::kUtf16Be ? 2 : 1;
}

uint32_t TextEntryList::UnitAt(size_t byte) const noexcept
{
    if (UnitSize() == 1) {
        return raw_[byte];
    }
    const bool big = encoding_ == TextEncodingDetector::kUtf16BeBom || encoding_ == TextEncodingDetector::kUtf16Be;
    return big ? static_cast<uint32_t>(raw_[byte] << 8 | raw_[byte + 1])
               : static_cast<uint32_t>(raw_[byte + 1] << 8 | raw_[byte]);
}

void TextEntryList::Parse(std::vector<uint8_t> bytes)
{
    raw_ = std::move(bytes);
    loaded_ = true;
    entries_.clear();
    timedLines_ = 0;
    encoding_ = TextEncodingDetector::DetectEncoding(raw_.data(), raw_.size());
    const size_t unit = UnitSize();
    // The byte-order mark is no text of the first line.
    size_t at = 0;
    if (encoding_ == TextEncodingDetector::kUtf8Bom) {
        at = 3;
    } else if (encoding_ == TextEncodingDetector::kUtf16LeBom || encoding_ == TextEncodingDetector::kUtf16BeBom) {
        at = 2;
    }
    const size_t units = raw_.size() / unit * unit;
    while (at < units) {
        while (at < units && IsBreak(UnitAt(at))) {
            at += unit;
        }
        const size_t begin = at;
        while (at < units && !IsBreak(UnitAt(at))) {
            at += unit;
        }
        if (at > begin) {
            TextEntry entry;
            entry.offset = static_cast<int32_t>(begin);
            entry.length = static_cast<int32_t>(at - begin);
            Classify(entry);
            entries_.push_back(entry);
        }
    }
    if (!IsTimed()) {
        return;
    }
    // A number followed by its timing: the timing carries the number.
    CombinePass([](const TextEntry& first, const TextEntry& second, TextEntry& combined) {
        if (first.kind != TextEntry::kNumber || second.kind != TextEntry::kTiming) {
            return false;
        }
        combined = second;
        combined.index = first.index;
        return true;
    });
    // A timing followed by its text: the text with the timing.
    CombinePass([](const TextEntry& first, const TextEntry& second, TextEntry& combined) {
        if (first.kind != TextEntry::kTiming || second.kind == TextEntry::kTiming) {
            return false;
        }
        combined = first;
        combined.offset = second.offset;
        combined.length = second.length;
        return true;
    });
    // A second text line of the same subtitle, with the break between them.
    CombinePass([](const TextEntry& first, const TextEntry& second, TextEntry& combined) {
        if (first.kind != TextEntry::kTiming || second.kind == TextEntry::kTiming) {
            return false;
        }
        combined = first;
        combined.length = second.offset + second.length - first.offset;
        return true;
    });
}

template <typename Combine>
void TextEntryList::CombinePass(Combine combine)
{
    std::vector<TextEntry> kept;
    kept.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size();) {
        TextEntry combined;
        if (i + 1 < entries_.size() && combine(entries_[i], entries_[i + 1], combined)) {
            kept.push_back(combined);
            i += 2;
        } else {
            kept.push_back(entries_[i]);
            i += 1;
        }
    }
    entries_ = std::move(kept);
}

void TextEntryList::Classify(TextEntry& entry)
{
    const std::wstring text = DecodeEntry(entry);
    if (text.empty()) {
        return;
    }
    bool digits = true;
    for (const wchar_t c : text) {
        digits = digits && IsDigit(c);
    }
    if (digits) {
        // Too large a number is a text line.
        if (text.size() <= 9) {
            entry.kind = TextEntry::kNumber;
            entry.index = static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
        }
        return;
    }
    static constexpr size_t kTimingLength = 29; // "00:00:01,000 --> 00:00:02,500"
    if (text.size() != kTimingLength || text.compare(12, 5, L" --> ") != 0) {
        return;
    }
    const int32_t start = TimeAt(text, 0);
    const int32_t end = TimeAt(text, 17);
    if (start < 0 || end < 0) {
        return;
    }
    entry.kind = TextEntry::kTiming;
    entry.start = start;
    entry.end = end;
    ++timedLines_;
}

std::wstring TextEntryList::DecodeEntry(const TextEntry& entry) const
{
    std::wstring text;
    if (entry.offset < 0 || entry.length <= 0 ||
        static_cast<size_t>(entry.offset) + static_cast<size_t>(entry.length) > raw_.size()) {
        return text;
    }
    const uint8_t* bytes = raw_.data() + entry.offset;
    const size_t length = static_cast<size_t>(entry.length);
    if (UnitSize() == 2) {
        for (size_t at = 0; at + 1 < length; at += 2) {
            const uint32_t unit = UnitAt(static_cast<size_t>(entry.offset) + at);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const uint32_t low = at + 3 < length ? UnitAt(static_cast<size_t>(entry.offset) + at + 2) : 0;
                if (low < 0xDC00 || low > 0xDFFF) {
                    return {};
                }
                text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return {};
            } else {
                text += static_cast<wchar_t>(unit);
            }
        }
        return text;
    }
    if (encoding_ == TextEncodingDetector::kUtf8Bom || encoding_ == TextEncodingDetector::kUtf8) {
        if (!DecodeUtf8(bytes, length, text)) {
            return {};
        }
        return text;
    }
    // ANSI and undetected text: each byte one Latin-1 character.
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        text += static_cast<wchar_t>(bytes[i]);
    }
    return text;
}

const TextEntry* TextEntryList::FindByTime(int32_t milliseconds) const
{
    for (const TextEntry& entry : entries_) {
        if (entry.start <= milliseconds && milliseconds < entry.end) {
            return &entry;
        }
    }
    return nullptr;
}

const TextEntry* TextEntryList::EntryAt(int32_t index) const
{
    return index >= 0 && index < Count() ? &entries_[static_cast<size_t>(index)] : nullptr;
}

int32_t TextEntryList::SpanAt(int32_t milliseconds) const
{
    for (size_t i = 0; i + 1 < entries_.size(); ++i) {
        if (entries_[i].start <= milliseconds && milliseconds < entries_[i + 1].start) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t TextEntryList::TimeToNext(int32_t milliseconds) const
{
    const int32_t i = SpanAt(milliseconds);
    return i < 0 ? 0 : entries_[static_cast<size_t>(i) + 1].start - milliseconds;
}

int32_t TextEntryList::TimeSincePrevious(int32_t milliseconds) const
{
    const int32_t i = SpanAt(milliseconds);
    return i <= 0 ? 0 : milliseconds - entries_[static_cast<size_t>(i) - 1].start;
}
