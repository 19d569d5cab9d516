// Generator files, read as start-up reads the generator folder: the root,
// its pictures, render targets and cameras with their parameters, and every
// pass with its module's parameters.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzFolder.h"
#include "Generators/GeneratorLibrary.h"
#include "Service/GPULevelService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/ZelResourcesService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    static const bool ready = [&folder] {
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        Path::SetAlias(L"gen", (folder.Root() / "GENFiles").wstring());
        GPULevelService::Instance()->ForceLevel(3);
        return true;
    }();
    (void)ready;
    folder.Write("GENFiles/fuzz.xml", data, size);
    GeneratorLibrary::GetInstance()->Load();
    // A fresh library for every input, as every run of the program has.
    SingletonRegistry::GetInstance()->Remove(GeneratorLibrary::GetInstance());
    return 0;
}
