/*
 * Puts a label such as "A1" on each display by opening one window per display, shaped to its text.
 * ShowMonitorIdentifiers builds the windows and notes the time, and Trigger, called repeatedly,
 * hides them once the time is up. The windows delete themselves when closed, so the controller
 * keeps plain pointers and each window clears its own entry through setIdiMonWidgetToNull before
 * it goes.
 */
#include "UI/QoxMonitorIdentifierController.h"

#include <algorithm>

#include <QBitmap>
#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "Engine/EngineAdapter.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Services/TimeService.h"

namespace {

const QColor kLabelColour(91, 189, 211);

} // namespace

QoxMonitorIdentifierWidget::QoxMonitorIdentifierWidget(const SQoxMonitorIdentifierWidgetInfo& info,
                                                       QoxMonitorIdentifierController* controller, QWidget* parent,
                                                       int index)
    : QWidget(parent, Qt::WindowStaysOnTopHint)
    , text_(info.text)
    , rect_(info.rect)
    , controller_(controller)
    , index_(index)
{
    setGeometry(rect_);
    const int w = rect_.width();
    const int h = rect_.height();
    // Only the glyphs stay visible: the text drawn white on black becomes
    // the alpha channel whose bitmap is the window's shape.
    QImage glyphs(w, h, QImage::Format_Grayscale8);
    glyphs.fill(Qt::black);
    {
        // The inner block ends the painter before the image is read as an alpha channel.
        QPainter painter(&glyphs);
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Arial"), 12);
        // Four fifths of the height, so 864 pixels on a display 1080 high. The lower bound of 1 is
        // there because Qt does not accept a pixel size of zero.
        font.setPixelSize(std::max(1, 4 * h / 5));
        painter.setFont(font);
        painter.drawText(QRect(0, 0, w, h), Qt::AlignHCenter | Qt::AlignVCenter, text_);
    }
    QImage shape(w, h, QImage::Format_ARGB32);
    shape.fill(Qt::white);
    shape.setAlphaChannel(glyphs);
    setMask(QPixmap::fromImage(shape).mask());
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the window, so a pointer to it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    // A frameless tool window that stays above the desktop's other windows.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Must follow setWindowFlags, which hides the widget when it changes the flags.
    show();
}

void QoxMonitorIdentifierWidget::closeEvent(QCloseEvent* event)
{
    if (controller_ != nullptr)
        controller_->setIdiMonWidgetToNull(index_);
    event->accept();
}

void QoxMonitorIdentifierWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(kLabelColour);
    painter.setBrush(QBrush(kLabelColour, Qt::SolidPattern));
    QFont font(QStringLiteral("Arial"));
    // A little larger than the shape's glyphs, so they fill edge to edge.
    font.setPixelSize(4 * rect_.height() / 5 + 2);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, rect_.width(), rect_.height()), Qt::AlignHCenter | Qt::AlignVCenter, text_);
}

QoxMonitorIdentifierController::QoxMonitorIdentifierController(QoxMainWindow* window, QoxOutputManager* manager,
                                                               EngineAdapter* adapter)
    : adapter_(adapter)
    , manager_(manager)
    , window_(window)
    , clock_([] { return T_StaticSingleton<TimeService>::Instance()->GetElapsedTime(); })
{
}

QoxMonitorIdentifierController::~QoxMonitorIdentifierController()
{
    // Runs while manager_ is still set, because hiding also turns the engine's own labels off
    // through it.
    HideMonitorIdentifiers();
    manager_ = nullptr;
    widgets_.clear();
}

void QoxMonitorIdentifierController::ShowMonitorIdentifiers()
{
    // A second call while labels are up replaces the windows and restarts the time rather than
    // stacking new ones on top.
    destroyIdentifierMonitorWidgets();
    if (manager_ == nullptr)
        return;
    manager_->SetScreenIdentifiers(true);
    // Without an adapter this counts as preview, so enabled displays get a window too.
    const bool preview = adapter_ == nullptr || adapter_->GetMode() == EENGINEADAPTERMODE_PREVIEW;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* group = it->second;
        for (auto o = group->GetOutputIteratorBegin(); o != group->GetOutputIteratorEnd(); ++o) {
            QoxOutput* output = o->second;
            const GPU::GPUAdapterOutput* adapterOutput = output->GetGPUAdapterOutput();
            const GPU::DisplaySettingsOutputPtr& displayOutput = output->GetDisplaySettingsOutput();
            if (adapterOutput == nullptr || !displayOutput)
                continue;
            // The engine labels the displays it covers full screen itself.
            if (!preview && displayOutput->enabled_)
                continue;
            SQoxMonitorIdentifierWidgetInfo info;
            // Letter for the adapter, number from one for the output: adapter index 0 with output
            // index 1 reads "A2".
            info.text = QStringLiteral("%1%2")
                            .arg(QChar(static_cast<char16_t>(u'A' + output->GetAdapterIndex())))
                            .arg(output->GetOutputIndex() + 1);
            // The desktop's right and bottom are exclusive while QRect's corners are inclusive. A
            // display from 1920 to 3840 gives a right edge of 3839 and a width of 1920.
            info.rect = QRect(QPoint(static_cast<int>(adapterOutput->desktopLeft), static_cast<int>(adapterOutput->desktopTop)),
                              QPoint(static_cast<int>(adapterOutput->desktopRight - 1),
                                     static_cast<int>(adapterOutput->desktopBottom - 1)));
            // The size before the push is the new window's position, which it later uses to clear
            // its entry.
            widgets_.push_back(new QoxMonitorIdentifierWidget(info, this, nullptr, static_cast<int>(widgets_.size())));
        }
    }
    shownAt_ = clock_();
    shown_ = true;
}

void QoxMonitorIdentifierController::HideMonitorIdentifiers()
{
    if (manager_ != nullptr)
        manager_->SetScreenIdentifiers(false);
    destroyIdentifierMonitorWidgets();
    shown_ = false;
}

void QoxMonitorIdentifierController::Trigger()
{
    // Strictly more than the limit: at exactly 3.0 seconds the labels stay until a later tick.
    if (shown_ && clock_() - shownAt_ > kShownSeconds)
        HideMonitorIdentifiers();
}

void QoxMonitorIdentifierController::destroyIdentifierMonitorWidgets()
{
    // Closing a window clears its own entry, so the list is walked by copy.
    const std::vector<QoxMonitorIdentifierWidget*> widgets = widgets_;
    // A null entry belongs to a window that was closed earlier and has already been deleted.
    for (QoxMonitorIdentifierWidget* widget : widgets)
        if (widget != nullptr)
            widget->close();
    widgets_.clear();
}

void QoxMonitorIdentifierController::setIdiMonWidgetToNull(int index)
{
    // The entry is emptied, not erased, so the indices held by the other windows stay right.
    if (index >= 0 && static_cast<size_t>(index) < widgets_.size())
        widgets_[static_cast<size_t>(index)] = nullptr;
}
