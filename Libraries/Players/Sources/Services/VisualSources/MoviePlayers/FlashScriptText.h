#pragma once

#include <string>
#include <string_view>

// The XML texts through which a movie's own functions are called. Names and
// values come from outside (layer texts, file lines), so they are written
// as text, never as markup.
namespace FlashScriptText {

// '&', '<', '>', '"' and '\'' as entities.
std::string Escape(std::string_view text);
// The five entities and numeric character references back to their characters;
// anything else stays as it stands.
std::string Unescape(std::string_view text);

std::string GetVariableCall(std::string_view name);
std::string SetVariableCall(std::string_view name, std::string_view value);
// An answer "<string>...</string>" gives its decoded text; any other answer
// stands as it is.
std::string StringAnswer(std::string_view answer);

} // namespace FlashScriptText
