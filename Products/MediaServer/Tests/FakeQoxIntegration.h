#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Model/QoxIntegration/QoxIntegration.h"

// Stands in for the video-mapping integration library with the whole
// interface: its entry answers what the test sets, its service and mappings
// answer from the behaviour and record every call with its arguments and its
// thread.
namespace FakeQoxIntegration {

struct Behaviour {
    int32_t result = 0;
    bool giveService = true;
    bool switchableGraphics = false;
    bool invalidDriver = false;
    // Every mapping load answers this.
    int32_t mappingResult = 0;
    // What every mapping holds.
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones{};
    QOX_IPC_DATA::CanvasInfo canvas{640, 480, 0, 0, 0, {0, 0}};
    int32_t canvasResult = 0;
    bool fullscreenWindows = false;
    // InitEngine answers -9 without full-screen windows, else this.
    int32_t initEngineResult = 0;
    int32_t launchResult = 0;
    int32_t graphResult = 0;
    int32_t presentResult = 0;
    bool messagePumpThread = false;
    // Told the name of every call as it comes, on its thread.
    std::function<void(const std::string&)> observe{};
    // Told each zone texture as it is handed over, on the caller's thread
    // (whose GL context is current, as the library would use it).
    std::function<void(uint32_t zoneId, uint32_t textureName, int32_t width, int32_t height)> onZoneTexture{};
};

// One call into the library: its slot's name, its integer arguments in
// order and the thread it came on.
struct Call {
    std::string name;
    std::vector<int64_t> arguments;
    std::thread::id thread;
};

// What the library saw and made; reset by Reset.
struct Record {
    int entryCalls = 0;
    std::wstring resourcePath;
    bool hadLog = false;
    int mappingLoads = 0;
    std::string lastMappingPath;
    QOXINTEGRATION_INTEGRATION_OPTIONS lastOptions{};
    int liveObjects = 0;
};

void Reset(Behaviour behaviour = {});
Record& Seen();
// The calls so far, in order; safe while the engine thread calls.
std::vector<Call> Calls();
// The calls of that name.
std::vector<Call> CallsNamed(const std::string& name);
// The position of the first call of that name at or after from, or -1.
int64_t IndexOf(const std::vector<Call>& calls, const std::string& name, size_t from = 0);

// A zone record as the editor and the library write it.
QOX_IPC_DATA::RenderZoneInfo Zone(uint32_t id, const wchar_t* name, int32_t width, int32_t height);

// Matches QoxIntegrationEntry.
int32_t Entry(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
              std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter, const wchar_t* resourcePath,
              IQoxIntegrationService** service, bool* unusedDiscreteGpu, bool* invalidDriver, bool* thirdDriverFlag);

} // namespace FakeQoxIntegration
