#include "Services/VisualSources/FreeImageSupport.h"

#include <mutex>

#include "System/WideText.h"

void EnsureFreeImage()
{
    static std::once_flag once;
    std::call_once(once, [] { FreeImage_Initialise(FALSE); });
}

bool ToUtf8Checked(const std::wstring& wide, std::string& utf8)
{
    for (const wchar_t c : wide) {
        if (static_cast<uint32_t>(c) > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
    }
    utf8 = WideToUtf8(wide);
    return true;
}
