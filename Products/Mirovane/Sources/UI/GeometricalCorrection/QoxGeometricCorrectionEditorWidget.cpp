/*
 * Sets up a native drawing surface and hands its mouse, wheel, key and resize events to the
 * controller, doing no editing itself. Init stores the controller and registers the widget with
 * it, and the destructor undoes that registration. Without a controller the forwarded events are
 * dropped.
 */
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"

#include <QKeyEvent>

#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"

QoxGeometricCorrectionEditorWidget::QoxGeometricCorrectionEditorWidget(QWidget* parent)
    : QtRendererWidget(parent, Qt::WindowFlags())
{
    SetBackgroundColor(QColor(0, 0, 0, 255));
    // The native view paints; no painter may be made on a widget without engine.
    SetPaintingSuppressed(true);
    setAttribute(Qt::WA_MouseTracking);
    // Moves over the drawn view reach this widget without a button held too.
    GetContainer()->setMouseTracking(true);
}

QoxGeometricCorrectionEditorWidget::~QoxGeometricCorrectionEditorWidget()
{
    // The controller must forget this widget before it is gone.
    if (controller_ != nullptr)
        controller_->UnRegisterWidget();
    controller_ = nullptr;
}

// A null controller is stored as well and detaches the view; false then tells the caller that
// nothing was registered.
bool QoxGeometricCorrectionEditorWidget::Init(QoxGeometricCorrectionEditorController* controller)
{
    controller_ = controller;
    if (controller_ == nullptr)
        return false;
    controller_->RegisterWidget(this);
    return true;
}

void QoxGeometricCorrectionEditorWidget::mousePressEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MousePress(event);
}

void QoxGeometricCorrectionEditorWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseMove(event);
}

void QoxGeometricCorrectionEditorWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseRelease(event);
}

void QoxGeometricCorrectionEditorWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseDoubleClick(event);
}

void QoxGeometricCorrectionEditorWidget::wheelEvent(QWheelEvent* event)
{
    if (controller_ != nullptr)
        controller_->WheelEvent(event);
}

void QoxGeometricCorrectionEditorWidget::keyPressEvent(QKeyEvent* event)
{
    if (controller_ != nullptr)
        controller_->KeyPress(event);
}

// The base class handles the new size first; the controller then gets the widget's width and
// height.
void QoxGeometricCorrectionEditorWidget::resizeEvent(QResizeEvent* event)
{
    QtRendererWidget::resizeEvent(event);
    if (controller_ != nullptr)
        controller_->ResizeEditor(unsigned(width()), unsigned(height()));
}

// Tab is caught here, before QWidget would use it for changing focus. The press is only swallowed;
// the selection moves on at the release.
bool QoxGeometricCorrectionEditorWidget::event(QEvent* event)
{
    // Tab never moves the focus away from the view.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        return true;
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        if (controller_ != nullptr)
            controller_->KeyReleaseTab();
        return true;
    }
    // Other events go straight to QWidget::event and from there to the handlers above.
    return QWidget::event(event);
}
