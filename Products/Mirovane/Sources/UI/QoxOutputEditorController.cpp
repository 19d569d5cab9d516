/*
 * Connects the output editor's widget and its buttons to the editor model, and keeps the
 * coordinate data needed for mouse work up to date. Buttons, wheel and menu entries change the
 * model, whose notifiers call back here to refresh the convertor, the aspect and the pick sizes.
 * Init has to come before RegisterWidget, which needs the editor for the view and the main window
 * for the menus. Only the current output group is watched, and watchGroup moves the callbacks when
 * it changes. Destroy undoes the connections and callbacks and can run again, since it clears the
 * pointers it tests.
 */
#include "UI/QoxOutputEditorController.h"

#include <cmath>

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidgetAction>

#include "AweSome/QtRendererWidget.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxOutputEditorWidget.h"
#include "UI/QoxSelectionController.h"
#include "ui_QoxMainWindow.h"

using namespace QoxEditorInteraction;

QoxOutputEditorController::QoxOutputEditorController() = default;

QoxOutputEditorController::~QoxOutputEditorController() { Destroy(); }

bool QoxOutputEditorController::Init(QoxMainWindow* mainWindow, QoxOutputManager* manager,
                                     QoxSelectionController* selection)
{
    mainWindow_ = mainWindow;
    manager_ = manager;
    selection_ = selection;
    editor_ = manager_ != nullptr ? manager_->GetOutputEditor() : nullptr;
    if (editor_ != nullptr) {
        // The convertor gets its starting values here because the callbacks registered below only
        // report later changes.
        convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
        convertor_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
        RegisterCallback(editor_->GetOutputEditorNotifier(), &QoxOutputEditorController::OutputEditorNotification);
        RegisterCallback(editor_->GetEditorSpaceNotifier(), &QoxOutputEditorController::EditorSpaceNotification);
        watchGroup(editor_->GetCurrentOutputGroup());
    }
    // Needs the group set by watchGroup above; without a group the aspect is 1.
    recalcAspect();
    recalcPickSizes();
    wireForm();
    return true;
}

void QoxOutputEditorController::wireForm()
{
    if (mainWindow_ == nullptr || mainWindow_->GetForm() == nullptr)
        return;
    Ui_QoxMainWindow& form = *mainWindow_->GetForm();
    connect(form.outputEditorZoomInButton, &QPushButton::clicked, this, &QoxOutputEditorController::ZoomIn);
    connect(form.outputEditorZoomOutButton, &QPushButton::clicked, this, &QoxOutputEditorController::ZoomOut);
    connect(form.outputEditorResetViewButton, &QPushButton::clicked, this, &QoxOutputEditorController::ResetView);
    for (QWidget* button : {static_cast<QWidget*>(form.outputEditorZoomInButton),
                            static_cast<QWidget*>(form.outputEditorZoomOutButton),
                            static_cast<QWidget*>(form.outputEditorResetViewButton),
                            static_cast<QWidget*>(form.pshCheckerBoard)}) {
        // Taking the style off and putting it on again makes Qt evaluate the style sheet rules
        // afresh for these buttons.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    fsCursorButton_ = form.pshFSCursor;
    fsEditButton_ = form.pshFSEdit;
    fsFlashButton_ = form.pshFSFlashSelection;
    checkerButton_ = form.pshCheckerBoard;
    connect(fsCursorButton_, &QPushButton::clicked, this, &QoxOutputEditorController::OnButtonFSCursor);
    connect(fsEditButton_, &QPushButton::clicked, this, &QoxOutputEditorController::OnButtonFSEditing);
    connect(fsFlashButton_, &QPushButton::clicked, this, &QoxOutputEditorController::OnButtonFSFlashSelection);
    connect(checkerButton_, &QToolButton::clicked, this, &QoxOutputEditorController::OnButtonCheckerBoard);
    checkerButton_->setCheckable(true);
    // Setting the checked state does not emit clicked, so these lines do not write back to the
    // manager although the slots are already connected.
    if (manager_ != nullptr) {
        fsCursorButton_->setChecked(manager_->GetFullScreenMouse());
        fsEditButton_->setChecked(manager_->GetFullScreenEditing());
        fsFlashButton_->setChecked(manager_->GetFullScreenSelection());
        checkerButton_->setChecked(manager_->GetCheckerOverlay());
    }
    auto* menu = new QMenu(checkerButton_);
    // The menu belongs to the button and the action to the menu, and setDefaultWidget gives the
    // slider to the action. All three therefore go away with the button.
    auto* action = new QWidgetAction(menu);
    checkerSlider_ = new QSlider(Qt::Vertical);
    checkerSlider_->setGeometry(0, 0, 20, 100);
    checkerSlider_->setRange(0, 100);
    // The slider works in whole percent, so a stored 0.505 shows as 50.
    if (manager_ != nullptr)
        checkerSlider_->setValue(static_cast<int>(manager_->GetCheckerOverlayValue() * 100.0f));
    action->setDefaultWidget(checkerSlider_);
    menu->addAction(action);
    checkerButton_->setMenu(menu);
    // Connected after the value is set: setValue emits valueChanged, and an earlier connection
    // would write the truncated percent back to the manager.
    connect(checkerSlider_, &QSlider::valueChanged, this, &QoxOutputEditorController::OnSliderChangeCheckerBoard);
}

void QoxOutputEditorController::Destroy()
{
    // Connections go first, so no click or slider change arrives while the members below are being
    // cleared.
    for (QObject* sender : {static_cast<QObject*>(fsCursorButton_), static_cast<QObject*>(fsEditButton_),
                            static_cast<QObject*>(fsFlashButton_), static_cast<QObject*>(checkerButton_),
                            static_cast<QObject*>(checkerSlider_.data())}) {
        if (sender != nullptr)
            sender->disconnect(this);
    }
    if (mainWindow_ != nullptr && mainWindow_->GetForm() != nullptr) {
        Ui_QoxMainWindow& form = *mainWindow_->GetForm();
        form.outputEditorZoomInButton->disconnect(this);
        form.outputEditorZoomOutButton->disconnect(this);
        form.outputEditorResetViewButton->disconnect(this);
    }
    deletePending();
    // The notifiers are reached through editor_, so the callbacks must be removed before that
    // pointer is cleared at the end.
    if (editor_ != nullptr) {
        UnregisterCallback(editor_->GetOutputEditorNotifier());
        UnregisterCallback(editor_->GetEditorSpaceNotifier());
    }
    watchGroup(nullptr);
    // The widget lets go of this controller before UnRegisterWidget forgets the widget.
    if (widget_ != nullptr)
        widget_->SetController(nullptr);
    // Has to run while manager_ and editor_ are still set; with either null it would skip taking
    // the view off the editor.
    UnRegisterWidget();
    fsCursorButton_ = nullptr;
    fsEditButton_ = nullptr;
    fsFlashButton_ = nullptr;
    checkerButton_ = nullptr;
    mainWindow_ = nullptr;
    manager_ = nullptr;
    editor_ = nullptr;
}

// Empties all seven holders of pending work. Resetting an empty one does nothing, so this may be
// called at any time.
void QoxOutputEditorController::deletePending()
{
    move_.reset();
    resize_.reset();
    rotate_.reset();
    triangle_.reset();
    rotRectangle_.reset();
    controlPointMove_.reset();
    gridResize_.reset();
}

void QoxOutputEditorController::RegisterWidget(QoxOutputEditorWidget* widget)
{
    widget_ = widget;
    if (widget_ != nullptr)
        view_ = AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(*widget_);
    // Without a view the widget is forgotten again, and initializeMenus then returns at once
    // because the menus need a widget as their parent.
    if (view_) {
        ResizeEditor(view_->width_, view_->height_);
        if (editor_ != nullptr)
            editor_->RegisterView(*view_);
    } else {
        ZEL_LOG_ERROR("The output editor's view could not be made; the editor stays without one");
        widget_ = nullptr;
    }
    initializeMenus();
}

void QoxOutputEditorController::UnRegisterWidget()
{
    delete editorMenu_.data();
    // This action belongs to the menu just deleted, so the pointer would dangle.
    resetViewAction_ = nullptr;
    // The view is taken off the editor before the reset below releases it.
    if (manager_ != nullptr && view_ && editor_ != nullptr)
        editor_->UnRegisterView();
    view_.reset();
    widget_ = nullptr;
}

Qoxuid QoxOutputEditorController::GetCurrentGroupID() const
{
    return group_ != nullptr ? group_->GetId() : Qoxuid(0);
}

void QoxOutputEditorController::initializeMenus()
{
    if (widget_ == nullptr)
        return;
    // Registering a widget again builds both menus anew, so the earlier ones are deleted first.
    delete editorMenu_.data();
    delete surfaceMenu_.data();
    editorMenu_ = new QMenu(QStringLiteral("Editor"), widget_);
    resetViewAction_ = editorMenu_->addAction(tr("Reset View"));
    connect(resetViewAction_, &QAction::triggered, this, &QoxOutputEditorController::OnResetView);
    editorMenu_->addSeparator();
    // The controller owns these two actions, since adding an existing action to a menu does not
    // hand it over. That lets Show All appear in both menus as one object.
    showAllAction_ = std::make_unique<QAction>(tr("Show All"));
    unlockAllAction_ = std::make_unique<QAction>(tr("Unlock All"));
    if (mainWindow_ != nullptr) {
        connect(showAllAction_.get(), &QAction::triggered, mainWindow_, &QoxMainWindow::OnShow_All_Surfaces);
        connect(unlockAllAction_.get(), &QAction::triggered, mainWindow_, &QoxMainWindow::UnLock_All_Surfaces);
    }
    editorMenu_->addAction(showAllAction_.get());
    editorMenu_->addAction(unlockAllAction_.get());

    surfaceMenu_ = new QMenu(QStringLiteral("Surface"), widget_);
    if (mainWindow_ != nullptr && mainWindow_->GetForm() != nullptr) {
        Ui_QoxMainWindow& form = *mainWindow_->GetForm();
        sendBottomAction_ = form.actionSend_Surface_Bottom;
        sendBackwardsAction_ = form.actionSend_Surface_Backwards;
        bringForwardsAction_ = form.actionBring_Surface_Forwards;
        bringTopAction_ = form.actionBring_Surface_Top;
        surfaceMenu_->addAction(sendBottomAction_);
        surfaceMenu_->addAction(sendBackwardsAction_);
        surfaceMenu_->addAction(bringForwardsAction_);
        surfaceMenu_->addAction(bringTopAction_);
        surfaceMenu_->addSeparator();
        // The visibility and lock entries as they apply now; not exchanged later.
        QAction* visible = form.actionHide_Surface;
        QAction* locked = form.actionLock_Surface;
        // The first selected item that resolves to a surface settles both entries. A visible,
        // locked surface gives Hide and Unlock; with no such item, Hide and Lock stay.
        for (const ItemIDInfo& item : selection_ != nullptr ? selection_->GetSelectedItems() : ItemIDInfoList{}) {
            QoxOutputGroup* of = manager_ != nullptr ? manager_->GetOutputGroup(item.parentId) : nullptr;
            QoxVirtualScreen* surface = of != nullptr ? of->GetVirtualScreen(item.id) : nullptr;
            if (surface == nullptr)
                continue;
            visible = surface->IsVisible() ? form.actionHide_Surface : form.actionShow_Surface;
            locked = surface->IsLocked() ? form.actionUnlock_Surface : form.actionLock_Surface;
            break;
        }
        surfaceMenu_->addAction(visible);
        surfaceMenu_->addAction(locked);
        surfaceMenu_->addSeparator();
        surfaceMenu_->addAction(form.actionCopyFromOutput);
        surfaceMenu_->addAction(form.actionCopyFromSampling);
        surfaceMenu_->addSeparator();
    }
    QAction* hideOthers = surfaceMenu_->addAction(tr("Hide Other Surfaces"));
    if (mainWindow_ != nullptr)
        connect(hideOthers, &QAction::triggered, mainWindow_, &QoxMainWindow::OnHide_Other_Surfaces);
    surfaceMenu_->addAction(showAllAction_.get());
    surfaceMenu_->addSeparator();
}

void QoxOutputEditorController::showContextMenu()
{
    if (editorMenu_ != nullptr)
        editorMenu_->hide();
    if (surfaceMenu_ != nullptr)
        surfaceMenu_->hide();
    // The surface menu wins when both are wanted.
    if (wantSurfaceMenu_) {
        if (surfaceMenu_ != nullptr) {
            // Both start as false, so without a selection controller all four order actions are
            // disabled. The two forward actions depend on up, the two backward ones on down.
            bool up = false;
            bool down = false;
            if (selection_ != nullptr)
                selection_->GetPossibleZorderOperationsForSelection(up, down);
            for (QAction* action : {bringForwardsAction_, bringTopAction_})
                if (action != nullptr)
                    action->setEnabled(up);
            for (QAction* action : {sendBackwardsAction_, sendBottomAction_})
                if (action != nullptr)
                    action->setEnabled(down);
            surfaceMenu_->popup(QCursor::pos());
        }
    } else if (wantEditorMenu_ && editorMenu_ != nullptr) {
        editorMenu_->popup(QCursor::pos());
    }
    // popup returns while the menu is still open, so the requests are cleared at once and each
    // serves a single call.
    wantSurfaceMenu_ = false;
    wantEditorMenu_ = false;
}

// Changes only the editor; the convertor takes new settings in EditorSpaceNotification, which
// keeps one path for changes from here and from elsewhere.
void QoxOutputEditorController::applySettings(const QoxEditorSpaceSettings& settings, bool force)
{
    if (editor_ != nullptr)
        editor_->SetEditorSpaceSettings(settings, force);
}

void QoxOutputEditorController::ZoomIn() { QoxEditorInteraction::ZoomView(editor_, kZoomInFactor); }

void QoxOutputEditorController::ZoomOut() { QoxEditorInteraction::ZoomView(editor_, kZoomOutFactor); }

void QoxOutputEditorController::ResetView() { QoxEditorInteraction::ResetView(editor_); }

// Applies default-constructed settings; the menu entry and a double click both come here.
void QoxOutputEditorController::OnResetView() { applySettings(QoxEditorSpaceSettings{}, false); }

void QoxOutputEditorController::OnButtonFSCursor()
{
    if (fsCursorButton_ != nullptr && manager_ != nullptr)
        manager_->SetFullScreenMouse(fsCursorButton_->isChecked());
}

void QoxOutputEditorController::OnButtonFSEditing()
{
    if (fsEditButton_ != nullptr && manager_ != nullptr)
        manager_->SetFullScreenEditing(fsEditButton_->isChecked());
}

void QoxOutputEditorController::OnButtonFSFlashSelection()
{
    if (fsFlashButton_ != nullptr && manager_ != nullptr)
        manager_->SetFullScreenSelection(fsFlashButton_->isChecked());
}

void QoxOutputEditorController::OnButtonCheckerBoard()
{
    // clicked arrives after a checkable button has flipped, so isChecked is already the new state.
    if (checkerButton_ != nullptr && manager_ != nullptr)
        manager_->SetCheckerOverlay(checkerButton_->isChecked());
}

void QoxOutputEditorController::OnSliderChangeCheckerBoard()
{
    if (checkerSlider_ != nullptr && manager_ != nullptr)
        manager_->SetCheckerOverlayValue(float(checkerSlider_->value()) * 0.01f);
}

// The sizes are derived from the convertor's present state, so call this after changing the
// convertor, not before.
void QoxOutputEditorController::recalcPickSizes() { pick_.Recalc(convertor_); }

void QoxOutputEditorController::recalcAspect()
{
    aspect_ = group_ != nullptr ? group_->GetGroupAspectRatioWithOverlap().x : 1.0f;
    // The negated comparison also catches NaN, which fails every comparison, and isfinite catches
    // infinity. Zero, negative and non-finite ratios all become 1.
    if (!(aspect_ > 0.0f) || !std::isfinite(aspect_))
        aspect_ = 1.0f;
}

void QoxOutputEditorController::watchGroup(QoxOutputGroup* group)
{
    // Returning for the same group keeps the callbacks from being registered twice when a
    // notification names the group already watched.
    if (group == group_)
        return;
    // The old group's callbacks are removed while group_ still points to it. Passing null only
    // stops the watching.
    if (group_ != nullptr) {
        UnregisterCallback(group_->GetGroupDisplaySettingsNotifier());
        UnregisterCallback(group_->GetOutputManagementNotifier());
    }
    group_ = group;
    if (group_ != nullptr) {
        RegisterCallback(group_->GetGroupDisplaySettingsNotifier(),
                         &QoxOutputEditorController::GroupDisplaySettingsNotification);
        RegisterCallback(group_->GetOutputManagementNotifier(),
                         &QoxOutputEditorController::OutputManagementNotification);
    }
}

void QoxOutputEditorController::ResizeEditor(int width, int height)
{
    convertor_.SetEditorSpaceDimensions({float(width), float(height)});
    if (editor_ != nullptr)
        editor_->ResizeView(unsigned(std::max(width, 0)), unsigned(std::max(height, 0)));
    recalcPickSizes();
}

void QoxOutputEditorController::OutputEditorNotification(Observable&, ObservableData*)
{
    if (editor_ == nullptr)
        return;
    convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
    // The current group may have changed, so it is switched before the aspect is read from it.
    watchGroup(editor_->GetCurrentOutputGroup());
    recalcAspect();
    recalcPickSizes();
}

void QoxOutputEditorController::EditorSpaceNotification(Observable&, ObservableData* data)
{
    if (ignoreSpaceNotifications_)
        return;
    // The cast yields null both for missing data and for data of another type, and either is
    // ignored.
    auto* payload = dynamic_cast<QoxEditor::EditorSpaceNotifier::Data*>(data);
    if (payload == nullptr)
        return;
    // The settings come from the notification itself, and the pick sizes follow because they
    // depend on the convertor.
    convertor_.SetEditorSpaceSettings(payload->settings, false);
    recalcPickSizes();
    recalcAspect();
}

void QoxOutputEditorController::GroupDisplaySettingsNotification(Observable&, ObservableData*)
{
    if (editor_ == nullptr)
        return;
    convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
    recalcAspect();
    recalcPickSizes();
}

void QoxOutputEditorController::OutputManagementNotification(Observable&, ObservableData* data)
{
    // Only kinds 3 and 5 cause the pixel dimensions to be read again; other kinds leave the
    // convertor as it is.
    auto* payload = dynamic_cast<QoxOutputGroup::OutputManagementNotifier::Data*>(data);
    if (payload == nullptr || editor_ == nullptr || (payload->kind != 3 && payload->kind != 5))
        return;
    convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
}

QoxOutputEditorController::Vec2 QoxOutputEditorController::toIdentity(double x, double y) const
{
    Vec2 out{0.0f, 0.0f};
    convertor_.ConvertEditorToIdentitySpace(out, {float(x), float(y)});
    return out;
}

bool QoxOutputEditorController::hasValidGroup() const
{
    // A group whose id is -1 does not count as valid. This differs from GetCurrentGroupID, which
    // returns 0 when no group is watched.
    return editor_ != nullptr && group_ != nullptr && group_->GetId() != Qoxuid(-1);
}

void QoxOutputEditorController::EnterEvent()
{
    if (editor_ != nullptr)
        editor_->ShowFullScreenMouse();
}

void QoxOutputEditorController::LeaveEvent()
{
    if (editor_ != nullptr)
        editor_->HideFullScreenMouse();
}

void QoxOutputEditorController::WheelEvent(QWheelEvent* event)
{
    if (editor_ == nullptr)
        return;
    const QPointF at = event->position();
    // The pointer position is rounded to whole pixels and then taken to identity space, where the
    // zoom is worked out around it.
    const Vec2 p = toIdentity(std::round(at.x()), std::round(at.y()));
    // Only the sign of the wheel movement is passed on, so deltas of 15 and 120 have the same
    // effect.
    applySettings(WheelZoom(editor_->GetEditorSpaceSettings(), p, event->angleDelta().y() > 0), false);
    event->accept();
}

void QoxOutputEditorController::MouseDoubleClick(QMouseEvent* event)
{
    OnResetView();
    event->accept();
}

QoxOutputEditorController::Vec2 QoxOutputEditorController::SelectionRotationHandle() const
{
    if (editor_ == nullptr)
        return {0.0f, 0.0f};
    const QoxEditor::Handles& h = editor_->GetSelectionHandles();
    // Halfway between handles 4 and 6, the two ends of the edge; also the answer when no direction
    // can be worked out.
    const Vec2 middle = (h[4] + h[6]) * 0.5f;
    // Along the top edge's normal, measured in screen pixels.
    const Vec2 unit = pick_.cornerBox * (1.0f / PickSizes::kCornerBoxPixels);
    if (unit.x <= 0.0f || unit.y <= 0.0f)
        return middle;
    // Dividing by the pixel size gives the edge in pixels, so the normal is perpendicular on
    // screen even with unequal scales. With handle 4 at (0.6, 0.8), handle 6 at (0.4, 0.8) and a
    // pixel of (0.002, 0.004), the edge is (100, 0).
    const Vec2 edge{(h[4].x - h[6].x) / unit.x, (h[4].y - h[6].y) / unit.y};
    const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y);
    // Both ends on the same spot leave no direction, and the division below would be by zero.
    if (length <= 0.0f)
        return middle;
    const float pixels = PickSizes::kRotRectangleRadiusPixels / length;
    // The edge turned by a quarter, (-y, x), is cut to the radius in pixels and scaled back. In
    // the example above x stays 0.5 and y becomes 0.8 plus 0.004 times the radius.
    return {middle.x - edge.y * pixels * unit.x, middle.y + edge.x * pixels * unit.y};
}
