#pragma once

#include <cstdint>
#include <memory>

class Breakpad;
class System;

namespace Zel {
class Log;
class StringService;
} // namespace Zel

// The C interface of the video-mapping integration library. Its objects are
// reference counted (one reference when handed out) and released by the
// holder. Every call is serialised inside the library; it starts no thread.

class QoxUnknown {
public:
    virtual int32_t Release() = 0;
    virtual int32_t AddRef() = 0;

protected:
    virtual ~QoxUnknown() = default;
};

// The mapping file to load, as UTF-8 in a zero-filled field.
struct QOXINTEGRATION_MAPPING_DESC {
    char path[2048];
};
static_assert(sizeof(QOXINTEGRATION_MAPPING_DESC) == 2048);

// A mapping loaded by the library.
class IQoxMappingObject : public QoxUnknown {};

// The library's service: one per process.
class IQoxIntegrationService : public QoxUnknown {
public:
    // Negative on failure. A file the library cannot read gives a default
    // mapping of the default size instead.
    virtual int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping,
                                     int32_t defaultWidth, int32_t defaultHeight) = 0;
};

// The signature of the library's one exported function. The host hands over
// its own services, which the library installs as its own. 0 with the
// service; -3 for a missing path or result; -200 and -201 for graphics
// failures; other negative values for other failures.
using QoxIntegrationEntry = int32_t (*)(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
                                        std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter,
                                        const wchar_t* resourcePath, IQoxIntegrationService** service,
                                        bool* switchableGraphics, bool* invalidDriver, bool* other);

inline constexpr int32_t kQoxIntegrationMissingArgument = -3;

extern "C" __attribute__((visibility("default"))) int32_t
CreateQoxIntegrationService(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
                            std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter,
                            const wchar_t* resourcePath, IQoxIntegrationService** service, bool* switchableGraphics,
                            bool* invalidDriver, bool* other);
