// A separated attribute text from a file: the input's bytes as wide
// characters, split at the separators the files use.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "System/TextTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
    }
    static const wchar_t kSeparators[] = L",; \t|";
    const int separatorCount = size > 0 ? 1 + data[size - 1] % 5 : 1;
    Token* first = nullptr;
    TokenizeString(first, text.c_str(), separatorCount, kSeparators);
    const TokenList tokens(first);
    for (const Token* token = tokens.get(); token != nullptr; token = token->next) {
        if (!token->text.empty() && (token->text.front() == L' ' || token->text.back() == L' ')) {
            __builtin_trap(); // tokens keep no leading or trailing spaces
        }
    }
    return 0;
}
