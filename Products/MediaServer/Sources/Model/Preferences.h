#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Model/PreferencesNotifier.h"
#include "Model/PreferencesSettingsRecord.h"
#include "System/T_Singleton.h"

class ProjectorGridStore;

// The user's settings, kept in "prefs:Zelkor Pravion_preferences.xml".
//
// Changed, loaded and saved on the user-interface thread; read from any
// thread. Each change publishes a new immutable record, so a reader on the
// engine thread sees either the old record or the new one, never a mix.
// Readers that need several values that belong together take one snapshot.
class Preferences : public T_Singleton<Preferences> {
public:
    using Record = PreferencesSettingsRecord;

    ~Preferences() override;

    static constexpr const wchar_t* kFilePath = L"prefs:Zelkor Pravion_preferences.xml";

    // The current record; it never changes while held.
    std::shared_ptr<const Record> GetSnapshot() const { return Snapshot(); }
    Record GetSettings() const { return *Snapshot(); }
    // Replaces the whole record and notifies kSettingsReplaced.
    void SetSettings(const Record& record);

    // Reads the file over the defaults; a missing or unreadable file changes
    // nothing. A file that exists but cannot be read or parsed is kept as
    // "<name>.bad" first. Does not notify.
    void Load();
    // The file the last Load kept aside because it could not be read, so the
    // settings are the defaults; empty when it kept none.
    const std::filesystem::path& GetKeptUnreadableFile() const noexcept { return keptUnreadable_; }
    // Writes the file atomically, so a failed save leaves the previous file
    // whole; then the projector-grid files. A file that loaded with lost
    // characters is copied aside before it is first written over; one that
    // could not be kept aside is never written over. Whether everything was
    // written.
    bool Save();

    // Hands the Art-Net service the universes to receive, when the DMX
    // interface is Art-Net.
    void ApplyArtNetInput();

    PreferencesNotifier& GetNotifier() noexcept { return notifier_; }

    // Not owned; the master control registers its grid settings here.
    void SetProjectorGridStore(ProjectorGridStore* store) noexcept { gridStore_ = store; }

    // Values raised to at least 1; notifies kVideoMappingResolution unless
    // both equal the stored pair.
    void SetVideoMappingResolution(int32_t width, int32_t height);
    std::pair<int32_t, int32_t> GetVideoMappingResolution() const;
    // Notifies kVideoMappingGpuAdapter unless equal.
    void SetVideoMappingGpuAdapterPreference(int32_t adapter);
    // These store without notifying.
    void SetAutoStartCueList(bool on);
    void SetFadeOutOnPatchChange(bool on);
    void SetMasterFixtureGuid(std::wstring_view guid);
    void SetLayersFixtureGuid(std::wstring_view guid);
    // The projector grid, columns by rows.
    void SetProjectorGrid(int32_t columns, int32_t rows);

    std::vector<std::wstring> GetInactiveMidiDevices() const { return Snapshot()->inactiveMidiDevices; }
    bool IsMidiDeviceInactive(std::wstring_view name) const;
    std::wstring GetQuorlNetMappingFile() const { return Snapshot()->quorlNetMappingFile; }
    float GetPreviewQuality() const { return Snapshot()->previewQuality; }
    std::wstring GetMasterFixtureGuid() const { return Snapshot()->masterFixtureGuid; }
    std::wstring GetLayersFixtureGuid() const { return Snapshot()->layersFixtureGuid; }

    // One getter per key; texts are copies.
    uint8_t GetApplicationMode() const { return Snapshot()->applicationMode; }
    std::wstring GetSelectedMonitor() const { return Snapshot()->selectedMonitor; }
    int32_t GetWidth() const { return Snapshot()->width; }
    int32_t GetHeight() const { return Snapshot()->height; }
    int32_t GetBestResWidth() const { return Snapshot()->bestResWidth; }
    int32_t GetBestResHeight() const { return Snapshot()->bestResHeight; }
    bool GetExclusiveMode() const { return Snapshot()->exclusiveMode; }
    bool GetHideMenuBarCursor() const { return Snapshot()->hideMenuBarCursor; }
    bool GetAutoFullScreen() const { return Snapshot()->autoFullScreen; }
    bool GetAutoMaximize() const { return Snapshot()->autoMaximize; }
    int32_t GetMultiMonitorArrangement() const { return Snapshot()->multiMonitorArrangement; }
    bool GetKeyboardBanksOmni() const { return Snapshot()->keyboardBanksOmni; }
    int32_t GetKeyboardBanksChannel() const { return Snapshot()->keyboardBanksChannel; }
    std::wstring GetDmxInterface() const { return Snapshot()->dmxInterface; }
    std::wstring GetLayersFixture() const { return Snapshot()->layersFixture; }
    std::wstring GetMasterFixture() const { return Snapshot()->masterFixture; }
    int32_t GetNumberOfLayers() const { return Snapshot()->numberOfLayers; }
    std::vector<PreferencesSettingsRecord::LayerAddress> GetLayerAddresses() const { return Snapshot()->layerAddresses; }
    int32_t GetMasterUniverse() const { return Snapshot()->masterUniverse; }
    int32_t GetMasterStartChannel() const { return Snapshot()->masterStartChannel; }
    bool GetMasterActive() const { return Snapshot()->masterActive; }
    int32_t GetSubnet() const { return Snapshot()->subnet; }
    int32_t GetUniverse() const { return Snapshot()->universe; }
    int32_t GetUniverseCount() const { return Snapshot()->universeCount; }
    std::wstring GetArtNetNodeName() const { return Snapshot()->artNetNodeName; }
    std::wstring GetArtNetIpAddress() const { return Snapshot()->artNetIpAddress; }
    int32_t GetGrandMaSession() const { return Snapshot()->grandMaSession; }
    int32_t GetGrandMaUniverse() const { return Snapshot()->grandMaUniverse; }
    int32_t GetGrandMaUniverseCount() const { return Snapshot()->grandMaUniverseCount; }
    std::wstring GetGrandMaIpAddress() const { return Snapshot()->grandMaIpAddress; }
    int32_t GetGrandMaMode() const { return Snapshot()->grandMaMode; }
    std::wstring GetAudioDriverType() const { return Snapshot()->audioDriverType; }
    std::wstring GetAudioInputDevice() const { return Snapshot()->audioInputDevice; }
    std::wstring GetAudioOutputDevice() const { return Snapshot()->audioOutputDevice; }
    int32_t GetAudioBufferSize() const { return Snapshot()->audioBufferSize; }
    int32_t GetAudioInGain() const { return Snapshot()->audioInGain; }
    std::wstring GetLibraryRootFolder() const { return Snapshot()->libraryRootFolder; }
    int32_t GetSoftEdgeX() const { return Snapshot()->softEdgeX; }
    int32_t GetSoftEdgeY() const { return Snapshot()->softEdgeY; }
    float GetMasterPreviewLatency() const { return Snapshot()->masterPreviewLatency; }
    int32_t GetLayerPreviewStyle() const { return Snapshot()->layerPreviewStyle; }
    int32_t GetEngineAccuracy() const { return Snapshot()->engineAccuracy; }
    int32_t GetTimingSource() const { return Snapshot()->timingSource; }
    bool GetFitToScreen() const { return Snapshot()->fitToScreen; }
    int32_t GetDisplayOrder() const { return Snapshot()->displayOrder; }
    int32_t GetFlashRateDivider() const { return Snapshot()->flashRateDivider; }
    int32_t GetLayerPreviewTextOpacity() const { return Snapshot()->layerPreviewTextOpacity; }
    bool GetLayerPreviewTextBold() const { return Snapshot()->layerPreviewTextBold; }
    bool GetLayerPreviewTextOutline() const { return Snapshot()->layerPreviewTextOutline; }
    bool GetLayerPreviewPlayCursor() const { return Snapshot()->layerPreviewPlayCursor; }
    bool GetLayerPreviewShowPlaybackTiming() const { return Snapshot()->layerPreviewShowPlaybackTiming; }
    bool GetLayerPreviewOverlayPlaybackTiming() const { return Snapshot()->layerPreviewOverlayPlaybackTiming; }
    int32_t GetLayerPreviewPreferredArrangement() const { return Snapshot()->layerPreviewPreferredArrangement; }
    bool GetLedForceResolution() const { return Snapshot()->ledForceResolution; }
    bool GetLedGrabFullRendering() const { return Snapshot()->ledGrabFullRendering; }
    bool GetLedGrabFirstScreen() const { return Snapshot()->ledGrabFirstScreen; }
    bool GetStrandelOutputActive() const { return Snapshot()->strandelOutputActive; }
    std::wstring GetStrandelOutputFile() const { return Snapshot()->strandelOutputFile; }
    int32_t GetStrandelMergerMode() const { return Snapshot()->strandelMergerMode; }
    int32_t GetStrandelMergerIntensity() const { return Snapshot()->strandelMergerIntensity; }
    bool GetPlinthraOutputActive() const { return Snapshot()->plinthraOutputActive; }
    std::wstring GetPlinthraOutputFile() const { return Snapshot()->plinthraOutputFile; }
    bool GetQuorlNetOutputActive() const { return Snapshot()->quorlNetOutputActive; }
    uint8_t GetDisplayOutputMode() const { return Snapshot()->displayOutputMode; }
    int32_t GetVideoMappingGpuPreferences() const { return Snapshot()->videoMappingGpuPreferences; }
    int32_t GetVideoMappingGpuAdapterPreference() const { return Snapshot()->videoMappingGpuAdapterPreference; }
    std::wstring GetMirovaneSharedMemoryName() const { return Snapshot()->mirovaneSharedMemoryName; }
    bool GetCuePlayerOn() const { return Snapshot()->cuePlayerOn; }
    bool GetAutoStartCueList() const { return Snapshot()->autoStartCueList; }
    int32_t GetAutoStartCueListIndex() const { return Snapshot()->autoStartCueListIndex; }
    bool GetEnableOpenGLUI() const { return Snapshot()->enableOpenGLUI; }
    bool GetEnableCrashReportUpload() const { return Snapshot()->enableCrashReportUpload; }
    bool GetFadeOutOnPatchChange() const { return Snapshot()->fadeOutOnPatchChange; }

    // The defaults the singleton starts with (also for tests and the dialog's
    // reset).
    static Record MakeDefaults();

protected:
    friend class T_Singleton<Preferences>;
    Preferences();

private:
    std::shared_ptr<const Record> Snapshot() const { return settings_.load(std::memory_order_acquire); }
    void Publish(Record record);
    // Copies the record, lets change edit it and publishes the result when
    // change returns true; whether it did.
    template <typename Change>
    bool Modify(Change change);

    // Hands the engine its output size: the alternative size when both of its
    // sides are set, else the normal one.
    static void ApplyOutputSize(const Record& record);

    std::atomic<std::shared_ptr<const Record>> settings_;
    // Serialises the writers' copy-change-publish steps.
    std::mutex writeMutex_;
    PreferencesNotifier notifier_;
    ProjectorGridStore* gridStore_ = nullptr;
    // What the last Load found that a save must respect (under writeMutex_).
    bool copyBeforeSave_ = false;
    bool refuseSave_ = false;
    std::filesystem::path keptUnreadable_;
};
