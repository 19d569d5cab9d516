/*
 * Keeps five clickable zones that sum up the curve types of a set of control points and their
 * links. UpdateSegmentData merges the points into zone states, paintEvent draws those states as
 * icons, and a mouse release toggles a zone before the signal goes out. Zone rectangles are
 * relative to the widget's centre, so painting and hit testing both shift by Centre().
 */
#include "UI/QoxSegmentInterpolationEditor.h"

#include <QMouseEvent>
#include <QPainter>

#include "Log/ZelLog.h"

// The zone pictures live in the editor's library; its resources load on
// first use.
static void RegisterInterpolationPictures() { Q_INIT_RESOURCE(interpolation); }

namespace {

// The link of a control point that arm k shows.
SWControlSegment* LinkOf(const SWControlPoint& point, int arm)
{
    // The order must match the arm shifts in the constructor: up, right, down, left.
    switch (arm) {
    case 0:
        return point.nextRowSegment;
    case 1:
        return point.nextColumnSegment;
    case 2:
        return point.previousRowSegment;
    default:
        return point.previousColumnSegment;
    }
}

} // namespace

QoxSegmentInterpolationEditor::QoxSegmentInterpolationEditor(QWidget* parent)
    : QWidget(parent)
{
    // With an icon size of 24, g is -12 and h is 11. A QRect built from two corners includes both,
    // so -12 to 11 is 24 pixels wide.
    const int g = -kIconSize / 2;
    const int h = kIconSize + g - 1;
    const QRect centre(QPoint(g, g), QPoint(h, h));
    const QPoint shifts[kZoneCount] = {
        {0, -kArmOffset}, {kArmOffset, 0}, {0, kArmOffset}, {-kArmOffset, 0}, {0, 0}};
    for (int k = 0; k < kZoneCount; ++k) {
        zones_[static_cast<size_t>(k)].rect = centre.translated(shifts[k]);
        // The array index doubles as the element value, which GetZone relies on.
        zones_[static_cast<size_t>(k)].element = static_cast<GRID_ELEMENT_CTRP>(k);
    }

    // The static makes this run once, for the first editor. The helper sits outside the unnamed
    // namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = (RegisterInterpolationPictures(), true);
    (void)registered;
    icon_.addFile(QStringLiteral(":/bitmaps/GridInterpolationIcon1.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon_.addFile(QStringLiteral(":/bitmaps/GridInterpolationIcon2.png"), QSize(), QIcon::Normal, QIcon::On);
    icon_.addFile(QStringLiteral(":/bitmaps/GridInterpolationIcon3.png"), QSize(), QIcon::Active, QIcon::Off);
    if (icon_.isNull())
        ZEL_LOG_INFO("QoxSegmentInterpolationEditor : error loading icon");
}

bool QoxSegmentInterpolationEditor::UpdateSegmentData(const SegmentControlPointList& points)
{
    if (points.empty()) {
        for (Zone& zone : zones_) {
            zone.enabled = false;
            zone.state = kLinear;
        }
        // empty_ starts out false, so the first empty list reports a change and repeated ones do
        // not.
        const bool changed = !empty_;
        empty_ = true;
        return changed;
    }

    const std::array<Zone, kZoneCount> before = zones_;
    Zone& centre = zones_[GRID_ELEMENT_ALL_SEGMENTS];
    const SWControlPoint& first = points.front();
    centre.enabled = true;
    centre.state = first.type;
    for (int k = 0; k < 4; ++k) {
        Zone& arm = zones_[static_cast<size_t>(k)];
        if (const SWControlSegment* link = LinkOf(first, k)) {
            arm.enabled = true;
            arm.state = link->type;
        } else {
            arm.enabled = false;
            // A placeholder while the arm is disabled; a later point that has this link replaces
            // it below.
            arm.state = kMixed;
        }
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const SWControlPoint& point = points[i];
        if (point.type != centre.state)
            centre.state = kMixed;
        for (int k = 0; k < 4; ++k) {
            const SWControlSegment* link = LinkOf(point, k);
            if (link == nullptr)
                continue;
            Zone& arm = zones_[static_cast<size_t>(k)];
            // If the first point lacks a link, the second has a curved one and the third a
            // straight one, the arm goes from disabled to curved to mixed. Mixed then stays, as it
            // equals neither type.
            if (!arm.enabled) {
                arm.enabled = true;
                arm.state = link->type;
            } else if (arm.state != link->type) {
                arm.state = kMixed;
            }
        }
    }
    empty_ = false;
    return zones_ != before;
}

void QoxSegmentInterpolationEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 255), 2));
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter.translate(Centre());
    painter.drawLine(QPoint(0, 0), QPoint(kLineLength, 0));
    painter.drawLine(QPoint(0, 0), QPoint(0, -kLineLength));
    painter.drawLine(QPoint(0, 0), QPoint(-kLineLength, 0));
    painter.drawLine(QPoint(0, 0), QPoint(0, kLineLength));
    for (const Zone& zone : zones_) {
        if (!zone.enabled)
            continue;
        // Mixed zones use the Active mode and so get the third picture; straight and curved differ
        // by Off and On.
        const QIcon::Mode mode = zone.state == kLinear || zone.state == kCurved ? QIcon::Normal : QIcon::Active;
        const QIcon::State state = zone.state == kCurved ? QIcon::On : QIcon::Off;
        icon_.paint(&painter, zone.rect, Qt::AlignLeft | Qt::AlignVCenter, mode, state);
    }
}

void QoxSegmentInterpolationEditor::Toggle(Zone& zone)
{
    // A mixed zone becomes straight on its first click and curved on the next.
    zone.state = zone.state == kLinear ? kCurved : kLinear;
    Zone& centre = zones_[GRID_ELEMENT_ALL_SEGMENTS];
    if (&zone == &centre) {
        for (int k = 0; k < 4; ++k)
            zones_[static_cast<size_t>(k)].state = centre.state;
        return;
    }
    // The centre follows the majority of the arms: three straight and one curved make it straight,
    // while two against two leave it alone. Whatever is not straight counts as other.
    int zeros = 0;
    int others = 0;
    for (int k = 0; k < 4; ++k)
        (zones_[static_cast<size_t>(k)].state == kLinear ? zeros : others)++;
    if (zeros > others)
        centre.state = kLinear;
    else if (others > zeros)
        centre.state = kCurved;
}

void QoxSegmentInterpolationEditor::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF local = event->localPos();
    const QPoint position = QPoint(qRound(local.x()), qRound(local.y())) - Centre();
    for (Zone& zone : zones_) {
        // Neighbouring zones overlap, as icons of 24 pixels are only 20 apart. The first enabled
        // match wins, and the arms come before the centre.
        if (!zone.enabled || !zone.rect.contains(position))
            continue;
        Toggle(zone);
        update();
        // Emitted after the toggle, so a receiver already reads the new states.
        emit segmentInterpolationChange(zone.element);
        return;
    }
}
