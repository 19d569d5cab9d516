#pragma once

#include <cstdint>

#include <QListWidget>
#include <QListWidgetItem>

// A row of the sources panel: a group title or a source of the input pool.
// The row's kind is kept in kKindRole.
class QoxSourceItem : public QListWidgetItem {
public:
    static constexpr int kKindRole = Qt::UserRole + 1000;
    enum Kind : int { kTitle = 0, kImage = 1, kExternalApplication = 2 };

    QoxSourceItem(uint64_t sourceId, Kind kind, const QString& text, QListWidget* list);
    ~QoxSourceItem() override = default;

    uint64_t GetSourceId() const { return sourceId_; }
    Kind GetKind() const { return static_cast<Kind>(data(kKindRole).toInt()); }

private:
    uint64_t sourceId_;
};

// "Images" or "Applications": drawn by the delegate, neither selectable nor enabled.
class QoxSourceTitleItem final : public QoxSourceItem {
public:
    QoxSourceTitleItem(const QString& text, QListWidget* list);
};

class QoxSourceImageItem final : public QoxSourceItem {
public:
    QoxSourceImageItem(uint64_t sourceId, const QString& text, QListWidget* list);
};

class QoxSourceExternalApplicationItem final : public QoxSourceItem {
public:
    QoxSourceExternalApplicationItem(uint64_t sourceId, const QString& text, QListWidget* list);
};

// The form's "sourceList".
class QoxSourceList : public QListWidget {
public:
    explicit QoxSourceList(QWidget* parent = nullptr) : QListWidget(parent) {}
    QoxSourceItem* GetItemFromModelIndex(const QModelIndex& index) const
    {
        return dynamic_cast<QoxSourceItem*>(itemFromIndex(index));
    }
};
