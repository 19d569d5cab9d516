#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One trimmed token of a separated attribute text, in a singly linked list.
struct Token {
    bool hasText = false;
    // Set together when the token reads as a number: digits, '-' and '.',
    // with an optional trailing 'f'.
    bool isFloat = false;
    bool isInteger = false;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    std::wstring text;
    Token* next = nullptr;
};

// Splits text at any of the first separatorCount characters of separators.
// Empty and all-space items are dropped; tokens keep no leading or trailing
// spaces. first receives the list (null when empty); free it with FreeTokenList.
void TokenizeString(Token*& first, const wchar_t* text, int separatorCount, const wchar_t* separators);

void FreeTokenList(Token* first);

// Lets a caller hold a token list in a std::unique_ptr.
struct TokenListDeleter {
    void operator()(Token* first) const { FreeTokenList(first); }
};
using TokenList = std::unique_ptr<Token, TokenListDeleter>;
