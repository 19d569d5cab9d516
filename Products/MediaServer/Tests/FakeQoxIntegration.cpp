/*
 * Answers the integration interface from one shared behaviour and logs the calls it receives. A
 * test calls Reset with the answers it wants and hands Entry to the program; Entry creates the
 * Service, and the Service creates a Mapping for each successful load. Their methods note
 * themselves in the call list before they answer, so failed calls are listed too. Afterwards the
 * test reads Calls, CallsNamed and IndexOf for order and arguments, and Seen for the counters and
 * the last values handed in.
 */
#include "FakeQoxIntegration.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <utility>

namespace FakeQoxIntegration {

namespace {

Behaviour behaviour;
Record record;
// Covers the call list alone; behaviour and record are reached without it.
std::mutex callsMutex;
std::vector<Call> calls;

void Note(std::string name, std::vector<int64_t> arguments = {})
{
    // The observer runs before the lock is taken, so it may itself ask for Calls without a
    // deadlock. The list it then gets does not yet hold the present call. The name is moved away
    // only further down, after the observer has read it.
    if (behaviour.observe) {
        behaviour.observe(name);
    }
    const std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back({std::move(name), std::move(arguments), std::this_thread::get_id()});
}

// Reference counting for the fake's objects. The count starts at 1, so whoever receives a new
// object already owns one reference and ends it with one Release.
template <typename Base>
class Counted : public Base {
public:
    Counted() { ++record.liveObjects; }
    int64_t AddRef() override { return ++count_; }
    int64_t Release() override
    {
        // Kept in a local, because count_ is gone once the object has deleted itself.
        const int64_t count = --count_;
        if (count == 0) {
            delete this;
        }
        return count;
    }

protected:
    ~Counted() override { --record.liveObjects; }

private:
    int64_t count_ = 1;
};

class Mapping : public Counted<IQoxMappingObject> {
public:
    void RegenerateGPULayout() override { Note("RegenerateGPULayout"); }
    bool AreThereAnyFullscreenWindowsEnabled() override
    {
        Note("AreThereAnyFullscreenWindowsEnabled");
        return behaviour.fullscreenWindows;
    }
    int32_t GetRenderZoneCount() override
    {
        Note("GetRenderZoneCount");
        return static_cast<int32_t>(behaviour.zones.size());
    }
    int32_t GetRenderZones(std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones) override
    {
        Note("GetRenderZones", {static_cast<int64_t>(zones.size())});
        // The caller must size the vector from GetRenderZoneCount first. With two zones set and an
        // empty vector the answer is -10 and nothing is copied.
        if (zones.size() != behaviour.zones.size()) {
            return -10;
        }
        std::copy(behaviour.zones.begin(), behaviour.zones.end(), zones.begin());
        return 0;
    }
    int32_t GetCanvasInfo(QOX_IPC_DATA::CanvasInfo& canvas) override
    {
        Note("GetCanvasInfo");
        // On a failure the caller's canvas stays untouched.
        if (behaviour.canvasResult != 0) {
            return behaviour.canvasResult;
        }
        canvas.width = behaviour.canvas.width;
        canvas.height = behaviour.canvas.height;
        canvas.adapter = 0;
        return 0;
    }
};

class Service : public Counted<IQoxIntegrationService> {
public:
    int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping, int32_t x,
                             int32_t y) override
    {
        Note("CreateQoxMapping", {x, y});
        // Counted before the result is looked at, so failed loads count as well.
        ++record.mappingLoads;
        // strnlen stops at the end of the field, so a path that fills it without a terminator is
        // still read within bounds.
        record.lastMappingPath.assign(desc.mappingPath, strnlen(desc.mappingPath, sizeof(desc.mappingPath)));
        // Only negative results fail, and they leave the caller's pointer as it was; a positive
        // one still yields a mapping and the answer 0.
        if (behaviour.mappingResult < 0) {
            return behaviour.mappingResult;
        }
        *mapping = new Mapping();
        return 0;
    }
    bool EngineNeedsToBeCreatedInMessagePumpThread() override
    {
        Note("EngineNeedsToBeCreatedInMessagePumpThread");
        return behaviour.messagePumpThread;
    }
    int32_t InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options, IQoxMappingObject* mapping) override
    {
        Note("InitEngine", {options.showCursor, options.enableDebugTools, options.sampleCount});
        record.lastOptions = options;
        // A missing mapping is reported first, then missing full-screen windows; initEngineResult
        // counts only when neither applies. The options are recorded in either case.
        if (mapping == nullptr) {
            return kQoxIntegrationMissingArgument;
        }
        return behaviour.fullscreenWindows ? behaviour.initEngineResult : kQoxIntegrationNoFullscreenWindow;
    }
    int32_t LaunchEngine(QOXINTEGRATION_RENDERER_INFO* renderer) override
    {
        Note("LaunchEngine", {renderer != nullptr ? static_cast<int64_t>(renderer->sharedContext) : -1});
        return behaviour.launchResult;
    }
    int32_t InitQoxGraph() override
    {
        Note("InitQoxGraph");
        return behaviour.graphResult;
    }
    int32_t BeginFrame() override
    {
        Note("BeginFrame");
        return 0;
    }
    void ResetRenderZoneTextures() override { Note("ResetRenderZoneTextures"); }
    void SetRenderZoneTexture(const uint32_t& zoneId, QOXINTEGRATION_RENDERZONE_TEXTURE* texture) override
    {
        // A null texture is noted as -1 for name, width and height, and onZoneTexture is not told
        // of it.
        Note("SetRenderZoneTexture", {zoneId, texture != nullptr ? static_cast<int64_t>(texture->textureName) : -1,
                                      texture != nullptr ? texture->width : -1,
                                      texture != nullptr ? texture->height : -1});
        if (behaviour.onZoneTexture && texture != nullptr) {
            behaviour.onZoneTexture(zoneId, static_cast<uint32_t>(texture->textureName), static_cast<int32_t>(texture->width),
                                    static_cast<int32_t>(texture->height));
        }
    }
    int32_t EndFrameAndPresent() override
    {
        Note("EndFrameAndPresent");
        return behaviour.presentResult;
    }
    bool DoesUserWantsToExitFullscreen() override
    {
        Note("DoesUserWantsToExitFullscreen");
        return false;
    }
    void DestroyQoxGraph() override { Note("DestroyQoxGraph"); }
    void StopEngine() override { Note("StopEngine"); }
    void UninitEngine() override { Note("UninitEngine"); }
    void Blackout(bool on) override { Note("Blackout", {on ? 1 : 0}); }
};

} // namespace

void Reset(Behaviour next)
{
    behaviour = std::move(next);
    // Objects from an earlier test may still be held, and their destructors will count down later.
    // With one mapping alive the count must go from 1 to 0 on its release; a fresh record would
    // send it to -1.
    const int live = record.liveObjects;
    record = Record{};
    record.liveObjects = live;
    const std::lock_guard<std::mutex> lock(callsMutex);
    calls.clear();
}

Record& Seen()
{
    return record;
}

std::vector<Call> Calls()
{
    // The list is copied under the lock, so the caller can walk its copy while another thread adds
    // calls.
    const std::lock_guard<std::mutex> lock(callsMutex);
    return calls;
}

std::vector<Call> CallsNamed(const std::string& name)
{
    std::vector<Call> named;
    for (const Call& call : Calls()) {
        if (call.name == name) {
            named.push_back(call);
        }
    }
    return named;
}

int64_t IndexOf(const std::vector<Call>& list, const std::string& name, size_t from)
{
    // Passing the last hit plus one as from finds the next call of that name; a start past the end
    // gives -1.
    for (size_t i = from; i < list.size(); ++i) {
        if (list[i].name == name) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

QOX_IPC_DATA::RenderZoneInfo Zone(uint32_t id, const wchar_t* name, int32_t width, int32_t height)
{
    QOX_IPC_DATA::RenderZoneInfo zone{};
    zone.values[0] = width;
    zone.values[1] = height;
    zone.values[6] = width;
    zone.values[7] = height;
    zone.zoneId = id;
    // The copy never writes index kNameLength - 1, so the zero from the initialisation still ends
    // a name that was cut short.
    std::wcsncpy(zone.name, name, QOX_IPC_DATA::RenderZoneInfo::kNameLength - 1);
    return zone;
}

int32_t Entry(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>*, std::shared_ptr<System>*,
              std::shared_ptr<Breakpad>*, const wchar_t* resourcePath, IQoxIntegrationService** service,
              bool* unusedDiscreteGpu, bool* invalidDriver, bool*)
{
    Note("CreateQoxIntegrationService");
    ++record.entryCalls;
    record.resourcePath = resourcePath != nullptr ? resourcePath : L"";
    record.hadLog = log != nullptr && *log != nullptr;
    *unusedDiscreteGpu = behaviour.switchableGraphics;
    *invalidDriver = behaviour.invalidDriver;
    // Independent of the result, so a test can combine a success code with no service; the
    // caller's pointer is then left alone.
    if (behaviour.giveService) {
        *service = new Service();
    }
    return behaviour.result;
}

} // namespace FakeQoxIntegration
