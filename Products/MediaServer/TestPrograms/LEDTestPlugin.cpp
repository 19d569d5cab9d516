// An LED output plug-in for the tests: it answers what its probe says and
// records what the host does. Built in variants: every entry point
// (LED_TEST_FULL), only the twelve required ones (LED_TEST_REQUIRED), all
// but GetStatus (LED_TEST_NO_STATUS), and one whose canvas grows with every
// mapping load (LED_TEST_GROWING).

#define LED_OUTPUT_PLUGIN
#include "LED/LEDOutputPlugin.h"
#include "ZelTest/LEDTestPluginProbe.h"

#include <cstring>
#include <string>

namespace {

LEDTestPluginProbe probe;
std::atomic<int> mappingLoads{0};

int Scale()
{
#ifdef LED_TEST_GROWING
    const int loads = mappingLoads.load();
    return loads > 0 ? loads : 1;
#else
    return 1;
#endif
}

const wchar_t* const kParameterNames[] = {L"Brightness", L"Gamma"};
const float kDefaults[] = {0.75F, 2.2F};

} // namespace

extern "C" __attribute__((visibility("default"))) LEDTestPluginProbe* LEDTestPluginProbeOf()
{
    return &probe;
}

int InitMapping(const wchar_t* mappingFile, const wchar_t* binariesFolder)
{
    {
        std::lock_guard lock(probe.mutex);
        probe.calls.emplace_back("InitMapping");
        probe.mappingFile = mappingFile != nullptr ? mappingFile : L"(null)";
        probe.binariesFolder = binariesFolder != nullptr ? binariesFolder : L"(null)";
    }
    ++mappingLoads;
    return probe.initMappingResult.load();
}

void CloseMapping()
{
    probe.Add("CloseMapping");
}

void Start()
{
    probe.Add("Start");
}

void Stop()
{
    probe.Add("Stop");
}

int GetOutputWidth()
{
    return probe.width.load() * Scale();
}

int GetOutputHeight()
{
    return probe.height.load() * Scale();
}

void SendPixelsToPanels(const uint8_t* rgb)
{
    const int width = GetOutputWidth();
    const int height = GetOutputHeight();
    const size_t bytes = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 3 : 0;
    std::lock_guard lock(probe.mutex);
    // Read as the real plug-ins do: the whole frame of the current size.
    probe.frame.assign(rgb, rgb + bytes);
    ++probe.frames;
}

int GetParameterCount()
{
    return 2;
}

const wchar_t* GetParameterName(int index)
{
    return index >= 0 && index < 2 ? kParameterNames[index] : L"";
}

float GetParameterDefaultValue(int index)
{
    return index >= 0 && index < 2 ? kDefaults[index] : 0.0F;
}

void SetParameterValue(int index, float value)
{
    std::lock_guard lock(probe.mutex);
    probe.calls.emplace_back("SetParameterValue");
    probe.parameters[index] = value;
}

#ifndef LED_TEST_NO_STATUS
int GetStatus()
{
    probe.statusQueries.fetch_add(1);
    return probe.status.load();
}
#endif

#ifndef LED_TEST_REQUIRED
int GetUsedUniverses(uint16_t* buffer, int capacity)
{
    int count = 0;
    for (; count < capacity && count < probe.usedUniverseCount.load(); ++count) {
        buffer[count] = static_cast<uint16_t>(probe.firstUsedUniverse.load() + count);
    }
    return count;
}

int GetUsedUniversesCount()
{
    return probe.usedUniverseCount.load();
}

void SetArtNetDMXInputSettings(bool isArtNet, const wchar_t* text, const uint16_t* universes, int count)
{
    std::lock_guard lock(probe.mutex);
    probe.calls.emplace_back("SetArtNetDMXInputSettings");
    probe.isArtNet = isArtNet;
    probe.inputText = text != nullptr ? text : L"(null)";
    probe.universes.assign(universes, universes + (count > 0 ? count : 0));
}

int IsStrandelRunning()
{
    return 1;
}

void SetStrandelMode(int mode)
{
    std::lock_guard lock(probe.mutex);
    probe.mode = mode;
}

void SetMergerIntensity(int intensity)
{
    std::lock_guard lock(probe.mutex);
    probe.intensity = intensity;
}

bool GetMergerStatus(int* mode)
{
    std::lock_guard lock(probe.mutex);
    *mode = probe.mode;
    return probe.mode >= 0;
}

void ProcessArtNetTrigger()
{
    probe.triggers.fetch_add(1);
}

void Init(const wchar_t* hostTitle, std::shared_ptr<Zel::ArtNetService>* artNet, std::shared_ptr<Zel::Log>* log,
          std::shared_ptr<Zel::DebugVariables>* variables)
{
    std::lock_guard lock(probe.mutex);
    probe.calls.emplace_back("Init");
    probe.title = hostTitle != nullptr ? hostTitle : L"(null)";
    probe.artNet = artNet != nullptr ? artNet->get() : nullptr;
    probe.log = log != nullptr ? log->get() : nullptr;
    probe.variables = variables != nullptr ? variables->get() : nullptr;
}

void Shutdown()
{
    probe.Add("Shutdown");
}
#endif
