/*
 * Declares the map from unique id to canvas item and model index that the scene uses for its
 * lookups.
 */
#pragma once

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>

#include <cstdint>
#include <map>
#include <memory>

class MappingObject;
class MappingRectangle;
class MappingTemplate;

// The scene's registry of canvas items by unique id, in ascending id.
class QUORLMapEditorController {
public:
    struct Entry {
        // Not owned: the item must be taken out of the registry when it is deleted.
        MappingObject* item = nullptr;
        int64_t uniqueId = -1;
        int type = 0;
        // Persistent, so it follows its row when the model moves or removes rows.
        QPersistentModelIndex index;
    };

    void AddNewRectangle(MappingRectangle* item, const QPersistentModelIndex& index, int64_t uniqueId);
    void AddNewTemplate(MappingTemplate* item, const QPersistentModelIndex& index, int64_t uniqueId);
    void RemoveRectangle(int64_t uniqueId);
    QPersistentModelIndex GetModelIndex(int64_t uniqueId) const;
    MappingObject* GetItem(int64_t uniqueId) const;
    void GetAllObjectIndexes(QList<QModelIndex>& indexes) const;
    void GetSelectedObjectIndexes(QList<QModelIndex>& indexes) const;
    // A live view of the map: removing an entry while walking it can invalidate the iterator.
    const std::map<int64_t, std::unique_ptr<Entry>>& Entries() const noexcept { return entries_; }

private:
    void Add(MappingObject* item, int type, const QPersistentModelIndex& index, int64_t uniqueId);
    void Collect(QList<QModelIndex>& indexes, bool selectedOnly) const;
    std::map<int64_t, std::unique_ptr<Entry>> entries_;
};
