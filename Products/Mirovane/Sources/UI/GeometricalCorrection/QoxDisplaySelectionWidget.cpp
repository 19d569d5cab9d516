/*
 * Draws the displays of one output group as a small picture, lets the user pick one by click and
 * swap two outputs by dragging. Init registers the callbacks; a change of group goes through
 * ObserveOutputGroup, which moves the registrations, copies the group's arrangement and has
 * updateGeometry rebuild displays_. Painting, hit tests and dragging all work on displays_, and
 * selected_ is an index into it. A pick leaves through setSelectedIndex and announce, which tell
 * the observers and the geometric correction editor; a user's pick also goes to the selection
 * controller. A swap is written to the group, whose notifications bring the new arrangement back.
 */
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "Log/ZelLog.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxApplication.h"
#include "UI/QoxSelectionController.h"

namespace {

// Painting starts at the larger size and steps down to the smaller one until a label fits.
constexpr int kLabelPointSize = 16;
constexpr int kSmallestLabelPointSize = 7;
constexpr int kLargestBorder = 12;

QFont LabelFont()
{
    return QFont(QStringLiteral("Helvetica [Cronyx]"), kLabelPointSize, 75, false);
}

QPoint Rounded(const QPointF& point) { return point.toPoint(); }

} // namespace

QoxDisplaySelectionWidget::QoxDisplaySelectionWidget(QWidget* parent)
    : QWidget(parent)
    , labelFont_(LabelFont())
{
}

QoxDisplaySelectionWidget::~QoxDisplaySelectionWidget()
{
    // The objects given to Init must outlive the widget, as their notifiers are used here. The
    // last call drops the group's callbacks and also announces empty ids once more.
    if (application_ != nullptr)
        UnregisterCallback(application_->GetApplicationNotifier());
    if (selection_ != nullptr)
        UnregisterCallback(selection_->GetSelectionNotifier());
    if (manager_ != nullptr)
        UnregisterCallback(manager_->GetGroupManagementNotifier());
    ObserveOutputGroup(Qoxuid(), Qoxuid());
}

void QoxDisplaySelectionWidget::Init(QoxOutputManager* manager, QoxApplicationCore* application,
                                     QoxSelectionController* selection)
{
    // Each of the three may be null and is then left out. Call this once: a second call would
    // register again without removing the first registrations.
    manager_ = manager;
    application_ = application;
    selection_ = selection;
    if (application_ != nullptr)
        RegisterCallback(application_->GetApplicationNotifier(), &QoxDisplaySelectionWidget::NewMappingLoaded);
    if (selection_ != nullptr)
        RegisterCallback(selection_->GetSelectionNotifier(), &QoxDisplaySelectionWidget::ExternalSelectionChanged);
    if (manager_ != nullptr)
        RegisterCallback(manager_->GetGroupManagementNotifier(), &QoxDisplaySelectionWidget::UpdateGroupSettings);
    setAcceptDrops(true);
}

QoxOutputGroup* QoxDisplaySelectionWidget::observedGroup() const
{
    // The group is looked up by id each time and no pointer is kept, so a group that has been
    // removed gives null here instead of a dangling pointer.
    return manager_ != nullptr && groupId_.IsValid() ? manager_->GetOutputGroup(groupId_) : nullptr;
}

void QoxDisplaySelectionWidget::ObserveOutputGroup(Qoxuid groupId, Qoxuid outputId)
{
    // This has to come before groupId_ changes, because observedGroup finds the old group through
    // it. Otherwise the old group would go on calling this widget.
    if (QoxOutputGroup* previous = observedGroup()) {
        UnregisterCallback(previous->GetOutputManagementNotifier());
        UnregisterCallback(previous->GetGroupDisplaySettingsNotifier());
    }
    if (groupId_.IsValid())
        selected_ = -1;
    groupId_ = groupId;
    if (QoxOutputGroup* group = observedGroup()) {
        RegisterCallback(group->GetOutputManagementNotifier(), &QoxDisplaySelectionWidget::UpdateOutputSetting);
        RegisterCallback(group->GetGroupDisplaySettingsNotifier(),
                         &QoxDisplaySelectionWidget::UpdateOutputGroupDisplaySettings);
        // A copy, so later changes in the group show up only when it is read again.
        arrangement_ = group->GetScreenArrangement();
        relayout();
        // An output that spans several displays has several entries, and the first of them is
        // picked. The pick is passed as not coming from the user, so the selection controller is
        // not told.
        const auto found = std::find_if(displays_.begin(), displays_.end(),
                                        [&](const DisplayRect& display) { return display.outputId == outputId; });
        if (found != displays_.end())
            setSelectedIndex(static_cast<int>(found - displays_.begin()), false);
        else if (selected_ < 0)
            announce(Qoxuid(), Qoxuid(), Qoxuid());
        return;
    }
    // The group is gone or none was asked for: nothing is shown.
    arrangement_ = ScreenArrangement();
    relayout();
    // A real id that finds no group is logged and nothing is announced. An empty id or 0 means no
    // group on purpose, and the empty ids are passed on below.
    if (groupId.IsValid() && !(groupId == Qoxuid(0))) {
        ZEL_LOG_ERROR("Screen Arrengement : groupID does not exist");
        return;
    }
    announce(Qoxuid(), Qoxuid(), Qoxuid());
}

void QoxDisplaySelectionWidget::announce(Qoxuid groupId, Qoxuid outputId, Qoxuid spanElementId)
{
    // The data lives on the stack, so observers must copy what they need before they return.
    SelectionNotifier::Data data;
    data.groupId = groupId;
    data.outputId = outputId;
    data.spanElementId = spanElementId;
    notifier_.NotifyObservers(&data);
    if (manager_ != nullptr) {
        if (QoxGeometricCorrectionEditor* editor = manager_->GetGeometricCorrectionEditor())
            editor->SetCurrentGeometryId(groupId, outputId, spanElementId);
    }
}

void QoxDisplaySelectionWidget::setSelectedIndex(int index, bool fromUser)
{
    // Stored even when it is out of range, for instance 0 with no displays; nothing is announced
    // then, and painting checks the range for itself.
    selected_ = index;
    if (!groupId_.IsValid() || index < 0 || index >= static_cast<int>(displays_.size()))
        return;
    // Taken by value: an observer called from announce may cause a relayout, which clears
    // displays_ and would leave a reference dangling.
    const DisplayRect display = displays_[static_cast<size_t>(index)];
    announce(groupId_, display.outputId, display.spanElementId);
    if (!fromUser || selection_ == nullptr)
        return;
    ItemIDInfo item;
    item.type = ITEM_OUTPUT;
    item.id = display.outputId;
    item.parentId = groupId_;
    item.subId = display.spanElementId;
    // While this is set, ExternalSelectionChanged ignores what the controller sends back.
    // Otherwise the echo would observe the group anew and pick the output's first display instead
    // of the span element that was clicked.
    sendingSelection_ = true;
    selection_->DisplaySelectorWidgetSelectionChanged(item);
    sendingSelection_ = false;
}

bool QoxDisplaySelectionWidget::DisplayIndexFromPoint(const QPoint& point, int& index) const
{
    for (size_t i = 0; i < displays_.size(); ++i) {
        // QRectF counts its edges as inside, so a point on the line shared by two displays belongs
        // to the one listed first. If nothing is hit, index is left untouched.
        if (displays_[i].rect.contains(point)) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

QoxOutput* QoxDisplaySelectionWidget::GetOutputById(Qoxuid outputId) const
{
    const QoxOutputGroup* group = observedGroup();
    return group != nullptr ? group->GetOutput(outputId) : nullptr;
}

int QoxDisplaySelectionWidget::GetOverlapBorderSize() const
{
    if (displays_.empty())
        return kLargestBorder;
    // One display stands for all, since the layout gives them the same size.
    const QRectF& first = displays_.front().rect;
    // A fifth of the shorter side, at most 12, rounded down to an even number so that both
    // neighbours get half. A display 200 by 48 gives min(12, 9, 40) = 9, and then 8.
    int size = std::min({kLargestBorder, static_cast<int>(0.2 * first.height()), static_cast<int>(0.2 * first.width())});
    if (size % 2 != 0)
        --size;
    return size;
}

// ---- observer callbacks

void QoxDisplaySelectionWidget::NewMappingLoaded(Observable&, ObservableData*)
{
    // The ids held belong to the previous mapping. Nothing is shown until ObserveOutputGroup is
    // given a group again.
    ObserveOutputGroup(Qoxuid(), Qoxuid());
}

void QoxDisplaySelectionWidget::ExternalSelectionChanged(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxSelectionController::SelectionNotifier::Data*>(observed);
    // Skips the echo of this widget's own pick, see setSelectedIndex.
    if (sendingSelection_ || data == nullptr)
        return;
    switch (data->type) {
    case SELECTION_VS_OUTPUT:
    case SELECTION_VS_SAMPLING:
        // A selected surface is not part of an output group, so the picture is emptied.
        ObserveOutputGroup(Qoxuid(), Qoxuid());
        break;
    case SELECTION_OUTPUT_GROUP: {
        if (data->items.empty())
            break;
        const Qoxuid groupId = data->items.front().id;
        const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
        // A group with a single output has that output picked at once. With more, no output is
        // named, so no display is picked and empty ids are announced.
        const bool single = group != nullptr && group->GetOutputCount() == 1;
        ObserveOutputGroup(groupId, single ? group->GetOutputIteratorBegin()->first : Qoxuid());
        break;
    }
    case SELECTION_OUTPUT:
        // For an output the item's parent is the group. An empty list keeps the present picture.
        if (!data->items.empty())
            ObserveOutputGroup(data->items.front().parentId, data->items.front().id);
        break;
    default:
        break;
    }
}

void QoxDisplaySelectionWidget::UpdateGroupSettings(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputManager::GroupManagementNotifier::Data*>(observed);
    // Only the removal of the group on show matters. If the manager has already dropped it,
    // observedGroup gives null and there is nothing left to unregister from.
    if (data != nullptr && data->kind == QoxOutputManager::kGroupRemoved && groupId_.IsValid() &&
        data->groupId == groupId_)
        ObserveOutputGroup(Qoxuid(), Qoxuid());
}

void QoxDisplaySelectionWidget::UpdateOutputSetting(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputGroup::OutputManagementNotifier::Data*>(observed);
    if (data == nullptr)
        return;
    switch (data->kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
        // arrangement_ is a copy, so it is read again before the layout. The old index may now
        // mean another display, and the pick therefore goes back to the first one.
        if (const QoxOutputGroup* group = observedGroup())
            arrangement_ = group->GetScreenArrangement();
        relayout();
        setSelectedIndex(0, false);
        break;
    case 6:
        if (manager_ != nullptr) {
            // This kind only clears the editor's current geometry; the picture and the pick stay.
            if (QoxGeometricCorrectionEditor* editor = manager_->GetGeometricCorrectionEditor())
                editor->SetCurrentGeometryId(Qoxuid(), Qoxuid(), Qoxuid());
        }
        break;
    default:
        break;
    }
}

void QoxDisplaySelectionWidget::UpdateOutputGroupDisplaySettings(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(observed);
    if (data == nullptr)
        return;
    const int kind = static_cast<int>(data->kind);
    // These kinds are laid out afresh, with the group's aspect ratio asked for again, but from the
    // arrangement already held.
    if (kind == 0 || kind == 1 || kind == 4) {
        relayout();
        setSelectedIndex(0, false);
    }
}

// ---- layout

void QoxDisplaySelectionWidget::relayout()
{
    // This is the widget's own function, which hides QWidget::updateGeometry: an unqualified call
    // rebuilds displays_ and does not inform a parent layout. The repaint has to follow it, since
    // painting reads what it builds.
    updateGeometry();
    update();
}

void QoxDisplaySelectionWidget::updateGeometry()
{
    // Starts from nothing, so each early return below leaves displays_ empty, and paintEvent then
    // draws nothing at all.
    displays_.clear();
    frame_ = QRectF();
    // Painting only ever makes this font smaller, so it gets its full size back here.
    labelFont_.setPointSize(kLabelPointSize);
    const QoxOutputGroup* group = observedGroup();
    if (group == nullptr || arrangement_.columns <= 0 || arrangement_.rows <= 0)
        return;

    const int W = width();
    const int H = height();
    const int innerW = W - 2 * kFrameMargin;
    const int innerH = H - 2 * kFrameMargin;
    const Zel::Vector2D<float> ratio = group->GetGroupAspectRatio();
    int w = 0;
    int h = 0;
    // The shorter inner side is filled first and the other follows from the ratio: ratio.y is
    // height per width, ratio.x width per height.
    if (innerW < innerH) {
        w = innerW;
        h = static_cast<int>(static_cast<float>(w) * ratio.y);
        // Narrows a pixel at a time until the height fits. It gives up once the width is down to
        // 76, even if the height is still too large.
        while (h > innerH) {
            --w;
            if (w <= 76)
                break;
            h = static_cast<int>(static_cast<float>(w) * ratio.y);
        }
    } else {
        h = innerH;
        w = static_cast<int>(static_cast<float>(h) * ratio.x);
        // With an inner area of 300 by 200 and ratio.x 2, h starts at 200 and w at 400; h drops to
        // 150, where w is 300 and fits. The loop gives up when h is down to 10.
        while (w > innerW) {
            --h;
            if (h <= 10)
                break;
            w = static_cast<int>(static_cast<float>(h) * ratio.x);
        }
    }
    // Centres the picture in the widget; the frame then extends past it by the margin on each
    // side.
    const int x0 = (W - w) / 2;
    const int y0 = (H - h) / 2;
    frame_ = QRectF(x0 - kFrameMargin, y0 - kFrameMargin, w + 2 * kFrameMargin, h + 2 * kFrameMargin);
    const int columns = arrangement_.columns;
    const int rows = arrangement_.rows;
    // Whole pixels only: a width of 100 over 3 columns gives 33 each, and the pixel left over
    // stays free at the right.
    const int cellW = w / columns;
    const int cellH = h / rows;

    // Every output has to be cut the same way, else no grid of displays fits.
    if (arrangement_.cells.empty())
        return;
    const QoxOutput* first = group->GetOutput(arrangement_.cells.front());
    if (first == nullptr)
        return;
    const Zel::Vector2D<int> span = first->GetDisplaySpanArrangement();
    if (span.x <= 0 || span.y <= 0)
        return;
    // This also proves that each cell has an output, which is why the loop further down uses the
    // pointer without a test.
    for (const Qoxuid id : arrangement_.cells) {
        const QoxOutput* output = group->GetOutput(id);
        if (output == nullptr)
            return;
        const Zel::Vector2D<int> other = output->GetDisplaySpanArrangement();
        if (other.x != span.x || other.y != span.y)
            return;
    }

    const bool spanning = span.x * span.y > 1;
    // The division is done on integers before the cast, so displays keep whole pixel sizes: 33
    // over a span of 2 gives 16.
    const double displayW = static_cast<double>(cellW / span.x);
    const double displayH = static_cast<double>(cellH / span.y);
    const int gridColumns = columns * span.x;
    const int gridRows = rows * span.y;
    // Walks the single displays row by row, so the entry for row i and column j has index i *
    // gridColumns + j.
    for (int i = 0; i < gridRows; ++i) {
        for (int j = 0; j < gridColumns; ++j) {
            // Finds the output that covers this display. With 2 columns and a span of 2 by 2, i =
            // 1 and j = 3 give cell 0 * 2 + 1 = 1 and element 1 * 2 + 1 = 3, labelled as number 4.
            const size_t cell = static_cast<size_t>((i / span.y) * columns + j / span.x);
            // With too few cells the layout stops here. Skipping a cell instead would break the
            // index arithmetic used for the neighbour above.
            if (cell >= arrangement_.cells.size())
                return;
            const QoxOutput* output = group->GetOutput(arrangement_.cells[cell]);
            const int element = (i % span.y) * span.x + (j % span.x);
            DisplayRect display;
            display.outputId = output->GetId();
            const QoxOutput::SpanElements& elements = output->GetSpanElements();
            // A missing span element leaves spanElementId at its default, while the display itself
            // is still shown.
            if (element < static_cast<int>(elements.size()) && elements[static_cast<size_t>(element)] != nullptr)
                display.spanElementId = elements[static_cast<size_t>(element)]->GetId();
            display.rect = QRectF(x0 + j * displayW, y0 + i * displayH, displayW, displayH);
            if (spanning) {
                display.label = QStringLiteral("%1.%2").arg(QString::fromStdString(output->GetName())).arg(element + 1);
            } else if (group->IsDraft()) {
                display.label = QCoreApplication::translate("QoxDisplaySelectionWidget", "DRAFT");
            } else {
                display.label = QString::fromStdString(output->GetName());
            }
            const size_t index = displays_.size();
            // Neighbours are linked in both directions by ids. The references into displays_ must
            // not outlive these blocks, as push_back may move the entries.
            if (j > 0) {
                DisplayRect& left = displays_[index - 1];
                display.left = {left.outputId, left.spanElementId};
                left.right = {display.outputId, display.spanElementId};
            }
            if (i > 0) {
                DisplayRect& top = displays_[index - static_cast<size_t>(gridColumns)];
                display.top = {top.outputId, top.spanElementId};
                top.bottom = {display.outputId, display.spanElementId};
            }
            displays_.push_back(display);
        }
    }
}

void QoxDisplaySelectionWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Qt repaints a widget after a resize, so only the layout is redone here.
    updateGeometry();
}

// ---- painting

void QoxDisplaySelectionWidget::paintEvent(QPaintEvent*)
{
    if (displays_.empty())
        return;
    QPainter painter(this);
    painter.setPen(outterBorderColor);
    painter.setBrush(Qt::NoBrush);
    // One pixel less at the right and bottom, because a rectangle drawn with a one-pixel pen
    // covers one pixel more than its size.
    painter.drawRect(frame_.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(innerBorderColor);
    painter.drawRect(frame_.adjusted(4, 4, -4, -4));

    for (const DisplayRect& display : displays_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(display.highlighted ? highlightbackGroundColor : backGroundColor);
        painter.drawRect(display.rect);
        if (display.label.isEmpty())
            continue;
        painter.setBrush(fontBrushColor);
        painter.setPen(fontPenColor);
        QRectF text = QFontMetricsF(labelFont_).tightBoundingRect(display.label);
        // Leaves room around the label: a display of 80 by 40 allows text of 64 by 28. The font is
        // a member, so a size reduced for one label also holds for the labels after it and for
        // later repaints, until the next layout.
        while ((text.width() > display.rect.width() - 16 || text.height() > display.rect.height() - 12) &&
               labelFont_.pointSize() > kSmallestLabelPointSize) {
            labelFont_.setPointSize(labelFont_.pointSize() - 1);
            text = QFontMetricsF(labelFont_).tightBoundingRect(display.label);
        }
        painter.setFont(labelFont_);
        const QPointF centre = display.rect.center();
        // If the text is still too wide and the display is taller than wide, the label is turned
        // by a quarter.
        if (display.rect.width() < text.width() + 3 && display.rect.height() > display.rect.width()) {
            painter.save();
            painter.translate(centre);
            painter.rotate(90);
            // Width and height are swapped around the centre: a display of 40 by 100 gives the
            // rectangle (-50, -20, 100, 40) in the turned system.
            painter.drawText(QRectF(-display.rect.height() / 2, -display.rect.width() / 2, display.rect.height(),
                                    display.rect.width()),
                             Qt::AlignCenter, display.label);
            painter.restore();
        } else {
            painter.drawText(display.rect, Qt::AlignCenter, display.label);
        }
    }

    const int border = GetOverlapBorderSize();
    const double half = border / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlapBorderColor);
    // A second pass, so that the fill of a neighbour cannot cover the bands. Only right and bottom
    // links are drawn, which paints each shared edge once, half on either side.
    for (const DisplayRect& display : displays_) {
        const QRectF& r = display.rect;
        if (display.right.IsValid())
            painter.drawRect(QRectF(r.right() - half, r.top(), border, r.height()));
        if (display.bottom.IsValid())
            painter.drawRect(QRectF(r.left(), r.bottom() - half, r.width(), border));
    }

    if (selected_ < 0 || selected_ >= static_cast<int>(displays_.size()))
        return;
    const DisplayRect& chosen = displays_[static_cast<size_t>(selected_)];
    // At most 3 wide. For a border below 2 this is 0, which Qt draws as a line one pixel wide.
    const int pen = std::min(border / 2, 3);
    const double grow = border / 2;
    QRectF outline = chosen.rect;
    // The outline grows only towards neighbours, to take in the overlap bands. With a border of
    // 12, a left neighbour moves that edge out by 6 + 3 = 9 and a right one by 6; an edge without
    // a neighbour stays.
    outline.adjust(chosen.left.IsValid() ? -(grow + pen) : 0, chosen.top.IsValid() ? -(grow + pen) : 0,
                   chosen.right.IsValid() ? grow : 0, chosen.bottom.IsValid() ? grow : 0);
    painter.setPen(QPen(selectionBorderColor, pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
}

// ---- mouse and drag

void QoxDisplaySelectionWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressPoint_ = Rounded(event->localPos());
}

void QoxDisplaySelectionWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release beside every display keeps the pick there is.
    int index = -1;
    if (DisplayIndexFromPoint(Rounded(event->localPos()), index))
        setSelectedIndex(index, true);
    update();
}

void QoxDisplaySelectionWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint moved = Rounded(event->localPos()) - pressPoint_;
    // Small movements are still a click. The distance is the sum of both axes, so 6 across and 5
    // down count as 11.
    if (std::abs(moved.x()) + std::abs(moved.y()) < QApplication::startDragDistance())
        return;
    int from = -1;
    if (!DisplayIndexFromPoint(pressPoint_, from))
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The payload is empty: the format name alone marks the drag, and both displays are found
    // through pressPoint_ and dropPoint_.
    mime->setData(QLatin1String(kReorderMimeType), QByteArray());
    drag->setMimeData(mime);
    // Reset before exec, which blocks and handles events until the drag ends. In that time
    // dropEvent fills it in, and a point from an earlier drag cannot be used again.
    dropPoint_ = QPoint(-1, -1);
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    int to = -1;
    // The source is looked up a second time, since displays_ may have been rebuilt while exec was
    // running and the old index could be out of date.
    if (result == Qt::MoveAction && DisplayIndexFromPoint(pressPoint_, from) && isMovable(from) &&
        DisplayIndexFromPoint(dropPoint_, to)) {
        // Swapped in a copy and handed to the group. The widget's own arrangement_ is not written
        // here; UpdateOutputSetting reads it back from the group.
        ScreenArrangement swapped = arrangement_;
        QoxOutputGroup* group = observedGroup();
        if (group != nullptr && swapped.SwapOutputs(displays_[static_cast<size_t>(from)].outputId,
                                                    displays_[static_cast<size_t>(to)].outputId)) {
            group->SetScreenArrangement(swapped);
            return;
        }
    }
    // Reached when nothing was swapped, so the highlight left by the drag has to be removed here.
    clearHighlights();
    update();
}

bool QoxDisplaySelectionWidget::isMovable(int index) const
{
    if (index < 0 || index >= static_cast<int>(displays_.size()))
        return false;
    const QoxOutput* output = GetOutputById(displays_[static_cast<size_t>(index)].outputId);
    if (output == nullptr)
        return false;
    const Zel::Vector2D<int> span = output->GetDisplaySpanArrangement();
    // Only an output with a single display can be moved; a span of 2 by 1 gives 2 and is refused.
    return span.x * span.y < 2;
}

void QoxDisplaySelectionWidget::clearHighlights()
{
    // Does not repaint, so callers follow it with update().
    for (DisplayRect& display : displays_)
        display.highlighted = false;
}

bool QoxDisplaySelectionWidget::isOwnReorderDrag(const QDropEvent& event) const
{
    // The source test turns away drags from other widgets and programs, even if they carry the
    // same format.
    return event.source() == this && event.mimeData() != nullptr &&
           event.mimeData()->hasFormat(QLatin1String(kReorderMimeType));
}

void QoxDisplaySelectionWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isOwnReorderDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QoxDisplaySelectionWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isOwnReorderDrag(*event)) {
        event->ignore();
        return;
    }
    int from = -1;
    if (!DisplayIndexFromPoint(pressPoint_, from)) {
        event->ignore();
        return;
    }
    if (!isMovable(from)) {
        // A spanning output keeps its place: nothing can be dropped.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    // Cleared on each move, so at most the one display under the pointer is highlighted.
    clearHighlights();
    int over = -1;
    // The display being dragged is not a target for itself.
    if (DisplayIndexFromPoint(Rounded(event->posF()), over) && over != from) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        displays_[static_cast<size_t>(over)].highlighted = true;
    } else {
        event->ignore();
    }
    update();
}

void QoxDisplaySelectionWidget::dropEvent(QDropEvent* event)
{
    if (!isOwnReorderDrag(*event)) {
        event->ignore();
        return;
    }
    // The toolkit may still drop where the move had no action.
    int from = -1;
    if (!DisplayIndexFromPoint(pressPoint_, from) || !isMovable(from)) {
        event->ignore();
        return;
    }
    // The swap is not done here. mouseMoveEvent reads this point once exec returns, and it goes
    // ahead only if the action set below comes back as the result.
    dropPoint_ = Rounded(event->posF());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QoxDisplaySelectionWidget::dragLeaveEvent(QDragLeaveEvent* event) { event->accept(); }
