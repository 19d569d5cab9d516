#pragma once

#include <map>
#include <vector>

#include "Engine/GraphData/GraphSelection.h"
#include "Framework/Observable.h"
#include "Framework/ObservableData.h"
#include "UI/ItemIDInfo.h"

class QoxOutputManager;

// The editor's selection: which surfaces are selected in the output view and
// in the sampling view, announced on every change.
class QoxSelectionController : public GraphSelection {
public:
    class SelectionNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            enum Kind : int32_t { kSelected = 0, kDeselectedAll = 2 };
            int32_t kind = kSelected;
            std::vector<ItemIDInfo> outputs;
            std::vector<ItemIDInfo> samplings;
        };
    };
    using ItemMap = std::map<Qoxuid, ItemIDInfo>;
    enum SelectionType : int32_t { kNothing = 0, kSurfaces = 1, kOutputGroups = 2, kMixed = 3 };

    // The model whose groups SelectAllVirtualScreens walks; not owned.
    void SetOutputManager(QoxOutputManager* manager) { manager_ = manager; }

    // Replaces the selection; items of other kinds than surfaces are kept
    // in the selection order only.
    void Select(const std::vector<ItemIDInfo>& items);
    void DeselectAll();

    const std::vector<ItemIDInfo>& GetSelectedItems() const { return items_; }
    ItemMap GetSelectedVirtualScreenOutputs() const { return collect(ItemIDInfo::kSurface); }
    ItemMap GetSelectedVirtualScreenSampling() const { return collect(ItemIDInfo::kSurfaceSampling); }
    SelectionNotifier& GetSelectionNotifier() { return notifier_; }
    // The selected groups' ids in selection order.
    std::vector<Qoxuid> GetSelectedOutputGroups() const;
    // The group of the selection when all selected items lie in one group
    // (or are that group); none otherwise.
    Qoxuid GetCurrentOutputGroup() const;
    SelectionType GetSelectionType() const;
    // Selects every surface of the group that is not marked removed.
    void SelectAllVirtualScreens(Qoxuid groupId);

    std::vector<VGAItem> GetSelectedOutputSurfaces() const override { return pairs(ItemIDInfo::kSurface); }
    std::vector<VGAItem> GetSelectedSamplingSurfaces() const override { return pairs(ItemIDInfo::kSurfaceSampling); }

private:
    ItemMap collect(ItemIDInfo::Kind kind) const;
    std::vector<VGAItem> pairs(ItemIDInfo::Kind kind) const;

    std::vector<ItemIDInfo> items_;
    SelectionNotifier notifier_;
    QoxOutputManager* manager_ = nullptr;
};
