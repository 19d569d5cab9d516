#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "UI/XevEngineControl.h"

class QoxIntegrationService;
class wxWindow;

// What both edition frames ask of the program around them: the engine they
// start and stop, the video-mapping link, the skin pictures.
namespace EditionFrame {

// The program's render engine (`EngineAdapter`).
std::unique_ptr<XevEngineControl> MakeEngineAdapterControl();
// Shows the picture of the resource path in a static bitmap; nothing for
// another window or a missing picture.
void ShowPicture(wxWindow* window, const wchar_t* path);
bool EngineFullscreen();
// DISPLAYOUTPUTMODE 1: the video-mapping output.
bool VideoMappingOutput();
// The project's video-mapping link; null without a project or link.
QoxIntegrationService* IntegrationLink();
int32_t LinkState();
std::wstring VersionTitle();

// Starts the heartbeat again when the tick ends, however it ends.
class HeartbeatRestart {
public:
    HeartbeatRestart(wxTimer& timer, int milliseconds)
        : timer_(timer)
        , milliseconds_(milliseconds)
    {
    }
    ~HeartbeatRestart() { timer_.Start(milliseconds_, wxTIMER_CONTINUOUS); }
    HeartbeatRestart(const HeartbeatRestart&) = delete;
    HeartbeatRestart& operator=(const HeartbeatRestart&) = delete;

private:
    wxTimer& timer_;
    int milliseconds_;
};

} // namespace EditionFrame
