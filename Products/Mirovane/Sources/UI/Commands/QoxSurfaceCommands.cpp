#include "UI/Commands/QoxSurfaceCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <tinyxml2.h>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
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
    setText(QObject::tr(commandType == 1 ? "Create Virtual Screen" : "Delete Virtual Screen"));
}

void CreateVirtualScreenCommand::redo()
{
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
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
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_); group != nullptr && created_.IsValid())
        group->RemoveVirtualScreen(true, created_);
}

DeleteVirtualScreenSetCommand::DeleteVirtualScreenSetCommand(std::vector<ItemIDInfo> items)
    : items_(std::move(items))
{
    setText(QObject::tr("Delete Virtual Screen(s)"));
}

namespace {

std::map<Qoxuid, std::vector<Qoxuid>> ByGroup(const std::vector<ItemIDInfo>& items)
{
    std::map<Qoxuid, std::vector<Qoxuid>> groups;
    for (const ItemIDInfo& item : items)
        groups[item.parentId].push_back(item.id);
    return groups;
}

} // namespace

DeleteVirtualScreenSetCommand::~DeleteVirtualScreenSetCommand()
{
    if (!inForce_ || outputManager == nullptr)
        return;
    for (const ItemIDInfo& item : items_) {
        QoxOutputGroup* group = outputManager->GetOutputGroup(item.parentId);
        const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(item.id) : nullptr;
        if (surface != nullptr && surface->IsRemoved())
            group->DestroyVirtualScreen(item.id);
    }
}

void DeleteVirtualScreenSetCommand::redo()
{
    if (outputManager != nullptr && !items_.empty())
        outputManager->RemoveVirtualScreens(true, ByGroup(items_));
    inForce_ = true;
}

void DeleteVirtualScreenSetCommand::undo()
{
    if (outputManager != nullptr && !items_.empty())
        outputManager->RemoveVirtualScreens(false, ByGroup(items_));
    inForce_ = false;
}

CutVirtualScreenCommand::CutVirtualScreenCommand(std::vector<Qoxuid> groupIds, std::vector<Qoxuid> surfaceIds)
    : groupIds_(std::move(groupIds))
    , surfaceIds_(std::move(surfaceIds))
{
    setText(QObject::tr("Cut Surface(s)"));
}

void CutVirtualScreenCommand::redo()
{
    auto* data = new QMimeData;
    const std::vector<int> kinds(surfaceIds_.size(), ITEM_VS_OUTPUT);
    QoxDrag::WriteMimeStruct(kinds, groupIds_, surfaceIds_, false, *data);
    QApplication::clipboard()->setMimeData(data);
    if (outputManager == nullptr)
        return;
    std::map<Qoxuid, std::vector<Qoxuid>> groups;
    for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
        groups[groupIds_[i]].push_back(surfaceIds_[i]);
    outputManager->RemoveVirtualScreens(true, groups);
}

void CutVirtualScreenCommand::undo()
{
    if (outputManager != nullptr) {
        std::map<Qoxuid, std::vector<Qoxuid>> groups;
        for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
            groups[groupIds_[i]].push_back(surfaceIds_[i]);
        outputManager->RemoveVirtualScreens(false, groups);
    }
    QApplication::clipboard()->clear();
}

DuplicateVirtualScreenCommand::DuplicateVirtualScreenCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup)
    : surfaces_(std::move(surfaces))
    , target_(targetGroup)
{
    setText(QObject::tr("Duplicate Surface"));
}

void DuplicateVirtualScreenCommand::redo()
{
    QoxOutputGroup* target = GroupOf(outputManager, target_);
    if (target == nullptr)
        return;
    if (!copies_.empty()) {
        for (const Qoxuid& copy : copies_)
            target->RemoveVirtualScreen(false, copy);
        return;
    }
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(outputManager, info.parentId);
        QoxVirtualScreenOutput* original = source != nullptr ? source->GetVirtualScreenOutput(id) : nullptr;
        if (original == nullptr || original->IsRemoved())
            continue;
        const Qoxuid copy = source->CloneAndInitVirtualScreenOutput(id);
        if (!copy.IsValid())
            continue;
        if (!(info.parentId == target_)) {
            const Qoxuid moved[] = {copy};
            outputManager->VirtualScreenChangeGroup(info.parentId, moved, target_,
                                               static_cast<size_t>(SurfaceCount(*target)));
        }
        copies_.push_back(copy);
    }
}

void DuplicateVirtualScreenCommand::undo()
{
    if (QoxOutputGroup* target = GroupOf(outputManager, target_)) {
        for (const Qoxuid& copy : copies_)
            target->RemoveVirtualScreen(true, copy);
    }
}

MoveVirtualScreenOutputCommand::MoveVirtualScreenOutputCommand(QoxSurfaceMap surfaces, Qoxuid targetGroup)
    : surfaces_(std::move(surfaces))
    , target_(targetGroup)
{
}

void MoveVirtualScreenOutputCommand::redo()
{
    QoxOutputGroup* target = GroupOf(outputManager, target_);
    if (target == nullptr)
        return;
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(outputManager, info.parentId);
        if (source == nullptr || source->GetVirtualScreenOutput(id) == nullptr)
            continue;
        source->RemoveVirtualScreen(false, id);
        if (!(info.parentId == target_)) {
            const Qoxuid moved[] = {id};
            outputManager->VirtualScreenChangeGroup(info.parentId, moved, target_,
                                               static_cast<size_t>(SurfaceCount(*target)));
        }
    }
}

void MoveVirtualScreenOutputCommand::undo()
{
    QoxOutputGroup* target = GroupOf(outputManager, target_);
    if (target == nullptr)
        return;
    for (const auto& [id, info] : surfaces_) {
        QoxOutputGroup* source = GroupOf(outputManager, info.parentId);
        if (source == nullptr || target->GetVirtualScreenOutput(id) == nullptr)
            continue;
        if (!(info.parentId == target_)) {
            const Qoxuid moved[] = {id};
            outputManager->VirtualScreenChangeGroup(target_, moved, info.parentId,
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
    setText(QObject::tr("Change Surface Order"));
}

void MoveVirtualscreenOutputZOrderCommand::redo()
{
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, newIndex_, true);
}

void MoveVirtualscreenOutputZOrderCommand::undo()
{
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, oldIndex_, true);
}

DeleteEmptyOutputGroupCommand::DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree)
    : groupId_(groupId)
    , tree_(tree)
{
}

void DeleteEmptyOutputGroupCommand::redo()
{
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
    done_ = false;
    if (group == nullptr)
        return;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        if (surface != nullptr && !surface->IsRemoved())
            return;
    }
    if (tree_ != nullptr)
        tree_->ClearSelection();
    outputManager->RemoveGroup(true, groupId_);
    done_ = true;
}

void DeleteEmptyOutputGroupCommand::undo()
{
    if (done_ && outputManager != nullptr)
        outputManager->RemoveGroup(false, groupId_);
    done_ = false;
}
