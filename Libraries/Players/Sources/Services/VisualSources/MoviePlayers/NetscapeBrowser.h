#pragma once

#include <string>

#include "Services/VisualSources/MoviePlayers/NetscapePluginAPI.h"

// What the browser functions need of the player behind a plug-in instance,
// which the instance's browser data points at.
class NetscapeInstanceOwner {
public:
    virtual ~NetscapeInstanceOwner() = default;
    // The host's window object of the instance; null when there is none.
    virtual NPObject*& WindowObject() noexcept = 0;
    using TimerFunction = void (*)(NPP, uint32_t);
    virtual void SetTimerFunction(TimerFunction function) noexcept = 0;
    virtual const NPPluginFuncs& PluginFunctions() const noexcept = 0;
    // A file next to the movie, as a stream; what NPN_GetURLNotify answers.
    virtual NPError RequestFile(NPP instance, const char* url, void* notifyData) = 0;
    // An "http:" url fetched on a thread of its own; false when not started.
    virtual bool RequestNetwork(NPP instance, const char* url, void* notifyData) = 0;
};

// A scripting object the host makes itself: the window, its properties and
// the location objects the plug-in asks for.
struct HostScriptObject {
    static constexpr size_t kNameSize = 64;
    NPObject header;
    NPP instance;
    char name[kNameSize];
};

// The small browser the plug-in lives in: the table of browser functions,
// the page it claims to show and the scripting objects it serves. Used on
// the plug-in thread only.
namespace NetscapeBrowser {

inline constexpr const char* kDefaultHostPageURL = "http://localhost/zelkor/pravion/flash.swf";
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9_3) AppleWebKit/537.75.14 (KHTML, like Gecko) Version/7.0.3 "
    "Safari/7046A194A";

// Fills the table (size 448, version 26) with the browser functions.
void FillFunctions(NPNetscapeFuncs& table);

// The address the host claims to show: the page location, the value of every
// "javascript:" request and the URL of the movie's stream.
const std::string& GetHostPageURL();
void SetHostPageURL(std::string url);

// The owner of an instance, from its browser data; null without.
NetscapeInstanceOwner* OwnerOf(NPP instance) noexcept;

NPObject* CreateObject(NPP instance, NPClass* aClass);
void ReleaseObject(NPObject* object);
NPIdentifier GetStringIdentifier(const NPUTF8* name);
bool HasMethod(NPP instance, NPObject* object, NPIdentifier name);
bool Invoke(NPP instance, NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t count,
            NPVariant* result);
void ReleaseVariantValue(NPVariant* variant);

} // namespace NetscapeBrowser
