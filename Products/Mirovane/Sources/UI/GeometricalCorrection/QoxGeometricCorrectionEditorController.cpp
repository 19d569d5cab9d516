/*
 * Mouse positions are turned from view pixels into identity space, and a press there starts either
 * a pan or a pending command that previews the drag. The move handlers replay that command with
 * the newest offset, and the release of a whole-grid or point move pushes it to the undo service,
 * or takes the preview back when nothing moved. Model notifications keep the convertor's pixel
 * size and view settings current, and the pick, handle and snap radii are recomputed after each
 * such change. Init comes before RegisterWidget, because the view is registered with the editor
 * that Init looks up.
 */
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"

#include <cmath>

#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QWheelEvent>

#include "AweSome/QtRendererWidget.h"
#include "Log/ZelLog.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxUndoService.h"
#include "ui_QoxMainWindow.h"

using namespace QoxEditorInteraction;

namespace {

void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

// Both components have to be tiny, so a purely horizontal or vertical drag still counts as a move.
bool Negligible(Zel::Vector2D<float> v) { return std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f; }

} // namespace

QoxGeometricCorrectionEditorController::QoxGeometricCorrectionEditorController() = default;

QoxGeometricCorrectionEditorController::~QoxGeometricCorrectionEditorController() { Destroy(); }

// A null manager, or one without an editor, still gives true; editable() then returns null and
// mouse input changes nothing. Call this once per controller, since a second call would connect
// the buttons again and one click would zoom twice.
bool QoxGeometricCorrectionEditorController::Init(QoxMainWindow* mainWindow, QoxOutputManager* manager,
                                                  QoxSelectionController* selection)
{
    mainWindow_ = mainWindow;
    manager_ = manager;
    selection_ = selection;
    editor_ = manager_ != nullptr ? manager_->GetGeometricCorrectionEditor() : nullptr;
    if (editor_ != nullptr) {
        convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
        RegisterCallback(editor_->GetGeometricCorrectionEditorNotifier(),
                         &QoxGeometricCorrectionEditorController::GeometricCorrectionNotification);
        RegisterCallback(editor_->GetEditorSpaceNotifier(),
                         &QoxGeometricCorrectionEditorController::EditorSpaceNotification);
        // The notifiers report only later changes, so the output being edited right now is asked
        // for and observed here.
        Qoxuid group;
        Qoxuid output;
        Qoxuid display;
        editor_->GetCurrentGeometryId(group, output, display);
        observeOutput(group, output, display);
    }
    recalcRadii();
    if (mainWindow_ != nullptr && mainWindow_->GetForm() != nullptr) {
        Ui_QoxMainWindow& form = *mainWindow_->GetForm();
        connect(form.gcEditorZoomInButton, &QPushButton::clicked, this, &QoxGeometricCorrectionEditorController::ZoomIn);
        connect(form.gcEditorZoomOutButton, &QPushButton::clicked, this,
                &QoxGeometricCorrectionEditorController::ZoomOut);
        connect(form.gcEditorResetViewButton, &QPushButton::clicked, this,
                &QoxGeometricCorrectionEditorController::ResetView);
        for (QWidget* button : {static_cast<QWidget*>(form.gcEditorZoomInButton),
                                static_cast<QWidget*>(form.gcEditorZoomOutButton),
                                static_cast<QWidget*>(form.gcEditorResetViewButton)}) {
            // Unpolish followed by polish makes Qt work out the button's style again from its
            // current properties.
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
    return true;
}

// The order matters: the widget is told to forget the controller while widget_ is still known, and
// the callbacks and the view are released while editor_ and manager_ are still set, because
// UnRegisterWidget() skips the model when either is null. The pointers are cleared last, which
// leaves a second call, such as the destructor's, with little to do.
void QoxGeometricCorrectionEditorController::Destroy()
{
    deletePending();
    if (widget_ != nullptr)
        widget_->SetController(nullptr);
    if (editor_ != nullptr) {
        UnregisterCallback(editor_->GetGeometricCorrectionEditorNotifier());
        UnregisterCallback(editor_->GetEditorSpaceNotifier());
    }
    observeOutput(Qoxuid(), Qoxuid(), Qoxuid());
    UnRegisterWidget();
    view_.reset();
    manager_ = nullptr;
    mainWindow_ = nullptr;
    editor_ = nullptr;
}

void QoxGeometricCorrectionEditorController::deletePending()
{
    move_.reset();
    pointMove_.reset();
    resize_.reset();
    dragActive_ = false;
}

void QoxGeometricCorrectionEditorController::RegisterWidget(QoxGeometricCorrectionEditorWidget* widget)
{
    widget_ = widget;
    if (widget_ != nullptr)
        view_ = AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(*widget_);
    if (view_) {
        // Negative sizes are raised to 0 first, since -1 cast to unsigned would become 4294967295.
        // The editor gets the size before it gets the view.
        ResizeEditor(unsigned(std::max(view_->width_, 0)), unsigned(std::max(view_->height_, 0)));
        if (editor_ != nullptr)
            editor_->RegisterView(*view_);
        return;
    }
    ZEL_LOG_ERROR("The geometric correction editor failed to register to the model; its view takes no input");
    // The callbacks have to go while editor_ is still known, because Destroy() skips them once it
    // is null. With editor_ null, editable() returns null, and that is what stops the input.
    if (editor_ != nullptr) {
        UnregisterCallback(editor_->GetGeometricCorrectionEditorNotifier());
        UnregisterCallback(editor_->GetEditorSpaceNotifier());
    }
    editor_ = nullptr;
}

void QoxGeometricCorrectionEditorController::UnRegisterWidget()
{
    if (manager_ != nullptr && view_) {
        if (editor_ != nullptr)
            editor_->UnRegisterView();
        view_.reset();
    }
    widget_ = nullptr;
}

void QoxGeometricCorrectionEditorController::ResizeEditor(unsigned width, unsigned height)
{
    convertor_.SetEditorSpaceDimensions({float(width), float(height)});
    if (editor_ != nullptr)
        editor_->ResizeView(width, height);
    recalcRadii();
}

// The pixel constants are scaled into identity space so that a target keeps its size on screen at
// any zoom. A scale of (0.002, -0.004) gives a pick radius of (0.016, 0.032) from 8 pixels; fabs
// keeps the radius positive when an axis is flipped. Call this after every change to the
// convertor, or hit tests use the old scale.
void QoxGeometricCorrectionEditorController::recalcRadii()
{
    const Vec2 s = convertor_.GetEditorToIdentityScale();
    const Vec2 unit{std::fabs(s.x), std::fabs(s.y)};
    pickRadius_ = unit * kPickPixels;
    handleRadius_ = unit * kHandlePixels;
    snapDistance_ = unit * kSnapPixels;
}

// View

void QoxGeometricCorrectionEditorController::applySettings(const QoxEditorSpaceSettings& settings, bool force)
{
    if (editor_ != nullptr)
        editor_->SetEditorSpaceSettings(settings, force);
}

void QoxGeometricCorrectionEditorController::ZoomIn() { QoxEditorInteraction::ZoomView(editor_, kZoomInFactor); }

void QoxGeometricCorrectionEditorController::ZoomOut() { QoxEditorInteraction::ZoomView(editor_, kZoomOutFactor); }

void QoxGeometricCorrectionEditorController::ResetView() { QoxEditorInteraction::ResetView(editor_); }

void QoxGeometricCorrectionEditorController::MouseDoubleClick(QMouseEvent* event)
{
    ResetView();
    event->accept();
}

void QoxGeometricCorrectionEditorController::WheelEvent(QWheelEvent* event)
{
    if (editable() == nullptr)
        return;
    const QPointF at = event->position();
    const Vec2 p = toIdentity(std::round(at.x()), std::round(at.y()));
    QoxEditorSpaceSettings settings = editor_->GetEditorSpaceSettings();
    // c is the pointer's distance from the view's shifted origin. Both branches add c * (1 -
    // factor) to the pan, so that the new pan plus c * factor equals the old pan plus c, and the
    // spot under the pointer stays put. With a factor of 2 and c.x = 0.4, panX drops by 0.4.
    const Vec2 c{p.x - settings.panX - settings.offsetX, p.y - settings.panY - settings.offsetY};
    if (event->angleDelta().y() > 0) {
        settings.panX += c.x * (1.0f - kZoomInFactor);
        settings.panY += c.y * (1.0f - kZoomInFactor);
        settings.zoom *= kZoomInFactor;
    } else {
        settings.panX -= c.x * (kZoomOutFactor - 1.0f);
        settings.panY -= c.y * (kZoomOutFactor - 1.0f);
        settings.zoom *= kZoomOutFactor;
    }
    applySettings(settings, false);
    event->accept();
}

// The pan is worked out from the values stored at the press, not from the last step, so rounding
// does not add up over a long drag. With panAtPress_.x = 0.1, press_.x = 0.3 and p.x = 0.5, panX
// becomes -0.1. The caller makes sure that editor_ is set.
QoxEditorSpaceSettings QoxGeometricCorrectionEditorController::pannedSettings(Vec2 p) const
{
    QoxEditorSpaceSettings settings = editor_->GetEditorSpaceSettings();
    settings.panX = panAtPress_.x - (p.x - press_.x);
    settings.panY = panAtPress_.y - (p.y - press_.y);
    return settings;
}

// Notifications

QoxOutput* QoxGeometricCorrectionEditorController::observedOutput() const
{
    QoxOutputGroup* group = manager_ != nullptr && observedGroup_.IsValid() ? manager_->GetOutputGroup(observedGroup_)
                                                                            : nullptr;
    return group != nullptr ? group->GetOutput(observedOutput_) : nullptr;
}

void QoxGeometricCorrectionEditorController::observeOutput(Qoxuid group, Qoxuid output, Qoxuid display)
{
    // The old registration goes first, so at most one output is watched. When the new ids lead to
    // no output they are still stored, and watchedNotifier_ stays null.
    if (watchedNotifier_ != nullptr) {
        UnregisterCallback(*watchedNotifier_);
        watchedNotifier_ = nullptr;
    }
    observedGroup_ = group;
    observedOutput_ = output;
    observedDisplay_ = display;
    if (QoxOutput* now = observedOutput()) {
        watchedNotifier_ = &now->GetDisplaySettingsNotifier();
        RegisterCallback(*watchedNotifier_, &QoxGeometricCorrectionEditorController::DisplaySettingsNotification);
    }
}

void QoxGeometricCorrectionEditorController::GeometricCorrectionNotification(Observable&, ObservableData* data)
{
    auto* payload = dynamic_cast<QoxGeometricCorrectionEditor::GeometricCorrectionEditorNotifier::Data*>(data);
    if (payload == nullptr || editor_ == nullptr)
        return;
    // Registering again is needed only when one of the three ids differs; the pixel size is read
    // again either way, as it may change for the same display.
    if (!(payload->groupId == observedGroup_) || !(payload->outputId == observedOutput_) ||
        !(payload->displayId == observedDisplay_))
        observeOutput(payload->groupId, payload->outputId, payload->displayId);
    convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
    recalcRadii();
}

void QoxGeometricCorrectionEditorController::DisplaySettingsNotification(Observable&, ObservableData*)
{
    if (editor_ == nullptr)
        return;
    convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
    recalcRadii();
}

void QoxGeometricCorrectionEditorController::EditorSpaceNotification(Observable&, ObservableData* data)
{
    // During a pan the convertor keeps the settings it had at the press. If it followed the moving
    // view, press_ and the new pointer positions would be measured in different mappings and the
    // pan would feed back on itself.
    if (viewChanging_)
        return;
    auto* payload = dynamic_cast<QoxEditor::EditorSpaceNotifier::Data*>(data);
    if (payload == nullptr)
        return;
    convertor_.SetEditorSpaceSettings(payload->settings, false);
    recalcRadii();
}

// Input

QoxGeometricCorrectionEditorController::Vec2 QoxGeometricCorrectionEditorController::toIdentity(double x,
                                                                                                double y) const
{
    Vec2 out{0.0f, 0.0f};
    convertor_.ConvertEditorToIdentitySpace(out, {float(x), float(y)});
    return out;
}

QoxGeometricCorrection* QoxGeometricCorrectionEditorController::editable() const
{
    if (editor_ == nullptr || manager_ == nullptr || selection_ == nullptr)
        return nullptr;
    QoxGeometricCorrection* correction = editor_->GetCurrentGeometryCorrection();
    return correction != nullptr && correction->IsEnabled() ? correction : nullptr;
}

// The record points at the correction without owning it. The editor is used unchecked, so call
// this only after editable() has returned a correction.
ItemIDInfo QoxGeometricCorrectionEditorController::itemRecord(QoxGeometricCorrection& correction) const
{
    ItemIDInfo item;
    Qoxuid group;
    Qoxuid output;
    Qoxuid display;
    editor_->GetCurrentGeometryId(group, output, display);
    item.type = ITEM_GEOMETRIC_CORRECTION;
    item.object = &correction;
    item.id = output;
    item.parentId = group;
    item.subId = display;
    item.editTarget = true;
    return item;
}

void QoxGeometricCorrectionEditorController::MousePress(QMouseEvent* event)
{
    QoxGeometricCorrection* correction = editable();
    if (correction == nullptr) {
        event->accept();
        return;
    }
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    // A press taken by add-point mode returns before buttonDown_ is set, so the moves that follow
    // it drag nothing.
    if (addPointMode_ && onGridMouseDownAddPointAnyWhere(p))
        return;
    press_ = p;
    buttonDown_ = true;
    const Qt::MouseButton button = event->button();
    // The modifiers are compared for equality: Ctrl with the left button pans, Ctrl+Shift with it
    // does not.
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && modifiers() == Qt::ControlModifier)) {
        const QoxEditorSpaceSettings& settings = editor_->GetEditorSpaceSettings();
        panAtPress_ = {settings.panX, settings.panY};
        panning_ = true;
        return;
    }
    const ItemIDInfo item = itemRecord(*correction);
    // The grid is asked first, because its points and handles can lie inside the polygon, where
    // the press would otherwise start a move of the whole grid.
    if (onMousePressVSGrid(p, *correction, item))
        return;
    if (correction->IsInVSPolygon(p)) {
        move_.reset();
        move_ = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_GEOMETRIC_CORRECTION);
        move_->records.push_back(item);
        dragActive_ = true;
    }
}

void QoxGeometricCorrectionEditorController::MouseMove(QMouseEvent* event)
{
    if (editable() == nullptr) {
        event->accept();
        return;
    }
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    if (addPointMode_) {
        onGridMouseMoveAddPointAnyWhere(p);
        return;
    }
    if (panning_) {
        // Set on the first move rather than at the press, so a click without movement holds back
        // no view notification.
        viewChanging_ = true;
        applySettings(pannedSettings(p), false);
        return;
    }
    if (!buttonDown_ || !dragActive_)
        return;
    if (move_)
        driveMove(p, false);
    else if (resize_)
        onMouseMoveReleaseVSGrid(false, p);
    else if (pointMove_)
        driveControlPointMove(p, false);
}

void QoxGeometricCorrectionEditorController::MouseRelease(QMouseEvent* event)
{
    if (editable() == nullptr) {
        event->accept();
        return;
    }
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    if (panning_) {
        const QoxEditorSpaceSettings settings = pannedSettings(p);
        // Cleared before the final settings are applied, so that the notification they cause
        // reaches the convertor and later input uses the panned view.
        viewChanging_ = false;
        applySettings(settings, true);
        panning_ = false;
        buttonDown_ = false;
        return;
    }
    if (buttonDown_ && dragActive_) {
        if (move_)
            driveMove(p, true);
        else if (resize_)
            onMouseMoveReleaseVSGrid(true, p);
        else if (pointMove_)
            driveControlPointMove(p, true);
    }
    dragActive_ = false;
    buttonDown_ = false;
}

void QoxGeometricCorrectionEditorController::driveMove(Vec2 p, bool releasing)
{
    // toOffset is what the preview has applied so far, so d is only the rest. Pressed at 0.2, with
    // the pointer at 0.5 and 0.1 applied, d is 0.2; without snapping, fromOffset becomes 0.1 and
    // toOffset 0.3, the full distance from the press.
    Vec2 d = (p - press_) - move_->toOffset;
    if (!releasing) {
        snapOnMove(d);
        move_->fromOffset = move_->toOffset;
        move_->toOffset = move_->toOffset + d;
        move_->redo();
        return;
    }
    // A release with practically no further movement skips snapping and keeps the offset of the
    // last preview.
    if (std::fabs(d.x) > 0.0001f || std::fabs(d.y) > 0.0001f)
        snapOnMove(d);
    const Vec2 total = move_->toOffset + d;
    if (Negligible(total)) {
        // The preview goes back to where the drag started; nothing is kept.
        move_->fromOffset = move_->toOffset;
        move_->toOffset = {0.0f, 0.0f};
        move_->redo();
        move_.reset();
        return;
    }
    move_->fromOffset = move_->toOffset;
    move_->toOffset = total;
    // move_ gives up the command before the push, so a later reset() cannot delete it. The command
    // is pushed with fromOffset at the last preview, and this branch calls no redo() itself;
    // fromOffset is set to zero only after the push.
    VirtScreenMoveCommand* command = move_.release();
    Push(command);
    // Undo and redo apply the whole move from here on.
    command->fromOffset = {0.0f, 0.0f};
}

void QoxGeometricCorrectionEditorController::driveControlPointMove(Vec2 p, bool releasing)
{
    // Unlike in driveMove(), d is the whole distance from the press, and snapping works on that
    // total. The command keeps the previous total beside the new one, so the old value has to be
    // saved before setDiffPosition() overwrites it.
    Vec2 d = p - press_;
    snapGridControlPoints(d);
    if (!releasing) {
        pointMove_->setDiffPrevPosition(pointMove_->diffPosition);
        pointMove_->setDiffPosition(d);
        pointMove_->redo();
        return;
    }
    if (Negligible(d)) {
        // With the last preview as the previous position and zero as the new one, redo() carries
        // the points back to where they were before the command is dropped.
        pointMove_->setDiffPrevPosition(pointMove_->diffPosition);
        pointMove_->setDiffPosition({0.0f, 0.0f});
        pointMove_->redo();
        pointMove_.reset();
        return;
    }
    pointMove_->setDiffPrevPosition(pointMove_->diffPosition);
    pointMove_->setDiffPosition(d);
    VirtScreenGridCtrpMoveCommand* command = pointMove_.release();
    Push(command);
    command->setDiffPrevPosition({0.0f, 0.0f});
}
