#include "UI/QUORLMapEditorScene.h"

#include <QAction>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QUndoStack>

#include "Devices/DeviceManager.h"
#include "Editor/MapEditorInfo.h"
#include "UI/GeometryCommands.h"
#include "UI/GraphCanvas.h"
#include "UI/MappingObject.h"

QUORLMapEditorScene::QUORLMapEditorScene(QObject* parent)
    : QGraphicsScene(parent)
{
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

QUORLMapEditorScene::~QUORLMapEditorScene()
{
    // Items leave quietly: nobody listens to their selection any more.
    for (MappingObject* object : MappingObjects()) {
        object->MuteReports();
    }
    clear();
}

void QUORLMapEditorScene::Init(QWidget* mainWindow, MapEditorInfo* info, DeviceManager* devices, QPixmap* pattern,
                               QUndoStack* stack, QSortFilterProxyModel* deviceListProxy)
{
    mainWindow_ = mainWindow;
    info_ = info;
    devices_ = devices;
    stack_ = stack;
    deviceListProxy_ = deviceListProxy;
    canvas_ = new GraphCanvas(info, devices, pattern);
    canvas_->setZValue(-2.0);
    addItem(canvas_);
    foreground_ = new GraphForeground(info, devices);
    foreground_->hide();
    foreground_->setZValue(2.0);
    addItem(foreground_);
}

void QUORLMapEditorScene::ConnectDeleteAction(QAction* action)
{
    connect(action, &QAction::triggered, this, &QUORLMapEditorScene::RemoveSelectedRectangle, Qt::UniqueConnection);
}

void QUORLMapEditorScene::ConnectModel(DeviceModel* model)
{
    const auto unique = Qt::UniqueConnection;
    connect(model, &DeviceModel::deviceChangeCentreXY, this, &QUORLMapEditorScene::SetCentreXYItem, unique);
    connect(model, &DeviceModel::deviceChangeMapSize, this, &QUORLMapEditorScene::SetSizeItem, unique);
    connect(model, &DeviceModel::deviceChangeSelection, this, &QUORLMapEditorScene::SetSelectionItem, unique);
    connect(model, &DeviceModel::deviceClearSelection, this, &QUORLMapEditorScene::SetSelectionClear, unique);
    connect(model, &DeviceModel::deviceListChangeSelection, this, &QUORLMapEditorScene::SetSelectionItemList, unique);
    connect(model, &DeviceModel::deviceChangeRotation, this, &QUORLMapEditorScene::SetRotationItem, unique);
    connect(model, &DeviceModel::deviceChangeFlip, this, &QUORLMapEditorScene::SetFlipStateItem, unique);
    connect(model, &DeviceModel::deleteGraphicObject, this, &QUORLMapEditorScene::DeleteObjectItem, unique);
    connect(model, &DeviceModel::createRectangleDevice, this, &QUORLMapEditorScene::OnCreateRectangleDevice, unique);
    connect(model, &DeviceModel::createTemplate, this, &QUORLMapEditorScene::OnCreateTemplate, unique);
}

void QUORLMapEditorScene::OnCreateRectangleDevice(float x, float y, float width, float height, float rotation,
                                                  int flipH, int flipV, const QPersistentModelIndex& index,
                                                  qint64 uniqueId, bool draft, bool inTemplate, qint64 templateId)
{
    CreateRectangle(x, y, width, height, index, uniqueId, draft, rotation, flipH, flipV, inTemplate, templateId);
    // A device comes on the canvas with its flips.
    SetFlipStateItem(uniqueId, 0, flipH != 0);
    SetFlipStateItem(uniqueId, 1, flipV != 0);
}

void QUORLMapEditorScene::OnCreateTemplate(qint64 uniqueId, const QPersistentModelIndex& index, float x, float y,
                                           float width, float height, float rotation, int columns, int rows)
{
    CreateTemplate(uniqueId, index, x, y, width, height, rotation, columns, rows);
}

void QUORLMapEditorScene::CreateRectangle(float x, float y, float width, float height,
                                          const QPersistentModelIndex& index, int64_t uniqueId, bool draft,
                                          float rotation, int, int, bool assigned, int64_t templateUniqueId)
{
    // Mapping announces the device again: one item an object.
    if (controller_.GetItem(uniqueId) != nullptr) {
        return;
    }
    auto* item = new MappingRectangle(static_cast<int>(width), static_cast<int>(height), uniqueId, draft, info_,
                                      assigned, templateUniqueId, getGraphicsItemTemplate(templateUniqueId));
    addItem(item);
    controller_.AddNewRectangle(item, index, uniqueId);
    item->Init(x, y);
    item->ExternalUpdate_Rotation(rotation);
    reorderItems();
}

void QUORLMapEditorScene::CreateTemplate(int64_t uniqueId, const QPersistentModelIndex& index, float x, float y,
                                         float width, float height, float rotation, int columns, int rows)
{
    if (controller_.GetItem(uniqueId) != nullptr) {
        return;
    }
    auto* item = new MappingTemplate(static_cast<int>(width), static_cast<int>(height), columns, rows, uniqueId, info_);
    addItem(item);
    controller_.AddNewTemplate(item, index, uniqueId);
    item->Init(x, y);
    item->ExternalUpdate_Rotation(rotation);
    reorderItems();
}

MappingTemplate* QUORLMapEditorScene::getGraphicsItemTemplate(int64_t templateUniqueId) const
{
    if (templateUniqueId == -1) {
        return nullptr;
    }
    return dynamic_cast<MappingTemplate*>(controller_.GetItem(templateUniqueId));
}

void QUORLMapEditorScene::GetAllObjectIndexes(QList<QModelIndex>& indexes) const
{
    controller_.GetAllObjectIndexes(indexes);
}

void QUORLMapEditorScene::GetSelectedObjectIndexes(QList<QModelIndex>& indexes) const
{
    controller_.GetSelectedObjectIndexes(indexes);
}

QList<QPersistentModelIndex> QUORLMapEditorScene::getModelIndexFromSelectedItems() const
{
    QList<QPersistentModelIndex> indexes;
    for (QGraphicsItem* item : selectedItems()) {
        if (auto* object = dynamic_cast<MappingObject*>(item)) {
            indexes.append(controller_.GetModelIndex(object->UniqueId()));
        }
    }
    return indexes;
}

QList<MappingObject*> QUORLMapEditorScene::SelectedObjects() const
{
    QList<MappingObject*> objects;
    for (QGraphicsItem* item : selectedItems()) {
        if (auto* object = dynamic_cast<MappingObject*>(item)) {
            objects.append(object);
        }
    }
    return objects;
}

QList<MappingObject*> QUORLMapEditorScene::MappingObjects() const
{
    QList<MappingObject*> objects;
    for (const auto& [id, entry] : controller_.Entries()) {
        objects.append(entry->item);
    }
    return objects;
}

void QUORLMapEditorScene::SetCanvasSize(int width, int height)
{
    if (canvas_ != nullptr) {
        canvas_->SetCanvasSize(width, height);
    }
    setSceneRect(-(width / 2), -(height / 2), 2 * width, 2 * height);
}

void QUORLMapEditorScene::SelectAll()
{
    for (QGraphicsItem* item : items()) {
        item->setSelected(true);
    }
    reorderItems();
}

void QUORLMapEditorScene::reorderItems()
{
    for (const auto& [id, entry] : controller_.Entries()) {
        entry->item->updateZOrder();
    }
}

void QUORLMapEditorScene::NotifyRectangleSelection(selectionEvent event, int64_t uniqueId)
{
    if (event == 0) {
        ++selected_;
    } else if (event == 1 && selected_ > 0) {
        --selected_;
    }
    emit RectangleSelectionEvent(event, selected_, controller_.GetModelIndex(uniqueId));
}

void QUORLMapEditorScene::NotifyCMDRectanglePositionChange(int phase, QPointF offset)
{
    if (phase == 0) {
        std::vector<CenterPosition> positions;
        for (MappingObject* object : SelectedObjects()) {
            positions.emplace_back(static_cast<float>(object->pos().x()), static_cast<float>(object->pos().y()));
        }
        pendingMove_ = std::make_unique<MoveCommand>(getModelIndexFromSelectedItems(), positions, devices_);
        return;
    }
    if (!pendingMove_) {
        return;
    }
    pendingMove_->SetNewPosition(offset);
    pendingMove_->redo();
    if (phase != 2) {
        return;
    }
    if (offset == QPointF(0, 0)) {
        pendingMove_.reset();
        for (MappingObject* object : SelectedObjects()) {
            NotifyRectangleSelection(2, object->UniqueId());
        }
        return;
    }
    pendingMove_->updateText();
    Push(std::move(pendingMove_));
}

void QUORLMapEditorScene::NotifyCMDRectangleSizeChange(int phase, int grabber, float widthChange, float heightChange)
{
    if (phase == 0) {
        pendingSize_ = std::make_unique<SizeRectangleCommand>(getModelIndexFromSelectedItems(), devices_, grabber);
        return;
    }
    if (!pendingSize_) {
        return;
    }
    if (phase == 1) {
        pendingSize_->offsetWidth_ = widthChange;
        pendingSize_->offsetHeight_ = heightChange;
        pendingSize_->redo();
        return;
    }
    Push(std::move(pendingSize_));
}

void QUORLMapEditorScene::NotifyCMDRectangleRotation(int phase, float angle)
{
    if (phase == 0) {
        std::vector<float> rotations;
        for (MappingObject* object : SelectedObjects()) {
            rotations.push_back(object->Rotation());
        }
        pendingRotate_ =
            std::make_unique<RotateRectangleCommand>(getModelIndexFromSelectedItems(), rotations, devices_);
        pendingRotate_->relative_ = 1;
        return;
    }
    if (!pendingRotate_) {
        return;
    }
    pendingRotate_->angle_ = angle;
    pendingRotate_->redo();
    if (phase != 2) {
        return;
    }
    if (angle == 0.0F) {
        pendingRotate_.reset();
        return;
    }
    Push(std::move(pendingRotate_));
}

void QUORLMapEditorScene::NotifyCMDAssignDeviceToTemplate(QPoint&) {}

void QUORLMapEditorScene::Push(std::unique_ptr<QUndoCommand> command)
{
    if (stack_ != nullptr) {
        stack_->push(command.release());
    }
}

void QUORLMapEditorScene::EnableTemplateEditMode(bool on, int64_t templateUniqueId, MappingTemplate* templateItem)
{
    if (info_ == nullptr) {
        return;
    }
    auto* previous = static_cast<MappingTemplate*>(info_->templateItem_);
    const QPersistentModelIndex templateIndex =
        controller_.GetModelIndex(on ? templateUniqueId : info_->templateUniqueId_);
    info_->templateMapping_ = on;
    info_->templateUniqueId_ = templateUniqueId;
    info_->templateItem_ = templateItem;
    if (foreground_ != nullptr) {
        foreground_->setVisible(on);
    }
    if (devices_ != nullptr && templateIndex.isValid()) {
        devices_->EnterTemplateMapMode(templateIndex, on);
    }
    reorderItems();
    for (MappingObject* object : MappingObjects()) {
        object->ExternalUpdate_TemplateEditMode(on);
    }
    if (on && templateItem != nullptr) {
        templateItem->setSelected(true);
    } else if (!on && previous != nullptr) {
        previous->setSelected(true);
    }
}

MappingObject* QUORLMapEditorScene::Item(int64_t uniqueId) const { return controller_.GetItem(uniqueId); }

void QUORLMapEditorScene::SetCentreXItem(qint64 uniqueId, float x)
{
    const QSignalBlocker blocker(this);
    if (MappingObject* item = Item(uniqueId)) {
        item->ExternalUpdate_CentreX(x);
    }
}

void QUORLMapEditorScene::SetCentreYItem(qint64 uniqueId, float y)
{
    const QSignalBlocker blocker(this);
    if (MappingObject* item = Item(uniqueId)) {
        item->ExternalUpdate_CentreY(y);
    }
}

void QUORLMapEditorScene::SetCentreXYItem(qint64 uniqueId, float x, float y)
{
    const QSignalBlocker blocker(this);
    if (MappingObject* item = Item(uniqueId)) {
        item->ExternalUpdate_CentreXY(x, y);
    }
}

void QUORLMapEditorScene::SetSizeItem(qint64 uniqueId, float width, float height)
{
    const QSignalBlocker blocker(this);
    MappingObject* item = Item(uniqueId);
    if (item == nullptr) {
        return;
    }
    const CenterPosition centre(static_cast<float>(item->pos().x()), static_cast<float>(item->pos().y()));
    const float oldWidth = item->Width();
    const float oldHeight = item->Height();
    const FirstCellCenterPosition first = centre.ToFirstCellCenterPosition(oldWidth, oldHeight, item->Rotation());
    item->ExternalUpdate_SetHeight(height);
    item->ExternalUpdate_SetWidth(width);
    const QPersistentModelIndex index = controller_.GetModelIndex(uniqueId);
    if (devices_ == nullptr || !index.isValid()) {
        return;
    }
    // The position's reference point stays where it was.
    if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
        devices_->SetObjectPosition(index, CenterPosition(centre.x + (width - oldWidth) / 2,
                                                          centre.y + (height - oldHeight) / 2));
    } else {
        devices_->SetObjectPosition(index, first);
    }
}

void QUORLMapEditorScene::SetSelectionItem(qint64 uniqueId, bool selected)
{
    {
        const QSignalBlocker blocker(this);
        if (MappingObject* item = Item(uniqueId)) {
            item->ExternalUpdate_Selection(selected);
        }
    }
    reorderItems();
}

void QUORLMapEditorScene::SetSelectionItemList(const QList<qint64>& uniqueIds, bool selected, const QList<QModelIndex>&)
{
    {
        const QSignalBlocker blocker(this);
        for (qint64 id : uniqueIds) {
            if (MappingObject* item = Item(id)) {
                item->ExternalUpdate_Selection(selected);
            }
        }
    }
    reorderItems();
}

void QUORLMapEditorScene::SetSelectionClear()
{
    {
        const QSignalBlocker blocker(this);
        for (MappingObject* object : MappingObjects()) {
            object->ExternalUpdate_Selection(false);
        }
    }
    reorderItems();
}

void QUORLMapEditorScene::SetRotationItem(qint64 uniqueId, float degrees)
{
    const QSignalBlocker blocker(this);
    if (MappingObject* item = Item(uniqueId)) {
        item->ExternalUpdate_Rotation(degrees);
    }
}

void QUORLMapEditorScene::SetFlipStateItem(qint64 uniqueId, int axis, bool state)
{
    const QSignalBlocker blocker(this);
    if (MappingObject* item = Item(uniqueId)) {
        item->ExternalUpdate_Flip(static_cast<float>(axis), state);
    }
}

void QUORLMapEditorScene::setDeviceFilteredOut(qint64 uniqueId, bool filteredOut)
{
    const QSignalBlocker blocker(this);
    if (MappingObject* item = Item(uniqueId)) {
        item->SetFilteredOut(filteredOut);
    }
}

void QUORLMapEditorScene::DeleteObjectItem(qint64 uniqueId)
{
    MappingObject* item = Item(uniqueId);
    if (item == nullptr) {
        return;
    }
    if (item->isSelected() && selected_ > 0) {
        --selected_;
    }
    item->MuteReports();
    emit RectangleSelectionEvent(1, selected_, controller_.GetModelIndex(uniqueId));
    removeItem(item);
    delete item;
    controller_.RemoveRectangle(uniqueId);
}

void QUORLMapEditorScene::SetTestPatternImage(QPixmap* pattern)
{
    if (canvas_ == nullptr) {
        return;
    }
    canvas_->SetTestPattern(pattern);
    update();
    if (!views().isEmpty()) {
        views().first()->viewport()->repaint();
    }
    emit testPatternImageChange(pattern);
}

void QUORLMapEditorScene::RemoveSelectedRectangle()
{
    if (info_ != nullptr && info_->templateMapping_) {
        const QPersistentModelIndex templateIndex = controller_.GetModelIndex(info_->templateUniqueId_);
        for (MappingObject* object : SelectedObjects()) {
            const QPersistentModelIndex index = controller_.GetModelIndex(object->UniqueId());
            if (object->ObjectType() == kMapObjectDevice && templateIndex.isValid() && index.isValid()) {
                devices_->UnmapDeviceFromTemplate(templateIndex, index);
            }
        }
        return;
    }
    const QList<QPersistentModelIndex> indexes = getModelIndexFromSelectedItems();
    if (!indexes.isEmpty()) {
        Push(std::make_unique<RemoveRectangleCommand>(indexes, devices_, this, stack_));
    }
}

void QUORLMapEditorScene::keyPressEvent(QKeyEvent* event)
{
    if (info_ == nullptr) {
        return;
    }
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left: step = QPointF(-info_->stepX_, 0); break;
    case Qt::Key_Up: step = QPointF(0, -info_->stepY_); break;
    case Qt::Key_Right: step = QPointF(info_->stepX_, 0); break;
    case Qt::Key_Down: step = QPointF(0, info_->stepY_); break;
    default: return;
    }
    NotifyCMDRectanglePositionChange(0, QPointF(0, 0));
    NotifyCMDRectanglePositionChange(2, step);
    event->accept();
}

void QUORLMapEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    emit sceneClick();
}
