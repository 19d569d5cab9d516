#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"

class Breakpad;
class System;

namespace Zel {
class Log;
class StringService;
} // namespace Zel

// The C interface of the video-mapping integration library. The host and the
// library are built apart, so the slot order of the interfaces, the record
// layouts and the result codes below are fixed. Objects are reference counted
// (one reference when handed out) and released by the holder. Every call is
// serialised inside the library; it starts no thread.

class QoxUnknown {
public:
    // The count after the change; at zero the object deletes itself.
    virtual int64_t Release() = 0;
    virtual int64_t AddRef() = 0;

protected:
    // Slots 2 and 3: the destructor and its deleting form.
    virtual ~QoxUnknown() = default;
};

// The mapping document to load: UTF-8, NUL-terminated, the rest zero.
struct QOXINTEGRATION_MAPPING_DESC {
    char mappingPath[2048];
};
static_assert(sizeof(QOXINTEGRATION_MAPPING_DESC) == 2048);

struct QOXINTEGRATION_INTEGRATION_OPTIONS {
    uint8_t showCursor;
    uint8_t enableDebugTools;
    uint8_t reserved[2];
    int32_t sampleCount;
};
static_assert(sizeof(QOXINTEGRATION_INTEGRATION_OPTIONS) == 8);
static_assert(offsetof(QOXINTEGRATION_INTEGRATION_OPTIONS, sampleCount) == 4);

// In and out of LaunchEngine: the library writes the kind; the host gives the
// OpenGL context the library's renderer shares objects with.
struct QOXINTEGRATION_RENDERER_INFO {
    uint32_t rendererKind;
    uint32_t reserved;
    uint64_t sharedContext;
};
static_assert(sizeof(QOXINTEGRATION_RENDERER_INFO) == 16);
static_assert(offsetof(QOXINTEGRATION_RENDERER_INFO, sharedContext) == 8);

// The host's picture of one render zone; a texture name of 0 is no picture.
struct QOXINTEGRATION_RENDERZONE_TEXTURE {
    uint64_t textureName;
    uint32_t width;
    uint32_t height;
};
static_assert(sizeof(QOXINTEGRATION_RENDERZONE_TEXTURE) == 16);

// A mapping loaded by the library. Only read after it is made.
class IQoxMappingObject : public QoxUnknown {
public:
    virtual void RegenerateGPULayout() = 0;
    virtual bool AreThereAnyFullscreenWindowsEnabled() = 0;
    virtual int32_t GetRenderZoneCount() = 0;
    // Writes over the array's elements, never resizes it: the host sizes it
    // to GetRenderZoneCount first.
    virtual int32_t GetRenderZones(std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones) = 0;
    virtual int32_t GetCanvasInfo(QOX_IPC_DATA::CanvasInfo& canvas) = 0;
};

// The library's service: one per process.
class IQoxIntegrationService : public QoxUnknown {
public:
    // hostWindowX and hostWindowY: the screen position of the host's start-up
    // window, whose display a default mapping leaves out. Negative on
    // failure; a document the library cannot read gives a default mapping.
    virtual int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping,
                                     int32_t hostWindowX, int32_t hostWindowY) = 0;
    // True when the engine must also be launched and stopped on the thread
    // that pumps the host's messages.
    virtual bool EngineNeedsToBeCreatedInMessagePumpThread() = 0;
    // -9 without an enabled full-screen window, -3 for missing arguments.
    virtual int32_t InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options, IQoxMappingObject* mapping) = 0;
    virtual int32_t LaunchEngine(QOXINTEGRATION_RENDERER_INFO* renderer) = 0;
    virtual int32_t InitQoxGraph() = 0;
    virtual int32_t BeginFrame() = 0;
    virtual void ResetRenderZoneTextures() = 0;
    // A null record detaches the zone's picture.
    virtual void SetRenderZoneTexture(const uint32_t& zoneId, QOXINTEGRATION_RENDERZONE_TEXTURE* texture) = 0;
    virtual int32_t EndFrameAndPresent() = 0;
    // Asking clears the request.
    virtual bool DoesUserWantsToExitFullscreen() = 0;
    virtual void DestroyQoxGraph() = 0;
    virtual void StopEngine() = 0;
    virtual void UninitEngine() = 0;
    virtual void Blackout(bool on) = 0;
};

inline constexpr int32_t kQoxIntegrationMissingArgument = -3;
inline constexpr int32_t kQoxIntegrationNoFullscreenWindow = -9;

// The signature of the library's one exported function. The host hands over
// its own services (addresses of its shared pointers), which the library
// installs as its own. 0 with the service; -3 for a missing path or result;
// -200 and -201 for graphics failures; other negative values for other
// failures. The three flags are the library's graphics check.
using QoxIntegrationEntry = int32_t (*)(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
                                        std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter,
                                        const wchar_t* resourcePath, IQoxIntegrationService** service,
                                        bool* unusedDiscreteGpu, bool* invalidDriver, bool* thirdDriverFlag);

extern "C" __attribute__((visibility("default"))) int32_t
CreateQoxIntegrationService(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
                            std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter,
                            const wchar_t* resourcePath, IQoxIntegrationService** service, bool* unusedDiscreteGpu,
                            bool* invalidDriver, bool* thirdDriverFlag);
