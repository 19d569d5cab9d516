#include "UI/QUORLInspectorController.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaType>

#include <cmath>
#include <limits>

#include "Devices/DeviceListProxies.h"
#include "Devices/DeviceManager.h"
#include "Devices/DeviceModel.h"
#include "UI/MappingObject.h"
#include "UI/PreviewWindow.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QuorlForceLEDGroupWidget.h"

Q_DECLARE_METATYPE(CenterPosition)
Q_DECLARE_METATYPE(FirstCellPosition)

namespace {

constexpr int kObjectPanelWidth = 1100;
constexpr int kNodePanelWidth = 980;
constexpr int kLargestDivisor = 32;

} // namespace

QUORLInspectorController::QUORLInspectorController() = default;

QUORLInspectorController::~QUORLInspectorController() = default;

void QUORLInspectorController::Init(Ui_QUORLMMain* form, DeviceListProxy* deviceListProxy,
                                    MappedObjectListProxy* mappedObjectProxy, DeviceManager* devices,
                                    PreviewWindow* preview, QUORLMapEditorScene* scene)
{
    form_ = form;
    deviceListProxy_ = deviceListProxy;
    mappedObjectProxy_ = mappedObjectProxy;
    devices_ = devices;
    preview_ = preview;
    scene_ = scene;
    DeviceModel* model = devices_->deviceModel_;
    connect(model, SIGNAL(deviceChangeMapSize(qint64, float, float)), this,
            SLOT(UpdateInspectorMapSize(qint64, float, float)));
    qRegisterMetaType<CenterPosition>("CenterPosition");
    qRegisterMetaType<FirstCellPosition>("FirstCellPosition");
    connect(model, SIGNAL(deviceChangePosition(qint64, const CenterPosition&)), this,
            SLOT(UpdateInspectorXY(qint64, const CenterPosition&)));
    connect(model, SIGNAL(deviceChangePosition(qint64, const FirstCellPosition&)), this,
            SLOT(UpdateInspectorXY(qint64, const FirstCellPosition&)));
    connect(model, SIGNAL(deviceChangeRotation(qint64, float)), this, SLOT(UpdateInspectorRotation(qint64, float)));
    for (QObject* field : std::initializer_list<QObject*>{form_->boxDeviceDirection, form_->boxDeviceDivisor,
                                                          form_->spinBoxX, form_->spinBoxY, form_->spinBoxHeight,
                                                          form_->spinBoxWidth, form_->spinBoxRotation,
                                                          form_->checkBoxHFlip, form_->checkBoxVFlip}) {
        field->installEventFilter(this);
    }
}

void QUORLInspectorController::UpdateInspectorSelection(selectionEvent event, unsigned int count)
{
    Ui_QUORLMMain& ui = *form_;
    ui.objectInspectorPannelScrollAreaContents->setMaximumWidth(kObjectPanelWidth);
    const QModelIndexList listRows = ui.treeView->selectionModel() != nullptr
                                         ? ui.treeView->selectionModel()->selectedRows()
                                         : QModelIndexList();
    if (ui.objectInspectorPannel->currentIndex() == 1 && listRows.isEmpty()) {
        return;
    }
    ui.objectInspectorPannel->setCurrentIndex(0);
    if (event == 0 && shown_ && multi_ && ui.mappinProperties->currentIndex() == 1 &&
        ui.devTemplProperties->currentIndex() != 0) {
        return;
    }
    if (event == 1 && shown_ && count >= 2) {
        return;
    }
    QList<QModelIndex> objects;
    if (ui.mappedTreeView->selectionModel() != nullptr) {
        for (const QModelIndex& row : ui.mappedTreeView->selectionModel()->selectedRows()) {
            objects.append(mappedObjectProxy_->mapToSource(row));
        }
    }
    for (const QModelIndex& row : listRows) {
        const QModelIndex source = deviceListProxy_->mapToSource(row);
        if (!devices_->GetDeviceMappedState(source)) {
            objects.append(source);
        }
    }
    ui.devTemplProperties->setEnabled(true);
    if (objects.size() == 1) {
        const QModelIndex& object = objects.first();
        InitInspectorValues(false, object);
        multi_ = false;
        if (devices_->GetObjectType(object) == 1) {
            ui.devTemplProperties->setCurrentIndex(2);
            ui.mappinProperties->setCurrentIndex(1);
        } else {
            ui.devTemplProperties->setCurrentIndex(1);
            ui.mappinProperties->setCurrentIndex(devices_->GetDeviceMappedState(object) ? 1 : 0);
        }
        shown_ = true;
    } else if (objects.isEmpty()) {
        ui.devTemplProperties->setCurrentIndex(0);
        ui.mappinProperties->setCurrentIndex(0);
        shown_ = false;
    } else {
        InitInspectorValues(true, objects.first());
        multi_ = true;
        bool placed = false;
        for (const QModelIndex& object : objects) {
            placed = placed || devices_->GetObjectType(object) == 1 || devices_->GetDeviceMappedState(object);
        }
        ui.mappinProperties->setCurrentIndex(placed ? 1 : 0);
        ui.devTemplProperties->setEnabled(false);
        shown_ = true;
    }
}

void QUORLInspectorController::BlockFields(bool blocked)
{
    Ui_QUORLMMain& ui = *form_;
    for (QObject* field : std::initializer_list<QObject*>{
             ui.spinBoxX, ui.spinBoxY, ui.spinBoxWidth, ui.spinBoxHeight, ui.spinBoxRotation, ui.checkBoxHFlip,
             ui.checkBoxVFlip, ui.spinBoxInterspaceH, ui.spinBoxInterspaceV, ui.boxDeviceDivisor,
             ui.boxDeviceDirection}) {
        field->blockSignals(blocked);
    }
}

void QUORLInspectorController::InitInspectorValues(bool multi, const QModelIndex& object)
{
    Ui_QUORLMMain& ui = *form_;
    BlockFields(true);
    if (multi) {
        currentObject_ = QModelIndex();
        for (QAbstractSpinBox* field : std::initializer_list<QAbstractSpinBox*>{
                 ui.spinBoxX, ui.spinBoxY, ui.spinBoxWidth, ui.spinBoxHeight, ui.spinBoxRotation}) {
            field->clear();
        }
        ui.checkBoxHFlip->setChecked(false);
        ui.checkBoxVFlip->setChecked(false);
        preview_->ClearPreview();
        BlockFields(false);
        return;
    }
    currentObject_ = object;
    const QPersistentModelIndex persistent(object);
    float width = 0;
    float height = 0;
    devices_->GetObjectMapSize(persistent, width, height);
    ui.spinBoxWidth->setValue(static_cast<int>(width));
    ui.spinBoxHeight->setValue(static_cast<int>(height));
    const int64_t id = devices_->GetUniqueID(object);
    // The position fields are filled by the update slots, which act only
    // for a single canvas selection: filled here in every case.
    if (useCenter_) {
        CenterPosition centre;
        devices_->GetObjectPosition(object, centre);
        for (auto [field, value] : {std::pair{ui.spinBoxX, centre.x}, std::pair{ui.spinBoxY, centre.y}}) {
            field->setSuffix(std::fabs(value - std::trunc(value)) <= std::numeric_limits<double>::epsilon()
                                 ? QString()
                                 : QStringLiteral(".5"));
            field->setValue(static_cast<int>(value));
        }
    } else {
        FirstCellPosition cell;
        devices_->GetObjectPosition(object, cell);
        ui.spinBoxX->setSuffix(QString());
        ui.spinBoxY->setSuffix(QString());
        ui.spinBoxX->setValue(cell.x);
        ui.spinBoxY->setValue(cell.y);
    }
    ui.spinBoxRotation->setValue(devices_->GetObjectRotation(persistent));
    bool flipH = false;
    bool flipV = false;
    devices_->GetObjectFlipState(object, flipH, flipV);
    ui.checkBoxHFlip->setChecked(flipH);
    ui.checkBoxVFlip->setChecked(flipV);
    if (devices_->GetObjectType(object) == 1) {
        if (const std::unique_ptr<QuorlTemplateSetUp> setup = devices_->GetTemplateSetup(object)) {
            ui.labelTemplateSize->setText(QStringLiteral("%0 x %1").arg(setup->cellCountX).arg(setup->cellCountY));
            ui.spinBoxInterspaceH->setValue(setup->interspaceX);
            ui.spinBoxInterspaceV->setValue(setup->interspaceY);
        }
    } else {
        int pixelWidth = 0;
        int pixelHeight = 0;
        devices_->GetDeviceSize(object, pixelWidth, pixelHeight);
        ui.labelDevSize->setText(QStringLiteral("%0 x %1").arg(pixelWidth).arg(pixelHeight));
        std::string name;
        devices_->GetDeviceName(object, name);
        ui.labelDeviceName->setText(QString::fromStdString(name));
        devices_->GetManufacturerName(object, name);
        ui.labelManufacturerName->setText(QString::fromStdString(name));
        if (devices_->IsQuorlForceNodeOutput(object) || !devices_->IsDeviceDetectedOnNetwork(object)) {
            ui.boxDeviceDivisor->clear();
            ui.boxDeviceDivisor->hide();
            ui.labelDivisor->hide();
        } else {
            ui.boxDeviceDivisor->show();
            ui.labelDivisor->show();
            int divisor = 1;
            bool horizontal = true;
            devices_->GetDeviceDivisor(object, divisor, horizontal);
            ui.boxDeviceDivisor->clear();
            for (int i = 1; i <= kLargestDivisor; ++i) {
                if ((pixelHeight * divisor) % i == 0) {
                    ui.boxDeviceDivisor->addItem(QStringLiteral("%1").arg(i), i);
                }
            }
            ui.boxDeviceDirection->setCurrentIndex(horizontal ? 0 : 1);
            const int item = ui.boxDeviceDivisor->findData(divisor);
            if (item >= 0) {
                ui.boxDeviceDivisor->setCurrentIndex(item);
            }
        }
    }
    preview_->SetDeviceSize(static_cast<int>(width), static_cast<int>(height));
    preview_->UpdatePreview(id);
    BlockFields(false);
}

void QUORLInspectorController::UpdateInspectorClearSelection()
{
    form_->objectInspectorPannel->setCurrentIndex(0);
    form_->mappinProperties->setCurrentIndex(0);
    form_->devTemplProperties->setCurrentIndex(0);
    preview_->ClearPreview();
}

bool QUORLInspectorController::fitsExistingQuorlForceNodeWidgets(const QuorlForceNode& node) const
{
    if (groupEditors_.size() != static_cast<int>(node.getGroups().size())) {
        return false;
    }
    for (const QuorlForceLEDGroupWidget* editor : groupEditors_) {
        if (editor->getNumberOfOutputs() != node.getGroupSize()) {
            return false;
        }
    }
    return true;
}

void QUORLInspectorController::UpdateQuorlForceNodeSelection(const QuorlForceNode& node)
{
    const auto& groups = node.getGroups();
    for (int i = 0; i < groupEditors_.size() && i < static_cast<int>(groups.size()); ++i) {
        groupEditors_[i]->update(groups[static_cast<size_t>(i)]);
    }
}

void QUORLInspectorController::SetQuorlForceNodeSelection(const QuorlForceNode& node)
{
    Ui_QUORLMMain& ui = *form_;
    ui.objectInspectorPannelScrollAreaContents->setMaximumWidth(kNodePanelWidth);
    ui.objectInspectorPannel->setCurrentIndex(1);
    if (fitsExistingQuorlForceNodeWidgets(node)) {
        UpdateQuorlForceNodeSelection(node);
        return;
    }
    for (QuorlForceLEDGroupWidget* editor : groupEditors_) {
        ui.quorlForceLEDGroupsGrid->removeWidget(editor);
        delete editor;
    }
    groupEditors_.clear();
    QWidget* parent = ui.quorlForceLEDGroupsGrid->parentWidget();
    const auto& groups = node.getGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        // Owned by its parent widget; deleted here when replaced.
        auto* editor = new QuorlForceLEDGroupWidget(parent, static_cast<unsigned>(i), groups[i], node.getFormats(),
                                                    node.getGroupSize());
        groupEditors_.append(editor);
        ui.quorlForceLEDGroupsGrid->addWidget(editor, 0, static_cast<int>(i));
        connect(editor, &QuorlForceLEDGroupWidget::notifyGroupProtocolChanged, this,
                &QUORLInspectorController::notifyQuorlForceNodeGroupProtocolChanaged);
        connect(editor, &QuorlForceLEDGroupWidget::notifyGroupLEDComponentOrderChanged, this,
                &QUORLInspectorController::notifyGroupLEDComponentOrderChanged);
        connect(editor, &QuorlForceLEDGroupWidget::notifyOutputLengthChanged, this,
                &QUORLInspectorController::notifyQuorlForceNodeOutputLengthChanged);
    }
}

void QUORLInspectorController::SetUseCenterForPosition(bool on)
{
    useCenter_ = on;
    if (currentObject_.isValid()) {
        InitInspectorValues(false, currentObject_);
    }
}

float QUORLInspectorController::getXValue() const
{
    const float half = useCenter_ && !form_->spinBoxX->suffix().isEmpty() ? 0.5F : 0.0F;
    return static_cast<float>(form_->spinBoxX->value()) + half;
}

float QUORLInspectorController::getYValue() const
{
    const float half = useCenter_ && !form_->spinBoxY->suffix().isEmpty() ? 0.5F : 0.0F;
    return static_cast<float>(form_->spinBoxY->value()) + half;
}

bool QUORLInspectorController::Follows(qint64 uniqueId) const
{
    if (scene_ == nullptr || !currentObject_.isValid()) {
        return false;
    }
    int selected = 0;
    for (QGraphicsItem* item : scene_->selectedItems()) {
        selected += dynamic_cast<MappingObject*>(item) != nullptr ? 1 : 0;
    }
    return selected == 1 && devices_->GetUniqueID(currentObject_) == uniqueId;
}

void QUORLInspectorController::UpdateInspectorXY(qint64 uniqueId, const CenterPosition& position)
{
    if (!Follows(uniqueId)) {
        return;
    }
    for (auto [field, value] : {std::pair{form_->spinBoxX, position.x}, std::pair{form_->spinBoxY, position.y}}) {
        const QSignalBlocker blocked(field);
        const double coordinate = value;
        field->setSuffix(std::fabs(coordinate - std::trunc(coordinate)) <= std::numeric_limits<double>::epsilon()
                             ? QString()
                             : QStringLiteral(".5"));
        field->setValue(static_cast<int>(coordinate));
    }
    preview_->UpdatePreview(uniqueId);
}

void QUORLInspectorController::UpdateInspectorXY(qint64 uniqueId, const FirstCellPosition& position)
{
    if (!Follows(uniqueId)) {
        return;
    }
    for (auto [field, value] : {std::pair{form_->spinBoxX, position.x}, std::pair{form_->spinBoxY, position.y}}) {
        const QSignalBlocker blocked(field);
        field->setSuffix(QString());
        field->setValue(value);
    }
    preview_->UpdatePreview(uniqueId);
}

void QUORLInspectorController::UpdateInspectorMapSize(qint64 uniqueId, float width, float height)
{
    if (!Follows(uniqueId)) {
        return;
    }
    {
        const QSignalBlocker blockedHeight(form_->spinBoxHeight);
        const QSignalBlocker blockedWidth(form_->spinBoxWidth);
        form_->spinBoxHeight->setValue(static_cast<int>(height));
        form_->spinBoxWidth->setValue(static_cast<int>(width));
    }
    preview_->SetDeviceSize(static_cast<int>(width), static_cast<int>(height));
    preview_->UpdatePreview(uniqueId);
}

void QUORLInspectorController::UpdateInspectorRotation(qint64 uniqueId, float degrees)
{
    if (!Follows(uniqueId)) {
        return;
    }
    {
        const QSignalBlocker blocked(form_->spinBoxRotation);
        form_->spinBoxRotation->setValue(degrees);
    }
    preview_->UpdatePreview(uniqueId);
}

void QUORLInspectorController::UpdateInspectorFlipState(qint64 uniqueId, int axis, bool state)
{
    if (!Follows(uniqueId)) {
        return;
    }
    QCheckBox* box = axis == 0 ? form_->checkBoxHFlip : axis == 1 ? form_->checkBoxVFlip : nullptr;
    if (box != nullptr) {
        const QSignalBlocker blocked(box);
        box->setChecked(state);
    }
    preview_->UpdatePreview(uniqueId);
}

bool QUORLInspectorController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool fieldKey = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace ||
                              (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier);
        if (!fieldKey) {
            // Consumed: the application's shortcuts act, not the field.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
