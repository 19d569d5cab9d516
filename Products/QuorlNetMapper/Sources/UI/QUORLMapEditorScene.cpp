/*
 * Puts mapped devices and templates on a canvas and carries changes both ways between the items
 * and the device manager. Signals of the device model create, change and delete items, with the
 * scene's own signals blocked during most updates so that they don't echo. Moves, sizes,
 * rotations, drops and deletions by the user become undo commands that act through the device
 * manager. The registry of items by unique id ties both directions together. Template mode, held
 * in the shared editor info, changes what drops, deletion and the context menu do. Init has to
 * come before all of this.
 */
#include "UI/QUORLMapEditorScene.h"

#include <QAction>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

#include <cmath>

#include "Devices/DeviceManager.h"
#include "Editor/MapEditorInfo.h"
#include "UI/GeometryCommands.h"
#include "UI/GraphCanvas.h"
#include "UI/MappingCommands.h"
#include "UI/MappingObject.h"
#include "UI/QUORLDialogSplitDevice.h"
#include "UI/QUORLMMain.h"

namespace {

// The formats under which Qt's item models offer dragged rows.
constexpr const char* kModelListFormats[] = {"application/x-qabstractitemmodeldatalist",
                                             "application/x-qstandarditemmodeldatalist"};

enum class DropKind { kNone, kMappingFile, kModelRows };

// The first URL of a uri list as it was written: a scheme in capitals
// stays so.
QString FirstUrl(const QMimeData* data)
{
    for (QByteArray line : data->data("text/uri-list").split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#')) {
            return QString::fromUtf8(line);
        }
    }
    return {};
}

// The first format of the data that qualifies decides.
DropKind KindOf(const QMimeData* data)
{
    if (data == nullptr) {
        return DropKind::kNone;
    }
    // A uri list that does not qualify does not end the search; a later format can still match.
    for (const QString& format : data->formats()) {
        if (format == kModelListFormats[0] || format == kModelListFormats[1]) {
            return DropKind::kModelRows;
        }
        if (format == "text/uri-list" && data->hasUrls()) {
            const QString url = FirstUrl(data);
            if (url.startsWith("file:///") && url.endsWith(".qrl", Qt::CaseInsensitive)) {
                return DropKind::kMappingFile;
            }
        }
    }
    return DropKind::kNone;
}

// Takes the drag with the action it proposes: the view passes on only an
// accepted event.
void Take(QGraphicsSceneDragDropEvent* event)
{
    event->acceptProposedAction();
    event->accept();
}

} // namespace

QUORLMapEditorScene::QUORLMapEditorScene(QObject* parent)
    : QGraphicsScene(parent)
{
    // Without an index, a lookup goes through all items, and moving or deleting an item has no
    // index to keep up to date.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

QUORLMapEditorScene::~QUORLMapEditorScene()
{
    // Items leave quietly: nobody listens to their selection any more.
    for (MappingObject* object : MappingObjects()) {
        // Must come before clear(), which deletes the items and leaves the registry's pointers
        // dead.
        object->MuteReports();
    }
    clear();
}

// Stores the shared objects and builds the canvas, the foreground and the menu actions. The
// context menu and the template mode rely on these.
void QUORLMapEditorScene::Init(QWidget* mainWindow, MapEditorInfo* info, DeviceManager* devices, QPixmap* pattern,
                               QUndoStack* stack, QSortFilterProxyModel* deviceListProxy)
{
    mainWindow_ = mainWindow;
    info_ = info;
    devices_ = devices;
    stack_ = stack;
    deviceListProxy_ = deviceListProxy;
    canvas_ = new GraphCanvas(info, devices, pattern);
    // The canvas at -2 and the foreground at 2 enclose the items whose z value lies between them.
    // addItem gives both to the scene, so clear() deletes them too.
    canvas_->setZValue(-2.0);
    addItem(canvas_);
    foreground_ = new GraphForeground(info, devices);
    // Shown only in template mode, by EnableTemplateEditMode.
    foreground_->hide();
    foreground_->setZValue(2.0);
    addItem(foreground_);
    const auto action = [this](const char* text, void (QUORLMapEditorScene::*slot)(), bool checkable) {
        auto* created = new QAction(tr(text), this);
        created->setCheckable(checkable);
        connect(created, &QAction::triggered, this, slot);
        return created;
    };
    // The flips are checkable because the menu shows the current flip state of the object on them.
    flipH_ = action("&Flip Horizontal", &QUORLMapEditorScene::FlipHSelectedRectangle, true);
    flipV_ = action("&Flip Vertical", &QUORLMapEditorScene::FlipVSelectedRectangle, true);
    split_ = action("&Split device", &QUORLMapEditorScene::SplitSelectedRectangle, false);
    unsplitAfter_ = action("&Unsplit After", &QUORLMapEditorScene::UnsplitAfterSelectedRectangle, false);
    unsplitAll_ = action("&Unsplit All", &QUORLMapEditorScene::UnsplitAllSelectedRectangle, false);
}

// Null when the widget given to Init is not a QUORLMMain, so each user tests the result.
QUORLMMain* QUORLMapEditorScene::MainWindow() const { return qobject_cast<QUORLMMain*>(mainWindow_); }

void QUORLMapEditorScene::ConnectDeleteAction(QAction* action)
{
    // Unique, so that connecting the same action again does not run the removal twice for one
    // click.
    connect(action, &QAction::triggered, this, &QUORLMapEditorScene::RemoveSelectedRectangle, Qt::UniqueConnection);
}

void QUORLMapEditorScene::ConnectModel(DeviceModel* model)
{
    // Connecting the same model again adds nothing; doubled connections would run each slot twice
    // for a signal.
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
    // CreateRectangle ignores its flip arguments, so the flips are set below. That happens even
    // when the item already existed and nothing was created.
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
    // The sizes are cut to whole numbers: 10.7 becomes 10. The template has to be on the canvas
    // already, otherwise the lookup gives the device a null template.
    auto* item = new MappingRectangle(static_cast<int>(width), static_cast<int>(height), uniqueId, draft, info_,
                                      assigned, templateUniqueId, getGraphicsItemTemplate(templateUniqueId));
    addItem(item);
    // Registered before Init and the rotation, so that the id can already be looked up if the item
    // reports while it is being set up.
    controller_.AddNewRectangle(item, index, uniqueId);
    item->Init(x, y);
    item->ExternalUpdate_Rotation(rotation);
    reorderItems();
}

void QUORLMapEditorScene::CreateTemplate(int64_t uniqueId, const QPersistentModelIndex& index, float x, float y,
                                         float width, float height, float rotation, int columns, int rows)
{
    // As with rectangles, a repeated announcement keeps the item that is there.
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
    // An id of -1 means that the device belongs to no template.
    if (templateUniqueId == -1) {
        return nullptr;
    }
    // Also null when the id is unknown or belongs to a device.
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

// Walks the selected items in the same way as SelectedObjects. The commands rely on this: position
// or rotation n has to belong to index n.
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

// Returns a list of its own, in ascending id, so the registry may change while a caller walks it.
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
    // Leaves half a canvas of room on each side: 800 by 600 gives a rectangle from -400 to 1200
    // across and from -300 to 900 down.
    setSceneRect(-(width / 2), -(height / 2), 2 * width, 2 * height);
}

void QUORLMapEditorScene::SelectAll()
{
    // This goes through the canvas and foreground items as well; Qt ignores setSelected on an item
    // that is not selectable.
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

// Event 0 adds one to the count, event 1 takes one away but not below zero, and event 2 only
// announces the object again. With two selected, event 1 reports 1 and a following event 2 reports
// 1 again.
void QUORLMapEditorScene::NotifyRectangleSelection(selectionEvent event, int64_t uniqueId)
{
    if (event == 0) {
        ++selected_;
    } else if (event == 1 && selected_ > 0) {
        --selected_;
    }
    // Sent after the count has changed, so that listeners get the new number.
    emit RectangleSelectionEvent(event, selected_, controller_.GetModelIndex(uniqueId));
}

// Phase 0 notes where the selected objects start, later phases move them, and phase 2 ends the
// move. One command lives through all phases, so a whole drag is one undo step.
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
    // A phase without a start, or after the end, has no command to work on.
    if (!pendingMove_) {
        return;
    }
    pendingMove_->SetNewPosition(offset);
    pendingMove_->redo();
    if (phase != 2) {
        return;
    }
    // A move that ends where it began leaves no undo step. The objects are announced with event 2
    // instead, which the main window takes as a selection.
    if (offset == QPointF(0, 0)) {
        pendingMove_.reset();
        for (MappingObject* object : SelectedObjects()) {
            NotifyRectangleSelection(2, object->UniqueId());
        }
        return;
    }
    pendingMove_->updateText();
    // The stack runs redo() once more on push, so running the command twice with the same offset
    // must give the same positions. The move leaves pendingMove_ empty for the next drag.
    Push(std::move(pendingMove_));
}

// Follows the same phases as a move, but the last phase does not read its width and height
// changes: the command is pushed with those of the last phase 1.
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
        // The starting angles are taken in the order of the indexes passed with them.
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
    // A turn that ends at exactly zero leaves no undo step. Redo has already run with the zero
    // angle above.
    if (angle == 0.0F) {
        pendingRotate_.reset();
        return;
    }
    Push(std::move(pendingRotate_));
}

void QUORLMapEditorScene::NotifyCMDAssignDeviceToTemplate(QPoint&) {}

void QUORLMapEditorScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (event->mimeData() == nullptr) {
        return;
    }
    // Rows of an item model and a mapping file are welcome; anything else is turned down on entry.
    if (KindOf(event->mimeData()) != DropKind::kNone) {
        Take(event);
    } else {
        event->ignore();
    }
}

void QUORLMapEditorScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (info_ != nullptr && info_->templateMapping_) {
        if (MappingTemplate* item = getGraphicsItemTemplate(info_->templateUniqueId_)) {
            item->DragMoveEvent(event->scenePos());
        }
    } else {
        // Uses the same search as dropEvent, so the highlighted draft is the one that a drop here
        // would replace.
        MappingObject* draft = getActivatedDraft(event);
        for (MappingObject* object : MappingObjects()) {
            if (object->ObjectType() == kMapObjectDevice) {
                // Sets every device on each move, which also removes the highlight from a draft
                // the pointer has left. A null draft clears them all.
                object->SetHiglighted(object == draft);
            }
        }
    }
    // Accepted here because the base handler, which is not called, would refuse a point with no
    // item that accepts drops under it.
    Take(event);
}

QList<QModelIndex> QUORLMapEditorScene::DroppedRows(QGraphicsSceneDragDropEvent* event) const
{
    QList<QModelIndex> rows;
    // The rows come from the selection of the view where the drag began, not from the dragged
    // data. A drag from another program has no source widget and gives an empty list.
    auto* view = qobject_cast<QTreeView*>(event->source());
    if (view == nullptr || view->selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& row : view->selectionModel()->selectedRows(0)) {
        const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(row.model());
        // Rows of a proxy are mapped back, because the device manager works with indexes of the
        // source model.
        rows.append(proxy != nullptr ? proxy->mapToSource(row) : row);
    }
    return rows;
}

MappingObject* QUORLMapEditorScene::getActivatedDraft(QGraphicsSceneDragDropEvent* event) const
{
    if (devices_ == nullptr) {
        return nullptr;
    }
    const QList<QModelIndex> rows = DroppedRows(event);
    // Only a single unmapped object of type 0 can take the place of a draft. The size is tested
    // first, so first() has a row to return.
    if (rows.size() != 1 || devices_->GetObjectType(rows.first()) != 0 || devices_->GetDeviceMappedState(rows.first())) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    devices_->GetDeviceSize(rows.first(), width, height);
    MappingObject* best = nullptr;
    float bestDistance = 0;
    for (QGraphicsItem* item : items(event->scenePos())) {
        auto* rectangle = dynamic_cast<MappingRectangle*>(item);
        if (rectangle == nullptr) {
            continue;
        }
        const QPersistentModelIndex index = controller_.GetModelIndex(rectangle->UniqueId());
        int draftWidth = 0;
        int draftHeight = 0;
        // A device that was detected on the network is not a candidate for replacement.
        if (!index.isValid() || devices_->IsDeviceDetectedOnNetwork(index)) {
            continue;
        }
        devices_->GetDeviceSize(index, draftWidth, draftHeight);
        // The draft must have exactly the size of the dropped device: 10 by 1 does not replace 1
        // by 10.
        if (draftWidth != width || draftHeight != height) {
            continue;
        }
        const float distance = rectangle->DistanceFromBorder(event->scenePos());
        // Between two negative distances the one closer to zero wins, so -2 beats -5. Otherwise
        // the smaller wins: 1 beats 4, and -5 beats 3.
        const bool nearer = distance < 0 && bestDistance < 0 ? distance > bestDistance : distance < bestDistance;
        if (best == nullptr || nearer) {
            best = rectangle;
            bestDistance = distance;
        }
    }
    return best;
}

void QUORLMapEditorScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // A file is opened; rows go into the template in template mode, else onto a matching draft,
    // else they become new mappings. The first case that fits ends the drop.
    const DropKind kind = KindOf(event->mimeData());
    if (kind == DropKind::kMappingFile) {
        Take(event);
        // Opened by its local path, percent-escapes decoded.
        if (QUORLMMain* window = MainWindow()) {
            window->OpenFile(QUrl(FirstUrl(event->mimeData())).toLocalFile());
        }
        return;
    }
    if (kind != DropKind::kModelRows) {
        event->ignore();
        return;
    }
    Take(event);
    // No further drag move will come to remove the highlight, so it is done here.
    for (MappingObject* object : MappingObjects()) {
        object->SetHiglighted(false);
    }
    const QList<QModelIndex> rows = DroppedRows(event);
    if (rows.isEmpty() || devices_ == nullptr) {
        return;
    }
    if (info_ != nullptr && info_->templateMapping_) {
        DropIntoTemplate(rows, event->scenePos());
        return;
    }
    if (MappingObject* draft = getActivatedDraft(event)) {
        Push(std::make_unique<ReplaceDraftCommand>(controller_.GetModelIndex(draft->UniqueId()), rows.first(),
                                                   devices_, this));
        return;
    }
    // floor keeps points left of or above the origin on the right side: -0.5 becomes -1, where a
    // plain cast would give 0.
    Push(std::make_unique<CreateNewDeviceMappingCommand>(rows, static_cast<int>(std::floor(event->scenePos().x())),
                                                         static_cast<int>(std::floor(event->scenePos().y())),
                                                         devices_, this));
}

void QUORLMapEditorScene::DropIntoTemplate(const QList<QModelIndex>& rows, QPointF scenePoint)
{
    MappingTemplate* item = getGraphicsItemTemplate(info_->templateUniqueId_);
    const QPersistentModelIndex templateIndex = controller_.GetModelIndex(info_->templateUniqueId_);
    if (rows.size() != 1 || item == nullptr || !templateIndex.isValid()) {
        return;
    }
    // Degrees to radians, negated to turn the point back into the template's own axes. With a
    // rotation of 90 and an offset of (0, 10), the cosine is about 0 and the sine about -1, so the
    // local point is about (10, 0).
    const double angle = -item->Rotation() * 0.017453333;
    const QPointF offset = scenePoint - item->pos();
    const QPointF local(offset.x() * std::cos(angle) - offset.y() * std::sin(angle),
                        offset.x() * std::sin(angle) + offset.y() * std::cos(angle));
    const QPoint cell = item->calcCellIndexFromLocalMousePos(local);
    // A point outside the grid, or a device that is already mapped, changes nothing, and an
    // occupied cell keeps its device.
    if (cell.x() < 0 || cell.y() < 0 || cell.x() >= item->Columns() || cell.y() >= item->Rows() ||
        devices_->GetDeviceMappedState(rows.first())) {
        return;
    }
    QModelIndex occupant;
    if (devices_->IsCellAssigned(templateIndex, cell.x(), cell.y(), occupant)) {
        // The occupant goes first, so that the new device finds the cell empty.
        devices_->UnmapDeviceFromTemplate(templateIndex, cell.x(), cell.y());
    }
    // Goes straight to the device manager without a command of its own; the command made on
    // entering template mode covers all assignments.
    devices_->AssignDeviceToTemplate(QPersistentModelIndex(rows.first()), templateIndex, cell.x(), cell.y());
}

void QUORLMapEditorScene::FillContextMenu(QMenu& menu)
{
    QUORLMMain* window = MainWindow();
    // In template mode the menu offers only the way out and the deletion.
    if (info_ != nullptr && info_->templateMapping_) {
        if (window != nullptr) {
            // One action both enters and leaves the mode, so its text is set again each time the
            // menu is built.
            window->GetActionMapTemplateMode()->setText(tr("Exit Mapping Mode"));
            menu.addAction(window->GetActionMapTemplateMode());
            menu.addSeparator();
            menu.addAction(window->GetActionDelete());
        }
        return;
    }
    const QList<MappingObject*> selected = SelectedObjects();
    if (selected.isEmpty()) {
        if (window != nullptr) {
            menu.addAction(window->GetActionCanvasSize());
        }
        return;
    }
    const QPersistentModelIndex first = controller_.GetModelIndex(selected.first()->UniqueId());
    if (selected.size() == 1 && selected.first()->ObjectType() == kMapObjectTemplate && window != nullptr) {
        window->GetActionMapTemplateMode()->setText(tr("Map Template"));
        menu.addAction(window->GetActionMapTemplateMode());
        menu.addSeparator();
    }
    bool flipH = false;
    bool flipV = false;
    // The check marks show the first selected object. With more than one selected the flips are
    // disabled, as one mark cannot speak for several objects.
    devices_->GetObjectFlipState(first, flipH, flipV);
    flipH_->setChecked(flipH);
    flipV_->setChecked(flipV);
    flipH_->setEnabled(selected.size() == 1);
    flipV_->setEnabled(selected.size() == 1);
    menu.addAction(flipH_);
    menu.addAction(flipV_);
    menu.addSeparator();
    if (selected.first()->ObjectType() == kMapObjectDevice) {
        int width = 0;
        int height = 0;
        devices_->GetDeviceSize(first, width, height);
        // Only a single node output that is one row high can be split. Unsplitting also needs more
        // than one segment, and the count is asked for only when the first test holds.
        const bool splittable = selected.size() == 1 && devices_->IsQuorlForceNodeOutput(first) && height == 1;
        const bool segmented = splittable && devices_->GetNumberOfSegments(first) > 1;
        split_->setEnabled(splittable);
        unsplitAfter_->setEnabled(segmented);
        unsplitAll_->setEnabled(segmented);
        menu.addAction(split_);
        menu.addAction(unsplitAfter_);
        menu.addAction(unsplitAll_);
    }
    menu.addSeparator();
    if (window != nullptr) {
        // The menus and actions of the window are only shown here; adding them does not pass on
        // their ownership.
        menu.addMenu(window->GetAlignMenu());
        menu.addMenu(window->GetRotateMenu());
        menu.addSeparator();
        menu.addAction(window->GetActionDelete());
    }
}

void QUORLMapEditorScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Lives only for this call. The actions belong to the scene or the window and outlive it.
    QMenu menu;
    FillContextMenu(menu);
    menu.exec(event->screenPos());
    // Disabled only while the menu of many objects was open.
    flipH_->setEnabled(true);
    flipV_->setEnabled(true);
    event->accept();
}

QPersistentModelIndex QUORLMapEditorScene::FirstSelected() const
{
    const QList<MappingObject*> selected = SelectedObjects();
    return selected.isEmpty() ? QPersistentModelIndex() : controller_.GetModelIndex(selected.first()->UniqueId());
}

// Axis 0 is horizontal, any other vertical. The new state is the opposite of what the device
// manager holds, not the check mark of the action, and it takes effect when the command is pushed.
void QUORLMapEditorScene::FlipSelected(int axis)
{
    const QPersistentModelIndex first = FirstSelected();
    if (!first.isValid() || devices_ == nullptr) {
        return;
    }
    bool flipH = false;
    bool flipV = false;
    devices_->GetObjectFlipState(first, flipH, flipV);
    const bool current = axis == 0 ? flipH : flipV;
    auto command = std::make_unique<FlipRectangleCommand>(QList<QPersistentModelIndex>{first}, axis,
                                                          QList<bool>{current}, devices_);
    command->newState_ = !current;
    Push(std::move(command));
}

void QUORLMapEditorScene::FlipHSelectedRectangle() { FlipSelected(0); }

void QUORLMapEditorScene::FlipVSelectedRectangle() { FlipSelected(1); }

void QUORLMapEditorScene::SplitSelectedRectangle()
{
    const QPersistentModelIndex first = FirstSelected();
    if (!first.isValid() || devices_ == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    devices_->GetDeviceSize(first, width, height);
    // Tested here as well as in the menu, before the dialog opens. The dialog receives the width
    // as the length to split.
    if (height != 1) {
        return;
    }
    QUORLDialogSplitDevice dialog(width, mainWindow_);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (stack_ != nullptr) {
        // The split is not an undo command, so the history is emptied to keep older steps from
        // being undone across it. This waits until the dialog is accepted; a cancelled split keeps
        // the history.
        stack_->clear();
    }
    devices_->SplitDevice(first, dialog.getSplitPosition());
}

void QUORLMapEditorScene::UnsplitAfterSelectedRectangle()
{
    const QPersistentModelIndex first = FirstSelected();
    if (!first.isValid() || devices_ == nullptr) {
        return;
    }
    // As with a split, no older step may be undone across this change.
    if (stack_ != nullptr) {
        stack_->clear();
    }
    devices_->UnsplitDeviceAfter(first);
}

void QUORLMapEditorScene::UnsplitAllSelectedRectangle()
{
    const QPersistentModelIndex first = FirstSelected();
    if (!first.isValid() || devices_ == nullptr) {
        return;
    }
    if (stack_ != nullptr) {
        stack_->clear();
    }
    devices_->UnsplitWholeDevice(first);
}

void QUORLMapEditorScene::Push(std::unique_ptr<QUndoCommand> command)
{
    if (stack_ != nullptr) {
        // The stack becomes the owner and runs redo() at once, so pushing is what carries out a
        // new command. Without a stack the command is destroyed without being run.
        stack_->push(command.release());
    }
}

// Enters or leaves template mode. The shared editor info changes first, then the window, the
// foreground and the items that depend on it, and last the command that makes the mode one undo
// step.
void QUORLMapEditorScene::EnableTemplateEditMode(bool on, int64_t templateUniqueId, MappingTemplate* templateItem)
{
    if (info_ == nullptr) {
        return;
    }
    // The old item and id are read before the info is overwritten below. On leaving, the template
    // meant is the one stored there, not the one in the arguments.
    auto* previous = static_cast<MappingTemplate*>(info_->templateItem_);
    const QPersistentModelIndex templateIndex =
        controller_.GetModelIndex(on ? templateUniqueId : info_->templateUniqueId_);
    info_->templateMapping_ = on;
    info_->templateUniqueId_ = templateUniqueId;
    info_->templateItem_ = templateItem;
    if (QUORLMMain* window = MainWindow()) {
        QAction* mode = window->GetActionMapTemplateMode();
        mode->setChecked(on);
        // Forced on only when entering, since the action is needed to leave. After leaving, the
        // selection decides whether it is enabled.
        if (on) {
            mode->setEnabled(true);
        }
        window->EnableObjectInspectorPannel(!on);
        window->SetDraftAndTemplateButtonsEnabled(!on);
        window->GetActionCropCanvasToSelection()->setEnabled(!on);
        // Undo and redo are off during the mode, because its command is not yet on the stack and
        // older steps could otherwise run in between.
        window->EnabledUndoRedoActions(!on);
    }
    if (foreground_ != nullptr) {
        foreground_->setVisible(on);
    }
    if (devices_ != nullptr && templateIndex.isValid()) {
        devices_->EnterTemplateMapMode(templateIndex, on);
    }
    // Comes after the info is set, as the mapped items were given that same info object.
    reorderItems();
    for (MappingObject* object : MappingObjects()) {
        object->ExternalUpdate_TemplateEditMode(on);
    }
    if (on) {
        if (templateItem != nullptr) {
            templateItem->setSelected(true);
        }
        pendingTemplateMapping_.reset();
        if (devices_ != nullptr) {
            // Made on entry and completed with the new state on exit, so everything assigned or
            // unmapped in between is undone in one step.
            pendingTemplateMapping_ = std::make_unique<TemplateMappingModeCommand>(devices_, templateIndex);
        }
        return;
    }
    if (previous != nullptr) {
        previous->setSelected(true);
    }
    if (pendingTemplateMapping_) {
        pendingTemplateMapping_->StoreNewTemplateState();
        Push(std::move(pendingTemplateMapping_));
    }
}

MappingObject* QUORLMapEditorScene::Item(int64_t uniqueId) const { return controller_.GetItem(uniqueId); }

void QUORLMapEditorScene::SetCentreXItem(qint64 uniqueId, float x)
{
    // Keeps the scene's signals quiet, so a change that came from the device manager is not sent
    // back to it. The other setters do the same.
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
    // Worked out from the old size and rotation, so it has to come before the item is resized.
    const FirstCellCenterPosition first = centre.ToFirstCellCenterPosition(oldWidth, oldHeight, item->Rotation());
    item->ExternalUpdate_SetHeight(height);
    item->ExternalUpdate_SetWidth(width);
    const QPersistentModelIndex index = controller_.GetModelIndex(uniqueId);
    if (devices_ == nullptr || !index.isValid()) {
        return;
    }
    // The position's reference point stays where it was.
    if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
        // The centre moves by half of the growth: with centre 20 and a width going from 10 to 16
        // it becomes 23, and the left edge of an unrotated object stays at 15.
        devices_->SetObjectPosition(index, CenterPosition(centre.x + (width - oldWidth) / 2,
                                                          centre.y + (height - oldHeight) / 2));
    } else {
        // Sets the first cell where it was before the change of size, with the rotation taken into
        // account.
        devices_->SetObjectPosition(index, first);
    }
}

void QUORLMapEditorScene::SetSelectionItem(qint64 uniqueId, bool selected)
{
    {
        // Only signals are blocked: NotifyRectangleSelection still keeps its count if the item
        // calls it. The z order is renewed once the block has ended.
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
            // Ids without an item are skipped, and the z order is renewed once for the whole list.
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
        // Axis 0 is the horizontal flip and 1 the vertical one, as in OnCreateRectangleDevice.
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

// The order matters: the count is corrected, the item muted, the event sent while the registry
// still knows the index, and only then is the item deleted and its entry dropped.
void QUORLMapEditorScene::DeleteObjectItem(qint64 uniqueId)
{
    MappingObject* item = Item(uniqueId);
    if (item == nullptr) {
        return;
    }
    if (item->isSelected() && selected_ > 0) {
        --selected_;
    }
    // Muted so that leaving the scene does not report the deselection a second time and lower the
    // count twice.
    item->MuteReports();
    emit RectangleSelectionEvent(1, selected_, controller_.GetModelIndex(uniqueId));
    // removeItem hands the item back to the caller, which is why it is deleted here.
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
        // Draws the first view at once instead of waiting for the event loop to handle update().
        views().first()->viewport()->repaint();
    }
    emit testPatternImageChange(pattern);
}

void QUORLMapEditorScene::RemoveSelectedRectangle()
{
    if (info_ != nullptr && info_->templateMapping_) {
        // Only unmapped from their templates: part of the mapping's one
        // undo step.
        for (MappingObject* object : SelectedObjects()) {
            auto* device = dynamic_cast<MappingRectangle*>(object);
            // Templates in the selection are passed over, so only devices are taken out.
            if (device == nullptr) {
                continue;
            }
            const QPersistentModelIndex templateIndex = controller_.GetModelIndex(device->TemplateUniqueId());
            const QPersistentModelIndex index = controller_.GetModelIndex(device->UniqueId());
            if (templateIndex.isValid() && index.isValid()) {
                devices_->UnmapDeviceFromTemplate(templateIndex, index);
            }
        }
        return;
    }
    const QList<QPersistentModelIndex> indexes = getModelIndexFromSelectedItems();
    // An empty selection would otherwise leave an undo step that does nothing.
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
    // A key press is a complete move, a start followed directly by its end, so each press makes
    // its own undo step. A step of zero leaves none.
    NotifyCMDRectanglePositionChange(0, QPointF(0, 0));
    NotifyCMDRectanglePositionChange(2, step);
    event->accept();
}

void QUORLMapEditorScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The base class goes first, so that the items have dealt with the release before listeners
    // hear of the click.
    QGraphicsScene::mouseReleaseEvent(event);
    emit sceneClick();
}
