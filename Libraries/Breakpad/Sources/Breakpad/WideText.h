#pragma once

#include <string>

namespace Zel::Crash {

// UTF-8 of a wide text (UTF-32 on this platform). Code points that UTF-8
// cannot carry (surrogates, beyond U+10FFFF) become U+FFFD.
std::string WideToUtf8(const std::wstring& text);

} // namespace Zel::Crash
