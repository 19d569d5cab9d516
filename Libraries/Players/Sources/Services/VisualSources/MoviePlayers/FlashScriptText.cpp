#include "Services/VisualSources/MoviePlayers/FlashScriptText.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "System/WideText.h"

namespace FlashScriptText {
namespace {

constexpr std::array<std::pair<char, std::string_view>, 5> kEntities = {{
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'"', "&quot;"},
    {'\'', "&apos;"},
}};

// A numeric reference "#123" or "#x7B" (without '&' and ';'); false when it is none.
bool NumericReference(std::string_view body, unsigned long& code)
{
    if (body.size() < 2 || body[0] != '#') {
        return false;
    }
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string digits(body.substr(hex ? 2 : 1));
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    char* end = nullptr;
    code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    return end != nullptr && *end == '\0' && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

} // namespace

std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        bool replaced = false;
        for (const auto& [character, entity] : kEntities) {
            if (c == character) {
                out += entity;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            const size_t end = text.find(';', i);
            if (end != std::string_view::npos && end - i <= 12) {
                const std::string_view entity = text.substr(i, end - i + 1);
                bool known = false;
                for (const auto& [character, name] : kEntities) {
                    if (entity == name) {
                        out += character;
                        known = true;
                        break;
                    }
                }
                unsigned long code = 0;
                if (!known && NumericReference(text.substr(i + 1, end - i - 1), code)) {
                    out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
                    known = true;
                }
                if (known) {
                    i = end + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

std::string GetVariableCall(std::string_view name)
{
    return "<invoke name=\"zelGetVariable\" returntype=\"xml\"><arguments><string>" + Escape(name) +
           "</string></arguments></invoke>";
}

std::string SetVariableCall(std::string_view name, std::string_view value)
{
    return "<invoke name=\"zelSetVariable\" returntype=\"xml\"><arguments><string>" + Escape(name) +
           "</string><string>" + Escape(value) + "</string></arguments></invoke>";
}

std::string StringAnswer(std::string_view answer)
{
    constexpr std::string_view kOpen = "<string>";
    if (answer.substr(0, kOpen.size()) != kOpen) {
        return std::string(answer);
    }
    std::string_view inner = answer.substr(kOpen.size());
    inner = inner.substr(0, inner.find("</string"));
    return Unescape(inner);
}

} // namespace FlashScriptText
