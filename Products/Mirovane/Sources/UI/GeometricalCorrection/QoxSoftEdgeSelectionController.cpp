/*
 * Keeps a four-bar picture of one display in step with the model and publishes which edge is
 * picked. A pick in the display selection widget arrives as a notification and leads to
 * ObserveOutputGroup, which moves the subscription to the new group and has UpdateGraphics rebuild
 * the bars. Rebuilding and mouse presses both end in DisplaySelected, which records the edge and
 * tells the observers. The three stored ids are the shared state: group and output are looked up
 * through them at each use. Init has to run first, because it supplies the manager, the form and
 * the subscriptions.
 */
#include "UI/GeometricalCorrection/QoxSoftEdgeSelectionController.h"

#include <algorithm>

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

#include "InterProcess/IPCApplication.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "ui_QoxMainWindow.h"

namespace {

int AsInt(Qoxuid id) { return static_cast<int>(id.value); }

} // namespace

QoxSoftEdgeSelectionController::DisplayElement::DisplayElement(int x, int y, int width, int height, bool enabled,
                                                               QoxSoftEdgeSelectionController* controller)
    : x_(x)
    , y_(y)
    , width_(width)
    , height_(height)
    , enabled_(enabled)
    , controller_(controller)
{
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

QRectF QoxSoftEdgeSelectionController::DisplayElement::boundingRect() const
{
    // The bar's place is held in item coordinates. As the item itself is never moved from (0, 0),
    // these are scene coordinates too.
    return QRectF(x_, y_, width_, height_);
}

void QoxSoftEdgeSelectionController::DisplayElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*,
                                                           QWidget*)
{
    const QBrush fill(QColor::fromRgb(enabled_ ? kEnabledColour : kDisabledColour), Qt::SolidPattern);
    if (selected_) {
        // The order matters: the white stroke is 3 wide around a rectangle inset by 1, so it
        // covers x - 0.5 to x + 2.5, and the black outline drawn after it takes x - 0.5 to x +
        // 0.5. A white band of 2 remains just inside the black line; drawn the other way round,
        // white would hide the outline.
        painter->setBrush(fill);
        painter->setPen(QPen(QBrush(Qt::white), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter->drawRect(QRectF(x_ + 1, y_ + 1, width_ - 2, height_ - 2));
        // Without clearing the brush, the second rectangle would be filled and cover the white
        // band.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(QRectF(x_, y_, width_, height_));
        return;
    }
    painter->setBrush(fill);
    painter->setPen(QPen(QBrush(Qt::black), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawRect(QRectF(x_, y_, width_, height_));
}

void QoxSoftEdgeSelectionController::DisplayElement::mousePressEvent(QGraphicsSceneMouseEvent*)
{
    controller_->DisplaySelected(this, true);
}

void QoxSoftEdgeSelectionController::DisplayElement::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {}

QoxSoftEdgeSelectionController::~QoxSoftEdgeSelectionController()
{
    // Undoes the subscriptions made in Init and ObserveOutputGroup, so the manager, the display
    // selection widget and the application must still be alive here.
    if (displaySelection_ != nullptr)
        UnregisterCallback(displaySelection_->GetSelectionNotifier());
    if (application_ != nullptr)
        UnregisterCallback(application_->GetApplicationNotifier());
    if (QoxOutputGroup* group = observedGroup())
        UnregisterCallback(group->GetOutputManagementNotifier());
    CleanGraphics();
}

bool QoxSoftEdgeSelectionController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                          QoxDisplaySelectionWidget* displaySelection, IPCApplication* application)
{
    form_ = form;
    manager_ = manager;
    displaySelection_ = displaySelection;
    application_ = application;
    rememberedEdges_.max_load_factor(1.0f);
    // Each pointer may be null; the wiring that depends on it is then left out, and the result is
    // still true.
    if (displaySelection_ != nullptr)
        RegisterCallback(displaySelection_->GetSelectionNotifier(),
                         &QoxSoftEdgeSelectionController::DisplaySelectionControllerNotification);
    if (application_ != nullptr)
        RegisterCallback(application_->GetApplicationNotifier(), &QoxSoftEdgeSelectionController::NewMappingLoaded);
    if (form_ != nullptr)
        form_->softEdgeSelectionGraphicsView->setScene(&scene_);
    return true;
}

QoxOutputGroup* QoxSoftEdgeSelectionController::observedGroup() const
{
    // Resolved by id on every call instead of keeping a pointer, so callers have to test the
    // result for null.
    return manager_ != nullptr ? manager_->GetOutputGroup(groupId_) : nullptr;
}

void QoxSoftEdgeSelectionController::DisplaySelectionControllerNotification(Observable&, ObservableData* data)
{
    // The cast is unchecked: this callback may be registered only with a notifier that sends this
    // Data type.
    const auto* picked = static_cast<QoxDisplaySelectionWidget::SelectionNotifier::Data*>(data);
    if (picked != nullptr)
        ObserveOutputGroup(picked->groupId, picked->outputId, picked->spanElementId);
}

void QoxSoftEdgeSelectionController::NewMappingLoaded(Observable&, ObservableData*)
{
    rememberedEdges_.clear();
    // Observing default ids ends the subscription to the old group. If the manager finds no group
    // for them, observers receive -1 in all four fields.
    ObserveOutputGroup(Qoxuid(), Qoxuid(), Qoxuid());
}

void QoxSoftEdgeSelectionController::ObserveOutputGroup(Qoxuid group, Qoxuid output, Qoxuid display)
{
    // Must come before the ids are overwritten: observedGroup() goes through groupId_, so
    // afterwards the old group could no longer be reached to unregister from it.
    if (QoxOutputGroup* observed = observedGroup()) {
        UnregisterCallback(observed->GetOutputManagementNotifier());
        CleanGraphics();
    }
    groupId_ = group;
    outputId_ = output;
    displayId_ = display;
    if (QoxOutputGroup* observed = observedGroup()) {
        RegisterCallback(observed->GetOutputManagementNotifier(), &QoxSoftEdgeSelectionController::UpdateOutputSetting);
        UpdateGraphics(true);
        return;
    }
    // Four times -1 is the message for "nothing is selected".
    notify(-1, -1, -1, -1);
}

void QoxSoftEdgeSelectionController::UpdateOutputSetting(Observable&, ObservableData* data)
{
    const auto* change = static_cast<QoxOutputGroup::OutputManagementNotifier::Data*>(data);
    if (change == nullptr)
        return;
    // Kinds 0, 1 and 3 rebuild the bars and announce the remembered edge again; kind 4 rebuilds
    // them without telling the observers.
    switch (change->kind) {
    case 0:
    case 1:
    case 3:
        UpdateGraphics(true);
        break;
    case 4:
        UpdateGraphics(false);
        break;
    default:
        break;
    }
}

void QoxSoftEdgeSelectionController::UpdateGraphics(bool notifyObservers)
{
    // Every update deletes the bars and makes new ones, so a DisplayElement pointer must not be
    // kept across this call. Without a valid display the scene stays empty and no notification is
    // sent.
    CleanGraphics();
    if (!displayId_.IsValid() || form_ == nullptr)
        return;
    // Stays all false when the group or the display's span element is not found, and the four bars
    // then appear in the disabled colour.
    bool enabled[4] = {false, false, false, false};
    if (QoxOutputGroup* group = observedGroup()) {
        QoxOutput* output = group->GetOutput(outputId_);
        if (output == nullptr)
            return;
        for (QoxSpanElement* span : output->GetSpanElements()) {
            if (span == nullptr || !(span->GetId() == displayId_))
                continue;
            for (uint8_t edge = 0; edge < 4; ++edge)
                enabled[edge] = span->IsEdgeEnabled(static_cast<QoxSpanElement::EdgeIndex>(edge));
            break;
        }
    }
    const QGraphicsView* view = form_->softEdgeSelectionGraphicsView;
    const int W = view->width();
    const int H = view->height();
    const int m = std::min(W, H);
    const int a = m / 5;
    const int b = m / 10;
    // Rows are x, y, width, height in edge order: left, top, right, bottom. For a 200 x 100 view,
    // m = 100, a = 20 and b = 10: left is (0, 10, 10, 60), top (10, 0, 160, 10), right (170, 10,
    // 10, 60) and bottom (10, 70, 160, 10). The frame thus measures 180 x 80, with its 10 x 10
    // corners empty and a margin of a left over in each direction.
    const int bars[4][4] = {
        {0, b, b, H - a - 2 * b},
        {b, 0, W - a - 2 * b, b},
        {W - a - b, b, b, H - a - 2 * b},
        {b, H - a - b, W - a - 2 * b, b},
    };
    for (int edge = 0; edge < 4; ++edge) {
        const int* bar = bars[edge];
        auto* element = new DisplayElement(bar[0], bar[1], bar[2], bar[3], enabled[edge], this);
        // The position in elements_ is the edge number, so the bars have to be appended in edge
        // order. addItem gives the scene ownership; the vector only refers to them.
        elements_.push_back(element);
        element->setZValue(1);
        scene_.addItem(element);
    }
    // A display not seen before starts at edge 0, and DisplaySelected below stores that as its
    // remembered edge.
    const int remembered = GetRememberedEdge(displayId_);
    DisplaySelected(elements_[static_cast<size_t>(std::clamp(remembered, 0, 3))], notifyObservers);
}

void QoxSoftEdgeSelectionController::DisplaySelected(DisplayElement* element, bool notifyObservers)
{
    // Runs before the lookup, so an element that is not in the list leaves no bar selected and
    // sends nothing.
    Deselect();
    const auto found = std::find(elements_.begin(), elements_.end(), element);
    if (found == elements_.end())
        return;
    const int edge = static_cast<int>(found - elements_.begin());
    // Stored even when observers are not told: the bars do not survive a rebuild, so this map is
    // what carries the selection over to the next set.
    rememberedEdges_[displayId_] = edge;
    element->SetSelected(true);
    element->update();
    if (notifyObservers)
        notify(AsInt(groupId_), AsInt(outputId_), AsInt(displayId_), edge);
}

void QoxSoftEdgeSelectionController::Deselect()
{
    for (DisplayElement* element : elements_) {
        element->SetSelected(false);
        element->update();
    }
}

void QoxSoftEdgeSelectionController::CleanGraphics()
{
    // clear() deletes the bars, leaving the vector's pointers dangling until it is emptied too;
    // the two calls belong together.
    scene_.clear();
    elements_.clear();
}

int QoxSoftEdgeSelectionController::GetRememberedEdge(Qoxuid display) const
{
    const auto found = rememberedEdges_.find(display);
    return found != rememberedEdges_.end() ? found->second : 0;
}

void QoxSoftEdgeSelectionController::notify(int group, int output, int display, int edge)
{
    // The record lives on this stack frame, so observers must copy what they need and not keep the
    // pointer.
    SelectionNotifier::Data data;
    data.groupId = group;
    data.outputId = output;
    data.displayId = display;
    data.edgeIndex = edge;
    notifier_.NotifyObservers(&data);
}
