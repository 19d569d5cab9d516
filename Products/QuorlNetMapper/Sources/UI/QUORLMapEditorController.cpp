/*
 * Keeps one entry per unique id, with the canvas item, its kind and its model index, so that the
 * scene can go from an id to either. The scene adds an entry when it creates an item and removes
 * it when it deletes one. The entries belong to the map, the items do not.
 */
#include "UI/QUORLMapEditorController.h"

#include "UI/MappingObject.h"

void QUORLMapEditorController::Add(MappingObject* item, int type, const QPersistentModelIndex& index, int64_t uniqueId)
{
    // A second registration under a known id keeps the first.
    if (entries_.count(uniqueId) != 0) {
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->item = item;
    entry->uniqueId = uniqueId;
    entry->type = type;
    entry->index = index;
    entries_.emplace(uniqueId, std::move(entry));
}

void QUORLMapEditorController::AddNewRectangle(MappingRectangle* item, const QPersistentModelIndex& index,
                                               int64_t uniqueId)
{
    Add(item, kMapObjectDevice, index, uniqueId);
}

void QUORLMapEditorController::AddNewTemplate(MappingTemplate* item, const QPersistentModelIndex& index,
                                              int64_t uniqueId)
{
    Add(item, kMapObjectTemplate, index, uniqueId);
}

// Drops only the entry; the caller deletes the item. An unknown id is ignored.
void QUORLMapEditorController::RemoveRectangle(int64_t uniqueId) { entries_.erase(uniqueId); }

QPersistentModelIndex QUORLMapEditorController::GetModelIndex(int64_t uniqueId) const
{
    const auto it = entries_.find(uniqueId);
    // An unknown id gives an invalid index, which callers test with isValid().
    return it == entries_.end() ? QPersistentModelIndex() : it->second->index;
}

MappingObject* QUORLMapEditorController::GetItem(int64_t uniqueId) const
{
    const auto it = entries_.find(uniqueId);
    return it == entries_.end() ? nullptr : it->second->item;
}

void QUORLMapEditorController::Collect(QList<QModelIndex>& indexes, bool selectedOnly) const
{
    for (const auto& [id, entry] : entries_) {
        // The cast holds because only AddNewRectangle registers this type. Devices assigned to a
        // template are left out of the list, even when selected.
        if (entry->type == kMapObjectDevice && static_cast<MappingRectangle*>(entry->item)->IsAssigned()) {
            continue;
        }
        if (selectedOnly && !entry->item->isSelected()) {
            continue;
        }
        indexes.append(entry->index);
    }
}

void QUORLMapEditorController::GetAllObjectIndexes(QList<QModelIndex>& indexes) const { Collect(indexes, false); }

void QUORLMapEditorController::GetSelectedObjectIndexes(QList<QModelIndex>& indexes) const { Collect(indexes, true); }
