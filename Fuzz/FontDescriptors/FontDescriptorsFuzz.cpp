// A bitmap font's text descriptor: read into a font, then texts measured with
// it; no page picture loads without the GPU.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Generators/GPUFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GPUFont font;
    CFontLoaderTextFormat reader(font, Path(L"fuzz.fnt"));
    reader.Parse(text);
    if (font.GetPageCount() > 256) {
        __builtin_trap(); // the page table stays small whatever the count says
    }
    float bottom = 0.0F;
    float top = 0.0F;
    font.GetTextWidth(text, text.size() / 2, &bottom, &top, 10.0F);
    for (int byte = 0; byte < 256; ++byte) {
        font.Lookup(static_cast<char>(byte));
    }
    return 0;
}
