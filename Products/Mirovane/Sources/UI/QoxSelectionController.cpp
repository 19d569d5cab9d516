#include "UI/QoxSelectionController.h"

void QoxSelectionController::Select(const std::vector<ItemIDInfo>& items)
{
    items_ = items;
    SelectionNotifier::Data data;
    data.kind = items_.empty() ? SelectionNotifier::Data::kDeselectedAll : SelectionNotifier::Data::kSelected;
    for (const ItemIDInfo& item : items_) {
        if (item.kind == ItemIDInfo::kSurface)
            data.outputs.push_back(item);
        else if (item.kind == ItemIDInfo::kSurfaceSampling)
            data.samplings.push_back(item);
    }
    notifier_.NotifyObservers(&data);
}

void QoxSelectionController::DeselectAll() { Select({}); }

QoxSelectionController::ItemMap QoxSelectionController::collect(ItemIDInfo::Kind kind) const
{
    ItemMap map;
    for (const ItemIDInfo& item : items_) {
        if (item.kind == kind)
            map.emplace(item.itemId, item);
    }
    return map;
}

std::vector<VGAItem> QoxSelectionController::pairs(ItemIDInfo::Kind kind) const
{
    std::vector<VGAItem> result;
    for (const auto& [id, item] : collect(kind))
        result.push_back({item.parentId, item.itemId});
    return result;
}
