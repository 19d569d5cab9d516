#include "System/WideText.h"

std::string WideToUtf8(std::wstring_view wide)
{
    return WithStringService([wide](const Zel::StringService& strings) { return strings.Convert(wide); });
}

std::wstring Utf8ToWide(std::string_view utf8)
{
    return WithStringService([utf8](const Zel::StringService& strings) { return strings.Convert(utf8); });
}
