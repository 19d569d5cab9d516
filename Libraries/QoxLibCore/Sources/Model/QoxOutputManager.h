#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/intrusive_ptr.hpp>
#include <gsl/span>

#include "GPU/DisplaySettings.h"
#include "GPU/Service/GPULayout.h"
#include "Model/IDService.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputGroup.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "Persistency/Persistent.h"

namespace GPU {
class GPUService;
}

class QoxGeometricCorrectionEditor;
class QoxOutput;
class QoxOutputEditor;
class QoxOutputGroup;
class QoxSamplingEditor;
class QoxSourcePool;
class QoxVirtualScreenSampling;
struct ScreenArrangement;

// The root of a mapping: it owns the output groups and keeps the sampling
// sides of all surfaces in one order.
class QoxOutputManager : public Persistent {
public:
    using Groups = std::map<Qoxuid, QoxOutputGroup*>;

    class GroupManagementNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            uint8_t kind = 0;
            Qoxuid groupId;
            Qoxuid secondGroupId;
            Qoxuid outputId;
        };
    };
    enum : uint8_t { kGroupCreated = 0, kGroupRemoved = 1, kOutputMoved = 2, kSurfacesMoved = 3 };

    class GeneralOptionsNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            uint8_t kind = 0;
            bool value = false;
            float overlayValue = 0.0f;
        };
    };

    class GPULayoutNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            uint8_t kind = 0;
        };
    };

    QoxOutputManager();
    ~QoxOutputManager();
    QoxOutputManager(const QoxOutputManager&) = delete;
    QoxOutputManager& operator=(const QoxOutputManager&) = delete;

    // Holds the service and makes the display settings, the canvas and the editors.
    bool Init(GPU::GPUService* service);
    // The application's periodic tick.
    void Trigger();

    // Displays
    void DisplayHasReconfigured();
    // Rebinds every output to the display of the same identifier and gives
    // every display no output holds a group of its own.
    void RegenerateGPULayout(bool force);
    void NewOutputDetected(const GPU::DisplaySettingsOutputPtr& settings);
    // An output of no group for a display that is absent; null without a layout.
    QoxOutput* CreateNewDisconnectedOutput(const std::string& name, const char* identifierText);
    // The output whose display identifier reads identifierText, and its group.
    void GetGroupOwnerOutput(const char* identifierText, QoxOutputGroup** group, QoxOutput** output) const;
    // A draft group with one placeholder output; returns the group's id.
    Qoxuid CreateDraftOutput();
    GPU::GPULayoutPtr GetGPULayout() const { return layout_; }

    QoxCanvas* GetCanvas() const { return canvas_.get(); }
    boost::intrusive_ptr<GPU::DisplaySettings> GetDisplaySettings() const { return displaySettings_; }
    // The walk goes in ascending unsigned id order.
    Groups::const_iterator GetOutputGroupIteratorBegin() const { return groups_.begin(); }
    Groups::const_iterator GetOutputGroupIteratorEnd() const { return groups_.end(); }
    // The first group still shown in the mapping's order (a loaded
    // document's first group); ids are drawn at random, so the id order is
    // no order of the mapping.
    QoxOutputGroup* GetFirstOutputGroup() const;
    // Gives every group's sampling sides the new canvas aspect.
    void AspectRatioCanvasHasChanged();
    // The surfaces the sampling editor shows now and showed before; none
    // without an editor.
    Qoxuid GetCurrentVirtualScreenSamplingId() const;
    Qoxuid GetPrevVirtualScreenSamplingId() const;
    QoxSamplingEditor* GetSamplingEditor() const { return samplingEditor_.get(); }
    QoxOutputEditor* GetOutputEditor() const { return outputEditor_.get(); }
    QoxGeometricCorrectionEditor* GetGeometricCorrectionEditor() const { return correctionEditor_.get(); }

    // A new group under an id not yet used by another group.
    QoxOutputGroup* CreateOutputGroup(bool draft);
    QoxOutputGroup* GetOutputGroup(Qoxuid id) const;
    Qoxuid CreateNewOutputGroup(bool generateName, bool draft);
    // "Draft Display N" for the smallest N no group has, removed ones included.
    void GenerateEmptyGroupName(std::string& out) const;
    // Soft removal: the group stays until DestroyGroup.
    void RemoveGroup(bool removed, Qoxuid id);
    void DestroyGroup(Qoxuid id);
    void DestroyAllGroups();
    void SetOutputGroupName(Qoxuid id, const std::string& name);
    void SetOutputGroupResolution(Qoxuid id, int width, int height, bool custom, unsigned resolutionIndex);
    void SetOutputGroupScreenMode(Qoxuid id, int mode);
    void SetOutputGroupEnable(Qoxuid id, bool enabled);
    void SetScreenArrangement(Qoxuid id, const ScreenArrangement& arrangement);

    // General options
    void SetForceToBlack(bool on);
    void SetCheckerOverlay(bool on);
    void SetCheckerOverlayValue(float value);
    void SetScreenIdentifiers(bool on);
    void SetWireFrame(bool on);
    void SetMultiSampled(bool on);
    void ShowVirtualScreenNames(bool on);
    void SetFullScreenEditing(bool on);
    void SetFullScreenSelection(bool on);
    void SetFullScreenMouse(bool on);
    void SetAnimationsEnabled(bool on);
    void SetEnableGCTestPatternOutput(bool on);
    bool IsSamplingEditingCropModeEnabled() const;
    void SetSamplingEditingCropMode(bool on);
    bool GetForceToBlack() const { return forceToBlack_; }
    bool GetCheckerOverlay() const { return checkerOverlay_; }
    float GetCheckerOverlayValue() const { return checkerOverlayValue_; }
    bool GetScreenIdentifiers() const { return screenIdentifiers_; }
    bool GetWireFrame() const { return wireframe_; }
    bool GetMultiSampled() const { return multisampled_; }
    bool GetShowVirtualScreenNames() const { return showNames_; }
    bool GetFullScreenEditing() const { return fullScreenEditing_; }
    bool GetFullScreenSelection() const { return fullScreenSelection_; }
    bool GetFullScreenMouse() const { return fullScreenMouse_; }
    bool GetAnimationsEnabled() const { return animations_; }
    bool GetEnableGCTestPatternOutput() const { return gcTestPattern_; }

    void SetSourcePool(QoxSourcePool* pool) { sourcePool_ = pool; }
    QoxSourcePool* GetSourcePool() const { return sourcePool_; }

    GroupManagementNotifier& GetGroupManagementNotifier() { return groupNotifier_; }
    GeneralOptionsNotifier& GetGeneralOptionsNotifier() { return optionsNotifier_; }
    GPULayoutNotifier& GetGPULayoutNotifier() { return layoutNotifier_; }

    void saveContent(PersistentWriter& writer) const override;
    // Never loses the mapping in hand: a refused or failed load leaves it as it was.
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    using IdList = boost::container::small_vector<Qoxuid, 16>;

    // Moving outputs and surfaces between groups; ids naming no group are ignored.
    void OutputChangeGroup(Qoxuid source, Qoxuid output, Qoxuid destination);
    void MergeGroups(Qoxuid source, Qoxuid destination, IdList& movedSurfaces, IdList& movedOutputs);
    void UnMergeGroups(Qoxuid source, Qoxuid destination, IdList& movedSurfaces, IdList& movedOutputs);
    Qoxuid CreateNewVirtualScreen(Qoxuid group, EVIRTSCREENTGEOMTYPE type);
    void DestroyVirtualScreen(Qoxuid group, Qoxuid surface);
    void RemoveVirtualScreen(bool removed, Qoxuid group, Qoxuid surface);
    void RemoveVirtualScreens(bool removed, const std::map<Qoxuid, std::vector<Qoxuid>>& surfacesByGroup);
    void VirtualScreenChangeGroup(Qoxuid source, gsl::span<const Qoxuid> surfaces, Qoxuid destination,
                                  size_t firstIndex);
    void SendGroupModificationNotification(Qoxuid destination, Qoxuid source);

    void GenerateVirtualScreenName(std::string& out) const;
    void GenerateVirtualScreenNameWithID(const std::string& base, std::string& out) const;
    void GenerateVirtualScreenCopyName(const std::string& source, std::string& out) const;

    void AddVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling);
    void RemoveVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling);
    void RemoveVirtualScreenSamplingZOrderOfGroup(Qoxuid groupId);
    const std::vector<QoxVirtualScreenSampling*>& GetSamplingZOrder() const { return samplingOrder_; }

private:
    void sendGroup(uint8_t kind, Qoxuid groupId);
    void sendOption(uint8_t kind, bool value, float overlay = 0.0f);
    bool setOption(bool& field, bool value, uint8_t kind);
    void destroyGroups(const std::vector<Qoxuid>& ids);
    // The groups in hand during a load, with the surfaces taken out of them.
    using Held = std::vector<std::pair<Qoxuid, QoxOutputGroup::HeldSurfaces>>;
    // Restores the groups in hand from their saved elements, gives them their
    // surfaces back and drops the groups a failed load made.
    void putBack(Held& existing, const tinyxml2::XMLElement* held, const std::vector<Qoxuid>& restored);
    void pruneGroups();
    void moveOutput(QoxOutputGroup& from, QoxOutputGroup& to, Qoxuid id, bool aspect);
    // The layout's own display behind a lookup's indices.
    GPU::GPUAdapterOutput* layoutDisplay(int adapterIndex, int outputIndex) const;

    GPU::GPUService* service_ = nullptr;
    boost::intrusive_ptr<GPU::DisplaySettings> displaySettings_;
    GPU::GPULayoutPtr layout_;
    Groups groups_;
    // The groups' ids: a load's groups first, as its document lists them,
    // then the others in the order they were made.
    std::vector<Qoxuid> groupOrder_;
    std::vector<QoxVirtualScreenSampling*> samplingOrder_;
    // During a load: each output in hand and the group it came from.
    std::vector<std::pair<Qoxuid, Qoxuid>> homes_;
    std::unique_ptr<QoxCanvas> canvas_;
    std::unique_ptr<QoxSamplingEditor> samplingEditor_;
    std::unique_ptr<QoxOutputEditor> outputEditor_;
    std::unique_ptr<QoxGeometricCorrectionEditor> correctionEditor_;
    GroupManagementNotifier groupNotifier_;
    GeneralOptionsNotifier optionsNotifier_;
    GPULayoutNotifier layoutNotifier_;
    bool forceToBlack_ = false;
    bool checkerOverlay_ = false;
    float checkerOverlayValue_ = 0.5f;
    bool screenIdentifiers_ = false;
    bool wireframe_ = false;
    bool multisampled_ = false;
    bool showNames_ = true;
    bool fullScreenEditing_ = true;
    bool fullScreenSelection_ = true;
    bool fullScreenMouse_ = false;
    bool animations_ = false;
    QoxSourcePool* sourcePool_ = nullptr;
    bool gcTestPattern_ = false;
};
