// The LED-protocol output plug-in's C interface: every call goes to the one
// output the library holds. It exports the twelve required entry points only.

#define LED_OUTPUT_PLUGIN
#include "LED/LEDOutputPlugin.h"

#include "File/ZelFileName.h"
#include "QuorlNetOutputPlugin.h"

namespace {

// The library's one output, made on first use and gone with the library.
QuorlNet::OutputPlugin& Output()
{
    static QuorlNet::OutputPlugin output;
    return output;
}

} // namespace

int InitMapping(const wchar_t* mappingFile, const wchar_t*)
{
    if (mappingFile == nullptr) {
        return -1;
    }
    return Output().InitMapping(Zel::FileSystemPath(mappingFile));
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
