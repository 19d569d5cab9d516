#pragma once

#include <string>

#include "Services/VisualSources/MoviePlayers/NetscapePluginAPI.h"

// The Flash plug-in as the plug-in thread links it: its module, its function
// table and the host's browser table it was initialised with. Shared by all
// Flash players and used on the plug-in thread only; the search and its
// answer last as long as the thread, the link itself until the process ends.
class FlashPluginLibrary {
public:
    // The places tried in order, each while the plug-in is still not ready;
    // the first two only when the file opens for reading.
    static constexpr const wchar_t* kPluginsPlace = L"plugins:libflashplayer.so";
    static constexpr const wchar_t* kResourcePlace = L"res:libflashplayer.so";
    static constexpr const char* kSystemPlace = "/usr/lib/mozilla/plugins/libflashplayer.so";

    FlashPluginLibrary() = default;
    FlashPluginLibrary(const FlashPluginLibrary&) = delete;
    FlashPluginLibrary& operator=(const FlashPluginLibrary&) = delete;

    // The plug-in thread's library.
    static FlashPluginLibrary& Get();

    // Loads the plug-in from the first place that yields a ready one, unless
    // it is ready already; whether it is ready.
    bool FindAndLoad();
    // Clears the plug-in table, links the file and binds its entry points; the
    // module stays null when the file is no plug-in of this host.
    void Load(const std::string& path);
    // Linked, with every plug-in function the host calls.
    bool IsReady() const noexcept;

    void* GetModule() const noexcept { return module_; }
    const NPPluginFuncs& Functions() const noexcept { return pluginFuncs_; }
    // One table for every plug-in of the process: a plug-in keeps it, and
    // stays linked after the library that initialised it is gone.
    static const NPNetscapeFuncs& BrowserFunctions();

private:
    void* module_ = nullptr;
    NPPluginFuncs pluginFuncs_{};
    NP_GetEntryPointsFunc getEntryPoints_ = nullptr;
    NP_InitializeFunc initialize_ = nullptr;
    // Kept, never called.
    NP_ShutdownFunc shutdown_ = nullptr;
    Flash_DisableLocalSecurityFunc disableLocalSecurity_ = nullptr;
    // Kept, never called.
    NP_MainFunc main_ = nullptr;
};
