/*
 * Declares the view widget that passes its input on to a controller it points to but doesn't own.
 * It can't be copied, as the controller is registered with one particular widget.
 */
#pragma once

#include "AweSome/QtRendererWidget.h"

class QoxGeometricCorrectionEditorController;

// The correction editor's view: the engine draws the edited display's warp
// grid into it, and every input event goes to its controller.
class QoxGeometricCorrectionEditorWidget : public AweSome::QtRendererWidget {
public:
    explicit QoxGeometricCorrectionEditorWidget(QWidget* parent = nullptr);
    ~QoxGeometricCorrectionEditorWidget() override;
    QoxGeometricCorrectionEditorWidget(const QoxGeometricCorrectionEditorWidget&) = delete;
    QoxGeometricCorrectionEditorWidget& operator=(const QoxGeometricCorrectionEditorWidget&) = delete;

    bool Init(QoxGeometricCorrectionEditorController* controller);
    // Only swaps the pointer; registering with the controller is done by Init.
    void SetController(QoxGeometricCorrectionEditorController* controller) { controller_ = controller; }
    QoxGeometricCorrectionEditorController* GetController() const { return controller_; }
    // Null tells Qt that QPainter can't be used here, because the drawing is done natively.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // May be null, and each handler tests for that.
    QoxGeometricCorrectionEditorController* controller_ = nullptr;
};
