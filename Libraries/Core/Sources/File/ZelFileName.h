#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Zel {

// A file name is a string of bytes, the program's texts are wide. Valid UTF-8
// stands for its characters; every byte outside valid UTF-8 stands for one of
// U+DC80..U+DCFF, lone surrogates that no real text holds. So any name the file
// system gives back comes out unchanged, whatever the locale. Wide characters
// that are neither become U+FFFD.
std::string FileNameBytes(std::wstring_view wide);
std::wstring WideFileName(std::string_view bytes);

// One character of FileNameBytes, for writers that cannot allocate: its
// bytes in out and their count.
inline constexpr std::size_t kMaxFileNameCharacterBytes = 4;
std::size_t FileNameCharacterBytes(wchar_t c, char (&out)[kMaxFileNameCharacterBytes]) noexcept;

// What a window shows of a file name or a text holding one: each byte
// outside valid UTF-8 as U+FFFD, the rest unchanged. Shown only: the bytes
// are gone from it.
std::wstring ShownFileName(std::wstring_view wide);

// A file name in a text that holds only UTF-8, such as an XML attribute: the
// text shows ShownFileName, and when that differs from the name the escaped
// bytes go beside it, each byte outside valid UTF-8 and each "%" as "%XX".
// Reading takes the bytes when they are well formed and are what the shown
// text shows; else the shown text, which a hand may have changed since.
// Readers that know nothing of the bytes still read the shown name.
std::string EscapedFileNameBytes(std::wstring_view wide);
std::wstring FileNameOfEscapedBytes(const std::wstring& shown, std::string_view escaped);

// The same for the standard library's paths, whose own wide conversion follows
// the C locale and throws on the first character beyond ASCII.
std::filesystem::path FileSystemPath(std::wstring_view wide);
std::wstring WidePath(const std::filesystem::path& path);

// Whether a name the user typed can name a file on every system the files
// travel to: at most 255 characters, none of \ / < > : " | ? *, no last
// blank or full stop, and not a reserved device name (CON, PRN, AUX, NUL,
// COM1..COM9, LPT1..LPT9, compared before the last "."). The empty name
// names no file and is refused.
bool IsValidFileName(const wchar_t* name, std::size_t length);

} // namespace Zel
