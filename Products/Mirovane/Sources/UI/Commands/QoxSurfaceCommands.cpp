#include "UI/Commands/QoxSurfaceCommands.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <tinyxml2.h>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxDrag.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"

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
                                                       Qoxuid groupId, Qoxuid surfaceId)
    : commandType_(commandType)
    , groupId_(groupId)
    , surfaceId_(commandType == kCreate ? Qoxuid() : surfaceId)
    , exists_(commandType == kDelete)
    , geometry_(geometry)
{
    if (commandType == kCreate)
        setText(QObject::tr("Create Virtual Screen"));
    else if (commandType == kDelete)
        setText(QObject::tr("Delete Virtual Screen"));
}

CreateVirtualScreenCommand::~CreateVirtualScreenCommand()
{
    // Destroyed only while this command holds the surface removed.
    const bool deletionInForce = commandType_ == kDelete && removedOnce_ && !undone_;
    const bool creationUndone = commandType_ == kCreate && exists_ && undone_;
    if ((deletionInForce || creationUndone) && outputManager != nullptr)
        outputManager->DestroyVirtualScreen(groupId_, surfaceId_);
}

void CreateVirtualScreenCommand::redo()
{
    if (commandType_ == kCreate)
        createStep();
    else if (commandType_ == kDelete)
        removeStep();
    undone_ = false;
}

void CreateVirtualScreenCommand::undo()
{
    if (commandType_ == kCreate)
        removeStep();
    else if (commandType_ == kDelete)
        createStep();
    undone_ = true;
}

void CreateVirtualScreenCommand::createStep()
{
    if (outputManager == nullptr)
        return;
    if (mainWindow != nullptr && mainWindow->IsMaxNbOfVirtualScreensReached())
        return;
    if (exists_) {
        outputManager->RemoveVirtualScreen(false, groupId_, surfaceId_);
    } else {
        surfaceId_ = outputManager->CreateNewVirtualScreen(groupId_, geometry_);
        if (!surfaceId_.IsValid())
            return;
        exists_ = true;
    }
    if (mainWindow != nullptr) {
        mainWindow->ClearItemSelection();
        mainWindow->SelectVirtualScreenOutput(surfaceId_);
    }
}

void CreateVirtualScreenCommand::removeStep()
{
    if (outputManager == nullptr || !exists_)
        return;
    Qoxuid above(0);
    if (mainWindow != nullptr) {
        mainWindow->ClearItemSelection();
        above = mainWindow->GetTreeItemAbove(surfaceId_);
    }
    outputManager->RemoveVirtualScreen(true, groupId_, surfaceId_);
    removedOnce_ = true;
    if (mainWindow == nullptr)
        return;
    if (above == Qoxuid(0))
        mainWindow->SelectOutputGroup(groupId_);
    else
        mainWindow->SelectVirtualScreenOutput(above);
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

CutVirtualScreenCommand::~CutVirtualScreenCommand()
{
    if (!inForce_ || outputManager == nullptr)
        return;
    bool destroyed = false;
    for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i) {
        QoxOutputGroup* group = outputManager->GetOutputGroup(groupIds_[i]);
        const QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(surfaceIds_[i]) : nullptr;
        if (surface == nullptr || !surface->IsRemoved())
            continue;
        outputManager->DestroyVirtualScreen(groupIds_[i], surfaceIds_[i]);
        destroyed = true;
    }
    // The record would name destroyed surfaces.
    if (destroyed && undoService != nullptr && undoService->currentCutCommand == this)
        clearOwnClipboard();
}

void CutVirtualScreenCommand::clearOwnClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    if (held != nullptr && held->text() == record_)
        clipboard->clear(QClipboard::Clipboard);
}

void CutVirtualScreenCommand::redo()
{
    auto* data = new QMimeData;
    const std::vector<int> kinds(surfaceIds_.size(), ITEM_VS_OUTPUT);
    QoxDrag::WriteMimeStruct(kinds, groupIds_, surfaceIds_, false, *data);
    record_ = data->text();
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    if (outputManager == nullptr)
        return;
    if (mainWindow != nullptr)
        mainWindow->ClearItemSelection();
    for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
        outputManager->RemoveVirtualScreen(true, groupIds_[i], surfaceIds_[i]);
    if (mainWindow != nullptr)
        mainWindow->SelectFirstOutputGroup();
    inForce_ = true;
}

void CutVirtualScreenCommand::undo()
{
    if (outputManager != nullptr) {
        for (size_t i = 0; i < surfaceIds_.size() && i < groupIds_.size(); ++i)
            outputManager->RemoveVirtualScreen(false, groupIds_[i], surfaceIds_[i]);
    }
    clearOwnClipboard();
    inForce_ = false;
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
    if (mainWindow != nullptr)
        mainWindow->SelectVirtualScreenOutput(surfaceId_);
}

void MoveVirtualscreenOutputZOrderCommand::undo()
{
    if (QoxOutputGroup* group = GroupOf(outputManager, groupId_))
        group->MoveVirtualScreenOutputZOrder(surfaceId_, oldIndex_, true);
    if (mainWindow != nullptr)
        mainWindow->SelectVirtualScreenOutput(surfaceId_);
}

DeleteEmptyOutputGroupCommand::DeleteEmptyOutputGroupCommand(Qoxuid groupId, QoxOutputTree* tree)
    : groupId_(groupId)
    , tree_(tree)
{
}

DeleteEmptyOutputGroupCommand::~DeleteEmptyOutputGroupCommand()
{
    if (!deleted_ || GroupOf(outputManager, groupId_) == nullptr)
        return;
    for (const Qoxuid& surface : removedSurfaces_)
        outputManager->DestroyVirtualScreen(groupId_, surface);
    outputManager->DestroyGroup(groupId_);
}

void DeleteEmptyOutputGroupCommand::redo()
{
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
    if (group == nullptr)
        return;
    removedSurfaces_.clear();
    // The map is ordered by surface id.
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        if (surface == nullptr || surface->IsRemoved())
            continue;
        removedSurfaces_.push_back(id);
        group->RemoveVirtualScreen(true, id);
    }
    outputManager->RemoveGroup(true, groupId_);
    deleted_ = true;
}

void DeleteEmptyOutputGroupCommand::undo()
{
    QoxOutputGroup* group = GroupOf(outputManager, groupId_);
    if (group == nullptr)
        return;
    outputManager->RemoveGroup(false, groupId_);
    for (const Qoxuid& surface : removedSurfaces_)
        group->RemoveVirtualScreen(false, surface);
    deleted_ = false;
}
