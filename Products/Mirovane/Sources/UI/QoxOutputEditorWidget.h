/*
 * Declares a render view that turns Qt's protected event handlers into calls on a controller it
 * points to but does not own. Copying is deleted, since the controller is given the address of one
 * particular widget.
 */
#pragma once

#include "AweSome/QtRendererWidget.h"

class QoxOutputEditorController;

// The output editor's view: the engine draws the shown group into it, and
// every input event goes to its controller.
class QoxOutputEditorWidget : public AweSome::QtRendererWidget {
public:
    explicit QoxOutputEditorWidget(QWidget* parent = nullptr);
    ~QoxOutputEditorWidget() override;
    QoxOutputEditorWidget(const QoxOutputEditorWidget&) = delete;
    QoxOutputEditorWidget& operator=(const QoxOutputEditorWidget&) = delete;

    bool Init(QoxOutputEditorController* controller);
    // Swaps the pointer without registering or unregistering the widget, unlike Init; passing null
    // stops the forwarding and keeps the destructor from calling the controller.
    void SetController(QoxOutputEditorController* controller) { controller_ = controller; }
    bool IsTabHeld() const { return tabHeld_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Null means detached: the handlers test it before each call.
    QoxOutputEditorController* controller_ = nullptr;
    bool tabHeld_ = false;
};
