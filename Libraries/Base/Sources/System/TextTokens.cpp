#include "System/TextTokens.h"

#include <charconv>
#include <cwchar>
#include <string_view>

namespace {

bool IsSeparator(wchar_t c, std::wstring_view separators)
{
    return separators.find(c) != std::wstring_view::npos;
}

bool ReadsAsNumber(std::wstring_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool numeric = (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
        const bool trailingF = c == L'f' && i + 1 == text.size();
        if (!numeric && !trailingF) {
            return false;
        }
    }
    return true;
}

// Reads the longest numeric prefix, as "%f" and "%d" would, but without the
// current C locale's decimal point. Unreadable or out-of-range text gives 0.
void ReadNumber(std::wstring_view text, Token& token)
{
    // Only ASCII is left after ReadsAsNumber, so narrowing is exact.
    const std::string narrow(text.begin(), text.end());
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();

    float floatValue = 0.0f;
    if (std::from_chars(begin, end, floatValue, std::chars_format::fixed).ec != std::errc()) {
        floatValue = 0.0f;
    }
    int32_t intValue = 0;
    if (std::from_chars(begin, end, intValue).ec != std::errc()) {
        intValue = 0;
    }
    token.isFloat = true;
    token.floatValue = floatValue;
    token.isInteger = true;
    token.intValue = intValue;
}

std::unique_ptr<Token> MakeToken(std::wstring_view trimmed)
{
    auto token = std::make_unique<Token>();
    if (ReadsAsNumber(trimmed)) {
        ReadNumber(trimmed, *token);
    }
    token->hasText = true;
    token->text.assign(trimmed);
    return token;
}

std::wstring_view TrimSpaces(std::wstring_view raw)
{
    const size_t first = raw.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return {};
    }
    const size_t last = raw.find_last_not_of(L' ');
    return raw.substr(first, last - first + 1);
}

} // namespace

void TokenizeString(Token*& first, const wchar_t* text, int separatorCount, const wchar_t* separators)
{
    first = nullptr;
    if (text == nullptr || *text == L'\0') {
        return;
    }
    const std::wstring_view input(text);
    const std::wstring_view separatorSet =
        (separators != nullptr && separatorCount > 0) ? std::wstring_view(separators, static_cast<size_t>(separatorCount))
                                                      : std::wstring_view();

    // Built under an owner so an allocation failure part way leaks nothing.
    TokenList list;
    Token* last = nullptr;
    size_t pos = 0;
    while (pos < input.size()) {
        while (pos < input.size() && IsSeparator(input[pos], separatorSet)) {
            ++pos;
        }
        size_t end = pos;
        while (end < input.size() && !IsSeparator(input[end], separatorSet)) {
            ++end;
        }
        const std::wstring_view trimmed = TrimSpaces(input.substr(pos, end - pos));
        if (!trimmed.empty()) {
            Token* token = MakeToken(trimmed).release();
            if (last == nullptr) {
                list.reset(token);
            } else {
                last->next = token;
            }
            last = token;
        }
        // Past the separator that ended the token, or past the end.
        pos = end + 1;
    }
    first = list.release();
}

void FreeTokenList(Token* first)
{
    // Iterative, so a long list cannot exhaust the stack.
    while (first != nullptr) {
        Token* next = first->next;
        delete first;
        first = next;
    }
}
