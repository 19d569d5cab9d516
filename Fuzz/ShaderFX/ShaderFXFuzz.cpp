// Shader-effect description files, read by the folder scan as start-up reads
// them: the whole description with its variables, textures, samplers,
// shaders, passes, shapes and embedded animations.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Effects/ShaderFXLoader/FXList.h"
#include "FuzzFolder.h"
#include "System/Path.h"
#include "System/ZelResourcesService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    static const bool ready = [&folder] {
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        Path::SetAlias(L"fx", (folder.Root() / "FXFiles").wstring());
        Path::SetAlias(L"userres", (folder.Root() / "user").wstring());
        return true;
    }();
    (void)ready;
    folder.Write("FXFiles/fuzz.xml", data, size);
    FXList list;
    list.Scan(Path(L"fx:", true));
    return 0;
}
