#pragma once

#include <map>
#include <span>

#include "Engine/GraphData/GraphSelection.h"
#include "Framework/Observable.h"
#include "Framework/ObservableData.h"
#include "Framework/T_CallbackObserver.h"
#include "UI/ItemIDInfo.h"

class QoxDisplaySelectionWidget;
class QoxOutputInspectorController;
class QoxOutputManager;
class QoxSoftEdgeInspectorController;
class QoxSoftEdgeSelectionController;
struct SRubberBand;

// The classification of a whole selection.
enum ESELECTIONTYPE : int32_t {
    SELECTION_VS_OUTPUT = 0,
    SELECTION_VS_SAMPLING = 1,
    SELECTION_OUTPUT_GROUP = 2,
    SELECTION_OUTPUT = 3,
    SELECTION_MIXED = 4,
    SELECTION_NONE = 5,
};

// The one place that knows what is selected in the editor. Every view hands
// its picks here; the selection is classified, the two editors follow it and
// every observer hears of it through one synchronous notification.
class QoxSelectionController : public T_CallbackObserver<QoxSelectionController>, public GraphSelection {
public:
    class SelectionNotifier : public Observable {
    public:
        // The engine's part of it (GraphSelectionNotice) is filled from the
        // lists below as it is sent.
        class Data : public GraphSelectionNotice {
        public:
            ESELECTIONTYPE type = SELECTION_NONE;
            ItemIDInfoList items;
            ItemIDInfoList vsOutputs;
            // The selected sampling sides, then those added for output sides
            // when the producer asked for them.
            ItemIDInfoList vsSamplings;
        };
    };
    using ItemMap = std::map<Qoxuid, ItemIDInfo>;
    using GroupList = boost::container::small_vector<Qoxuid, 128>;

    QoxSelectionController() = default;
    ~QoxSelectionController() override;
    QoxSelectionController(const QoxSelectionController&) = delete;
    QoxSelectionController& operator=(const QoxSelectionController&) = delete;

    // The four panels are kept for their owners and not used here.
    bool Init(QoxOutputInspectorController* outputInspector, QoxDisplaySelectionWidget* displaySelection,
              QoxSoftEdgeSelectionController* softEdgeSelection, QoxSoftEdgeInspectorController* softEdgeInspector,
              QoxOutputManager* manager);

    // Producers; each replaces the selection and notifies.
    void GraphicalEditorSelectionChanged(std::span<const ItemIDInfo> first, std::span<const ItemIDInfo> second);
    void TreeSelectionChanged(std::span<ItemIDInfo> items);
    void IdentifierWidgetSelectionChanged(std::span<const ItemIDInfo> items);
    void DisplaySelectorWidgetSelectionChanged(ItemIDInfo item);
    void SelectAllVirtualScreens(Qoxuid groupId);

    const ItemIDInfoList& GetSelectedItems() const { return items_; }
    const GroupList& GetSelectedOutputGroups() const { return groups_; }
    const ItemMap& GetSelectedVirtualScreenOutputs() const { return outputs_; }
    const ItemMap& GetSelectedVirtualScreenSampling() const { return samplings_; }
    // 0 without a selection, else the first item's group.
    Qoxuid GetCurrentOutputGroup() const;
    ESELECTIONTYPE GetSelectionType() const { return type_; }
    void GetPossibleZorderOperationsForSelection(bool& canMoveUp, bool& canMoveDown) const;
    SelectionNotifier& GetSelectionNotifier() { return notifier_; }
    Observable& GetSelectionChangeNotifier() override { return notifier_; }

    // The boxes drawn around a multiple selection in the two editors.
    void RecalcMultiSelectionBoxes();
    // The number of surfaces of the map that went into the box; a filter of
    // a group id leaves out the surfaces of other groups.
    static int recalcMultiSelAABBBox(SRubberBand& box, const ItemMap& surfaces, const Qoxuid* groupFilter);

    std::vector<VGAItem> GetSelectedOutputSurfaces() const override { return pairs(outputs_); }
    std::vector<VGAItem> GetSelectedSamplingSurfaces() const override { return pairs(samplings_); }

private:
    void SelectionChanged(std::span<const ItemIDInfo> first, std::span<const ItemIDInfo> second,
                          bool addSamplingSides);
    void externalSelectionChangedForEditors(Observable& observable, ObservableData* data);
    static std::vector<VGAItem> pairs(const ItemMap& map);

    ItemIDInfoList items_;
    GroupList groups_;
    ItemMap outputs_;
    ItemMap samplings_;
    ESELECTIONTYPE type_ = SELECTION_NONE;
    QoxOutputManager* manager_ = nullptr;
    QoxOutputInspectorController* outputInspector_ = nullptr;
    QoxDisplaySelectionWidget* displaySelection_ = nullptr;
    QoxSoftEdgeSelectionController* softEdgeSelection_ = nullptr;
    QoxSoftEdgeInspectorController* softEdgeInspector_ = nullptr;
    SelectionNotifier notifier_;
};
