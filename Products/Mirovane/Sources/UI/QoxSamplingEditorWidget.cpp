/*
 * Hands the mouse, wheel, key, resize and drop events of a renderer widget to a controller held by
 * plain pointer. Init stores that controller and registers the widget with it, and the destructor
 * unregisters it again. The handlers that use the pointer test it first, so without a controller
 * the input has no effect. A drop is split into local files and dragged items, and the
 * controller's answer decides whether it is accepted.
 */
#include "UI/QoxSamplingEditorWidget.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "Log/ZelLog.h"
#include "UI/QoxDrag.h"
#include "UI/QoxSamplingEditorController.h"

QoxSamplingEditorWidget::QoxSamplingEditorWidget(QWidget* parent)
    : QtRendererWidget(parent, Qt::WindowFlags())
{
    SetBackgroundColor(QColor(51, 58, 67, 255));
    setMouseTracking(true);
    // Moves over the drawn view reach this widget without a button held too.
    GetContainer()->setMouseTracking(true);
    setAcceptDrops(true);
    // Qt sends key events to the widget that has focus, so the key handlers run only after a click
    // in the view.
    setFocusPolicy(Qt::ClickFocus);
}

QoxSamplingEditorWidget::~QoxSamplingEditorWidget()
{
    if (controller_ != nullptr)
        controller_->UnRegisterWidget();
    controller_ = nullptr;
}

bool QoxSamplingEditorWidget::Init(QoxSamplingEditorController* controller)
{
    controller_ = controller;
    if (controller_ != nullptr)
        controller_->RegisterWidget(this);
    return true;
}

void QoxSamplingEditorWidget::mousePressEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MousePress(event);
}

void QoxSamplingEditorWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseMove(event);
}

void QoxSamplingEditorWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseRelease(event);
}

void QoxSamplingEditorWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (controller_ != nullptr)
        controller_->MouseDoubleClick(event);
}

void QoxSamplingEditorWidget::wheelEvent(QWheelEvent* event)
{
    if (controller_ != nullptr)
        controller_->WheelEvent(event);
}

void QoxSamplingEditorWidget::keyPressEvent(QKeyEvent* event)
{
    if (controller_ != nullptr)
        controller_->KeyPress(event);
}

void QoxSamplingEditorWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (controller_ != nullptr)
        controller_->KeyRelease(event);
}

void QoxSamplingEditorWidget::resizeEvent(QResizeEvent* event)
{
    QtRendererWidget::resizeEvent(event);
    // A collapsed widget of 0 by 300 is reported as 1 by 300, so the controller is not given a
    // zero size.
    if (controller_ != nullptr)
        controller_->ResizeEditor(std::max(width(), 1), std::max(height(), 1));
}

// Accepts any drag unseen; dropEvent makes the real choice once the data is released.
void QoxSamplingEditorWidget::dragEnterEvent(QDragEnterEvent* event) { event->accept(); }

void QoxSamplingEditorWidget::dropEvent(QDropEvent* event)
{
    if (controller_ == nullptr || event->mimeData() == nullptr)
        return;
    const QMimeData& data = *event->mimeData();
    bool taken = false;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            // Only pictures on this machine: another scheme names nothing to read here.
            if (!url.isLocalFile()) {
                ZEL_LOG_INFO("A dropped %s address is not loaded", url.scheme().toUtf8().constData());
                continue;
            }
            // The call stands left of the || so that every local file is handed over, even after
            // one was taken.
            taken = controller_->FileDropped(url.toLocalFile()) || taken;
        }
    } else {
        QoxDrag::List<int> kinds;
        QoxDrag::List<Qoxuid> parents;
        QoxDrag::List<Qoxuid> items;
        QoxDrag::List<bool> copies;
        // Of several dragged items only the first is passed on; the empty checks guard the front()
        // calls.
        if (QoxDrag::ReadMimeStruct(data, kinds, parents, items, copies) && !kinds.empty() && !items.empty())
            taken = controller_->ItemDropped(kinds.front(), items.front(), Qoxuid(-1));
    }
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}
