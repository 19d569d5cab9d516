/*
 * Fills the correction tab with the state of one display's correction and turns edits in its
 * fields into undoable commands. The display selection decides what is followed:
 * ObserveOutputGroup stores three ids, registers with the group's notifiers and shows or removes
 * the tab. The correction is then looked up from those ids at each use. Grid notifications refresh
 * the list of selected points, the position fields and the buttons, while signals are blocked so
 * that a refresh isn't taken for an edit. The enable switch is the exception to the commands: it
 * writes to the corrections directly.
 */
#include "UI/GeometricalCorrection/QoxGeometricCorrectionInspectorController.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QStyle>
#include <QTabWidget>

#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"
#include "UI/QoxApplication.h"
#include "UI/QoxFormWidgets.h"
#include "UI/QoxUndoService.h"
#include "ui_QoxMainWindow.h"

namespace {

// The command is given up here; callers don't use the pointer after the call.
void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

// Null for no correction and for a geometry other than a grid, so the callers test only the
// result.
QoxGeometryGrid* GridOf(QoxGeometricCorrection* correction)
{
    return correction != nullptr ? dynamic_cast<QoxGeometryGrid*>(correction->GetGeometry()) : nullptr;
}

} // namespace

QoxGeometricCorrectionInspectorController::QoxGeometricCorrectionInspectorController() = default;

// Destroy may have been called before: it leaves its pointers null, and a second run finds nothing
// to undo.
QoxGeometricCorrectionInspectorController::~QoxGeometricCorrectionInspectorController() { Destroy(); }

// The pointers are kept, not owned, and may be null; each registration is skipped if its source is
// missing.
void QoxGeometricCorrectionInspectorController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                                     QoxSelectionController* selection,
                                                     QoxDisplaySelectionWidget* displaySelection,
                                                     QoxGeometricCorrectionEditorController* editor,
                                                     QoxApplicationCore* application)
{
    form_ = form;
    manager_ = manager;
    selection_ = selection;
    displaySelection_ = displaySelection;
    editor_ = editor;
    application_ = application;
    if (displaySelection_ != nullptr)
        RegisterCallback(displaySelection_->GetSelectionNotifier(),
                         &QoxGeometricCorrectionInspectorController::DisplaySelectionChanged);
    if (application_ != nullptr)
        RegisterCallback(application_->GetApplicationNotifier(),
                         &QoxGeometricCorrectionInspectorController::ApplicationNotification);
    // The mapper must exist before DoConnect, which wires the grid buttons to it.
    mapper_ = new QSignalMapper(this);
    DoConnect();
    if (editor_ != nullptr)
        RegisterCallback(editor_->GetNotifier(), &QoxGeometricCorrectionInspectorController::EditorControllerNotification);
    // No control point is selected yet, so the fields for one stay hidden until
    // ObserveControlPoint finds some.
    if (form_ != nullptr)
        form_->geometricalCorrectionInspectorPointContent->hide();
}

// Unregisters from each source while its pointer is still set, and only then clears the pointers.
// The order matters, since the notifiers are reached through them.
void QoxGeometricCorrectionInspectorController::Destroy()
{
    if (displaySelection_ != nullptr)
        UnregisterCallback(displaySelection_->GetSelectionNotifier());
    if (editor_ != nullptr)
        UnregisterCallback(editor_->GetNotifier());
    if (application_ != nullptr)
        UnregisterCallback(application_->GetApplicationNotifier());
    // Three invalid ids stop the following and take the correction tab out of the form, which
    // needs form_ to be set still.
    if (form_ != nullptr)
        ObserveOutputGroup(Qoxuid(), Qoxuid(), Qoxuid());
    // Covers the case without a form, where the call above was skipped; otherwise it finds nothing
    // left to do.
    unobserveGroup();
    delete mapper_;
    mapper_ = nullptr;
    displaySelection_ = nullptr;
    editor_ = nullptr;
    application_ = nullptr;
    form_ = nullptr;
    manager_ = nullptr;
}

void QoxGeometricCorrectionInspectorController::DoConnect()
{
    if (form_ == nullptr)
        return;
    Ui_QoxMainWindow& f = *form_;
    connect(f.gcEnableCheckbox, &QCheckBox::stateChanged, this,
            &QoxGeometricCorrectionInspectorController::EnableGeometricalCorrectionChecked);
    // The order is fixed: ControlPointButtonClicked adds 1 to the position and casts it to a grid
    // command. A button moved or inserted here would run another button's command.
    const QPushButton* buttons[] = {f.gcGridResetButton, f.gcAddPointGridHButton, f.gcRemovePointGridHButton,
                                    f.gcAddPointGridVButton, f.gcRemovePointGridVButton};
    for (int i = 0; i < 5; ++i) {
        connect(buttons[i], &QPushButton::clicked, mapper_, qOverload<>(&QSignalMapper::map));
        mapper_->setMapping(const_cast<QPushButton*>(buttons[i]), i);
    }
    connect(mapper_, &QSignalMapper::mappedInt, this,
            &QoxGeometricCorrectionInspectorController::ControlPointButtonClicked);
    connect(f.gcAddRandomPointButton, &QPushButton::clicked, this,
            &QoxGeometricCorrectionInspectorController::GridAddRandomPointClicked);
    connect(f.gcGridGlobalInterpolationLinearButton, &QPushButton::clicked, this,
            &QoxGeometricCorrectionInspectorController::GCGridLinearTypeSelected);
    connect(f.gcGridGlobalInterpolationCurvedButton, &QPushButton::clicked, this,
            &QoxGeometricCorrectionInspectorController::GCGridCurvedTypeSelected);
    connect(f.gcSegmentInterpolationEditor, &QoxSegmentInterpolationEditor::segmentInterpolationChange, this,
            &QoxGeometricCorrectionInspectorController::GCGridSegmentInterpolChanged);
    // The filter has to be on both boxes for eventFilter below to see their events.
    f.gcPointXBox->installEventFilter(this);
    f.gcPointYBox->installEventFilter(this);
    // valueChanged also fires when the code sets a value, so UpdateControlPointPosition blocks
    // signals while it writes.
    connect(f.gcPointXBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &QoxGeometricCorrectionInspectorController::gcXBoxEdited);
    connect(f.gcPointYBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &QoxGeometricCorrectionInspectorController::gcYBoxEdited);
    // Taking the style off and putting it on again makes Qt evaluate the style rules for these two
    // buttons anew.
    for (QWidget* button : {static_cast<QWidget*>(f.gcGridGlobalInterpolationLinearButton),
                            static_cast<QWidget*>(f.gcGridGlobalInterpolationCurvedButton)}) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

// For the two position boxes only ShortcutOverride is held back; true stops it from reaching the
// box. Their other events get false and go on as usual.
bool QoxGeometricCorrectionInspectorController::eventFilter(QObject* watched, QEvent* event)
{
    if (form_ != nullptr && (watched == form_->gcPointXBox || watched == form_->gcPointYBox))
        return event->type() == QEvent::ShortcutOverride;
    return QObject::eventFilter(watched, event);
}

// Following a display

void QoxGeometricCorrectionInspectorController::unobserveGroup()
{
    // Each pointer is cleared after its callback is removed, so a second call does nothing and no
    // pointer to a former group's notifier is kept.
    for (Observable** notifier : {&gridNotifier_, &surfaceNotifier_, &displayNotifier_}) {
        if (*notifier != nullptr)
            UnregisterCallback(**notifier);
        *notifier = nullptr;
    }
    observing_ = false;
}

// Switches to another display, or to none if the ids are invalid. It first undoes everything tied
// to the old display, tab included, then builds up the new one, so an early return leaves a clean
// state without the tab.
void QoxGeometricCorrectionInspectorController::ObserveOutputGroup(Qoxuid groupId, Qoxuid outputId, Qoxuid displayId)
{
    // The old callbacks must go before the notifier pointers are overwritten below, or they could
    // no longer be removed.
    if (observing_)
        unobserveGroup();
    group_ = output_ = display_ = Qoxuid();
    // Row and column numbers mean nothing in another display's grid.
    selected_.clear();
    if (form_ == nullptr)
        return;
    QTabWidget& tabs = *form_->inspectorTabs;
    // Only the correction tab itself is taken away, and the tab then shown
    // is the one to come back to.
    if (tabs.indexOf(form_->correctionTab) == kCorrectionTabIndex) {
        savedTabIndex_ = tabs.currentIndex();
        tabs.removeTab(kCorrectionTabIndex);
    }
    QoxOutputGroup* group = manager_ != nullptr && groupId.IsValid() ? manager_->GetOutputGroup(groupId) : nullptr;
    if (group == nullptr)
        return;
    // This flag and the ids must be set before GetCurrentGeometricCorrection is called further
    // down, which returns null without them.
    observing_ = true;
    group_ = groupId;
    output_ = outputId;
    display_ = displayId;
    gridNotifier_ = &group->GetGridNotifier();
    surfaceNotifier_ = &group->GetVSManagementNotifier();
    displayNotifier_ = &group->GetGroupDisplaySettingsNotifier();
    RegisterCallback(*gridNotifier_, &QoxGeometricCorrectionInspectorController::GCGridChanged);
    RegisterCallback(*surfaceNotifier_, &QoxGeometricCorrectionInspectorController::GCChanged);
    RegisterCallback(*displayNotifier_, &QoxGeometricCorrectionInspectorController::UpdateOutputGroupDisplaySettings);
    // The position fields show pixels, so the convertor needs the size of this output.
    if (const QoxOutput* output = group->GetOutput(outputId)) {
        const Zel::Vector2D<int> size = output->GetSpanResolution();
        convertor_.SetPixelSpaceDimensions({float(size.x), float(size.y)});
    }
    // A draft group, or a display without a correction, is still observed but gets no tab.
    QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    if (correction == nullptr || group->IsDraft())
        return;
    tabs.insertTab(kCorrectionTabIndex, form_->correctionTab, tr("Correction"));
    // The saved index was taken while the tab was in place, so it fits again only after the
    // insertion. If the correction tab was showing at the time, it is shown again.
    tabs.setCurrentIndex(savedTabIndex_);
    setCheckboxFromCorrection();
    UpdateGridControlButtons();
}

// The signal is blocked because a change of state would run EnableGeometricalCorrectionChecked,
// which writes to the whole group and resets the editor's view.
void QoxGeometricCorrectionInspectorController::setCheckboxFromCorrection()
{
    const QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    const QSignalBlocker blocker(form_->gcEnableCheckbox);
    form_->gcEnableCheckbox->setChecked(correction != nullptr && correction->IsEnabled());
}

// Walks from group to output to display by id at each call instead of keeping a pointer. If the
// group or output can't be found any more, the result is null, which the callers test for.
QoxGeometricCorrection* QoxGeometricCorrectionInspectorController::GetCurrentGeometricCorrection() const
{
    if (!observing_ || !group_.IsValid() || !output_.IsValid() || !display_.IsValid() || manager_ == nullptr)
        return nullptr;
    const QoxOutputGroup* group = manager_->GetOutputGroup(group_);
    const QoxOutput* output = group != nullptr ? group->GetOutput(output_) : nullptr;
    return output != nullptr ? output->GetGeometricCorrection(display_) : nullptr;
}

// The ids go from inside out: the output is the item, the group its parent and the display the
// sub-item. Commands need all three to find this correction again.
ItemIDInfo QoxGeometricCorrectionInspectorController::itemRecord(QoxGeometricCorrection& correction) const
{
    ItemIDInfo item;
    item.type = ITEM_GEOMETRIC_CORRECTION;
    item.object = &correction;
    item.id = output_;
    item.parentId = group_;
    item.subId = display_;
    item.editTarget = false;
    return item;
}

// Grid buttons

void QoxGeometricCorrectionInspectorController::ControlPointButtonClicked(int index)
{
    QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    if (correction == nullptr || selection_ == nullptr)
        return;
    // The commands for these buttons start at 1, so the reset button at index 0 gives command 1
    // and the last button at index 4 gives command 5.
    Push(new VirtScreenGridModCommand(*manager_, *selection_, itemRecord(*correction),
                                      static_cast<VirtScreenGridModCommand::EVSGRIDCOMMAND>(index + 1), false));
}

// Runs after grid notifications and after a change of display, so that the buttons offer only what
// the grid's size allows.
void QoxGeometricCorrectionInspectorController::UpdateGridControlButtons()
{
    const QoxGeometryGrid* geometry = GridOf(GetCurrentGeometricCorrection());
    if (geometry == nullptr || form_ == nullptr)
        return;
    const auto& rows = geometry->GetGrid().GetCoreData().rows;
    // The first row stands for all of them when counting columns.
    const size_t columns = rows.empty() ? 0 : rows.front().points.size();
    Ui_QoxMainWindow& f = *form_;
    const QSignalBlocker a(f.gcAddPointGridHButton);
    const QSignalBlocker b(f.gcRemovePointGridHButton);
    const QSignalBlocker c(f.gcAddPointGridVButton);
    const QSignalBlocker d(f.gcRemovePointGridVButton);
    const QSignalBlocker e(f.gcAddRandomPointButton);
    const bool columnsFull = columns >= kMaxGridPoints;
    const bool rowsFull = rows.size() >= kMaxGridPoints;
    f.gcAddPointGridHButton->setEnabled(!columnsFull);
    // Removing needs three columns, which leaves two: with 2 the button is off, with 3 it is on.
    // The same holds for rows below.
    f.gcRemovePointGridHButton->setEnabled(columnsFull || columns >= 3);
    f.gcAddPointGridVButton->setEnabled(!rowsFull);
    f.gcRemovePointGridVButton->setEnabled(rowsFull || rows.size() >= 3);
    // A point placed freely can need a new row and a new column, so both must have room.
    f.gcAddRandomPointButton->setEnabled(!rowsFull && !columnsFull);
}

// Interpolation

void QoxGeometricCorrectionInspectorController::pushGlobalType(ECONTROLPOINTTYPE type)
{
    QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    if (correction == nullptr || selection_ == nullptr)
        return;
    // No control point list goes into this command, unlike the one for single segments below.
    auto* command = new VirtScreenGridModCommand(*manager_, *selection_, itemRecord(*correction),
                                                 VirtScreenGridModCommand::kSetControlPointType, false);
    command->setCurveType(type);
    Push(command);
}

void QoxGeometricCorrectionInspectorController::GCGridLinearTypeSelected() { pushGlobalType(CONTROLPOINT_STRAIGHT); }

void QoxGeometricCorrectionInspectorController::GCGridCurvedTypeSelected() { pushGlobalType(CONTROLPOINT_CURVED); }

// Takes the point type and the four segment types from the segment editor and applies them to the
// points in selected_. element tells the command which part of the grid was changed.
void QoxGeometricCorrectionInspectorController::GCGridSegmentInterpolChanged(GRID_ELEMENT_CTRP element)
{
    QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    if (correction == nullptr || selection_ == nullptr || form_ == nullptr)
        return;
    const QoxSegmentInterpolationEditor& segments = *form_->gcSegmentInterpolationEditor;
    auto* command = new VirtScreenGridModCommand(*manager_, *selection_, itemRecord(*correction),
                                                 VirtScreenGridModCommand::kSetSegmentTypes, false);
    command->setControlPointIndexes(selected_);
    command->setCurveType(segments.GetControlPointType());
    for (int segment = 0; segment < 4; ++segment)
        command->setCurveSegType(segments.GetSegmentType(segment), segment);
    command->setGridElType(element);
    Push(command);
}

// Add-point mode and the switch

void QoxGeometricCorrectionInspectorController::GridAddRandomPointClicked()
{
    // clicked arrives after a checkable button has switched, so isChecked is already the wanted
    // mode.
    if (editor_ != nullptr && form_ != nullptr)
        editor_->EnableGridAddControlPointMode(form_->gcAddRandomPointButton->isChecked());
}

void QoxGeometricCorrectionInspectorController::EditorControllerNotification(Observable&, ObservableData* data)
{
    auto* payload =
        dynamic_cast<QoxGeometricCorrectionEditorController::GeometricCorrectionEditorControllerNotifier::Data*>(data);
    if (payload == nullptr || form_ == nullptr)
        return;
    // The mode can also end in the editor, by a press that places a point. The button then follows
    // without sending signals back.
    const QSignalBlocker blocker(form_->gcAddRandomPointButton);
    form_->gcAddRandomPointButton->setChecked(payload->addPointMode);
}

// Switches the correction of each display in each output of the group, not just the one shown. The
// values are set directly, so no command reaches the undo service from here.
void QoxGeometricCorrectionInspectorController::EnableGeometricalCorrectionChecked(int state)
{
    if (GetCurrentGeometricCorrection() == nullptr)
        return;
    const QoxOutputGroup* group = manager_->GetOutputGroup(group_);
    if (group == nullptr)
        return;
    // While this is set, GCGridChanged and GCChanged ignore the notifications that the loop below
    // may set off.
    writing_ = true;
    for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it) {
        if (it->second == nullptr)
            continue;
        // Only the fully checked state enables; a partly checked box would count as off.
        for (QoxSpanElement* span : it->second->GetSpanElements())
            if (span != nullptr && span->GetGeometricCorrection() != nullptr)
                span->GetGeometricCorrection()->SetEnabled(state == Qt::Checked);
    }
    writing_ = false;
    if (editor_ != nullptr)
        editor_->ResetView();
}

// Control points

void QoxGeometricCorrectionInspectorController::GCGridChanged(Observable&, ObservableData* data)
{
    // A notification of another kind leaves payload null and is ignored, as is anything that
    // arrives during the inspector's own writing.
    auto* payload = dynamic_cast<VirtScreenGridNotifier::Data*>(data);
    if (payload == nullptr || writing_)
        return;
    // The list is read again before the fields are filled, so the position update below already
    // works with the new selection.
    if (payload->kind == VirtScreenGridNotifier::ControlPointSelectionChanged && payload->firstCorrectionId == group_ &&
        payload->secondCorrectionId.IsValid())
        ObserveControlPoint();
    if (payload->kind == VirtScreenGridNotifier::ControlPointSelectionChanged && !selected_.empty())
        UpdateControlPointPosition();
    // Done for each kind of grid change, because the number of rows or columns may be different
    // now.
    UpdateGridControlButtons();
}

void QoxGeometricCorrectionInspectorController::GCChanged(Observable&, ObservableData* data)
{
    // Of the group's notifications only a changed geometry counts, and below that only one for the
    // followed correction; the fields are then filled again from the points' new positions.
    auto* payload = dynamic_cast<VSManagementNotifier::Data*>(data);
    if (payload == nullptr || writing_ || payload->kind != VSKind::CorrectionGeometry || !(payload->groupId == group_))
        return;
    const QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    if (correction != nullptr && payload->correctionId == correction->GetId().value && !selected_.empty())
        UpdateControlPointPosition();
}

// Builds the list anew from the grid's own selected flags, row by row, and stores positions in the
// grid instead of pointers to points. With nothing selected, the point fields are hidden.
void QoxGeometricCorrectionInspectorController::ObserveControlPoint()
{
    selected_.clear();
    const QoxGeometryGrid* geometry = GridOf(GetCurrentGeometricCorrection());
    if (geometry != nullptr) {
        const auto& rows = geometry->GetGrid().GetCoreData().rows;
        for (size_t row = 0; row < rows.size(); ++row) {
            for (size_t column = 0; column < rows[row].points.size(); ++column) {
                // The list holds as many points as a command takes; the rest are not listed.
                if (rows[row].points[column].selected && selected_.size() < selected_.capacity())
                    selected_.push_back(ItemControlPointInfo{int(row), int(column), nullptr});
            }
        }
    }
    if (form_ != nullptr)
        form_->geometricalCorrectionInspectorPointContent->setVisible(!selected_.empty());
}

void QoxGeometricCorrectionInspectorController::UpdateControlPointPosition()
{
    const QoxGeometryGrid* geometry = GridOf(GetCurrentGeometricCorrection());
    if (geometry == nullptr || form_ == nullptr || selected_.empty())
        return;
    const SWGridObjectCoreData& data = geometry->GetGrid().GetCoreData();
    boost::container::static_vector<SWControlPoint, kMaxListedControlPoints> points;
    // A listed position that has no point any more is left out, so the fields are filled from the
    // points that exist.
    for (const ItemControlPointInfo& entry : selected_)
        if (const SWControlPoint* point = data.GetControlPointPointer(entry.row, entry.column))
            points.push_back(*point);
    if (points.empty())
        return;
    // The segment editor is repainted only if it reports a change.
    if (form_->gcSegmentInterpolationEditor->UpdateSegmentData(points))
        form_->gcSegmentInterpolationEditor->update();
    // A field shows a number only if all the points share it exactly. For points at (0.1, 0.5) and
    // (0.3, 0.5) the X box is cleared and the Y box shows the common value.
    bool sameX = true;
    bool sameY = true;
    for (const SWControlPoint& point : points) {
        sameX = sameX && point.position.x == points.front().position.x;
        sameY = sameY && point.position.y == points.front().position.y;
    }
    Zel::Vector2D<float> pixel{0.0f, 0.0f};
    convertor_.ConvertIdentityToPixelSpace(pixel, points.front().position);
    // Without the blockers, setValue would come back through gcXBoxEdited or gcYBoxEdited and push
    // a move that nobody asked for.
    const QSignalBlocker x(form_->gcPointXBox);
    const QSignalBlocker y(form_->gcPointYBox);
    if (sameX)
        form_->gcPointXBox->setValue(double(pixel.x));
    else
        form_->gcPointXBox->clear();
    if (sameY)
        form_->gcPointYBox->setValue(double(pixel.y));
    else
        form_->gcPointYBox->clear();
}

void QoxGeometricCorrectionInspectorController::gcXBoxEdited(double value) { MoveGridControlPoint(value, 0); }

void QoxGeometricCorrectionInspectorController::gcYBoxEdited(double value) { MoveGridControlPoint(value, 1); }

// Puts all listed points on the same coordinate along one axis; axis 0 is X and 1 is Y. The other
// coordinate isn't part of the command.
void QoxGeometricCorrectionInspectorController::MoveGridControlPoint(double value, int axis)
{
    QoxGeometricCorrection* correction = GetCurrentGeometricCorrection();
    const QoxGeometryGrid* geometry = GridOf(correction);
    // A grid also proves that correction isn't null, so it can be dereferenced below.
    if (geometry == nullptr || selection_ == nullptr || selected_.empty())
        return;
    // The typed value is in pixels. The unused axis is filled with 0 and its converted result is
    // never read.
    Zel::Vector2D<float> identity{0.0f, 0.0f};
    convertor_.ConvertPixelToIdentitySpace(identity, axis == 0 ? Zel::Vector2D<float>{float(value), 0.0f}
                                                               : Zel::Vector2D<float>{0.0f, float(value)});
    auto* command = new VirtScreenGridCtrpAbsoluteMoveCommand(*manager_, *selection_, itemRecord(*correction));
    command->axis = axis;
    command->value = axis == 0 ? identity.x : identity.y;
    command->controlPoints = selected_;
    const SWGridObjectCoreData& data = geometry->GetGrid().GetCoreData();
    // savedPoints runs parallel to controlPoints, with the old point at the same index. A missing
    // point gets a default entry, because leaving it out would shift all the later ones.
    for (const ItemControlPointInfo& entry : selected_) {
        const SWControlPoint* point = data.GetControlPointPointer(entry.row, entry.column);
        command->savedPoints.push_back(point != nullptr ? *point : SWControlPoint{});
    }
    Push(command);
}

// Display settings, new mappings and the display selection

void QoxGeometricCorrectionInspectorController::UpdateOutputGroupDisplaySettings(Observable&, ObservableData* data)
{
    auto* payload = dynamic_cast<QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(data);
    if (payload == nullptr || !observing_ || manager_ == nullptr)
        return;
    // Only these two changes can alter the span's size in pixels; the convertor then gets the new
    // size so that pixel values keep matching the display.
    if (payload->kind != GroupDisplaySettingsUpdate::Resolution && payload->kind != GroupDisplaySettingsUpdate::DisplaySpan)
        return;
    const QoxOutputGroup* group = manager_->GetOutputGroup(group_);
    if (const QoxOutput* output = group != nullptr ? group->GetOutput(output_) : nullptr) {
        const Zel::Vector2D<int> size = output->GetSpanResolution();
        convertor_.SetPixelSpaceDimensions({float(size.x), float(size.y)});
    }
}

void QoxGeometricCorrectionInspectorController::ApplicationNotification(Observable&, ObservableData*)
{
    // The content of the notification isn't looked at: each one ends the following and removes the
    // tab until a display is selected again.
    ObserveOutputGroup(Qoxuid(), Qoxuid(), Qoxuid());
}

// An invalid group id arrives here when nothing is selected; ObserveOutputGroup then only cleans
// up and the form is left as it is.
void QoxGeometricCorrectionInspectorController::DisplaySelectionChanged(Observable&, ObservableData* data)
{
    auto* payload = dynamic_cast<QoxDisplaySelectionWidget::SelectionNotifier::Data*>(data);
    if (payload == nullptr)
        return;
    ObserveOutputGroup(payload->groupId, payload->outputId, payload->spanElementId);
    if (payload->groupId.IsValid() && form_ != nullptr) {
        setCheckboxFromCorrection();
        // Following a new display has emptied selected_, so there is no point whose fields could
        // be shown.
        form_->geometricalCorrectionInspectorPointContent->hide();
    }
}
