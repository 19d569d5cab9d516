/*
 * Checks the cross-shaped control that shows and changes the curve type of the selected grid
 * points' links. UpdateSegmentData merges the points into five zones, one for each of the four
 * links and a centre for the points' own type; a click then changes zones and emits a signal. The
 * tests build points with Points, compare the zones' states and enabled flags as arrays, and at
 * last compare painted pixels. The arrays run in the order of the zone numbers, with the centre at
 * the end.
 */
#include <array>
#include <list>
#include <vector>

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "UI/QoxSegmentInterpolationEditor.h"

namespace {

using Editor = QoxSegmentInterpolationEditor;
constexpr uint8_t L = Editor::kLinear;
constexpr uint8_t C = Editor::kCurved;
constexpr uint8_t M = Editor::kMixed;

// Control points whose links are real segments with the given curve types;
// a negative type leaves that link out, as on the grid's border.
class Points {
public:
    // Links are given as next row, next column, previous row, previous column. Entry k feeds zone
    // k, so {1, 1, 1, -1} leaves the left arm without a link.
    SWControlPoint& Add(ECONTROLPOINTTYPE type, std::array<int, 4> links)
    {
        SWControlPoint point;
        point.type = type;
        SWControlSegment** targets[4] = {&point.nextRowSegment, &point.nextColumnSegment, &point.previousRowSegment,
                                       &point.previousColumnSegment};
        for (int k = 0; k < 4; ++k) {
            if (links[k] < 0)
                continue;
            segments_.emplace_back();
            segments_.back().type = static_cast<ECONTROLPOINTTYPE>(links[k]);
            *targets[k] = &segments_.back();
        }
        list.push_back(point);
        return list.back();
    }

    // The points hold raw pointers into segments_, so the Points object must live as long as the
    // list is being read.
    SegmentControlPointList list;

private:
    // Stable addresses: a deque-like list of segments.
    std::list<SWControlSegment> segments_;
};

// Relies on the four arms being numbered 0 to 3 and the centre 4.
std::array<uint8_t, 5> States(const Editor& editor)
{
    std::array<uint8_t, 5> states{};
    for (int k = 0; k < 5; ++k)
        states[k] = editor.GetZone(static_cast<GRID_ELEMENT_CTRP>(k)).state;
    return states;
}

std::array<bool, 5> Enabled(const Editor& editor)
{
    std::array<bool, 5> enabled{};
    for (int k = 0; k < 5; ++k)
        enabled[k] = editor.GetZone(static_cast<GRID_ELEMENT_CTRP>(k)).enabled;
    return enabled;
}

// The widget's centre is (50, 50); arm centres lie 20 pixels out.
QPoint ZoneCentre(GRID_ELEMENT_CTRP element)
{
    // Order: up, right, down, left, centre. Widget y grows downwards, so -20 is above the centre.
    const QPoint shifts[5] = {{0, -20}, {20, 0}, {0, 20}, {-20, 0}, {0, 0}};
    return QPoint(50, 50) + shifts[element];
}

class SegmentEditor : public testing::Test {
protected:
    SegmentEditor()
    {
        // ZoneCentre and the pixel checks assume this size, which puts the middle at (50, 50).
        editor.resize(100, 100);
        // Logs each signal in order, so a test can check both how many came and which zone they
        // named.
        QObject::connect(&editor, &Editor::segmentInterpolationChange,
                         [this](GRID_ELEMENT_CTRP element) { changes.push_back(element); });
    }

    void Click(GRID_ELEMENT_CTRP element) { QTest::mouseClick(&editor, Qt::LeftButton, {}, ZoneCentre(element)); }

    Editor editor;
    std::vector<GRID_ELEMENT_CTRP> changes;
};

TEST_F(SegmentEditor, ZonesAreTheCrossOfTwentyFourPixelSquares)
{
    struct Case {
        GRID_ELEMENT_CTRP element;
        QRect rect;
    };
    // Rectangles are relative to the widget's centre, and both corners belong to them: -12 to 11
    // is 24 pixels. The upper arm is the same square moved by 20, so it ends at -9 and shares the
    // four rows -12 to -9 with the centre.
    const Case cases[] = {
        {GRID_ELEMENT_SEGMENT_0, QRect(QPoint(-12, -32), QPoint(11, -9))},
        {GRID_ELEMENT_SEGMENT_1, QRect(QPoint(8, -12), QPoint(31, 11))},
        {GRID_ELEMENT_SEGMENT_2, QRect(QPoint(-12, 8), QPoint(11, 31))},
        {GRID_ELEMENT_SEGMENT_3, QRect(QPoint(-32, -12), QPoint(-9, 11))},
        {GRID_ELEMENT_ALL_SEGMENTS, QRect(QPoint(-12, -12), QPoint(11, 11))},
    };
    for (const Case& c : cases) {
        const Editor::Zone& zone = editor.GetZone(c.element);
        EXPECT_EQ(zone.rect, c.rect) << c.element;
        EXPECT_EQ(zone.element, c.element);
        EXPECT_TRUE(zone.enabled);
        EXPECT_EQ(zone.state, L);
    }
    EXPECT_EQ(editor.GetIcon().availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(24, 24)})
        << "the three zone pictures are compiled in";
    EXPECT_EQ(editor.GetIcon().availableSizes(QIcon::Normal, QIcon::On), QList<QSize>{QSize(24, 24)});
    EXPECT_EQ(editor.GetIcon().availableSizes(QIcon::Active, QIcon::Off), QList<QSize>{QSize(24, 24)});
}

TEST_F(SegmentEditor, DisagreeingPointsShowMixedZones)
{
    Points points;
    points.Add(CONTROLPOINT_STRAIGHT, {0, 1, 0, 1});
    points.Add(CONTROLPOINT_CURVED, {0, 0, 1, 1});
    EXPECT_TRUE(editor.UpdateSegmentData(points.list));
    // Link by link: 0 and 0 give linear, 1 and 0 mixed, 0 and 1 mixed, 1 and 1 curved. The centre
    // compares the points' own types, straight and curved, and is mixed.
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, M, M, C, M}));
    EXPECT_EQ(Enabled(editor), (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_FALSE(editor.UpdateSegmentData(points.list)) << "the same points change nothing";
}

TEST_F(SegmentEditor, AMissingLinkHidesItsArmUntilAnotherPointHasIt)
{
    Points edge;
    edge.Add(CONTROLPOINT_CURVED, {1, 1, 1, -1});
    EXPECT_TRUE(editor.UpdateSegmentData(edge.list));
    EXPECT_EQ(Enabled(editor), (std::array<bool, 5>{true, true, true, false, true}));
    // The arm without a link is disabled and carries the mixed state, so the enabled flag has to
    // be read together with the state.
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{C, C, C, M, C}));

    edge.Add(CONTROLPOINT_CURVED, {1, 1, 1, 0});
    EXPECT_TRUE(editor.UpdateSegmentData(edge.list));
    EXPECT_EQ(Enabled(editor), (std::array<bool, 5>{true, true, true, true, true}));
    // The left arm takes the one link that exists. The first point's absent link does not count as
    // a differing value, so the arm is linear and not mixed.
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{C, C, C, L, C}));

    // A later point without the link leaves the arm as the others set it.
    Points leftFirst;
    leftFirst.Add(CONTROLPOINT_STRAIGHT, {0, 0, 0, 1});
    leftFirst.Add(CONTROLPOINT_STRAIGHT, {0, 0, 0, -1});
    editor.UpdateSegmentData(leftFirst.list);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, L, L, C, L}));
}

TEST_F(SegmentEditor, ClickingTheMixedCentreMakesEverythingLinear)
{
    Points points;
    points.Add(CONTROLPOINT_STRAIGHT, {1, 0, 1, 0});
    points.Add(CONTROLPOINT_CURVED, {1, 1, 1, 1});
    editor.UpdateSegmentData(points.list);
    ASSERT_EQ(States(editor), (std::array<uint8_t, 5>{C, M, C, M, M}));

    // A mixed centre goes to linear first and takes all four arms with it; the next click turns
    // everything curved.
    Click(GRID_ELEMENT_ALL_SEGMENTS);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, L, L, L, L}));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front(), GRID_ELEMENT_ALL_SEGMENTS);
    EXPECT_EQ(editor.GetControlPointType(), CONTROLPOINT_STRAIGHT);

    Click(GRID_ELEMENT_ALL_SEGMENTS);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{C, C, C, C, C}));
}

TEST_F(SegmentEditor, AnArmClickLetsTheMajorityOfArmsSetTheCentre)
{
    Points points;
    points.Add(CONTROLPOINT_CURVED, {1, 1, 0, 1});
    points.Add(CONTROLPOINT_CURVED, {1, 1, 0, 0});
    editor.UpdateSegmentData(points.list);
    // The centre is curved because both points are, although the arms differ: after an update the
    // points' types decide, not the arms.
    ASSERT_EQ(States(editor), (std::array<uint8_t, 5>{C, C, L, M, C}));

    // The clicked arm flips from curved to linear. The arms are now linear, curved, linear, mixed:
    // two against two, and a tie leaves the centre as it was.
    Click(GRID_ELEMENT_SEGMENT_0);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, C, L, M, C})) << "two zeros against two others: a tie";
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front(), GRID_ELEMENT_SEGMENT_0);

    // A mixed arm becomes linear when clicked. That makes three linear arms, so the centre
    // follows.
    Click(GRID_ELEMENT_SEGMENT_3);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, C, L, L, L})) << "three zeros";
    // This click gives two curved and two linear arms, again a tie. The next one makes three
    // curved arms and turns the centre back.
    Click(GRID_ELEMENT_SEGMENT_0);
    Click(GRID_ELEMENT_SEGMENT_2);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{C, C, C, L, C})) << "three others";
    EXPECT_EQ(editor.GetSegmentType(3), CONTROLPOINT_STRAIGHT);
    // One signal for each click: the centre's own change in following the arms is not reported
    // separately.
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(SegmentEditor, AnEmptyEditorReportsOnceAndIgnoresClicks)
{
    const SegmentControlPointList none;
    // A new editor has all its zones enabled, so the first empty list is a change and the second
    // is not.
    EXPECT_TRUE(editor.UpdateSegmentData(none));
    EXPECT_FALSE(editor.UpdateSegmentData(none));
    EXPECT_EQ(Enabled(editor), (std::array<bool, 5>{false, false, false, false, false}));
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, L, L, L, L}));

    for (int k = 0; k < 5; ++k)
        Click(static_cast<GRID_ELEMENT_CTRP>(k));
    EXPECT_EQ(changes.size(), 0u);
    EXPECT_EQ(States(editor), (std::array<uint8_t, 5>{L, L, L, L, L}));

    // The states were linear already and stay so; the enabled flags alone make this update count
    // as a change.
    Points one;
    one.Add(CONTROLPOINT_STRAIGHT, {0, 0, 0, 0});
    EXPECT_TRUE(editor.UpdateSegmentData(one.list)) << "the zones come back";
    EXPECT_TRUE(editor.UpdateSegmentData(none));
}

TEST_F(SegmentEditor, ClicksOutsideTheZonesAndHiddenArmsDoNothing)
{
    Points edge;
    edge.Add(CONTROLPOINT_STRAIGHT, {-1, 0, 0, 0});
    editor.UpdateSegmentData(edge.list);
    Click(GRID_ELEMENT_SEGMENT_0);
    // This point is 35 pixels right and 35 down from the centre, between the arms. The next click
    // is 32 pixels to the right, one column past the arm.
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(85, 85));
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(50 + 32, 50));
    EXPECT_EQ(changes.size(), 0u);
    // The right arm's last column is 31 pixels right of the centre.
    QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(50 + 31, 50));
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SegmentEditor, EachShownZonePaintsThePictureOfItsState)
{
    Points points;
    // With the point added next, the upper arm is curved, the right one hidden, the lower one
    // linear, and the left one and the centre mixed, so each state's picture is painted at least
    // once.
    points.Add(CONTROLPOINT_STRAIGHT, {1, -1, 0, 1});
    points.Add(CONTROLPOINT_CURVED, {1, -1, 0, 0});
    editor.UpdateSegmentData(points.list);
    QImage picture(editor.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    editor.render(&picture);

    // (12, 4) of each 24-pixel picture lies on its plain disc.
    const QRgb linear = qRgb(88, 96, 108);
    const QRgb curved = qRgb(63, 106, 182);
    const QRgb mixed = qRgb(214, 132, 30);
    auto at = [&](GRID_ELEMENT_CTRP element) {
        // The sampled pixels avoid the overlaps between zones. The lower arm's is (50, 62), one
        // row below the centre's square, which ends at 61; the centre's is (50, 42), one row below
        // the upper arm.
        const QRect rect = editor.GetZone(element).rect.translated(50, 50);
        return picture.pixel(rect.topLeft() + QPoint(12, 4));
    };
    EXPECT_EQ(at(GRID_ELEMENT_SEGMENT_0), curved);
    // Pixel (2, 2) lies outside the cross and gives the bare background. The hidden arm's pixel is
    // (70, 42), clear of the horizontal line at y 50.
    EXPECT_EQ(at(GRID_ELEMENT_SEGMENT_1), picture.pixel(2, 2)) << "a hidden arm paints nothing";
    EXPECT_EQ(at(GRID_ELEMENT_SEGMENT_2), linear);
    EXPECT_EQ(at(GRID_ELEMENT_SEGMENT_3), mixed);
    EXPECT_EQ(at(GRID_ELEMENT_ALL_SEGMENTS), mixed);
    // The cross's lines reach 40 pixels out, past the arms' pictures.
    EXPECT_EQ(picture.pixel(50 + 38, 50), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(50, 50 - 38), qRgb(0, 0, 0));
}

} // namespace
