/*
 * Loads text resources and cuts text into parts; only the loading needs a running service, the
 * rest works on its arguments alone.
 */
#include "Service/LittleTools.h"

#include "System/Path.h"
#include "System/ZelResourcesService.h"

std::wstring LittleTools::ReadResourceText(const Path& path)
{
    std::wstring text;
    // Without the resource service the result is an empty text, just as for a missing resource.
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        resources->ReadWideText(text, path, false);
    }
    return text;
}

bool LittleTools::Contains(const std::wstring& needle, const std::wstring& haystack)
{
    return needle.size() <= haystack.size() && haystack.find(needle) != std::wstring::npos;
}

// With ';' as separator, "a;;b;" gives "a", "" and "b", and an empty text gives no pieces.
std::vector<std::wstring> LittleTools::Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    std::wstring piece;
    for (const wchar_t character : text) {
        if (character == separator) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += character;
        }
    }
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    return pieces;
}

std::wstring LittleTools::Trim(const std::wstring& text, wchar_t character)
{
    const size_t first = text.find_first_not_of(character);
    // Without this check substr would be called with npos and throw.
    if (first == std::wstring::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(character);
    return text.substr(first, last - first + 1);
}
