#pragma once

// The Netscape plug-in interface as this host speaks it: the structures,
// constants and function types that the Flash host and a plug-in exchange.
// Layouts follow the published interface of 64-bit systems, so a plug-in
// built against it reads these records as its own.

#include <cstdint>

extern "C" {

using NPError = int16_t;
using NPReason = int16_t;
using NPBool = unsigned char;
using NPMIMEType = char*;
using NPUTF8 = char;
using NPIdentifier = void*;

inline constexpr NPError NPERR_NO_ERROR = 0;
inline constexpr NPError NPERR_GENERIC_ERROR = 1;
inline constexpr NPError NPERR_INVALID_PARAM = 9;
inline constexpr NPReason NPRES_DONE = 0;
inline constexpr NPReason NPRES_NETWORK_ERR = 1;
inline constexpr NPReason NPRES_USER_BREAK = 2;
inline constexpr uint16_t NP_NORMAL = 1;
inline constexpr uint16_t NP_ASFILEONLY = 4;
inline constexpr uint16_t NP_FULL = 2;

struct NPP_t {
    void* pdata; // the plug-in's
    void* ndata; // the host's: its player
};
using NPP = NPP_t*;

struct NPSavedData {
    int32_t len;
    void* buf;
};

struct NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
};

enum NPWindowType : int32_t {
    NPWindowTypeWindow = 1,
    NPWindowTypeDrawable = 2,
};

struct NPWindow {
    void* window;
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
    NPWindowType type;
};

struct NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
    const char* headers;
};

struct NPByteRange {
    int32_t offset;
    uint32_t length;
    NPByteRange* next;
};

// The host's drawing target: a bitmap of four bytes a pixel in blue, green,
// red, alpha order with premultiplied alpha, rowBytes apart, row 0 at the
// top. It stands where the interface puts a graphics context.
struct FlashBitmapContext {
    uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
};

// The context record of a drawable window.
struct NP_CGContext {
    FlashBitmapContext* context;
    void* window;
};

enum NPCocoaEventType : int32_t {
    NPCocoaEventDrawRect = 1,
};

struct NPCocoaEvent {
    NPCocoaEventType type;
    uint32_t version;
    union {
        struct {
            FlashBitmapContext* context;
            double x;
            double y;
            double width;
            double height;
        } draw;
        // The largest member of the interface's event union.
        unsigned char reserved[56];
    } data;
};

// Browser variables asked by NPN_GetValue.
enum NPNVariable : int32_t {
    NPNVnetscapeWindow = 3,
    NPNVjavascriptEnabledBool = 4,
    NPNVasdEnabledBool = 5,
    NPNVisOfflineBool = 6,
    NPNVWindowNPObject = 15,
    NPNVSupportsWindowless = 17,
    NPNVprivateModeBool = 18,
    NPNVpluginDrawingModel = 1000,
    NPNVcontentsScaleFactor = 1001,
    NPNVsupportsQuickDrawBool = 2000,
    NPNVsupportsCoreGraphicsBool = 2001,
    NPNVsupportsOpenGLBool = 2002,
    NPNVsupportsCoreAnimationBool = 2003,
    NPNVsupportsInvalidatingCoreAnimationBool = 2004,
    NPNVsupportsCocoaBool = 3001,
    NPNVsupportsUpdatedCocoaTextInputBool = 3002,
    NPNVmuteAudioBool = 4000,
    NPNVsupportsCompositingCoreAnimationPluginsBool = 74656,
};

// Plug-in variables asked by NPP_GetValue.
enum NPPVariable : int32_t {
    NPPVpluginScriptableNPObject = 15,
};

enum NPVariantType : int32_t {
    NPVariantType_Void = 0,
    NPVariantType_Null = 1,
    NPVariantType_Bool = 2,
    NPVariantType_Int32 = 3,
    NPVariantType_Double = 4,
    NPVariantType_String = 5,
    NPVariantType_Object = 6,
};

struct NPString {
    const NPUTF8* UTF8Characters;
    uint32_t UTF8Length;
};

struct NPObject;

struct NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        NPString stringValue;
        NPObject* objectValue;
    } value;
};

struct NPClass;

struct NPObject {
    NPClass* _class;
    uint32_t referenceCount;
};

inline constexpr uint32_t NP_CLASS_STRUCT_VERSION = 3;

struct NPClass {
    uint32_t structVersion;
    NPObject* (*allocate)(NPP npp, NPClass* aClass);
    void (*deallocate)(NPObject* npobj);
    void (*invalidate)(NPObject* npobj);
    bool (*hasMethod)(NPObject* npobj, NPIdentifier name);
    bool (*invoke)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount, NPVariant* result);
    bool (*invokeDefault)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);
    bool (*hasProperty)(NPObject* npobj, NPIdentifier name);
    bool (*getProperty)(NPObject* npobj, NPIdentifier name, NPVariant* result);
    bool (*setProperty)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
    bool (*removeProperty)(NPObject* npobj, NPIdentifier name);
    bool (*enumerate)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
    bool (*construct)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);
};

// The plug-in's functions, filled by its NP_GetEntryPoints.
struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPError (*newp)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                    NPSavedData* saved);
    NPError (*destroy)(NPP instance, NPSavedData** save);
    NPError (*setwindow)(NPP instance, NPWindow* window);
    NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*asfile)(NPP instance, NPStream* stream, const char* fname);
    int32_t (*writeready)(NPP instance, NPStream* stream);
    int32_t (*write)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
    void (*print)(NPP instance, void* platformPrint);
    int16_t (*event)(NPP instance, void* event);
    void (*urlnotify)(NPP instance, const char* url, NPReason reason, void* notifyData);
    void* javaClass;
    NPError (*getvalue)(NPP instance, NPPVariable variable, void* value);
    NPError (*setvalue)(NPP instance, NPNVariable variable, void* value);
    NPBool (*gotfocus)(NPP instance, int32_t direction);
    void (*lostfocus)(NPP instance);
    void (*urlredirectnotify)(NPP instance, const char* url, int32_t status, void* notifyData);
    NPError (*clearsitedata)(const char* site, uint64_t flags, uint64_t maxAge);
    char** (*getsiteswithdata)();
};

// The host's functions, handed to the plug-in's NP_Initialize.
struct NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    NPError (*geturl)(NPP instance, const char* url, const char* window);
    NPError (*posturl)(NPP instance, const char* url, const char* window, uint32_t len, const char* buf, NPBool file);
    NPError (*requestread)(NPStream* stream, NPByteRange* rangeList);
    NPError (*newstream)(NPP instance, NPMIMEType type, const char* window, NPStream** stream);
    int32_t (*write)(NPP instance, NPStream* stream, int32_t len, void* buffer);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*status)(NPP instance, const char* message);
    const char* (*uagent)(NPP instance);
    void* (*memalloc)(uint32_t size);
    void (*memfree)(void* ptr);
    uint32_t (*memflush)(uint32_t size);
    void (*reloadplugins)(NPBool reloadPages);
    void* (*getJavaEnv)();
    void* (*getJavaPeer)(NPP instance);
    NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
    NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                             NPBool file, void* notifyData);
    NPError (*getvalue)(NPP instance, NPNVariable variable, void* value);
    NPError (*setvalue)(NPP instance, NPPVariable variable, void* value);
    void (*invalidaterect)(NPP instance, NPRect* rect);
    void (*invalidateregion)(NPP instance, void* region);
    void (*forceredraw)(NPP instance);
    NPIdentifier (*getstringidentifier)(const NPUTF8* name);
    void (*getstringidentifiers)(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
    NPIdentifier (*getintidentifier)(int32_t intid);
    bool (*identifierisstring)(NPIdentifier identifier);
    NPUTF8* (*utf8fromidentifier)(NPIdentifier identifier);
    int32_t (*intfromidentifier)(NPIdentifier identifier);
    NPObject* (*createobject)(NPP npp, NPClass* aClass);
    NPObject* (*retainobject)(NPObject* obj);
    void (*releaseobject)(NPObject* obj);
    bool (*invoke)(NPP npp, NPObject* obj, NPIdentifier methodName, const NPVariant* args, uint32_t argCount,
                   NPVariant* result);
    bool (*invokeDefault)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result);
    bool (*evaluate)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
    bool (*getproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, NPVariant* result);
    bool (*setproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName, const NPVariant* value);
    bool (*removeproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    bool (*hasproperty)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    bool (*hasmethod)(NPP npp, NPObject* obj, NPIdentifier propertyName);
    void (*releasevariantvalue)(NPVariant* variant);
    void (*setexception)(NPObject* obj, const NPUTF8* message);
    void (*pushpopupsenabledstate)(NPP npp, NPBool enabled);
    void (*poppopupsenabledstate)(NPP npp);
    bool (*enumerate)(NPP npp, NPObject* obj, NPIdentifier** identifier, uint32_t* count);
    void (*pluginthreadasynccall)(NPP instance, void (*func)(void*), void* userData);
    bool (*construct)(NPP npp, NPObject* obj, const NPVariant* args, uint32_t argCount, NPVariant* result);
    NPError (*getvalueforurl)(NPP npp, int32_t variable, const char* url, char** value, uint32_t* len);
    NPError (*setvalueforurl)(NPP npp, int32_t variable, const char* url, const char* value, uint32_t len);
    NPError (*getauthenticationinfo)(NPP npp, const char* protocol, const char* host, int32_t port,
                                     const char* scheme, const char* realm, char** username, uint32_t* ulen,
                                     char** password, uint32_t* plen);
    uint32_t (*scheduletimer)(NPP instance, uint32_t interval, NPBool repeat, void (*timerFunc)(NPP npp, uint32_t timerID));
    void (*unscheduletimer)(NPP instance, uint32_t timerID);
    NPError (*popupcontextmenu)(NPP instance, void* menu);
    NPBool (*convertpoint)(NPP instance, double sourceX, double sourceY, int32_t sourceSpace, double* destX,
                           double* destY, int32_t destSpace);
    NPBool (*handleevent)(NPP instance, void* event, NPBool handled);
    NPBool (*unfocusinstance)(NPP instance, int32_t direction);
    void (*urlredirectresponse)(NPP instance, void* notifyData, NPBool allow);
};

// The plug-in's exports.
using NP_GetEntryPointsFunc = NPError (*)(NPPluginFuncs* pluginFuncs);
using NP_InitializeFunc = NPError (*)(NPNetscapeFuncs* browserFuncs);
using NP_ShutdownFunc = NPError (*)();
using Flash_DisableLocalSecurityFunc = int16_t (*)();
using NP_MainFunc = int (*)();

} // extern "C"

inline constexpr uint16_t kNetscapeFuncsVersion = 26;
inline constexpr uint16_t kPluginFuncsSize = 160;

static_assert(sizeof(NPNetscapeFuncs) == 448, "the browser table is 448 bytes: 55 functions");
static_assert(sizeof(NPPluginFuncs) == 160, "the plug-in table is 160 bytes");
static_assert(sizeof(NPVariant) == 24);
static_assert(sizeof(NPObject) == 16);
static_assert(sizeof(NPClass) == 8 + 12 * sizeof(void*));
static_assert(sizeof(NPStream) == 48);
static_assert(sizeof(NPWindow) == 40);
static_assert(sizeof(NP_CGContext) == 16);
static_assert(sizeof(NPCocoaEvent) == 64);
static_assert(sizeof(NPP_t) == 16);
