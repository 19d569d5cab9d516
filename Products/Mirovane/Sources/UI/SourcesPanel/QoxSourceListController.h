#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

#include "Framework/T_CallbackObserver.h"

class QListWidgetItem;
class QSettings;
class QoxInputSourcePool;
class QoxOutputManager;
class QoxSourceItem;
class QoxSourceTitleItem;
class SourceListItemDelegate;
class Ui_QoxMainWindow;
namespace Ui {
class QoxMainWindow;
}

// Fills and drives the sources panel from the input source pool's notices:
// the "Images" and "Applications" groups, the newest row of each first.
class QoxSourceListController : public QObject, public T_CallbackObserver<QoxSourceListController> {
    Q_OBJECT

public:
    static constexpr const char* kAddSourcePathKey = "AddSourcePath";

    QoxSourceListController();
    ~QoxSourceListController() override;
    QoxSourceListController(const QoxSourceListController&) = delete;
    QoxSourceListController& operator=(const QoxSourceListController&) = delete;

    void Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxInputSourcePool* pool);
    // Without settings, the toolkit's default settings for the call.
    void ReadSettings(QSettings* settings);
    void WriteSettings(QSettings* settings);
    void CloseImageClicked(bool clicked, QoxSourceItem* item);
    void InsertImageSourceItem(uint32_t id, const QString& name);
    void InsertExternalSourceItem(uint32_t id, const QString& name);
    QoxSourceItem* GetSourceItem(uint64_t id) const;
    void MoveItemsDown(int row);
    const QString& GetLastFolder() const { return lastFolder_; }
    // Adds the files as images in order; reports each that cannot be read.
    void LoadImageFiles(const QStringList& files);

public slots:
    void LoadSourceClicked();
    void ItemDoubleClicked(QListWidgetItem* item);

private:
    void QoxInputSourcePool_Update(Observable& observable, ObservableData* data);

    Ui_QoxMainWindow* form_ = nullptr;
    SourceListItemDelegate* delegate_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxInputSourcePool* pool_ = nullptr;
    QString lastFolder_;
    QoxSourceTitleItem* applications_ = nullptr;
    QoxSourceTitleItem* images_ = nullptr;
};
