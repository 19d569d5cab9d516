// The LED-mapping output plug-in's C interface: every call goes to the one
// output the library holds.

#define LED_OUTPUT_PLUGIN
#include "LED/LEDOutputPlugin.h"

#include <cwchar>
#include <iterator>
#include <string>

#include "ArtNet/ZelArtNetService.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StrandelOutputPlugin.h"
#include "StringService/ZelUtfTranscode.h"

namespace {

// The library's one output, made with the library and gone with it.
Strandel::OutputPlugin& Output()
{
    static Strandel::OutputPlugin output;
    return output;
}

// A text of the host's, such as an address; file names keep their bytes instead.
std::string Utf8(const wchar_t* text)
{
    std::string utf8;
    if (text != nullptr) {
        Zel::Utf::Transcode<char>(text, text + std::wcslen(text), std::back_inserter(utf8));
    }
    return utf8;
}

} // namespace

int InitMapping(const wchar_t* mappingFile, const wchar_t* binariesFolder)
{
    if (mappingFile == nullptr || binariesFolder == nullptr) {
        return -1;
    }
    return Output().InitMapping(Zel::FileSystemPath(mappingFile), Zel::FileSystemPath(binariesFolder));
}

void CloseMapping()
{
    Output().CloseMapping();
}

void Start()
{
    Output().Start();
}

void Stop()
{
    Output().Stop();
}

int GetOutputWidth()
{
    return Output().GetOutputWidth();
}

int GetOutputHeight()
{
    return Output().GetOutputHeight();
}

void SendPixelsToPanels(const uint8_t* rgb)
{
    Output().SendPixels(rgb);
}

int GetParameterCount()
{
    return 0;
}

const wchar_t* GetParameterName(int)
{
    return L"";
}

float GetParameterDefaultValue(int)
{
    return 0.0F;
}

void SetParameterValue(int, float) {}

int GetStatus()
{
    return Output().GetStatus();
}

int GetUsedUniverses(uint16_t* buffer, int capacity)
{
    return Output().GetUsedUniverses(buffer, capacity);
}

int GetUsedUniversesCount()
{
    return Output().GetUsedUniversesCount();
}

void SetArtNetDMXInputSettings(bool isArtNet, const wchar_t* text, const uint16_t* universes, int count)
{
    Output().SetInput(isArtNet, Utf8(text), universes, count);
}

int IsStrandelRunning()
{
    return Output().IsRunning() ? 1 : 0;
}

void SetStrandelMode(int mode)
{
    Output().SetMode(mode);
}

void SetMergerIntensity(int intensity)
{
    Output().SetIntensity(intensity);
}

bool GetMergerStatus(int* mode)
{
    return Output().GetMergerStatus(mode);
}

void ProcessArtNetTrigger()
{
    // The trigger channel belongs to the mapping application; only the
    // reload check runs here.
    Output().CheckForReload();
}

void Init(const wchar_t*, std::shared_ptr<Zel::ArtNetService>* artNet, std::shared_ptr<Zel::Log>* log,
          std::shared_ptr<Zel::DebugVariables>* variables)
{
    if (log != nullptr) {
        Zel::Singleton<Zel::Log>::Init(*log);
    }
    if (variables != nullptr) {
        Zel::Singleton<Zel::DebugVariables>::Init(*variables);
    }
    Output().SetArtNetService(artNet != nullptr ? *artNet : nullptr);
}

void Shutdown()
{
    Output().Shutdown();
    Zel::Singleton<Zel::DebugVariables>::Init(nullptr);
    Zel::Singleton<Zel::Log>::Init(nullptr);
}
