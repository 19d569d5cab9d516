#pragma once

#include "AweSome/QtRendererWidget.h"

class QoxSamplingEditorController;

// The sampling editor's view: the engine draws the canvas with the
// surfaces' sampling areas into it, and every input event and drop goes to
// its controller.
class QoxSamplingEditorWidget : public AweSome::QtRendererWidget {
public:
    explicit QoxSamplingEditorWidget(QWidget* parent = nullptr);
    ~QoxSamplingEditorWidget() override;
    QoxSamplingEditorWidget(const QoxSamplingEditorWidget&) = delete;
    QoxSamplingEditorWidget& operator=(const QoxSamplingEditorWidget&) = delete;

    bool Init(QoxSamplingEditorController* controller);
    void SetController(QoxSamplingEditorController* controller) { controller_ = controller; }
    QoxSamplingEditorController* GetController() const { return controller_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QoxSamplingEditorController* controller_ = nullptr;
};
