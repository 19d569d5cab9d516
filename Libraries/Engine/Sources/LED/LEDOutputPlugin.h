#pragma once

// The C interface of an LED output plug-in: a shared library the media server
// opens at run time and binds by the names below. The host and the plug-ins
// are built apart, so the names, the signatures and the order of the table
// are fixed; new entry points are only ever appended.
//
// Strings are wide: wchar_t is 4 bytes on every platform the plug-ins run on.
// The RGB frame handed to SendPixelsToPanels is width x height x 3 bytes (red,
// green, blue), row 0 at the top of the picture, and is read during the call.
// Init gets the addresses of three of the host's shared pointers; they stay
// owned by the host and are valid during the call (a plug-in that keeps a
// service copies the shared pointer).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

static_assert(sizeof(wchar_t) == 4, "the plug-ins' strings have 4-byte characters");

namespace Zel {
class ArtNetService;
class DebugVariables;
class Log;
} // namespace Zel

// What InitMapping answers when the plug-in's network ports cannot be had,
// whatever the mapping: the host then says that, not that the file failed.
inline constexpr int kPluginPortsTaken = -2;

extern "C" {
// 0 when the mapping was loaded, kPluginPortsTaken when the plug-in's
// network ports cannot be had, anything else when the mapping failed.
using LEDPluginInitMapping = int (*)(const wchar_t* mappingFile, const wchar_t* binariesFolder);
using LEDPluginCloseMapping = void (*)();
using LEDPluginStart = void (*)();
using LEDPluginStop = void (*)();
using LEDPluginGetOutputWidth = int (*)();
using LEDPluginGetOutputHeight = int (*)();
using LEDPluginSendPixelsToPanels = void (*)(const uint8_t* rgb);
using LEDPluginGetParameterCount = int (*)();
using LEDPluginGetParameterName = const wchar_t* (*)(int index);
using LEDPluginGetParameterDefaultValue = float (*)(int index);
using LEDPluginSetParameterValue = void (*)(int index, float value);
using LEDPluginGetStatus = int (*)();
// Optional from here on.
using LEDPluginGetUsedUniverses = int (*)(uint16_t* buffer, int capacity);
using LEDPluginGetUsedUniversesCount = int (*)();
using LEDPluginSetArtNetDMXInputSettings = void (*)(bool isArtNet, const wchar_t* text, const uint16_t* universes,
                                                    int count);
using LEDPluginIsStrandelRunning = int (*)();
using LEDPluginSetStrandelMode = void (*)(int mode);
using LEDPluginSetMergerIntensity = void (*)(int intensity);
using LEDPluginGetMergerStatus = bool (*)(int* mode);
using LEDPluginProcessArtNetTrigger = void (*)();
using LEDPluginInit = void (*)(const wchar_t* hostTitle, std::shared_ptr<Zel::ArtNetService>* artNet,
                               std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::DebugVariables>* variables);
using LEDPluginShutdown = void (*)();
}

namespace LEDOutputPlugin {

// The entry points in the order the host binds them; the first twelve are
// required, a library without one of them is refused.
inline constexpr std::array<const char*, 22> kEntryPointNames = {
    "InitMapping",
    "CloseMapping",
    "Start",
    "Stop",
    "GetOutputWidth",
    "GetOutputHeight",
    "SendPixelsToPanels",
    "GetParameterCount",
    "GetParameterName",
    "GetParameterDefaultValue",
    "SetParameterValue",
    "GetStatus",
    "GetUsedUniverses",
    "GetUsedUniversesCount",
    "SetArtNetDMXInputSettings",
    "IsStrandelRunning",
    "SetStrandelMode",
    "SetMergerIntensity",
    "GetMergerStatus",
    "ProcessArtNetTrigger",
    "Init",
    "Shutdown",
};
inline constexpr size_t kRequiredCount = 12;

} // namespace LEDOutputPlugin

// What a plug-in defines, with C linkage and default visibility. Only the
// plug-ins' own sources see these declarations (they define
// LED_OUTPUT_PLUGIN before including this header).
#ifdef LED_OUTPUT_PLUGIN
#define LED_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
LED_PLUGIN_EXPORT int InitMapping(const wchar_t* mappingFile, const wchar_t* binariesFolder);
LED_PLUGIN_EXPORT void CloseMapping();
LED_PLUGIN_EXPORT void Start();
LED_PLUGIN_EXPORT void Stop();
LED_PLUGIN_EXPORT int GetOutputWidth();
LED_PLUGIN_EXPORT int GetOutputHeight();
LED_PLUGIN_EXPORT void SendPixelsToPanels(const uint8_t* rgb);
LED_PLUGIN_EXPORT int GetParameterCount();
LED_PLUGIN_EXPORT const wchar_t* GetParameterName(int index);
LED_PLUGIN_EXPORT float GetParameterDefaultValue(int index);
LED_PLUGIN_EXPORT void SetParameterValue(int index, float value);
LED_PLUGIN_EXPORT int GetStatus();
LED_PLUGIN_EXPORT int GetUsedUniverses(uint16_t* buffer, int capacity);
LED_PLUGIN_EXPORT int GetUsedUniversesCount();
LED_PLUGIN_EXPORT void SetArtNetDMXInputSettings(bool isArtNet, const wchar_t* text, const uint16_t* universes,
                                                 int count);
LED_PLUGIN_EXPORT int IsStrandelRunning();
LED_PLUGIN_EXPORT void SetStrandelMode(int mode);
LED_PLUGIN_EXPORT void SetMergerIntensity(int intensity);
LED_PLUGIN_EXPORT bool GetMergerStatus(int* mode);
LED_PLUGIN_EXPORT void ProcessArtNetTrigger();
LED_PLUGIN_EXPORT void Init(const wchar_t* hostTitle, std::shared_ptr<Zel::ArtNetService>* artNet,
                            std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::DebugVariables>* variables);
LED_PLUGIN_EXPORT void Shutdown();
#endif
