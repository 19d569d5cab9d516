#pragma once

#include <array>
#include <cstdint>

#include <QIcon>
#include <QRect>
#include <QWidget>

#include <boost/container/static_vector.hpp>

#include "Model/VirtualScreen/Geometry/GeometryGrid/ControlPoints/SWControlPoints.h"
#include "UI/Commands/VirtScreenGridCommands.h"

class QMouseEvent;
class QPaintEvent;

// Copies of the selected control points of a warp grid, as the inspectors
// hand them over.
using SegmentControlPointList = boost::container::static_vector<SWControlPoint, kMaxListedControlPoints>;

// A cross of five zones showing the curve types around the selected control
// points: the centre for the points' own type, one arm per segment link
// (up, right, down, left in the points' link order). A click toggles a zone
// and emits segmentInterpolationChange; the host reads the zone states then.
class QoxSegmentInterpolationEditor : public QWidget {
    Q_OBJECT

public:
    // Zone states: the control-point types, and 2 where the points disagree.
    static constexpr uint8_t kLinear = CONTROLPOINT_STRAIGHT;
    static constexpr uint8_t kCurved = CONTROLPOINT_CURVED;
    static constexpr uint8_t kMixed = 2;
    static constexpr int kZoneCount = 5;
    static constexpr int kIconSize = 24;
    static constexpr int kArmOffset = 20;
    static constexpr int kLineLength = 40;

    struct Zone {
        QRect rect; // widget pixels, relative to the widget centre
        bool enabled = true;
        uint8_t state = kLinear;
        GRID_ELEMENT_CTRP element = GRID_ELEMENT_SEGMENT_0;

        bool operator==(const Zone& other) const
        {
            return rect == other.rect && enabled == other.enabled && state == other.state &&
                   element == other.element;
        }
    };

    explicit QoxSegmentInterpolationEditor(QWidget* parent = nullptr);

    // Sets the zones from the points; true when any zone changed.
    bool UpdateSegmentData(const SegmentControlPointList& points);

    // Zone 0 to 3: the arms (segment k); 4: the centre.
    const Zone& GetZone(GRID_ELEMENT_CTRP element) const { return zones_[static_cast<size_t>(element)]; }
    ECONTROLPOINTTYPE GetControlPointType() const { return TypeOf(zones_[GRID_ELEMENT_ALL_SEGMENTS].state); }
    ECONTROLPOINTTYPE GetSegmentType(int segment) const { return TypeOf(zones_[static_cast<size_t>(segment)].state); }
    // The zone state as the command carries it: a mixed zone stays 2, which
    // leaves its segments as they are.
    static ECONTROLPOINTTYPE TypeOf(uint8_t state) { return static_cast<ECONTROLPOINTTYPE>(state); }
    const QIcon& GetIcon() const { return icon_; }

signals:
    void segmentInterpolationChange(GRID_ELEMENT_CTRP element);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint Centre() const { return QPoint(width() / 2, height() / 2); }
    void Toggle(Zone& zone);

    std::array<Zone, kZoneCount> zones_;
    QIcon icon_;
    bool empty_ = false;
};
