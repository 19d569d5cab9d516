// The texts of generator pass parameters: each line an "exp" assignment,
// split as a pass reads it, its value then read by every parameter kind and
// an animated colour evaluated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Generators/GeneratorParameter.h"
#include "System/WideText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        const std::wstring line = text.substr(start, end - start);
        std::wstring name;
        std::wstring value;
        if (!SplitAssignment(line, name, value)) {
            value = line;
        }
        GeneratorValue number(0.0F);
        number.SetFromText(value);
        GeneratorVector2D two(0.0F, 0.0F);
        two.SetFromText(value);
        GeneratorVector3D three(0.0F, 0.0F, 0.0F);
        three.SetFromText(value);
        GeneratorString words(L"");
        words.SetFromText(value);
        GeneratorColor colour({0.0F, 0.0F, 0.0F, 1.0F});
        colour.SetFromText(value);
        colour.EvaluateAt(12.5);
        start = end + 1;
    }
    return 0;
}
