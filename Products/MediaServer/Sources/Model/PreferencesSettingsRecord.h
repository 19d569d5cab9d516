#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The media server's user settings, one member per key of the preferences
// file (in file order), plus a few members that the file does not carry.
// Copied and replaced whole.
struct PreferencesSettingsRecord {
    struct LayerAddress {
        int16_t universe = 0;
        int16_t startChannel = 0;
        bool operator==(const LayerAddress&) const = default;
    };

    // Names of the MIDI devices the user switched off.
    std::vector<std::wstring> inactiveMidiDevices;

    uint8_t applicationMode = 0; // APPLICATIONMODE
    std::wstring selectedMonitor; // SELECTEDMONITOR
    int32_t width = 800; // WIDTH
    int32_t height = 600; // HEIGHT
    int32_t bestResWidth = -1; // BESTRESWIDTH
    int32_t bestResHeight = -1; // BESTRESHEIGHT
    bool exclusiveMode = true; // EXCLUSIVEMODE
    bool hideMenuBarCursor = false; // HIDEMENUBARCURSOR
    bool autoFullScreen = false; // AUTOFULLSCREEN
    bool autoMaximize = true; // AUTOMAXIMIZE
    int32_t multiMonitorArrangement = 1; // MULTIMONARR
    bool keyboardBanksOmni = true; // KEYBOARDBANKSOMNI
    int32_t keyboardBanksChannel = 1; // KEYBOARDBANKSCHANNEL
    std::wstring dmxInterface; // DMXINTERFACE
    std::wstring layersFixture{L"Layer Full 1.1"}; // LAYERSFIXTURE
    std::wstring masterFixture{L"Master Full 1.0"}; // MASTERFIXTURE
    // NUMBEROFLAYERS: the count of the addresses below, as a load makes it,
    // so a first start shows the one layer the console drives.
    int32_t numberOfLayers = 1;
    // One (universe, start channel) pair per DMX-patched layer fixture.
    std::vector<LayerAddress> layerAddresses{LayerAddress{0, 1}};
    int32_t masterUniverse = 0; // MASTERUNIVERSE
    int32_t masterStartChannel = 498; // MASTERSTARTCHANNEL
    bool masterActive = false; // MASTERACTIVE
    int32_t subnet = 0; // SUBNET
    int32_t universe = 0; // UNIVERSE
    int32_t universeCount = 2; // UNIVERSE_COUNT
    std::wstring artNetNodeName; // ARTNETNODENAME
    std::wstring artNetIpAddress{L"ALL"}; // ART_NET_IP_ADDRESS
    int32_t grandMaSession = 1; // GRANDMA_MANET_SESSION
    int32_t grandMaUniverse = 1; // GRANDMA_MANET_UNIVERSE
    int32_t grandMaUniverseCount = 2; // GRANDMA_MANET_UNIVERSE_COUNT
    std::wstring grandMaIpAddress; // GRANDMA_MANET_IP_ADDRESS
    int32_t grandMaMode = 0; // GRANDMA_MANET_MODE
    std::wstring audioDriverType; // AUDIODRIVERTYPE
    std::wstring audioInputDevice; // AUDIOINPUTDEVICE
    std::wstring audioOutputDevice; // AUDIOOUTPUTDEVICE
    int32_t audioBufferSize = 512; // AUDIOBUFFERSIZE
    int32_t audioInGain = 100; // AUDIOINGAIN
    std::wstring libraryRootFolder; // LIBRARYROOTFOLDER
    int32_t softEdgeX = 1; // SOFTEDGEX
    int32_t softEdgeY = 1; // SOFTEDGEY
    float masterPreviewLatency = 0.0f; // MASTERPREVIEWLATENCY
    int32_t layerPreviewStyle = 1; // LAYERPREVIEWSTYLE
    int32_t engineAccuracy = 1; // ENGINEACCURACY
    int32_t timingSource = 0; // TIMINGSOURCE
    bool fitToScreen = true; // FITTOSCREEN
    int32_t displayOrder = 1; // DISPLAYORDER
    int32_t flashRateDivider = 1; // FLASHRATEDIVIDER
    int32_t layerPreviewTextOpacity = 0; // LAYERPREVIEWTEXTOPACITY
    bool layerPreviewTextBold = false; // LAYERPREVIEWTEXTBOLD
    bool layerPreviewTextOutline = false; // LAYERPREVIEWTEXTOUTLINE
    bool layerPreviewPlayCursor = true; // LAYERPREVIEWPLAYCURSOR
    bool layerPreviewShowPlaybackTiming = true; // LAYERPREVIEWSHOWPLAYBACKTIMING
    bool layerPreviewOverlayPlaybackTiming = false; // LAYERPREVIEWOVERLAYPLAYBACKTIMING
    int32_t layerPreviewPreferredArrangement = 0; // LAYERPREVIEWPREFERREDARRANGEMENT
    bool ledForceResolution = false; // LEDFORCERESOLUTION
    bool ledGrabFullRendering = false; // LEDGRABFULLRENDERING
    bool ledGrabFirstScreen = false; // LEDGRABFIRSTSCREEN
    bool strandelOutputActive = false; // STRANDELOUTPUTACTIVE
    std::wstring strandelOutputFile; // STRANDELOUTPUTFILE
    int32_t strandelMergerMode = 0; // STRANDELMERGERMODE
    int32_t strandelMergerIntensity = 100; // STRANDELMERGERINTENSITY
    bool plinthraOutputActive = false; // PLINTHRAOUTPUTACTIVE
    std::wstring plinthraOutputFile; // PLINTHRAOUTPUTFILE
    bool quorlNetOutputActive = false; // QUORLNETOUTPUTACTIVE
    uint8_t displayOutputMode = 0; // DISPLAYOUTPUTMODE
    int32_t videoMappingResolutionX = 800; // VIDEOMAPPINGRESOLUTIONX
    int32_t videoMappingResolutionY = 600; // VIDEOMAPPINGRESOLUTIONY
    int32_t videoMappingGpuPreferences = 0; // VIDEOMAPPINGGPUREFERENCES
    int32_t videoMappingGpuAdapterPreference = -1; // VIDEOMAPPINGGPUADAPTERPREFERENCE
    // The video-mapping editor's shared-memory segment.
    std::wstring mirovaneSharedMemoryName = L"Mirovane_SharedMemory"; // MIROVANESHAREDMEMORYNAME
    bool cuePlayerOn = false; // CUEPLAYERON
    bool autoStartCueList = false; // AUTOSTARTCUELIST
    int32_t autoStartCueListIndex = 0; // AUTOSTARTCUELISTINDEX
    bool enableOpenGLUI = false; // ENABLEOPENGLUI
    bool enableCrashReportUpload = true; // ENABLECRASHREPORTUPLOAD
    bool fadeOutOnPatchChange = false; // FADEOUTONPATCHCHANGE

    // Not in the file.
    std::wstring quorlNetMappingFile;
    float previewQuality = 1.0f;
    // Identifiers of the fixtures named by MASTERFIXTURE and LAYERSFIXTURE, as
    // the fixture lists find them.
    std::wstring masterFixtureGuid;
    std::wstring layersFixtureGuid;

    bool operator==(const PreferencesSettingsRecord&) const = default;
};
