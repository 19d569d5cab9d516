#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "Log/ZelLog.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashThreader.h"
#include "Services/VisualSources/MoviePlayers/NetscapeBrowser.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelFile.h"

namespace {

template <typename Function>
Function Symbol(void* module, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(module, name));
}

NPNetscapeFuncs& BrowserTable()
{
    static NPNetscapeFuncs table = [] {
        NPNetscapeFuncs filled{};
        NetscapeBrowser::FillFunctions(filled);
        return filled;
    }();
    return table;
}

// The alias place as a full path, when the file there opens for reading.
std::string ReadablePlace(const wchar_t* place)
{
    const std::wstring resolved = Path(place).GetPath();
    SysFileSystem* files = SysFileSystem::Get();
    if (resolved.empty() || files == nullptr || !files->Open(resolved, L"rb")) {
        return {};
    }
    return WideToUtf8(resolved);
}

} // namespace

FlashPluginLibrary& FlashPluginLibrary::Get()
{
    return LinuxFlashThreader::Instance()->Library();
}

const NPNetscapeFuncs& FlashPluginLibrary::BrowserFunctions()
{
    return BrowserTable();
}

bool FlashPluginLibrary::FindAndLoad()
{
    if (!IsReady()) {
        if (const std::string path = ReadablePlace(kPluginsPlace); !path.empty()) {
            Load(path);
        }
    }
    if (!IsReady()) {
        if (const std::string path = ReadablePlace(kResourcePlace); !path.empty()) {
            Load(path);
        }
    }
    if (!IsReady()) {
        Load(kSystemPlace);
    }
    return IsReady();
}

void FlashPluginLibrary::Load(const std::string& path)
{
    std::memset(&pluginFuncs_, 0, sizeof pluginFuncs_);
    pluginFuncs_.size = kPluginFuncsSize;
    // A plug-in that was linked before stays linked: its code may still be
    // referenced by the objects it made.
    module_ = nullptr;
    getEntryPoints_ = nullptr;
    initialize_ = nullptr;
    shutdown_ = nullptr;
    disableLocalSecurity_ = nullptr;
    main_ = nullptr;
    // Private symbols, every one bound now: glibc takes RTLD_LOCAL only with
    // one of the binding modes.
    void* module = ::dlopen(path.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (module == nullptr) {
        return;
    }
    getEntryPoints_ = Symbol<NP_GetEntryPointsFunc>(module, "NP_GetEntryPoints");
    if (getEntryPoints_ == nullptr) {
        // Browser plug-ins of this system lack it, and their NP_Initialize
        // takes a second table that it would write through garbage.
        ::dlclose(module);
        return;
    }
    module_ = module;
    ZEL_LOG_INFO("Initializing Flash Plugin from file %s", path.c_str());
    const NPError first = getEntryPoints_(&pluginFuncs_);
    shutdown_ = Symbol<NP_ShutdownFunc>(module, "NP_Shutdown");
    initialize_ = Symbol<NP_InitializeFunc>(module, "NP_Initialize");
    if (initialize_ != nullptr) {
        initialize_(&BrowserTable());
    }
    if (first != NPERR_NO_ERROR) {
        getEntryPoints_(&pluginFuncs_);
    }
    disableLocalSecurity_ = Symbol<Flash_DisableLocalSecurityFunc>(module, "Flash_DisableLocalSecurity");
    if (disableLocalSecurity_ != nullptr) {
        disableLocalSecurity_();
    }
    main_ = Symbol<NP_MainFunc>(module, "main");
}

bool FlashPluginLibrary::IsReady() const noexcept
{
    const NPPluginFuncs& f = pluginFuncs_;
    return module_ != nullptr && f.newp != nullptr && f.destroy != nullptr && f.setwindow != nullptr &&
           f.newstream != nullptr && f.destroystream != nullptr && f.asfile != nullptr && f.writeready != nullptr &&
           f.write != nullptr && f.event != nullptr && f.urlnotify != nullptr && f.getvalue != nullptr;
}
