#include "UI/QoxSelectionController.h"

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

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

std::vector<Qoxuid> QoxSelectionController::GetSelectedOutputGroups() const
{
    std::vector<Qoxuid> groups;
    for (const ItemIDInfo& item : items_) {
        if (item.kind == ItemIDInfo::kOutputGroup)
            groups.push_back(item.itemId);
    }
    return groups;
}

Qoxuid QoxSelectionController::GetCurrentOutputGroup() const
{
    Qoxuid group;
    for (const ItemIDInfo& item : items_) {
        const Qoxuid own = item.kind == ItemIDInfo::kOutputGroup ? item.itemId : item.parentId;
        if (group.IsValid() && !(own == group))
            return Qoxuid();
        group = own;
    }
    return group;
}

QoxSelectionController::SelectionType QoxSelectionController::GetSelectionType() const
{
    if (items_.empty())
        return kNothing;
    bool groups = false;
    bool others = false;
    for (const ItemIDInfo& item : items_) {
        (item.kind == ItemIDInfo::kOutputGroup ? groups : others) = true;
    }
    if (groups && others)
        return kMixed;
    return groups ? kOutputGroups : kSurfaces;
}

void QoxSelectionController::SelectAllVirtualScreens(Qoxuid groupId)
{
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    if (group == nullptr)
        return;
    std::vector<ItemIDInfo> items;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        if (surface != nullptr && !surface->IsRemoved())
            items.push_back({surface, id, groupId, ItemIDInfo::kSurface});
    }
    Select(items);
}
