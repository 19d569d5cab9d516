#include "File/ZelQtFileName.h"

#include <QRegularExpression>
#include <QTextCodec>

#include "File/ZelFileName.h"

namespace Zel {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// How many bytes at the end of the text begin a sequence that the next
// piece may complete.
int UnfinishedTail(std::string_view bytes)
{
    const int size = static_cast<int>(bytes.size());
    for (int back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(size - back)]);
        if ((byte & 0xC0) != 0x80) {
            const int length = SequenceLength(byte);
            return length > back ? back : 0;
        }
    }
    return 0;
}

// The locale codec the toolkit encodes and decodes its file names with.
class FileNameCodec : public QTextCodec {
    // The slots of a state's data that hold the bytes waiting for the next
    // piece, the first lowest, and their count.
    static constexpr int kWaitingBytes = 0;
    static constexpr int kWaitingCount = 1;

public:
    QByteArray name() const override { return QByteArrayLiteral("x-zel-file-name"); }
    int mibEnum() const override { return -4093; }

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override
    {
        // A stream read piece by piece (a text stream in the locale's
        // encoding) may cut a character in two: its start waits in the
        // state's data, not as the state's remaining characters. The
        // toolkit's directory listing leaves out a name whose decoding leaves
        // some, and a name ending in the start of a sequence is a whole name.
        std::string bytes;
        if (state != nullptr) {
            for (uint i = 0; i < state->state_data[kWaitingCount] && i < 3; ++i) {
                bytes.push_back(static_cast<char>(state->state_data[kWaitingBytes] >> (8 * i)));
            }
            state->state_data[kWaitingCount] = 0;
        }
        bytes.append(in, static_cast<size_t>(length));
        if (state != nullptr) {
            const int tail = UnfinishedTail(bytes);
            uint waiting = 0;
            for (int i = 0; i < tail; ++i) {
                const auto byte = static_cast<unsigned char>(bytes[bytes.size() - static_cast<size_t>(tail - i)]);
                waiting |= uint{byte} << (8 * i);
            }
            state->state_data[kWaitingBytes] = waiting;
            state->state_data[kWaitingCount] = static_cast<uint>(tail);
            bytes.erase(bytes.size() - static_cast<size_t>(tail));
        }
        return QtFromWide(WideFileName(bytes));
    }

    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState*) const override
    {
        const std::string bytes = FileNameBytes(WideFromQt(QString(in, length)));
        return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
    }
};

} // namespace

std::filesystem::path FileSystemPath(const QString& name)
{
    return FileSystemPath(WideFromQt(name));
}

QString QtFileName(const std::filesystem::path& path)
{
    return QtFromWide(WidePath(path));
}

std::wstring WideFromQt(const QString& text)
{
    std::wstring wide;
    wide.reserve(static_cast<size_t>(text.size()));
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1].unicode())) {
            const char16_t low = text[++i].unicode();
            wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            continue;
        }
        // A lone surrogate stays itself: U+DC80..U+DCFF is a byte of a name.
        wide.push_back(static_cast<wchar_t>(unit));
    }
    return wide;
}

QString QtFromWide(std::wstring_view wide)
{
    QString text;
    text.reserve(static_cast<int>(wide.size()));
    for (const wchar_t c : wide) {
        const auto point = static_cast<char32_t>(c);
        if (point >= 0x10000 && point <= 0x10FFFF) {
            text.append(QChar(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10))));
            text.append(QChar(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF))));
        } else if (point < 0x10000) {
            text.append(QChar(static_cast<char16_t>(point)));
        } else {
            text.append(QChar(QChar::ReplacementCharacter));
        }
    }
    return text;
}

bool MatchesNamePatterns(const QString& name, const QStringList& patterns)
{
    if (patterns.isEmpty()) {
        return true;
    }
    // Matched as shown: the regular expressions refuse a lone surrogate.
    const QString shown = QtFromWide(ShownFileName(WideFromQt(name)));
    for (const QString& pattern : patterns) {
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
        if (expression.match(shown).hasMatch()) {
            return true;
        }
    }
    return false;
}

void UseFileNameEncoding()
{
    // The toolkit keeps every codec made and deletes them when it unloads.
    static QTextCodec* const codec = new FileNameCodec;
    QTextCodec::setCodecForLocale(codec);
}

} // namespace Zel
