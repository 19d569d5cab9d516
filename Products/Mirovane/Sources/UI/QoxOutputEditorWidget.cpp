/*
 * Passes mouse, wheel, keyboard, enter, leave and resize events of a renderer-backed widget on to
 * one controller, and drops them while none is set. Init and the destructor form a pair: the first
 * registers the widget with the controller, the second unregisters it. Tab takes its own path
 * through event(), ahead of the key handlers, because Qt would otherwise use it to move the focus.
 */
#include "UI/QoxOutputEditorWidget.h"

#include <QDragEnterEvent>
#include <QKeyEvent>

#include "UI/QoxOutputEditorController.h"

QoxOutputEditorWidget::QoxOutputEditorWidget(QWidget* parent)
    : QtRendererWidget(parent, Qt::WindowFlags())
{
    setAttribute(Qt::WA_MouseTracking);
    // Moves over the drawn view reach this widget without a button held too.
    GetContainer()->setMouseTracking(true);
    setAcceptDrops(true);
    // Key events reach the widget that has the focus, so a click on the view is what starts them
    // arriving; tabbing through the window does not stop here.
    setFocusPolicy(Qt::ClickFocus);
    for (Qt::GestureType gesture :
         {Qt::TapGesture, Qt::PinchGesture, Qt::PanGesture, Qt::SwipeGesture, Qt::TapAndHoldGesture})
        grabGesture(gesture);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

QoxOutputEditorWidget::~QoxOutputEditorWidget()
{
    // The controller is not owned and must still exist at this point, unless
    // SetController(nullptr) has detached it before.
    if (controller_ != nullptr)
        controller_->UnRegisterWidget();
    controller_ = nullptr;
}

bool QoxOutputEditorWidget::Init(QoxOutputEditorController* controller)
{
    controller_ = controller;
    // Null is accepted and leaves the widget detached; the result is true either way.
    if (controller_ != nullptr)
        controller_->RegisterWidget(this);
    return true;
}

void QoxOutputEditorWidget::mousePressEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MousePress(event);
}

void QoxOutputEditorWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseMove(event);
}

void QoxOutputEditorWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseRelease(event);
}

void QoxOutputEditorWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseDoubleClick(event);
}

void QoxOutputEditorWidget::wheelEvent(QWheelEvent* event)
{
    if (controller_ != nullptr)
        controller_->WheelEvent(event);
}

void QoxOutputEditorWidget::enterEvent(QEvent*)
{
    if (controller_ != nullptr)
        controller_->EnterEvent();
}

void QoxOutputEditorWidget::leaveEvent(QEvent*)
{
    if (controller_ != nullptr)
        controller_->LeaveEvent();
}

void QoxOutputEditorWidget::keyPressEvent(QKeyEvent* event)
{
    if (controller_ != nullptr)
        controller_->KeyPress(event);
}

void QoxOutputEditorWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (controller_ != nullptr)
        controller_->KeyRelease(event);
}

void QoxOutputEditorWidget::resizeEvent(QResizeEvent* event)
{
    QtRendererWidget::resizeEvent(event);
    if (controller_ != nullptr)
        controller_->ResizeEditor(width(), height());
}

void QoxOutputEditorWidget::dragEnterEvent(QDragEnterEvent* event) { event->accept(); }

void QoxOutputEditorWidget::dropEvent(QDropEvent*) {}

// The default handler ignores the event, which hands it to the parent widget; this empty body ends
// it here.
void QoxOutputEditorWidget::contextMenuEvent(QContextMenuEvent*) {}

bool QoxOutputEditorWidget::event(QEvent* event)
{
    // Shift+Tab arrives as Key_Backtab, so it does not match and goes on to QWidget::event.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        // Set before the press call and cleared after the release call, so IsTabHeld() answers
        // true inside both controller callbacks.
        tabHeld_ = true;
        if (controller_ != nullptr)
            controller_->KeyPressTab();
        return true;
    }
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        if (controller_ != nullptr)
            controller_->KeyReleaseTab();
        tabHeld_ = false;
        return true;
    }
    return QWidget::event(event);
}
