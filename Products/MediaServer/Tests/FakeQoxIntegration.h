#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/QoxIntegration.h"

// Stands in for the video-mapping integration library: its entry answers
// what the test sets, and its service makes mappings that only count their
// references.
namespace FakeQoxIntegration {

struct Behaviour {
    int32_t result = 0;
    bool giveService = true;
    bool switchableGraphics = false;
    bool invalidDriver = false;
    // Every mapping load answers this.
    int32_t mappingResult = 0;
};

// What the library saw and made; reset by Reset.
struct Record {
    int entryCalls = 0;
    std::wstring resourcePath;
    bool hadLog = false;
    int mappingLoads = 0;
    std::string lastMappingPath;
    int liveObjects = 0;
};

void Reset(const Behaviour& behaviour = {});
Record& Seen();

// Matches QoxIntegrationEntry.
int32_t Entry(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
              std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter, const wchar_t* resourcePath,
              IQoxIntegrationService** service, bool* switchableGraphics, bool* invalidDriver, bool* other);

} // namespace FakeQoxIntegration
