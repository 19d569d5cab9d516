#pragma once

#include <QList>
#include <QModelIndex>
#include <QObject>

#include <cstdint>
#include <string>

#include "Devices/Positions.h"
#include "UI/QUORLMapEditorScene.h"

class DeviceListProxy;
class DeviceManager;
class MappedObjectListProxy;
class PreviewWindow;
class QuorlForceLEDGroupWidget;
class QuorlForceNode;
class Ui_QUORLMMain;

// Drives the inspector panel: which page shows, the fields of the objects
// selected on the canvas or in the lists, kept in step with the device
// model, and the group editors of a selected configurable node. It changes
// nothing itself: the main window turns the fields' edits into commands.
class QUORLInspectorController : public QObject {
    Q_OBJECT
public:
    QUORLInspectorController();
    ~QUORLInspectorController() override;

    void Init(Ui_QUORLMMain* form, DeviceListProxy* deviceListProxy, MappedObjectListProxy* mappedObjectProxy,
              DeviceManager* devices, PreviewWindow* preview, QUORLMapEditorScene* scene);

    // After every selection change; count is the canvas's selected objects.
    void UpdateInspectorSelection(selectionEvent event, unsigned int count);
    void InitInspectorValues(bool multi, const QModelIndex& object);
    void UpdateInspectorClearSelection();
    void SetQuorlForceNodeSelection(const QuorlForceNode& node);
    void UpdateQuorlForceNodeSelection(const QuorlForceNode& node);
    bool fitsExistingQuorlForceNodeWidgets(const QuorlForceNode& node) const;
    void SetUseCenterForPosition(bool on);
    // The typed position; half a pixel more while the field shows ".5".
    float getXValue() const;
    float getYValue() const;

    const QList<QuorlForceLEDGroupWidget*>& GroupEditors() const noexcept { return groupEditors_; }
    const QModelIndex& CurrentObject() const noexcept { return currentObject_; }
    bool IsMultiSelection() const noexcept { return multi_; }

public slots:
    void UpdateInspectorXY(qint64 uniqueId, const CenterPosition& position);
    void UpdateInspectorXY(qint64 uniqueId, const FirstCellPosition& position);
    void UpdateInspectorMapSize(qint64 uniqueId, float width, float height);
    void UpdateInspectorFlipState(qint64 uniqueId, int axis, bool state);
    void UpdateInspectorRotation(qint64 uniqueId, float degrees);

signals:
    void notifyQuorlForceNodeGroupProtocolChanaged(unsigned int group, unsigned int formatId);
    void notifyGroupLEDComponentOrderChanged(unsigned int group, const std::string& order);
    void notifyQuorlForceNodeOutputLengthChanged(unsigned int group, unsigned int groupOutput, unsigned int output,
                                                 unsigned int length);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The update slots act for the one object shown alone on the canvas.
    bool Follows(qint64 uniqueId) const;
    void BlockFields(bool blocked);

    Ui_QUORLMMain* form_ = nullptr;
    DeviceListProxy* deviceListProxy_ = nullptr;
    MappedObjectListProxy* mappedObjectProxy_ = nullptr;
    DeviceManager* devices_ = nullptr;
    PreviewWindow* preview_ = nullptr;
    QUORLMapEditorScene* scene_ = nullptr;
    bool multi_ = false;
    bool shown_ = false;
    QList<QuorlForceLEDGroupWidget*> groupEditors_;
    bool useCenter_ = false;
    QModelIndex currentObject_;
};
