#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderLayerEngine.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_CallbackObserver.h"
#include "System/T_Singleton.h"

// Gives every render layer of the video mapping (each zone's own and the
// groups of zones) a render layer number from 0 to 255, which the layers'
// OUTPUT parameter chooses, and hands the list to the render-layer engine.
// Numbers stay with their layers while zones come and go, and are kept in "Outputs.xml": in the
// mapping folder ("<library>/Mirovane/Outputs.xml") in video-mapping mode,
// else in the library root ("<library>/Outputs.xml"). The root is the one
// the media library settles on, told through the preferences.
//
// Ranges: "All Outputs" 0; surfaces 1 to 199; groups 200 to 249; the
// LED-mapping output 250 and the LED-protocol output 251. 252 to 255 are
// never given out.
//
// Used on the user-interface thread. Observers hear of every change of the
// table (null payload), while the table's lock is held.
class RenderLayerManagerService : public T_Singleton<RenderLayerManagerService>,
                                  public T_CallbackObserver<RenderLayerManagerService>,
                                  public ObservableBase<ObserverSmallVector<16>> {
public:
    static constexpr int32_t kSlotCount = 256;
    static constexpr int32_t kAllOutputsIndex = 0;
    static constexpr int32_t kFirstSurfaceIndex = 1;
    static constexpr int32_t kLastSurfaceIndex = 199;
    static constexpr int32_t kFirstGroupIndex = 200;
    static constexpr int32_t kLastGroupIndex = 249;
    static constexpr int32_t kStrandelIndex = 250;
    static constexpr int32_t kQuorlNetIndex = 251;
    static constexpr int32_t kFirstUnusedIndex = 252;
    // NewGroupId's answer when every id is taken.
    static constexpr uint32_t kNoGroupId = 0xFFFFFFFFu;

    static constexpr const wchar_t* kFileName = L"Outputs.xml";

    ~RenderLayerManagerService() override;

    // Binds the service to the manager; libraryRoot ends with "/". Creates the
    // mapping folder when it is missing. Always true.
    bool Init(RenderLayerManager* manager, const std::wstring& libraryRoot, uint8_t displayOutputMode);
    // Stops following the manager and forgets it.
    void Detach();

    // Gives the manager's new zones their numbers and frees those of zones
    // that went; tells the manager and the observers when anything changed,
    // or always with force.
    void AssignRenderLayers(bool force);

    // Replaces the table by the file of the current mode; false (nothing
    // changed) when it does not load or has no root "Outputs".
    bool Load();
    // Writes the table to the file of the current mode; failure, when given,
    // says why it was not written.
    bool Save(std::string* failure = nullptr) const;
    // Forgets every number.
    void Reset();

    // Moves a zone to a number; a zone that held it moves to the zone's old
    // number. False, without change, for a null zone or a number outside 0 to
    // 251. The caller saves and reassigns afterwards.
    bool SetLayerForSurface(RenderLayer* zone, int32_t index);
    bool GetLayerForSurface(const RenderLayer* zone, int32_t& index) const;
    // The zone at a number, null when free.
    RenderLayer* GetSlot(int32_t index) const;

    const RenderLayerEngine::LayerMap& GetGroups() const noexcept { return groups_; }
    // The zone table: the current video mapping's surfaces by zone id (the
    // reserved outputs are not among them).
    RenderLayerEngine::ZoneMap GetZones() const;
    RenderLayerManager* GetManager() const noexcept { return manager_; }

    // A random id in 0 to 65535 for a group made in the output dialog, drawn
    // until it names no zone and no fixed output.
    uint32_t NewGroupId() const;

    // Unpacks an exported video-mapping project into the mapping folder,
    // made first when the library root is there without it. False (and
    // logged) when the archive or the root is missing, or an entry cannot
    // be written; entries that would land outside the folder are skipped.
    bool ImportMappingArchive(const std::wstring& archivePath);
    // An archive whose files unpack to more than this many bytes is refused
    // before anything is written.
    static constexpr uint64_t kDefaultImportSizeLimit = uint64_t{16} << 30;
    void SetImportSizeLimit(uint64_t bytes) noexcept { importSizeLimit_ = bytes; }

    uint8_t GetDisplayOutputMode() const noexcept { return displayOutputMode_; }
    bool IsLoaded() const noexcept { return loaded_; }
    // Resolved paths.
    std::wstring GetMappingFolder() const;
    std::wstring GetOutputsFile() const;

protected:
    friend class T_Singleton<RenderLayerManagerService>;
    RenderLayerManagerService();

private:
    void OnManagerEvent(Observable* source, ObservableData* data);
    // The three paths under the root (ending with "/"), and the mapping
    // folder when the root is there.
    void TakeLibraryRoot(const std::wstring& libraryRoot);
    // Takes the preferences' root when it is another one.
    void FollowLibraryRoot();
    void LoadOnce();
    // Nothing when the slot is taken.
    bool Assign(RenderLayer* zone, int32_t index);
    int32_t FindFreeIndex(uint32_t id, int32_t first, int32_t last) const;
    void HandSlotsToManager();
    // The render layers of the manager's current display output mode.
    RenderLayerEngine* Engine() const noexcept;
    RenderLayerEngine::LayerMap CurrentGroups() const;

    std::vector<RenderLayerRef> slots_;
    std::map<uint32_t, int32_t> zoneMap_;
    std::set<int32_t> usedIndexes_;
    RenderLayerEngine::LayerMap groups_;
    RenderLayerManager* manager_ = nullptr;
    Observable* managerNotifier_ = nullptr;
    uint64_t importSizeLimit_ = kDefaultImportSizeLimit;
    uint8_t displayOutputMode_ = 0;
    bool loaded_ = false;
    // What the last Load found that a save must respect.
    bool refuseSave_ = false;
    mutable bool copyBeforeSave_ = false;
    std::wstring libraryRoot_;
    std::wstring mappingFolder_;
    std::wstring mappingOutputsFile_;
    std::wstring rootOutputsFile_;
    mutable std::recursive_mutex mutex_;
};
