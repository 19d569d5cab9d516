/*
 * Lays a native child window over a Qt widget so that a renderer can draw into it beside Qt's own
 * painting. The outer widget creates the container, keeps it at its own size and fills its
 * background unless painting is suppressed. GenerateDisplaySettingsFromQWidget then takes the
 * container's window id and describes it as an output, which refers to the window without owning
 * it. The widget therefore has to outlive any drawing into that output.
 */
#include "AweSome/QtRendererWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include "GPU/Service/GPULayout.h"
#include "GPU/Service/X11/X11OutputWindow.h"

namespace AweSome {

namespace {

void SetDrawnByTheRenderer(QWidget& widget)
{
    widget.setAutoFillBackground(false);
    widget.setAttribute(Qt::WA_StaticContents);
    // Tells Qt that the widget covers all its pixels itself, so nothing is erased before a paint;
    // an erase would show as flicker.
    widget.setAttribute(Qt::WA_OpaquePaintEvent);
    widget.setAttribute(Qt::WA_NoSystemBackground);
    // Move events arrive even while no button is held.
    widget.setAttribute(Qt::WA_MouseTracking);
}

} // namespace

ZelNativeViewContainer::ZelNativeViewContainer(QWidget* parent) : QWidget(parent)
{
    SetDrawnByTheRenderer(*this);
    setAttribute(Qt::WA_NativeWindow);
    // Goes together with the null paintEngine: Qt needs both to leave the drawing to something
    // else.
    setAttribute(Qt::WA_PaintOnScreen);
    // Otherwise the native window above would make Qt turn each ancestor widget into a native
    // window too.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
}

// An ignored mouse event goes on to the parent, so the renderer widget can handle it in its own
// coordinates.
void ZelNativeViewContainer::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void ZelNativeViewContainer::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void ZelNativeViewContainer::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
void ZelNativeViewContainer::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void ZelNativeViewContainer::dropEvent(QDropEvent* event) { event->ignore(); }

QtRendererWidget::QtRendererWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Painting on screen stays with the container: this widget only fills
    // what the container does not cover.
    SetDrawnByTheRenderer(*this);
    container_ = std::make_unique<ZelNativeViewContainer>(this);
    container_->setGeometry(0, 0, width(), height());
}

QtRendererWidget::~QtRendererWidget()
{
    // The container is owned here and is also a Qt child. Deleting it takes it off the parent's
    // list of children, so the QWidget destructor does not delete it again.
    container_.reset();
}

void QtRendererWidget::paintEvent(QPaintEvent*)
{
    if (suppressed_) {
        return;
    }
    QPainter painter(this);
    // One pixel beyond each edge: a 100 x 50 widget fills 102 x 52 from (-1, -1), and the painter
    // clips the rest.
    painter.fillRect(QRect(-1, -1, width() + 2, height() + 2), background_);
}

void QtRendererWidget::resizeEvent(QResizeEvent*)
{
    container_->setGeometry(0, 0, width(), height());
}

GPU::DisplaySettingsOutputPtr DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(
    const QtRendererWidget& widget)
{
    ZelNativeViewContainer* container = widget.GetContainer();
    if (container == nullptr) {
        return {};
    }
    // Asking for the id creates the native window if it does not exist yet.
    const unsigned long window = container->winId();
    GPU::DisplaySettingsOutputPtr output(new GPU::DisplaySettingsOutput());
    output->enabled_ = true;
    // Size as of this call; resizeEvent moves the container but does not touch an output made
    // earlier.
    output->width_ = widget.width();
    output->height_ = widget.height();
    output->refreshRate_ = 60;
    output->usageType_ = GPU::DisplaySettingsOutputUsage::GUIView;
    output->isGUIView_ = true;
    auto identifier = std::make_unique<GPU::DispSet_UniqueIdentifier_GUIView>(window);
    identifier->isValid = true;
    output->uniqueIdentifier_ = std::move(identifier);
    // The widget owns the window; the output only shows into it.
    auto shown = std::make_unique<GPU::X11OutputWindow>();
    shown->UseConnection(GPU::X11Connection::Open());
    shown->ShowInto(window);
    output->outputWindow_ = std::move(shown);
    return output;
}

} // namespace AweSome
