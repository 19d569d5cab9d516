/*
 * Draws the outputs' displays as rectangles laid out like the desktop, and keeps their selection
 * in step with the selection controller. Init subscribes to the model, whose layout and output
 * notices lead to rebuild, which empties the scene and makes the elements anew. Selection runs
 * both ways: clicks go to the controller as groups, and the controller's notices select the
 * elements of those groups, with a flag and blocked signals stopping the echo. The scene owns the
 * items; elements_ and cursor_ merely point to them and must be reset whenever the scene is
 * cleared.
 */
#include "UI/QoxIdentifierDisplayPanel.h"

#include <algorithm>
#include <vector>

#include <QCursor>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPainter>

#include "GPU/DisplaySettings.h"
#include "GPU/Service/GPULayout.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxAspectRatioHelper.h"
#include "UI/QoxSelectionController.h"

namespace {

// Desktop pixels per scene unit.
constexpr double kDesktopScale = 100.0;

} // namespace

QoxIdentifierDisplayElement::QoxIdentifierDisplayElement(float width, float height)
    : width(width)
    , height(height)
{
    // Being selectable makes a click change the scene's selection, which is how the panel learns
    // of it.
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setAcceptHoverEvents(true);
}

QRectF QoxIdentifierDisplayElement::boundingRect() const { return {0.0, 0.0, width, height}; }

void QoxIdentifierDisplayElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QPen(QBrush(QColor(171, 179, 191)), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(isSelected() ? QColor(160, 160, 160) : QColor(109, 117, 128));
    painter->drawRect(boundingRect());
}

QoxCursorElement::QoxCursorElement(QPointF size)
    : pen_(QBrush(QColor(240, 240, 240)), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
    , size_(size)
{
}

QRectF QoxCursorElement::boundingRect() const { return {0.0, 0.0, size_.x(), size_.y()}; }

void QoxCursorElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(pen_);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(boundingRect());
}

QoxIdentifierDisplayPanel::QoxIdentifierDisplayPanel(QWidget* parent)
    : QWidget(parent)
{
}

QoxIdentifierDisplayPanel::~QoxIdentifierDisplayPanel()
{
    if (cursorTimer_ != nullptr)
        cursorTimer_->stop();
    // Deleting selected items makes the scene emit selectionChanged, which would call back into a
    // panel that is being destroyed and on to the selection controller.
    scene_.blockSignals(true);
    scene_.clear();
    elements_.clear();
    cursor_ = nullptr;
}

// Meant to run once per panel, as each call adds a timer and another scene connection. A null
// argument leaves out the part that depends on it. Nothing is drawn yet: the display elements
// appear with the first notice that leads to rebuild.
void QoxIdentifierDisplayPanel::Init(QoxOutputManager* manager, QoxSelectionController* selection,
                                     QGraphicsView* view)
{
    manager_ = manager;
    selection_ = selection;
    view_ = view;
    // In scene units, so the ring is 50 desktop pixels across; rebuild reads this when it makes
    // the ring.
    cursorSize_ = QPointF(0.5, 0.5);
    if (view_ != nullptr) {
        view_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        view_->setScene(&scene_);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setAlignment(Qt::AlignHCenter);
        // The ring's pen reaches beyond its boundingRect, so repainting just the changed items
        // could leave traces behind as it moves.
        view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    }
    if (manager_ != nullptr) {
        RegisterCallback(manager_->GetGroupManagementNotifier(), &QoxIdentifierDisplayPanel::GroupManagerChanged);
        // Groups made before the panel: their outputs are followed as well.
        for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it)
            RegisterCallback(it->second->GetOutputManagementNotifier(),
                             &QoxIdentifierDisplayPanel::OutputManagementChanged);
    }
    if (selection_ != nullptr)
        RegisterCallback(selection_->GetSelectionNotifier(), &QoxIdentifierDisplayPanel::ExternalSelectionChanged);
    if (manager_ != nullptr)
        RegisterCallback(manager_->GetGPULayoutNotifier(), &QoxIdentifierDisplayPanel::GPULayoutRegenerated);
    connect(&scene_, &QGraphicsScene::selectionChanged, this, &QoxIdentifierDisplayPanel::DisplayElementSelectionChanged);
    // The pointer is polled, because mouse events would not reach the panel while the pointer is
    // over other windows or displays. 30 ms gives about 33 looks a second.
    cursorTimer_ = new QTimer(this);
    connect(cursorTimer_, &QTimer::timeout, this, &QoxIdentifierDisplayPanel::UpdateCursorPosition);
    cursorTimer_->start(30);
}

void QoxIdentifierDisplayPanel::UnregisterCallbacks()
{
    if (selection_ != nullptr)
        UnregisterCallback(selection_->GetSelectionNotifier());
    if (manager_ != nullptr)
        UnregisterCallback(manager_->GetGPULayoutNotifier());
}

void QoxIdentifierDisplayPanel::GroupManagerChanged(Observable&, ObservableData* data)
{
    auto* notice = dynamic_cast<QoxOutputManager::GroupManagementNotifier::Data*>(data);
    if (notice == nullptr || manager_ == nullptr)
        return;
    // The group is looked up for both kinds, so the kind 1 notice has to arrive while the manager
    // still finds the group; otherwise nothing is unregistered.
    QoxOutputGroup* group = manager_->GetOutputGroup(notice->groupId);
    if (group == nullptr)
        return;
    if (notice->kind == 0)
        RegisterCallback(group->GetOutputManagementNotifier(), &QoxIdentifierDisplayPanel::OutputManagementChanged);
    else if (notice->kind == 1)
        UnregisterCallback(group->GetOutputManagementNotifier());
}

void QoxIdentifierDisplayPanel::GPULayoutRegenerated(Observable&, ObservableData* data)
{
    auto* notice = dynamic_cast<QoxOutputManager::GPULayoutNotifier::Data*>(data);
    // Other kinds are ignored, so the elements stay as they are until a notice of kind 1.
    if (notice != nullptr && notice->kind == 1)
        rebuild();
}

void QoxIdentifierDisplayPanel::OutputManagementChanged(Observable&, ObservableData* data)
{
    auto* notice = dynamic_cast<QoxOutputGroup::OutputManagementNotifier::Data*>(data);
    // Arrangement and soft-edge span changes move no display.
    if (notice != nullptr && (notice->kind == 3 || notice->kind == 4))
        return;
    // Unlike the other handlers, this one also acts on a missing or unfamiliar notice: it rebuilds
    // unless told that nothing moved.
    rebuild();
}

void QoxIdentifierDisplayPanel::rebuild()
{
    if (manager_ == nullptr)
        return;
    const GPU::DisplaySettingsPtr settings = manager_->GetDisplaySettings();
    // Clearing deletes the elements, their labels and the ring, so the pointers to them are
    // dropped before anything else can use them. UpdateCursorPosition relies on cursor_ being null
    // while there is no ring.
    scene_.clear();
    elements_.clear();
    cursor_ = nullptr;
    const GPU::GPULayoutPtr layout = manager_->GetGPULayout();
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* group = it->second;
        for (auto o = group->GetOutputIteratorBegin(); o != group->GetOutputIteratorEnd(); ++o) {
            QoxOutput* output = o->second;
            const GPU::DisplaySettingsOutputPtr& displayOutput = output->GetDisplaySettingsOutput();
            // An output without display settings, or without a counterpart in the GPU layout, gets
            // no element. Without a layout the scene holds just the ring.
            if (!layout || !displayOutput)
                continue;
            const GPU::GPUAdapterOutput* adapterOutput =
                GPU::DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout, *displayOutput);
            if (adapterOutput == nullptr)
                continue;
            const QString displayName = QString::fromWCharArray(adapterOutput->displayName.data()) + QStringLiteral("  ");
            // The position comes from the adapter's desktop coordinates and the size from the
            // display settings. A 1920 x 1080 display whose left edge is at 1920 becomes an
            // element at (19.2, 0) measuring 19.2 x 10.8.
            QoxIdentifierDisplayElement* element = CreateIdentifierDisplayElement(
                QPointF(static_cast<double>(adapterOutput->desktopLeft) / kDesktopScale,
                        static_cast<double>(adapterOutput->desktopTop) / kDesktopScale),
                static_cast<float>(displayOutput->width_ / kDesktopScale),
                static_cast<float>(displayOutput->height_ / kDesktopScale), output->GetGPUName(), displayName,
                *adapterOutput);
            // These ids are what the two selection handlers use to get from an element to its
            // output and group, and back.
            element->outputId = output->GetId();
            element->groupId = group->GetId();
        }
    }
    // Fitted before the ring is added, so that the ring does not count towards the area shown.
    if (view_ != nullptr)
        view_->fitInView(scene_.itemsBoundingRect(), Qt::KeepAspectRatio);
    cursor_ = new QoxCursorElement(cursorSize_);
    scene_.addItem(cursor_);
    // Elements keep the default z value 0, so the ring is drawn above them.
    cursor_->setZValue(1.0);
}

QoxIdentifierDisplayElement* QoxIdentifierDisplayPanel::CreateIdentifierDisplayElement(
    QPointF position, float width, float height, const std::string& gpuName, const QString& displayName,
    const GPU::GPUAdapterOutput& adapterOutput)
{
    auto* element = new QoxIdentifierDisplayElement(width, height);
    element->setPos(position);
    // The label is a child of the element: it moves with it and is deleted with it. Its place is
    // worked out from the sample "A1" and kept when the GPU name replaces the text, so labels on
    // displays of equal size start at the same spot whatever their length.
    element->label = new QGraphicsSimpleTextItem(QStringLiteral("A1"), element);
    QFont font(QStringLiteral("Helvetica [Cronyx]"));
    font.setPointSizeF(static_cast<double>(height) * 0.5);
    element->label->setFont(font);
    element->label->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    const QRectF measured = element->label->boundingRect();
    element->label->setPos((width - measured.width()) / 2.0, (height - measured.height()) / 2.0);
    // From here on the scene owns the element, and the pointer returned is valid until the scene
    // is next cleared.
    scene_.addItem(element);
    element->label->setText(QString::fromStdString(gpuName));

    // Turns scene units back into pixels. The division by 100 may leave 1920 slightly below its
    // value, and adding 0.5 before the cut to an integer rounds it back; a negative size becomes 0
    // instead of a huge unsigned number.
    const auto displayWidth = static_cast<unsigned>(std::max(0, static_cast<int>(width * kDesktopScale + 0.5f)));
    const auto displayHeight = static_cast<unsigned>(std::max(0, static_cast<int>(height * kDesktopScale + 0.5f)));
    unsigned numerator = 0;
    unsigned denominator = 0;
    // When the helper returns false its two numbers are not used and the tooltip goes without a
    // ratio.
    const QString ratio = QoxAspectRatioHelper::getAspectRatioFraction(displayWidth, displayHeight, numerator, denominator)
        ? QStringLiteral("(%1:%2)").arg(numerator).arg(denominator)
        : QString();
    QString tip = QStringLiteral("%1 %2 x %3 %4").arg(displayName).arg(displayWidth).arg(displayHeight).arg(ratio);
    if (adapterOutput.adapter != nullptr) {
        const GPU::GPUAdapter& adapter = *adapterOutput.adapter;
        // Read up to the first zero byte, so the description has to be null-terminated.
        const QString adapterName = QString::fromUtf8(reinterpret_cast<const char*>(adapter.description.data()));
        // Without known capabilities the tooltip shows a maximum of 0 x 0.
        const int maxWidth = adapter.capabilities ? adapter.capabilities->maxTextureWidth : 0;
        const int maxHeight = adapter.capabilities ? adapter.capabilities->maxTextureHeight : 0;
        tip += QStringLiteral("\n") + adapterName + QStringLiteral(" (max %1 x %2)").arg(maxWidth).arg(maxHeight);
    }
    element->setToolTip(tip);
    elements_.push_back(element);
    return element;
}

void QoxIdentifierDisplayPanel::UpdateCursorPosition()
{
    const QPoint position = QCursor::pos();
    // lastCursor_ is stored after the ring has moved, so a position met while there is no ring is
    // still applied once one exists.
    if (position == lastCursor_ || cursor_ == nullptr)
        return;
    // The divisor has to match kDesktopScale, or the ring drifts away from the displays. A pointer
    // at (2400, 540) lands at (24, 5.4), inside a display that starts at 19.2.
    cursor_->setPos(static_cast<float>(position.x()) / 100.0f, static_cast<float>(position.y()) / 100.0f);
    lastCursor_ = position;
}

void QoxIdentifierDisplayPanel::ExternalSelectionChanged(Observable&, ObservableData* data)
{
    auto* notice = dynamic_cast<QoxSelectionController::SelectionNotifier::Data*>(data);
    // A notice sent during the panel's own hand-over is skipped. Acting on it would widen a click
    // on one element to all displays of its group, while the scene is still reporting that click.
    if (notice == nullptr || handingOver_)
        return;
    // Without the block, clearing and selecting below would emit selectionChanged and send the
    // controller's own selection back to it. The earlier state is restored at the end, not simply
    // switched off.
    const bool blocked = scene_.blockSignals(true);
    scene_.clearSelection();
    if (notice->type != SELECTION_NONE && manager_ != nullptr) {
        std::vector<Qoxuid> groups;
        for (const ItemIDInfo& item : notice->items) {
            // Items other than groups stand for the group they belong to. Two outputs of group 5
            // therefore give the single entry 5, and all displays of that group are selected.
            const Qoxuid id = item.type == ITEM_OUTPUT_GROUP ? item.id : item.parentId;
            if (std::find(groups.begin(), groups.end(), id) == groups.end())
                groups.push_back(id);
        }
        for (Qoxuid id : groups) {
            QoxOutputGroup* group = manager_->GetOutputGroup(id);
            if (group == nullptr)
                continue;
            for (auto o = group->GetOutputIteratorBegin(); o != group->GetOutputIteratorEnd(); ++o) {
                // Outputs that rebuild left without an element are not found here and are passed
                // over.
                auto found = std::find_if(elements_.begin(), elements_.end(), [&](const QoxIdentifierDisplayElement* e) {
                    return e->outputId == o->second->GetId();
                });
                if (found != elements_.end()) {
                    (*found)->setSelected(true);
                    (*found)->update();
                }
            }
        }
    }
    scene_.blockSignals(blocked);
}

void QoxIdentifierDisplayPanel::DisplayElementSelectionChanged()
{
    if (selection_ == nullptr)
        return;
    std::vector<ItemIDInfo> items;
    // Elements are reported as their groups, not as outputs. With nothing selected the list stays
    // empty and is still handed over, so that the controller hears of the deselection.
    for (QGraphicsItem* selected : scene_.selectedItems()) {
        auto* element = dynamic_cast<QoxIdentifierDisplayElement*>(selected);
        if (element == nullptr)
            continue;
        // Several selected displays of one group give one item.
        if (std::any_of(items.begin(), items.end(), [&](const ItemIDInfo& item) { return item.id == element->groupId; }))
            continue;
        ItemIDInfo item;
        item.object = nullptr;
        item.id = element->groupId;
        item.parentId = Qoxuid(0);
        item.type = ITEM_OUTPUT_GROUP;
        items.push_back(item);
    }
    // Covers the notices that the controller sends before this call returns;
    // ExternalSelectionChanged checks the flag.
    handingOver_ = true;
    selection_->IdentifierWidgetSelectionChanged(items);
    handingOver_ = false;
}
