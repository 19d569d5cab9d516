#pragma once

#include <memory>

#include <QColor>
#include <QWidget>

#include "GPU/DisplaySettings.h"

namespace AweSome {

// A child with an X window of its own, into which the renderer draws with an
// EGL window surface. Qt never paints it; mouse and drag events pass through
// to the renderer widget.
class ZelNativeViewContainer final : public QWidget {
public:
    explicit ZelNativeViewContainer(QWidget* parent);
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The base of the editing views: a widget the renderer draws into.
class QtRendererWidget : public QWidget {
public:
    explicit QtRendererWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QtRendererWidget() override;
    QtRendererWidget(const QtRendererWidget&) = delete;
    QtRendererWidget& operator=(const QtRendererWidget&) = delete;

    void SetBackgroundColor(const QColor& colour) { background_ = colour; }
    const QColor& GetBackgroundColor() const { return background_; }
    void SetPaintingSuppressed(bool suppressed) { suppressed_ = suppressed; }
    ZelNativeViewContainer* GetContainer() const { return container_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor background_{0, 0, 0, 255};
    bool suppressed_ = false;
    std::unique_ptr<ZelNativeViewContainer> container_;
};

class DisplaySettingsOutputGenerator {
public:
    // An enabled 60 Hz view output of the widget's size, shown in its
    // container's window; empty without a container.
    static GPU::DisplaySettingsOutputPtr GenerateDisplaySettingsFromQWidget(const QtRendererWidget& widget);
};

} // namespace AweSome
