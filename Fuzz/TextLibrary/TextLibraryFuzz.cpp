// The texts of text layers ("TextLibrary.xml" in the media library root),
// loaded by the text library as the start-up does; every entry's label is
// then made as a text layer asks for it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLibraryRoot.h"
#include "Model/TextLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::LibraryRootFolder();
    folder.Write(TextLibrary::kFileName, data, size);
    TextLibrary* library = TextLibrary::Instance();
    library->Load();
    for (int32_t entry = 0; entry < TextLibrary::kEntryCount; ++entry) {
        const std::wstring label = library->GetEntryLabel(entry);
        (void)label;
    }
    return 0;
}
