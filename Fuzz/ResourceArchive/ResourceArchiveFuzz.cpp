// The program's resource archive ("res:resources.dat"): indexed by the
// resources service, listed, and every entry read as bytes and as text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzFolder.h"
#include "System/T_SimpleList.h"
#include "System/ZelResourcesService.h"

// Each input becomes resources.dat in the process's folder and is read through a service object
// installed for that run alone and released at its end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    // Must come before AddArchive: it empties the folder, then writes and closes the file that
    // "res:" resolves to.
    folder.Write("resources.dat", data, size);
    ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
    ZelResourcesService* resources = ZelResourcesService::Get();
    resources->AddArchive(Path(L"res:resources.dat"));
    {
        // The inner block destroys the list before the service is released below.
        T_SimpleList<Path> entries(true, false);
        resources->ListEntries(entries, Path(L""), L"*");
        for (auto it = entries.CreateIterator(); !it->IsDone(); it->Next()) {
            const Path& entry = *it->Current();
            resources->GetEntryType(entry);
            // Declared per entry, so no text carries over from the previous one.
            std::wstring text;
            resources->ReadWideText(text, entry, true);
            std::string bytes;
            resources->ReadText(bytes, entry, false);
        }
    }
    ZelResourcesService::Release();
    return 0;
}
