// A Flash plug-in of the test tree, for the host's tests and benchmarks.
//
// It exports the plug-in entry points, takes the movie as a stream and
// answers the movie's scripting methods from a small variable store. Frame n
// is drawn as colour (blue n % 256, green 255 - n % 256, red 64) over the top
// half and the same with red 192 over the bottom half. Every call is written
// to a journal, one line "<thread> <call> <details>", which the tests read
// through FlashTestPlugin_CopyJournal.
//
// A movie's bytes after its header may hold lines that steer its instance:
//   set <name>=<value>     a variable of the store
//   option <name>=<value>  totalFrames (10), gotoFails (0), zelMethods (1),
//                          plainVariables (1), scriptRequest (0: none, else the
//                          length the script stream's WriteReady accepts, or
//                          -1 for all), releaseWindow (0; 1 releases the window
//                          object at the next GotoFrame, 2 also asks it again),
//                          writeLimit (0: none, -1: nothing, else the most
//                          bytes a Write of a requested stream accepts), streamReady (1; 0 makes
//                          WriteReady of requested streams answer 0, 2 answer 0
//                          on every other call)
//   request <url>          asked for with NPN_GetURLNotify at the first
//                          GotoFrame; its stream's bytes are kept and their
//                          count and hash journalled when it is destroyed
//
// Variants (compile definitions): FLASH_TEST_NO_URLNOTIFY leaves urlnotify
// out of the table; FLASH_TEST_LATE_ENTRY_POINTS answers the first
// NP_GetEntryPoints with an error and fills the table only on the second;
// FLASH_TEST_NO_ENTRY_POINTS exports no NP_GetEntryPoints and an
// NP_Initialize of the browser kind, which creates the file that the
// environment variable FLASH_TEST_PLUGIN_MARK names.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Services/VisualSources/MoviePlayers/NetscapePluginAPI.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

NPNetscapeFuncs* browser = nullptr;
std::mutex journalLock;
std::string journal;

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard lock(journalLock);
    journal += std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    journal += ' ';
    journal += text;
    journal += '\n';
}

const char* Text(NPIdentifier identifier)
{
    return identifier != nullptr ? static_cast<const char*>(identifier) : "";
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        for (const auto& [entity, c] : entities) {
            if (text.compare(i, std::strlen(entity), entity) == 0) {
                out += c;
                i += std::strlen(entity);
                done = true;
                break;
            }
        }
        if (!done) {
            out += text[i++];
        }
    }
    return out;
}

// The texts between <string> and </string>, in order.
std::vector<std::string> XmlStrings(const std::string& xml)
{
    std::vector<std::string> strings;
    size_t at = 0;
    while ((at = xml.find("<string>", at)) != std::string::npos) {
        at += 8;
        const size_t end = xml.find("</string>", at);
        if (end == std::string::npos) {
            break;
        }
        strings.push_back(Unescape(xml.substr(at, end - at)));
        at = end + 9;
    }
    return strings;
}

struct Movie;

// The movie's scripting object.
struct MovieObject {
    NPObject header;
    Movie* movie;
};

struct Movie {
    NPP instance = nullptr;
    MovieObject* object = nullptr;
    std::string bytes;
    std::map<std::string, std::string> variables;
    std::map<std::string, long> options = {{"totalFrames", 10}, {"gotoFails", 0}, {"zelMethods", 1},
                                           {"plainVariables", 1}, {"scriptRequest", 0}, {"releaseWindow", 0},
                                           {"writeLimit", 0}, {"streamReady", 1}};
    std::vector<std::string> requests;
    bool requested = false;
    long readyCalls = 0;
    int frame = 0;
    NPObject* window = nullptr;

    long Option(const char* name) { return options[name]; }

    void ReadDirectives()
    {
        size_t at = 0;
        while (at < bytes.size()) {
            size_t end = bytes.find('\n', at);
            if (end == std::string::npos) {
                end = bytes.size();
            }
            const std::string line = bytes.substr(at, end - at);
            at = end + 1;
            if (line.rfind("request ", 0) == 0) {
                requests.push_back(line.substr(8));
                continue;
            }
            const size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            if (line.rfind("set ", 0) == 0) {
                variables[line.substr(4, equals - 4)] = line.substr(equals + 1);
            } else if (line.rfind("option ", 0) == 0) {
                options[line.substr(7, equals - 7)] = std::strtol(line.c_str() + equals + 1, nullptr, 10);
            }
        }
    }
};

NPVariant* SetString(NPVariant* result, const std::string& text)
{
    auto* copy = static_cast<char*>(browser->memalloc(static_cast<uint32_t>(text.size() + 1)));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    result->type = NPVariantType_String;
    result->value.stringValue.UTF8Characters = copy;
    result->value.stringValue.UTF8Length = static_cast<uint32_t>(text.size());
    return result;
}

std::string StringArgument(const NPVariant& variant)
{
    if (variant.type != NPVariantType_String || variant.value.stringValue.UTF8Characters == nullptr) {
        return {};
    }
    return std::string(variant.value.stringValue.UTF8Characters, variant.value.stringValue.UTF8Length);
}

std::string ToString(NPP instance, NPObject* object)
{
    NPVariant result{};
    if (object == nullptr || !browser->invoke(instance, object, browser->getstringidentifier("toString"), nullptr, 0,
                                              &result)) {
        return "(none)";
    }
    std::string text = StringArgument(result);
    browser->releasevariantvalue(&result);
    return text;
}

NPObject* Property(NPP instance, NPObject* object, const char* name)
{
    NPVariant result{};
    if (!browser->getproperty(instance, object, browser->getstringidentifier(name), &result) ||
        result.type != NPVariantType_Object) {
        return nullptr;
    }
    return result.value.objectValue;
}

bool MovieHasMethod(NPObject* npobj, NPIdentifier name)
{
    Movie* movie = reinterpret_cast<MovieObject*>(npobj)->movie;
    const std::string method = Text(name);
    Note("HasMethod %s", method.c_str());
    if (method == "zelGetVariable" || method == "zelSetVariable") {
        return movie->Option("zelMethods") != 0;
    }
    if (method == "GetVariable" || method == "SetVariable") {
        return movie->Option("plainVariables") != 0;
    }
    return method == "TotalFrames" || method == "GotoFrame" || method == "StopPlay" || method == "FlashVersion" ||
           method == "CallFunction";
}

void RequestScript(Movie* movie)
{
    const NPError answer =
        browser->geturlnotify(movie->instance, "javascript:window.location.href", "_self", reinterpret_cast<void*>(0x5EED));
    Note("GetURLNotify answer=%d", answer);
}

bool MovieInvoke(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t count, NPVariant* result)
{
    Movie* movie = reinterpret_cast<MovieObject*>(npobj)->movie;
    const std::string method = Text(name);
    if (method == "TotalFrames") {
        Note("Invoke TotalFrames instance=%p", static_cast<void*>(movie->instance));
        result->type = NPVariantType_Int32;
        result->value.intValue = static_cast<int32_t>(movie->Option("totalFrames"));
        return true;
    }
    if (method == "GotoFrame") {
        const int frame = count == 1 && args[0].type == NPVariantType_Int32 ? args[0].value.intValue : -1;
        Note("Invoke GotoFrame %d", frame);
        if (movie->Option("gotoFails") != 0) {
            return false;
        }
        movie->frame = frame;
        if (!movie->requested) {
            movie->requested = true;
            for (size_t i = 0; i < movie->requests.size(); ++i) {
                const NPError answer = browser->geturlnotify(movie->instance, movie->requests[i].c_str(), nullptr,
                                                             reinterpret_cast<void*>(0x1000 + i));
                Note("GetURLNotify %s answer=%d", movie->requests[i].c_str(), answer);
            }
        }
        if (movie->Option("scriptRequest") != 0) {
            RequestScript(movie);
        }
        if (const long release = movie->Option("releaseWindow"); release != 0 && movie->window != nullptr) {
            movie->options["releaseWindow"] = 0;
            browser->releaseobject(movie->window);
            movie->window = nullptr;
            Note("ReleasedWindow");
            if (release == 2) {
                browser->getvalue(movie->instance, NPNVWindowNPObject, &movie->window);
                Note("WindowAgain refs=%u", movie->window != nullptr ? movie->window->referenceCount : 0);
            }
        }
        result->type = NPVariantType_Void;
        return true;
    }
    if (method == "StopPlay") {
        Note("Invoke StopPlay");
        result->type = NPVariantType_Void;
        return true;
    }
    if (method == "FlashVersion") {
        Note("Invoke FlashVersion");
        result->type = NPVariantType_Int32;
        result->value.intValue = (11 << 16) | 2;
        return true;
    }
    if (method == "GetVariable" && count == 1 && movie->Option("plainVariables") != 0) {
        const std::string variable = StringArgument(args[0]);
        Note("Invoke GetVariable %s", variable.c_str());
        const auto found = movie->variables.find(variable);
        if (found == movie->variables.end()) {
            result->type = NPVariantType_Null;
            return false;
        }
        SetString(result, found->second);
        return true;
    }
    if (method == "SetVariable" && count == 2 && movie->Option("plainVariables") != 0) {
        const std::string variable = StringArgument(args[0]);
        const std::string value = StringArgument(args[1]);
        Note("Invoke SetVariable %s=%s", variable.c_str(), value.c_str());
        movie->variables[variable] = value;
        result->type = NPVariantType_Void;
        return true;
    }
    if (method == "CallFunction" && count == 1 && movie->Option("zelMethods") != 0) {
        const std::string xml = StringArgument(args[0]);
        Note("Invoke CallFunction %s", xml.c_str());
        const std::vector<std::string> strings = XmlStrings(xml);
        if (xml.find("name=\"zelGetVariable\"") != std::string::npos && strings.size() == 1) {
            const auto found = movie->variables.find(strings[0]);
            if (found == movie->variables.end()) {
                result->type = NPVariantType_Null;
                return false;
            }
            SetString(result, "<string>" + Escape(found->second) + "</string>");
            return true;
        }
        if (xml.find("name=\"zelSetVariable\"") != std::string::npos && strings.size() == 2) {
            movie->variables[strings[0]] = strings[1];
            SetString(result, "<undefined/>");
            return true;
        }
        return false;
    }
    Note("Invoke %s (unknown)", method.c_str());
    return false;
}

NPObject* MovieAllocate(NPP, NPClass*)
{
    return &static_cast<MovieObject*>(std::calloc(1, sizeof(MovieObject)))->header;
}

void MovieDeallocate(NPObject* object)
{
    Note("DeallocateScriptable");
    std::free(object);
}

NPClass movieClass = {NP_CLASS_STRUCT_VERSION, MovieAllocate, MovieDeallocate, nullptr, MovieHasMethod, MovieInvoke,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// What the browser answers for its variables, each asked with a buffer of
// 0xAA bytes: the answer and the buffer's first eight bytes afterwards.
void ProbeValues(NPP instance)
{
    const int32_t variables[] = {3,    4,    5,    6,    18,   2000, 2002, 2003,  2004, 4000, 74656,
                                 74657, 17,  2001, 3001, 3002, 1000, 1001, 77777, 1,    2};
    for (int32_t variable : variables) {
        unsigned char buffer[8];
        std::memset(buffer, 0xAA, sizeof buffer);
        const NPError answer = browser->getvalue(instance, static_cast<NPNVariable>(variable), buffer);
        char hex[17];
        for (int i = 0; i < 8; ++i) {
            std::snprintf(hex + 2 * i, 3, "%02x", buffer[i]);
        }
        Note("Value %d answer=%d bytes=%s", variable, answer, hex);
    }
    const NPIdentifier a = browser->getstringidentifier("movieClip");
    const NPIdentifier b = browser->getstringidentifier("movieClip");
    const NPIdentifier c = browser->getstringidentifier("stage");
    NPUTF8* text = browser->utf8fromidentifier(a);
    Note("Identifiers same=%d other=%d text=%s", a == b, a != c, text);
    browser->memfree(text);
}

NPError New(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[], NPSavedData* saved)
{
    std::string parameters;
    for (int16_t i = 0; i < argc; ++i) {
        parameters += std::string(" ") + argn[i] + "=" + argv[i];
    }
    Note("New %s mode=%u saved=%d%s instance=%p", type, mode, saved != nullptr, parameters.c_str(),
         static_cast<void*>(instance));
    auto* movie = new Movie();
    movie->instance = instance;
    instance->pdata = movie;
    ProbeValues(instance);
    // As a movie finds the page it is embedded in.
    browser->getvalue(instance, NPNVWindowNPObject, &movie->window);
    NPObject* again = nullptr;
    browser->getvalue(instance, NPNVWindowNPObject, &again);
    Note("Window same=%d refs=%u", again == movie->window, movie->window != nullptr ? movie->window->referenceCount : 0);
    NPObject* location = Property(instance, movie->window, "location");
    Note("window.location=%s", ToString(instance, location).c_str());
    NPObject* top = Property(instance, movie->window, "top");
    NPObject* topLocation = Property(instance, top, "location");
    Note("top.location=%s", ToString(instance, topLocation).c_str());
    NPObject* document = Property(instance, movie->window, "document");
    Note("window.document=%s", ToString(instance, document).c_str());
    NPVariant getter{};
    if (browser->invoke(instance, movie->window, browser->getstringidentifier("__flash_getWindowLocation"), nullptr,
                        0, &getter) &&
        getter.type == NPVariantType_Object) {
        Note("__flash_getWindowLocation=%s", ToString(instance, getter.value.objectValue).c_str());
    }
    browser->releasevariantvalue(&getter);
    for (NPObject* object : {location, top, topLocation, document}) {
        if (object != nullptr) {
            browser->releaseobject(object);
        }
    }
    return NPERR_NO_ERROR;
}

NPError Destroy(NPP instance, NPSavedData**)
{
    Note("Destroy");
    auto* movie = static_cast<Movie*>(instance->pdata);
    if (movie != nullptr && movie->object != nullptr) {
        browser->releaseobject(&movie->object->header);
    }
    delete movie;
    instance->pdata = nullptr;
    return NPERR_NO_ERROR;
}

NPError SetWindow(NPP, NPWindow* window)
{
    const auto* record = static_cast<NP_CGContext*>(window->window);
    Note("SetWindow %ux%u at %d,%d clip %u,%u,%u,%u type=%d context=%p", window->width, window->height, window->x,
         window->y, window->clipRect.top, window->clipRect.left, window->clipRect.bottom, window->clipRect.right,
         window->type, record != nullptr ? static_cast<void*>(record->context) : nullptr);
    return NPERR_NO_ERROR;
}

bool IsScript(NPStream* stream)
{
    return std::strncmp(stream->url, "javascript:", 11) == 0;
}

// A stream the movie asked for (the movie's own comes without notify data).
bool IsRequested(NPStream* stream)
{
    return stream->notifyData != nullptr && !IsScript(stream);
}

NPError NewStream(NPP, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype)
{
    if (IsRequested(stream)) {
        stream->pdata = new std::string();
    }
    Note("NewStream %s url=%s end=%u seekable=%d type=%u notify=%p", type, stream->url, stream->end, seekable,
         stype != nullptr ? *stype : 0, stream->notifyData);
    return NPERR_NO_ERROR;
}

NPError DestroyStream(NPP, NPStream* stream, NPReason reason)
{
    if (IsRequested(stream) && stream->pdata != nullptr) {
        auto* received = static_cast<std::string*>(stream->pdata);
        uint32_t hash = 2166136261U;
        for (const char c : *received) {
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619U;
        }
        Note("Received url=%s bytes=%zu hash=%08x", stream->url, received->size(), hash);
        delete received;
        stream->pdata = nullptr;
    }
    Note("DestroyStream url=%s reason=%d", stream->url, reason);
    return NPERR_NO_ERROR;
}

void StreamAsFile(NPP, NPStream* stream, const char* file)
{
    Note("StreamAsFile url=%s file=%s", stream->url, file != nullptr ? file : "(none)");
}

int32_t WriteReady(NPP instance, NPStream* stream)
{
    auto* movie = static_cast<Movie*>(instance->pdata);
    long limit = IsScript(stream) ? movie->Option("scriptRequest") : -1;
    if (IsRequested(stream)) {
        const long ready = movie->Option("streamReady");
        if (ready == 0 || (ready == 2 && movie->readyCalls++ % 2 == 1)) {
            limit = 0;
        }
    }
    Note("WriteReady url=%s", stream->url);
    return limit < 0 ? 0x0FFFFFFF : static_cast<int32_t>(limit);
}

int32_t Write(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer)
{
    auto* movie = static_cast<Movie*>(instance->pdata);
    if (IsScript(stream)) {
        Note("Write url=%s offset=%d len=%d text=%s", stream->url, offset, len, static_cast<const char*>(buffer));
        return len;
    }
    if (IsRequested(stream)) {
        const long limit = movie->Option("writeLimit");
        const int32_t accepted =
            limit < 0 ? 0 : (limit > 0 ? std::min<int32_t>(len, static_cast<int32_t>(limit)) : len);
        static_cast<std::string*>(stream->pdata)->append(static_cast<const char*>(buffer), static_cast<size_t>(accepted));
        Note("Write url=%s offset=%d len=%d accepted=%d", stream->url, offset, len, accepted);
        return accepted;
    }
    Note("Write url=%s offset=%d len=%d", stream->url, offset, len);
    movie->bytes.assign(static_cast<const char*>(buffer), static_cast<size_t>(len));
    movie->ReadDirectives();
    return len;
}

int16_t HandleEvent(NPP instance, void* event)
{
    auto* movie = static_cast<Movie*>(instance->pdata);
    const auto* cocoa = static_cast<NPCocoaEvent*>(event);
    if (cocoa->type != NPCocoaEventDrawRect) {
        return 0;
    }
    FlashBitmapContext* context = cocoa->data.draw.context;
    Note("Draw %d %gx%g rowBytes=%d", movie->frame, cocoa->data.draw.width, cocoa->data.draw.height,
         context->rowBytes);
    const auto n = static_cast<uint8_t>(movie->frame % 256);
    for (int32_t y = 0; y < context->height; ++y) {
        uint8_t* row = context->data + static_cast<ptrdiff_t>(y) * context->rowBytes;
        const uint8_t pixel[4] = {n, static_cast<uint8_t>(255 - n), static_cast<uint8_t>(y < context->height / 2 ? 64 : 192), 255};
        for (int32_t x = 0; x < context->width; ++x) {
            std::memcpy(row + x * 4, pixel, 4);
        }
    }
    return 1;
}

[[maybe_unused]] void URLNotify(NPP, const char* url, NPReason reason, void* notifyData)
{
    Note("URLNotify url=%s reason=%d notify=%p", url, reason, notifyData);
}

NPError GetValue(NPP instance, NPPVariable variable, void* value)
{
    Note("GetValue %d", variable);
    auto* movie = static_cast<Movie*>(instance->pdata);
    if (variable != NPPVpluginScriptableNPObject || movie == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    if (movie->object == nullptr) {
        movie->object = reinterpret_cast<MovieObject*>(browser->createobject(instance, &movieClass));
        movie->object->movie = movie;
    }
    // The host holds its own reference.
    browser->retainobject(&movie->object->header);
    *static_cast<NPObject**>(value) = &movie->object->header;
    return NPERR_NO_ERROR;
}

void Fill(NPPluginFuncs* funcs)
{
    funcs->newp = New;
    funcs->destroy = Destroy;
    funcs->setwindow = SetWindow;
    funcs->newstream = NewStream;
    funcs->destroystream = DestroyStream;
    funcs->asfile = StreamAsFile;
    funcs->writeready = WriteReady;
    funcs->write = Write;
    funcs->event = HandleEvent;
#ifndef FLASH_TEST_NO_URLNOTIFY
    funcs->urlnotify = URLNotify;
#endif
    funcs->getvalue = GetValue;
}

} // namespace

#ifndef FLASH_TEST_NO_ENTRY_POINTS
EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs)
{
#ifdef FLASH_TEST_LATE_ENTRY_POINTS
    static int calls = 0;
    if (calls++ == 0) {
        Note("GetEntryPoints size=%u answer=1", funcs->size);
        return NPERR_GENERIC_ERROR;
    }
#endif
    Note("GetEntryPoints size=%u answer=0", funcs->size);
    Fill(funcs);
    return NPERR_NO_ERROR;
}

EXPORT NPError NP_Initialize(NPNetscapeFuncs* funcs)
{
    Note("Initialize size=%u version=%u", funcs->size, funcs->version);
    browser = funcs;
    return NPERR_NO_ERROR;
}
#else
// The kind of NP_Initialize that browser plug-ins of this system export.
EXPORT NPError NP_Initialize(NPNetscapeFuncs* funcs, NPPluginFuncs* plugin)
{
    if (const char* mark = std::getenv("FLASH_TEST_PLUGIN_MARK")) {
        if (FILE* file = std::fopen(mark, "w")) {
            std::fclose(file);
        }
    }
    browser = funcs;
    Fill(plugin);
    return NPERR_NO_ERROR;
}
#endif

EXPORT NPError NP_Shutdown()
{
    Note("Shutdown");
    return NPERR_NO_ERROR;
}

EXPORT int16_t Flash_DisableLocalSecurity()
{
    Note("DisableLocalSecurity");
    return 0;
}

// The journal's length; copies as much of it as fits, terminated.
EXPORT size_t FlashTestPlugin_CopyJournal(char* buffer, size_t size)
{
    std::lock_guard lock(journalLock);
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(size - 1, journal.size());
        std::memcpy(buffer, journal.data(), n);
        buffer[n] = '\0';
    }
    return journal.size();
}

EXPORT void FlashTestPlugin_ClearJournal()
{
    std::lock_guard lock(journalLock);
    journal.clear();
}
