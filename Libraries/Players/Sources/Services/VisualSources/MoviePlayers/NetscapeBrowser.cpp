/*
 * Plays the browser's part of the Netscape plug-in interface for a plug-in hosted without a
 * browser. FillFunctions hands the plug-in a table of functions, many of which just report success
 * or refuse. The ones with real work reach the player through OwnerOf, which reads the owner from
 * the instance, or deal in script objects whose calls go through their class table. Host script
 * objects exist mainly to answer questions about the page address, which HostPage holds for the
 * whole process. Objects are counted: CreateObject starts at one and ReleaseObject destroys at
 * zero.
 */
#include "Services/VisualSources/MoviePlayers/NetscapeBrowser.h"

#include <cstdlib>
#include <cstring>

namespace NetscapeBrowser {
namespace {

// Interned identifier texts, freed when the process ends.
class IdentifierTable {
public:
    static constexpr size_t kGrowth = 10;

    IdentifierTable() = default;
    ~IdentifierTable()
    {
        for (size_t i = 0; i < count_; ++i) {
            std::free(texts_[i]);
        }
        std::free(texts_);
    }
    IdentifierTable(const IdentifierTable&) = delete;
    IdentifierTable& operator=(const IdentifierTable&) = delete;

    // Equal texts give the same pointer, and that pointer is the identifier, so identifiers can be
    // compared as pointers. The texts are allocated one by one, which keeps earlier identifiers
    // valid when the array moves. Null when memory runs out, with the entries so far intact.
    char* Intern(const char* text)
    {
        for (size_t i = 0; i < count_; ++i) {
            if (std::strcmp(texts_[i], text) == 0) {
                return texts_[i];
            }
        }
        if (count_ == capacity_) {
            auto* grown = static_cast<char**>(std::realloc(texts_, (capacity_ + kGrowth) * sizeof(char*)));
            if (grown == nullptr) {
                return nullptr;
            }
            // Taken over only on success, since a failed realloc leaves the old array in place and
            // still owned here.
            texts_ = grown;
            capacity_ += kGrowth;
        }
        char* copy = ::strdup(text);
        if (copy == nullptr) {
            return nullptr;
        }
        texts_[count_++] = copy;
        return copy;
    }

private:
    char** texts_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

IdentifierTable& Identifiers()
{
    // Built on first use and kept until the process ends, so identifiers outlive the plug-in
    // instances that asked for them.
    static IdentifierTable table;
    return table;
}

std::string& HostPage()
{
    static std::string url = kDefaultHostPageURL;
    return url;
}

// The two most recent property names asked from a host object.
char lastProperty[HostScriptObject::kNameSize];
// Shared by the whole process rather than kept per object: a property read on one host object
// shifts the names, and the toString of another one looks at them.
char previousProperty[HostScriptObject::kNameSize];

void CopyName(char (&to)[HostScriptObject::kNameSize], const char* from)
{
    // strncpy leaves no terminator when the name fills the space, so the last byte is set by hand
    // and a longer name is cut.
    std::strncpy(to, from != nullptr ? from : "", HostScriptObject::kNameSize - 1);
    to[HostScriptObject::kNameSize - 1] = '\0';
}

const char* NameOf(NPIdentifier identifier)
{
    // An identifier is the interned text itself, so the cast gives the name back. A null one, as
    // GetIntIdentifier returns, reads as the empty name.
    return identifier != nullptr ? static_cast<const char*>(identifier) : "";
}

// Declared ahead because objects are made from the class table, while the table's own functions
// make objects.
NPClass* HostClass();

// The new object carries one reference, which belongs to the caller. The name is set after
// creation, as HostAllocate hands out zeroed memory, and it decides later what toString answers.
// The cast needs the header to stay the first member of HostScriptObject.
HostScriptObject* MakeHostObject(NPP instance, const char* name)
{
    auto* object = reinterpret_cast<HostScriptObject*>(CreateObject(instance, HostClass()));
    if (object != nullptr) {
        CopyName(object->name, name);
    }
    return object;
}

void SetString(NPVariant* result, const std::string& text)
{
    // Allocated with malloc because ReleaseVariantValue gives the text to free. The length leaves
    // out the terminator: "0" takes two bytes and has length 1. Without memory the result is still
    // a string, with null characters and length 0.
    auto* characters = static_cast<char*>(std::malloc(text.size() + 1));
    if (characters != nullptr) {
        std::memcpy(characters, text.c_str(), text.size() + 1);
    }
    result->type = NPVariantType_String;
    result->value.stringValue.UTF8Characters = characters;
    result->value.stringValue.UTF8Length = characters != nullptr ? static_cast<uint32_t>(text.size()) : 0;
}

// Passes the caller's reference on to the variant, so no count is added here; ReleaseVariantValue
// drops it later.
void SetObject(NPVariant* result, HostScriptObject* object)
{
    if (object == nullptr) {
        result->type = NPVariantType_Null;
        return;
    }
    result->type = NPVariantType_Object;
    result->value.objectValue = &object->header;
}

// The host class's functions.
NPObject* HostAllocate(NPP instance, NPClass*)
{
    auto* object = static_cast<HostScriptObject*>(std::calloc(1, sizeof(HostScriptObject)));
    if (object == nullptr) {
        return nullptr;
    }
    object->instance = instance;
    // A new object starts a new chain of property names, so HostGetProperty has to save the old
    // name before it makes one.
    lastProperty[0] = '\0';
    previousProperty[0] = '\0';
    return &object->header;
}

void HostDeallocate(NPObject* object)
{
    std::free(object);
}

void HostInvalidate(NPObject*) {}

bool HostHasMethod(NPObject*, NPIdentifier)
{
    return false;
}

bool HostInvoke(NPObject* npobj, NPIdentifier method, const NPVariant*, uint32_t, NPVariant* result)
{
    // Two methods are answered, toString and the pair of location functions; other names fail and
    // leave the result as it was.
    auto* object = reinterpret_cast<HostScriptObject*>(npobj);
    const char* name = NameOf(method);
    if (std::strcmp(name, "toString") == 0) {
        // Reading top and then location leaves "top" in previousProperty and "location" in
        // lastProperty, so the answer is "0". Reading location straight from a fresh window object
        // leaves the previous name empty, and the object's own name then selects the page address
        // below.
        if (std::strcmp(lastProperty, "location") == 0 && std::strcmp(previousProperty, "top") == 0) {
            SetString(result, "0");
        } else if (std::strcmp(object->name, "__flash_getTopLocation") == 0 ||
                   std::strcmp(object->name, "__flash_getWindowLocation") == 0 ||
                   std::strcmp(object->name, "location") == 0) {
            SetString(result, HostPage());
        } else {
            SetString(result, "file:///flash.swf");
        }
        return true;
    }
    if (std::strcmp(name, "__flash_getWindowLocation") == 0 || std::strcmp(name, "__flash_getTopLocation") == 0) {
        // The object keeps the method's name, by which a later toString on it finds the page
        // address.
        SetObject(result, MakeHostObject(object->instance, name));
        return true;
    }
    return false;
}

// Fills two slots of the class table, the default call and the constructor, which share this
// signature.
bool HostFalseDefault(NPObject*, const NPVariant*, uint32_t, NPVariant*)
{
    return false;
}

// Fills the slots for testing and removing a property.
bool HostFalseName(NPObject*, NPIdentifier)
{
    return false;
}

// Answers with a new object named after the property, whatever the name is, so a chain of reads
// can go on to any depth. If no object can be made the result is a null variant and the call still
// succeeds.
bool HostGetProperty(NPObject* npobj, NPIdentifier name, NPVariant* result)
{
    auto* object = reinterpret_cast<HostScriptObject*>(npobj);
    // Making an object clears the names; a property's object goes on from
    // the chain it was read from, so top.location is still known as such
    // when its toString comes.
    char last[HostScriptObject::kNameSize];
    std::memcpy(last, lastProperty, sizeof last);
    HostScriptObject* property = MakeHostObject(object->instance, NameOf(name));
    std::memcpy(previousProperty, last, sizeof previousProperty);
    CopyName(lastProperty, NameOf(name));
    SetObject(result, property);
    return true;
}

bool HostSetProperty(NPObject*, NPIdentifier, const NPVariant*)
{
    return false;
}

bool HostEnumerate(NPObject*, NPIdentifier**, uint32_t*)
{
    return false;
}

NPClass* HostClass()
{
    // The entries are matched by position, so their order must follow the fields of NPClass. There
    // is one static table because ReleaseObject recognises host objects by its address.
    static NPClass hostClass = {
        NP_CLASS_STRUCT_VERSION, HostAllocate,     HostDeallocate, HostInvalidate, HostHasMethod,
        HostInvoke,              HostFalseDefault, HostFalseName,  HostGetProperty, HostSetProperty,
        HostFalseName,           HostEnumerate,    HostFalseDefault,
    };
    return &hostClass;
}

// The browser functions, in the order of the table.
NPError GetURL(NPP, const char*, const char*)
{
    // The request is dropped and reported as done; requests that expect a notification come
    // through GetURLNotify instead.
    return NPERR_NO_ERROR;
}
NPError PostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool)
{
    return NPERR_NO_ERROR;
}
NPError RequestRead(NPStream*, NPByteRange*)
{
    return NPERR_NO_ERROR;
}
NPError NewStream(NPP, NPMIMEType, const char*, NPStream**)
{
    return NPERR_NO_ERROR;
}
int32_t Write(NPP, NPStream*, int32_t, void*)
{
    // No bytes are taken.
    return 0;
}
NPError DestroyStream(NPP, NPStream*, NPReason)
{
    return NPERR_NO_ERROR;
}
void Status(NPP, const char*) {}
const char* UserAgent(NPP)
{
    return kUserAgent;
}
void* MemAlloc(uint32_t size)
{
    // Must stay with malloc: MemFree also frees texts that SetString and strdup allocated, so the
    // three have to share one allocator.
    return std::malloc(size);
}
void MemFree(void* memory)
{
    if (memory != nullptr) {
        std::free(memory);
    }
}
uint32_t MemFlush(uint32_t)
{
    // Zero bytes were freed, as there is no cache to give up.
    return 0;
}
void ReloadPlugins(NPBool) {}
void* GetJavaEnv()
{
    return nullptr;
}
void* GetJavaPeer(NPP)
{
    return nullptr;
}

// A "javascript:" request is answered at once with the page address, through
// a stream of its own.
NPError AnswerScript(NPP instance, const char* url, void* notifyData)
{
    // Calls back into the plug-in while its own GetURLNotify call is still running. The order is
    // new stream, data, notification, end of stream, and functions the plug-in does not provide
    // are passed over.
    NetscapeInstanceOwner* owner = OwnerOf(instance);
    if (owner == nullptr) {
        return NPERR_NO_ERROR;
    }
    const NPPluginFuncs& plugin = owner->PluginFunctions();
    // The stream and its address live on this stack frame, so the plug-in may use them only until
    // this function returns.
    std::string requested = url;
    NPStream stream{};
    stream.url = requested.c_str();
    stream.notifyData = notifyData;
    uint16_t type = NP_NORMAL;
    char mime[] = "text/html";
    if (plugin.newstream != nullptr) {
        plugin.newstream(instance, mime, &stream, true, &type);
    }
    // A copy, since the plug-in's write takes a pointer it could write through.
    std::string text = HostPage();
    // The terminator is sent along, so an address of 20 characters goes out as 21 bytes.
    const auto length = static_cast<int32_t>(text.size() + 1);
    // The text goes in one piece or not at all; a plug-in ready for fewer bytes gets no data, but
    // the closing calls follow either way.
    if (plugin.writeready != nullptr && plugin.write != nullptr && plugin.writeready(instance, &stream) >= length) {
        plugin.write(instance, &stream, 0, length, text.data());
    }
    if (plugin.urlnotify != nullptr) {
        plugin.urlnotify(instance, requested.c_str(), NPRES_DONE, notifyData);
    }
    if (plugin.destroystream != nullptr) {
        plugin.destroystream(instance, &stream, NPRES_DONE);
    }
    return NPERR_NO_ERROR;
}

NPError GetURLNotify(NPP instance, const char* url, const char*, void* notifyData)
{
    if (url == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    // Tested before the owner is looked up, because a script request without an owner counts as
    // success while the other requests fail. The 11 is the length of the prefix.
    if (std::strncmp(url, "javascript:", 11) == 0) {
        return AnswerScript(instance, url, notifyData);
    }
    NetscapeInstanceOwner* owner = OwnerOf(instance);
    if (owner == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    // The comparison is case-sensitive and covers five characters; addresses with another scheme
    // and plain file names go on to RequestFile.
    if (std::strncmp(url, "http:", 5) == 0) {
        return owner->RequestNetwork(instance, url, notifyData) ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR;
    }
    return owner->RequestFile(instance, url, notifyData);
}

NPError PostURLNotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*)
{
    return NPERR_NO_ERROR;
}

template <typename T>
NPError Answer(void* value, T answer)
{
    if (value == nullptr) {
        return NPERR_INVALID_PARAM;
    }
    // Copies as many bytes as T has, so the type named at each call must be the one the plug-in
    // reserved room for: a flag written as a wider integer would run over its memory.
    std::memcpy(value, &answer, sizeof answer);
    return NPERR_NO_ERROR;
}

NPError GetValue(NPP instance, NPNVariable variable, void* value)
{
    // Switches on the plain number because one case below is an enumerator plus one, which the
    // enum type itself would not accept.
    switch (static_cast<int32_t>(variable)) {
    case NPNVnetscapeWindow:
        return NPERR_NO_ERROR;
    case NPNVjavascriptEnabledBool:
    case NPNVasdEnabledBool:
    case NPNVisOfflineBool:
    case NPNVprivateModeBool:
    case NPNVsupportsQuickDrawBool:
    case NPNVsupportsOpenGLBool:
    case NPNVsupportsCoreAnimationBool:
    case NPNVsupportsInvalidatingCoreAnimationBool:
    case NPNVmuteAudioBool:
    case NPNVsupportsCompositingCoreAnimationPluginsBool:
    case NPNVsupportsCompositingCoreAnimationPluginsBool + 1:
        return Answer<NPBool>(value, false);
    case NPNVSupportsWindowless:
    case NPNVsupportsCoreGraphicsBool:
    case NPNVsupportsCocoaBool:
    case NPNVsupportsUpdatedCocoaTextInputBool:
        return Answer<NPBool>(value, true);
    case NPNVpluginDrawingModel:
        return Answer<int32_t>(value, 1);
    case NPNVcontentsScaleFactor:
        return Answer<double>(value, 1.0);
    case NPNVWindowNPObject: {
        NetscapeInstanceOwner* owner = OwnerOf(instance);
        if (owner == nullptr) {
            return NPERR_GENERIC_ERROR;
        }
        // A reference to the owner's own slot, so assigning to it stores the object there. It is
        // made on the first request; ReleaseObject empties the slot when the object goes, and the
        // next request then makes a new one.
        NPObject*& window = owner->WindowObject();
        if (window == nullptr) {
            HostScriptObject* made = MakeHostObject(instance, "NPNVWindowNPObject");
            window = made != nullptr ? &made->header : nullptr;
        }
        return Answer<NPObject*>(value, window);
    }
    default:
        return NPERR_GENERIC_ERROR;
    }
}

NPError SetValue(NPP, NPPVariable, void*)
{
    return NPERR_NO_ERROR;
}
void InvalidateRect(NPP, NPRect*) {}
void InvalidateRegion(NPP, void*) {}
void ForceRedraw(NPP) {}

void GetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* identifiers)
{
    // Without both arrays there is nothing to fill; a null name inside the list gives a null
    // identifier in its place.
    if (names == nullptr || identifiers == nullptr) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        identifiers[i] = GetStringIdentifier(names[i]);
    }
}
NPIdentifier GetIntIdentifier(int32_t)
{
    // Numbers have no identifiers here; the null reads as an empty name in NameOf.
    return nullptr;
}
bool IdentifierIsString(NPIdentifier)
{
    return false;
}
NPUTF8* UTF8FromIdentifier(NPIdentifier identifier)
{
    // The plug-in owns the copy and returns it through memfree; the interned text itself must stay
    // untouched, as other holders share it.
    return identifier != nullptr ? ::strdup(NameOf(identifier)) : nullptr;
}
int32_t IntFromIdentifier(NPIdentifier)
{
    return 0;
}
NPObject* RetainObject(NPObject* object)
{
    if (object != nullptr) {
        // Each reference added here needs its own ReleaseObject.
        ++object->referenceCount;
    }
    return object;
}
bool InvokeDefault(NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*)
{
    return false;
}
bool Evaluate(NPP, NPObject*, NPString*, NPVariant* result)
{
    // No script is run. The caller sees success with a null value, which it can release like any
    // other variant.
    if (result != nullptr) {
        result->type = NPVariantType_Null;
    }
    return true;
}
bool GetProperty(NPP, NPObject* object, NPIdentifier name, NPVariant* result)
{
    // The object may be a host object or one of the plug-in's own, and its class may leave slots
    // empty, so each step is checked before the call through the table.
    if (object == nullptr || object->_class == nullptr || object->_class->getProperty == nullptr) {
        return false;
    }
    return object->_class->getProperty(object, name, result);
}
bool SetProperty(NPP, NPObject*, NPIdentifier, const NPVariant*)
{
    return false;
}
bool RemoveProperty(NPP, NPObject*, NPIdentifier)
{
    return false;
}
bool HasProperty(NPP, NPObject* object, NPIdentifier name)
{
    if (object == nullptr || object->_class == nullptr || object->_class->hasProperty == nullptr) {
        return false;
    }
    return object->_class->hasProperty(object, name);
}
void SetException(NPObject*, const NPUTF8*) {}
void PushPopupsEnabledState(NPP, NPBool) {}
void PopPopupsEnabledState(NPP) {}
bool Enumerate(NPP, NPObject*, NPIdentifier**, uint32_t*)
{
    return false;
}
void PluginThreadAsyncCall(NPP, void (*)(void*), void*) {}
bool Construct(NPP, NPObject*, const NPVariant*, uint32_t, NPVariant* result)
{
    if (result != nullptr) {
        std::memset(&result->value, 0, sizeof result->value);
    }
    return false;
}
NPError GetValueForURL(NPP, int32_t, const char*, char**, uint32_t*)
{
    return NPERR_NO_ERROR;
}
NPError SetValueForURL(NPP, int32_t, const char*, const char*, uint32_t)
{
    return NPERR_NO_ERROR;
}
NPError GetAuthenticationInfo(NPP, const char*, const char*, int32_t, const char*, const char*, char**, uint32_t*,
                              char**, uint32_t*)
{
    return NPERR_NO_ERROR;
}
uint32_t ScheduleTimer(NPP instance, uint32_t, NPBool, void (*function)(NPP, uint32_t))
{
    // The owner receives the function alone; the interval and the repeat flag are not passed on.
    // Each timer is given the number 1, so UnscheduleTimer does not look at its number and
    // withdraws the function by setting null.
    if (NetscapeInstanceOwner* owner = OwnerOf(instance)) {
        owner->SetTimerFunction(function);
    }
    return 1;
}
void UnscheduleTimer(NPP instance, uint32_t)
{
    if (NetscapeInstanceOwner* owner = OwnerOf(instance)) {
        owner->SetTimerFunction(nullptr);
    }
}
NPError PopUpContextMenu(NPP, void*)
{
    return NPERR_NO_ERROR;
}
NPBool ConvertPoint(NPP, double, double, int32_t, double*, double*, int32_t)
{
    return false;
}
NPBool HandleEvent(NPP, void*, NPBool)
{
    return false;
}
NPBool UnfocusInstance(NPP, int32_t)
{
    return false;
}
void URLRedirectResponse(NPP, void*, NPBool) {}

} // namespace

void FillFunctions(NPNetscapeFuncs& t)
{
    // Cleared first, so a field not assigned below is null rather than a stray pointer. The size
    // and version tell the plug-in how much of the table it may use.
    std::memset(&t, 0, sizeof t);
    t.size = sizeof(NPNetscapeFuncs);
    t.version = kNetscapeFuncsVersion;
    t.geturl = GetURL;
    t.posturl = PostURL;
    t.requestread = RequestRead;
    t.newstream = NewStream;
    t.write = Write;
    t.destroystream = DestroyStream;
    t.status = Status;
    t.uagent = UserAgent;
    t.memalloc = MemAlloc;
    t.memfree = MemFree;
    t.memflush = MemFlush;
    t.reloadplugins = ReloadPlugins;
    t.getJavaEnv = GetJavaEnv;
    t.getJavaPeer = GetJavaPeer;
    t.geturlnotify = GetURLNotify;
    t.posturlnotify = PostURLNotify;
    t.getvalue = GetValue;
    t.setvalue = SetValue;
    t.invalidaterect = InvalidateRect;
    t.invalidateregion = InvalidateRegion;
    t.forceredraw = ForceRedraw;
    t.getstringidentifier = GetStringIdentifier;
    t.getstringidentifiers = GetStringIdentifiers;
    t.getintidentifier = GetIntIdentifier;
    t.identifierisstring = IdentifierIsString;
    t.utf8fromidentifier = UTF8FromIdentifier;
    t.intfromidentifier = IntFromIdentifier;
    t.createobject = CreateObject;
    t.retainobject = RetainObject;
    t.releaseobject = ReleaseObject;
    t.invoke = Invoke;
    t.invokeDefault = InvokeDefault;
    t.evaluate = Evaluate;
    t.getproperty = GetProperty;
    t.setproperty = SetProperty;
    t.removeproperty = RemoveProperty;
    t.hasproperty = HasProperty;
    t.hasmethod = HasMethod;
    t.releasevariantvalue = ReleaseVariantValue;
    t.setexception = SetException;
    t.pushpopupsenabledstate = PushPopupsEnabledState;
    t.poppopupsenabledstate = PopPopupsEnabledState;
    t.enumerate = Enumerate;
    t.pluginthreadasynccall = PluginThreadAsyncCall;
    t.construct = Construct;
    t.getvalueforurl = GetValueForURL;
    t.setvalueforurl = SetValueForURL;
    t.getauthenticationinfo = GetAuthenticationInfo;
    t.scheduletimer = ScheduleTimer;
    t.unscheduletimer = UnscheduleTimer;
    t.popupcontextmenu = PopUpContextMenu;
    t.convertpoint = ConvertPoint;
    t.handleevent = HandleEvent;
    t.unfocusinstance = UnfocusInstance;
    t.urlredirectresponse = URLRedirectResponse;
}

const std::string& GetHostPageURL()
{
    // Refers to the stored text itself, so a caller who needs the old address across
    // SetHostPageURL must copy it.
    return HostPage();
}

void SetHostPageURL(std::string url)
{
    // Takes effect for later answers; strings already handed to the plug-in are copies and keep
    // the old address.
    HostPage() = std::move(url);
}

NetscapeInstanceOwner* OwnerOf(NPP instance) noexcept
{
    // The cast from an untyped pointer is right only if ndata was stored as a
    // NetscapeInstanceOwner pointer. A pointer to a derived class put there directly could point
    // to a different address.
    return instance != nullptr ? static_cast<NetscapeInstanceOwner*>(instance->ndata) : nullptr;
}

NPObject* CreateObject(NPP instance, NPClass* aClass)
{
    if (aClass == nullptr) {
        return nullptr;
    }
    // A class without its own allocate gets a zeroed block with room for a host object, which
    // ReleaseObject gives back with free.
    NPObject* object = aClass->allocate != nullptr
                           ? aClass->allocate(instance, aClass)
                           : static_cast<NPObject*>(std::calloc(1, sizeof(HostScriptObject)));
    if (object == nullptr) {
        return nullptr;
    }
    // Set after the allocation, so a class's allocate need not fill the header and anything it put
    // in these two fields is replaced.
    object->_class = aClass;
    object->referenceCount = 1;
    return object;
}

void ReleaseObject(NPObject* object)
{
    // A count of zero must not be lowered, as the unsigned count would wrap round to a huge value.
    if (object == nullptr || object->referenceCount == 0) {
        return;
    }
    if (--object->referenceCount > 0) {
        return;
    }
    // The class is checked before the cast, because the plug-in's own objects have another layout
    // and no instance at that place.
    if (object->_class == HostClass()) {
        auto* host = reinterpret_cast<HostScriptObject*>(object);
        if (NetscapeInstanceOwner* owner = OwnerOf(host->instance); owner != nullptr && owner->WindowObject() == object) {
            // The slot holds a bare pointer, so it is emptied before the object is freed; GetValue
            // would otherwise hand out freed memory.
            owner->WindowObject() = nullptr;
        }
    }
    NPClass* aClass = object->_class;
    // A class with deallocate frees the memory itself, so the function must stop there. Otherwise
    // invalidate gets its chance first and the block is freed here.
    if (aClass != nullptr && aClass->deallocate != nullptr) {
        aClass->deallocate(object);
        return;
    }
    if (aClass != nullptr && aClass->invalidate != nullptr) {
        aClass->invalidate(object);
    }
    std::free(object);
}

NPIdentifier GetStringIdentifier(const NPUTF8* name)
{
    // A failed allocation also gives null, so callers cannot tell it from a missing name.
    return name != nullptr ? Identifiers().Intern(name) : nullptr;
}

bool HasMethod(NPP, NPObject* object, NPIdentifier name)
{
    if (object == nullptr || object->_class == nullptr || object->_class->hasMethod == nullptr) {
        return false;
    }
    return object->_class->hasMethod(object, name);
}

bool Invoke(NPP, NPObject* object, NPIdentifier method, const NPVariant* args, uint32_t count, NPVariant* result)
{
    // On this early way out the result is not written, so callers may read it only after true.
    if (object == nullptr || object->_class == nullptr || object->_class->invoke == nullptr) {
        return false;
    }
    return object->_class->invoke(object, method, args, count, result);
}

void ReleaseVariantValue(NPVariant* variant)
{
    if (variant == nullptr) {
        return;
    }
    if (variant->type == NPVariantType_String) {
        // The text came from malloc, either in SetString or through memalloc. Other types own
        // nothing and need no release.
        MemFree(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
    } else if (variant->type == NPVariantType_Object) {
        ReleaseObject(variant->value.objectValue);
    }
    // Marks the variant as empty, so releasing it a second time does nothing.
    variant->type = NPVariantType_Null;
}

} // namespace NetscapeBrowser
