#include "UI/Commands/QoxSurfaceCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxDrag.h"
#include "UI/QoxFormWidgets.h"

namespace {

QoxOutputGroup* GroupOf(QoxOutputManager* manager, Qoxuid id)
{
    return manager != nullptr ? manager->GetOutputGroup(id) : nullptr;
}

int SurfaceCount(const QoxOutputGroup& group)
{
    return static_cast<int>(group.GetVirtualScreenOutputs().size());
}

} // namespace

CreateVirtualScreenCommand::CreateVirtualScreenCommand(int32_t commandType, EVIRTSCREENTGEOMTYPE geometry,
                                                       Qoxuid groupId, Qoxuid secondId)
    : commandType_(commandType)
    , geometry_(geometry)
    , groupId_(groupId)
    , secondId_(secondId)
{
    setText(QStringLiteral("Create Surface"));
}

void CreateVirtualScreenCommand::redo()
{
    QoxOutputGroup* group = GroupOf(manager_, groupId_);
    if (group == nullptr)
        return;
    if (created_.IsValid() && group->GetVirtualScreenOutput(created_) != nullptr) {
        group->RemoveVirtualScreen(false, created_);
        return;
    }
    created_ = group->CreateAndInitVirtualScreen(geometry_, geometry_, true);
}

void CreateVirtualScreenCommand::undo()
{
    if (QoxOutputGroup* group = GroupOf(manager_, groupId_); group != nullptr && created_.IsValid())
        group->RemoveVirtualScreen(true, created_);
}

DeleteVirtualScreenSetCommand::DeleteVirtualScreenSetCommand(std::vector<ItemIDInfo> items)
    : items_(std::move(items))
{
    setText(QStringLiteral("Delete Surfaces"));
}

namespace {

std::map<Qoxuid, std::vector<Qoxuid>> ByGroup(const std::vector<ItemIDInfo>& items)
{
    std::map<Qoxuid, std::vector<Qoxuid>> groups;
    for (const ItemIDInfo& item : items)
        groups[item.parentId].push_back(item.itemId);
    return groups;
}

} // namespace

void DeleteVirtualScreenSetCommand::redo()
{
    if (manager_ != nullptr && !items_.empty())
        manager_->RemoveVirtualScreens(true, ByGroup(items_));
}

void DeleteVirtualScreenSetCommand::undo()
{
    if (manager_ != nullptr && !items_.empty())
        manager_->RemoveVirtualScreens(false, ByGroup(items_));
}

CutVirtualScreenCommand::CutVirtualScreenCommand(QList<Qoxuid> groupIds, QList<Qoxuid> surfaceIds)
    : groupIds_(std::move(groupIds))
    , surfaceIds_(std::move(surfaceIds))
{
    setText(QStringLiteral("Cut Surfaces"));
}

void CutVirtualScreenCommand::redo()
{
    auto* data = new QMimeData;
    QList<int32_t> kinds;
    for (int i = 0; i < surfaceIds_.size(); ++i)
        kinds.push_back(ItemIDInfo::kSurface);
    QoxDrag::WriteMimeStruct(*data, kinds, groupIds_, surfaceIds_, false);
    QApplication::clipboard()->setMimeData(data);
    if (manager_ == nullptr)
        return;
    std::map<Qoxuid, std::vector<Qoxuid>> groups;
    for (int i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
        groups[groupIds_[i]].push_back(surfaceIds_[i]);
    manager_->RemoveVirtualScreens(true, groups);
}

void CutVirtualScreenCommand::undo()
{
    if (manager_ != nullptr) {
        std::map<Qoxuid, std::vector<Qoxuid>> groups;
        for (int i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
            groups[groupIds_[i]].push_back(surfaceIds_[i]);
        manager_->RemoveVirtualScreens(false, groups);
    }
    QApplication::clipboard()->clear();
}

DuplicateVirtualScreenCommand::DuplicateVirtualScreenCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup)
    : surfaces_(std::move(surfaces))
    , target_(targetGroup)
{
    setText(QStringLiteral("Duplicate Surfaces"));
}

void DuplicateVirtualScreenCommand::redo()
{
    QoxOutputGroup* target = GroupOf(manager_, target_);
    if (target == nullptr)
        return;
    if (!copies_.empty()) {
        for (const Qoxuid& copy : copies_)
            target->RemoveVirtualScreen(false, copy);
        return;
    }
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(manager_, info.parentId);
        QoxVirtualScreenOutput* original = source != nullptr ? source->GetVirtualScreenOutput(id) : nullptr;
        if (original == nullptr || original->IsRemoved())
            continue;
        const Qoxuid copy = source->CloneAndInitVirtualScreenOutput(id);
        if (!copy.IsValid())
            continue;
        if (!(info.parentId == target_)) {
            const Qoxuid moved[] = {copy};
            manager_->VirtualScreenChangeGroup(info.parentId, moved, target_,
                                               static_cast<size_t>(SurfaceCount(*target)));
        }
        copies_.push_back(copy);
    }
}

void DuplicateVirtualScreenCommand::undo()
{
    if (QoxOutputGroup* target = GroupOf(manager_, target_)) {
        for (const Qoxuid& copy : copies_)
            target->RemoveVirtualScreen(true, copy);
    }
}

MoveVirtualScreenOutputCommand::MoveVirtualScreenOutputCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup)
    : surfaces_(std::move(surfaces))
    , target_(targetGroup)
{
    setText(QStringLiteral("Move Surfaces"));
}

void MoveVirtualScreenOutputCommand::redo()
{
    QoxOutputGroup* target = GroupOf(manager_, target_);
    if (target == nullptr)
        return;
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(manager_, info.parentId);
        if (source == nullptr || source->GetVirtualScreenOutput(id) == nullptr)
            continue;
        source->RemoveVirtualScreen(false, id);
        if (!(info.parentId == target_)) {
            const Qoxuid moved[] = {id};
            manager_->VirtualScreenChangeGroup(info.parentId, moved, target_,
                                               static_cast<size_t>(SurfaceCount(*target)));
        }
    }
}

void MoveVirtualScreenOutputCommand::undo()
{
    QoxOutputGroup* target = GroupOf(manager_, target_);
    if (target == nullptr)
        return;
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(manager_, info.parentId);
        if (source == nullptr || target->GetVirtualScreenOutput(id) == nullptr)
            continue;
        if (!(info.parentId == target_)) {
            const Qoxuid moved[] = {id};
            manager_->VirtualScreenChangeGroup(target_, moved, info.parentId,
                                               static_cast<size_t>(SurfaceCount(*source)));
        }
        source->RemoveVirtualScreen(true, id);
    }
}

MoveVirtualscreenOutputZOrderCommand::MoveVirtualscreenOutputZOrderCommand(Qoxuid groupId, Qoxuid surfaceId,
                                                                           int oldIndex, int newIndex)
    : groupId_(groupId)
    , surfaceId_(surfaceId)
    , oldIndex_(oldIndex)
    , newIndex_(newIndex)
{
    setText(QStringLiteral("Change Surface Order"));
}

void MoveVirtualscreenOutputZOrderCommand::redo()
{
    if (QoxOutputGroup* group = GroupOf(manager_, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, newIndex_, true);
}

void MoveVirtualscreenOutputZOrderCommand::undo()
{
    if (QoxOutputGroup* group = GroupOf(manager_, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, oldIndex_, true);
}

DeleteEmptyOutputGroupCommand::DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree)
    : groupId_(groupId)
    , tree_(tree)
{
    setText(QStringLiteral("Delete Output"));
}

void DeleteEmptyOutputGroupCommand::redo()
{
    QoxOutputGroup* group = GroupOf(manager_, groupId_);
    done_ = false;
    if (group == nullptr)
        return;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        if (surface != nullptr && !surface->IsRemoved())
            return;
    }
    if (tree_ != nullptr)
        tree_->ClearSelection();
    manager_->RemoveGroup(true, groupId_);
    done_ = true;
}

void DeleteEmptyOutputGroupCommand::undo()
{
    if (done_ && manager_ != nullptr)
        manager_->RemoveGroup(false, groupId_);
    done_ = false;
}
