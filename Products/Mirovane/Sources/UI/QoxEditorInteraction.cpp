/*
 * Holds the arithmetic behind pointer and wheel handling, plus two helpers that change an editor's
 * view. The functions keep no state: callers pass in settings, a rectangle or a point and get the
 * new value back or have it changed in place. HandleDirection, HandleStartAngle, CornerSigns and
 * ResizeByBoxHandle share one numbering of the handles and must change together.
 */
#include "UI/QoxEditorInteraction.h"

#include "Model/QoxEditor.h"

#include <cmath>

#include <QGuiApplication>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"

namespace QoxEditorInteraction {

// Has to run again when the view's scale changes, or the pick areas lose their pixel size. The
// scale is taken without its sign, since a flipped axis would make the distances negative.
void PickSizes::Recalc(const QoxCoordinateConvertor& convertor)
{
    const Vec2 s = convertor.GetEditorToIdentityScale();
    const Vec2 unit{std::fabs(s.x), std::fabs(s.y)};
    cornerBox = unit * kCornerBoxPixels;
    rotRectangleRadius = unit * kRotRectangleRadiusPixels;
    snap = unit * kSnapPixels;
    hitMargin = unit * kHitMarginPixels;
}

ModifierSource ApplicationModifiers()
{
    return [] { return QGuiApplication::keyboardModifiers(); };
}

QoxEditorSpaceSettings WheelZoom(const QoxEditorSpaceSettings& settings, Vec2 point, bool closer)
{
    QoxEditorSpaceSettings out = settings;
    // The pan moves so that (point - pan) / zoom stays the same, which holds the content under the
    // cursor in place. With pan 0, zoom 1 and point 0.5, a closer step gives pan 0.025 and zoom
    // 0.95, and 0.475 / 0.95 is 0.5 again.
    const Vec2 d{point.x - settings.panX, point.y - settings.panY};
    if (closer) {
        out.panX = settings.panX + d.x * (1.0f - kZoomInFactor);
        out.panY = settings.panY + d.y * (1.0f - kZoomInFactor);
        out.zoom = settings.zoom * kZoomInFactor;
    } else {
        out.panX = settings.panX - d.x * (kZoomOutFactor - 1.0f);
        out.panY = settings.panY - d.y * (kZoomOutFactor - 1.0f);
        out.zoom = settings.zoom * kZoomOutFactor;
    }
    return out;
}

// Adds one turn at most, which is enough for atan2 results: -pi/2 becomes 3 pi/2.
float Positive(float angle) { return angle < 0.0f ? angle + kTwoPi : angle; }

float ScreenAngle(Vec2 p, Vec2 c, float aspect) { return Positive(std::atan2((p.y - c.y) / aspect, p.x - c.x)); }

Vec2 RotateInScreen(Vec2 v, float angle, float aspect)
{
    // With aspect 2, (1, 0) turned by a quarter turn gives (0, 2).
    const float y = v.y / aspect;
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    return {v.x * cs - y * sn, (v.x * sn + y * cs) * aspect};
}

bool SnapToCanvas(Vec3& p, Vec2 t)
{
    const float r = t.x / t.y;
    const float dl = std::fabs(p.x + 1.0f);
    const float dr = std::fabs(p.x - 1.0f);
    const float db = std::fabs(p.y + 1.0f);
    const float dt = std::fabs(p.y - 1.0f);
    struct Corner {
        float x, y, dx, dy;
    };
    const Corner corners[] = {{-1.0f, -1.0f, dl, db}, {-1.0f, 1.0f, dl, dt}, {1.0f, -1.0f, dr, db}, {1.0f, 1.0f, dr, dt}};
    // Corners go first, as they fix both coordinates; a point that gets past them is within reach
    // on one axis at most. With reach (0.02, 0.04), (-0.99, 0.97) becomes (-1, 1), while (-0.99,
    // 0.3) goes on to the edges and becomes (-1, 0.3).
    for (const Corner& corner : corners) {
        if (corner.dx <= t.x && corner.dy <= t.y) {
            p.x = corner.x;
            p.y = corner.y;
            return true;
        }
    }
    bool found = false;
    float best = 0.0f;
    Vec3 snapped = p;
    const auto offer = [&](Vec3 candidate, float distance) {
        if (!found || distance < best) {
            found = true;
            best = distance;
            snapped = candidate;
        }
    };
    // An edge attracts along its own length, not on its extension beyond the canvas.
    if (p.y >= -1.0f && p.y <= 1.0f) {
        if (dl <= t.x)
            offer({-1.0f, p.y, p.z}, dl);
        else if (dr <= t.x)
            offer({1.0f, p.y, p.z}, dr);
    }
    if (p.x >= -1.0f && p.x <= 1.0f) {
        if (db <= t.y)
            offer({p.x, -1.0f, p.z}, r * db);
        else if (dt <= t.y)
            offer({p.x, 1.0f, p.z}, r * dt);
    }
    if (found)
        p = snapped;
    return found;
}

Vec2 HandleDirection(int handle, float w, float h)
{
    switch (handle) {
    case 1: return {0.0f, -h};
    case 2: return {w, -h};
    case 3: return {w, 0.0f};
    case 4: return {w, h};
    case 5: return {0.0f, h};
    case 6: return {-w, h};
    case 7: return {-w, 0.0f};
    default: return {-w, -h};
    }
}

float HandleStartAngle(int handle, Vec2 half, float angle)
{
    const Vec2 direction = HandleDirection(handle, 2.0f * half.x, 2.0f * half.y);
    // Handle 2 of a square gives -45 degrees, made 315, plus angle; the sum is not brought back
    // below a full turn.
    return Positive(std::atan2(direction.y, direction.x)) + angle;
}

Zel::Rectangle ResizeByBoxHandle(int handle, const Zel::Rectangle& from, Vec2 delta, Vec2 local, float shiftAngle,
                                 bool symmetric, float ratio, float aspect)
{
    Zel::Rectangle to = from;
    const Vec2 c = from.centre;
    const Vec2 h = from.half;
    switch (handle) {
    case 0:
    case 2:
    case 4:
    case 6: {
        const Vec2 sign = CornerSigns(handle);
        // Without symmetry, centre and half size each take half the drag, so the opposite corner
        // stays put. With symmetry the centre stays and the half size takes the whole drag, hence
        // the doubling.
        const Vec2 l = symmetric ? local * 2.0f : local;
        to.centre = symmetric ? c : c + delta * 0.5f;
        to.half = {h.x + sign.x * l.x * 0.5f, h.y + sign.y * l.y * 0.5f};
        // Replaces the height just computed, so the vertical part of the drag has no effect here.
        if (symmetric)
            to.half.y = to.half.x * ratio;
        break;
    }
    case 1:
    case 5: {
        // An edge follows the part of the drag across it. The centre shift is built from that part
        // and not from delta, or a sideways drag would slide the rectangle along its edge. Handle
        // 5 with half.y 1 and local.y 0.4 gives half.y 1.2 and a shift of 0.2, so the bottom edge
        // stays.
        const float ly = symmetric ? local.y * 2.0f : local.y;
        to.centre = symmetric ? c : c + RotateInScreen({0.0f, ly}, shiftAngle, aspect) * 0.5f;
        to.half.y = handle == 1 ? h.y - ly * 0.5f : h.y + ly * 0.5f;
        break;
    }
    case 3:
    case 7: {
        const float lx = symmetric ? local.x * 2.0f : local.x;
        to.centre = symmetric ? c : c + RotateInScreen({lx, 0.0f}, shiftAngle, aspect) * 0.5f;
        to.half.x = handle == 3 ? h.x + lx * 0.5f : h.x - lx * 0.5f;
        break;
    }
    default:
        break;
    }
    return to;
}

bool ListSelectedControlPoints(const SWGridObject& grid, ControlPointList& list)
{
    list.clear();
    const SWGridObjectCoreData& data = grid.GetCoreData();
    for (size_t row = 0; row < data.rows.size(); ++row) {
        const auto& points = data.rows[row].points;
        for (size_t column = 0; column < points.size(); ++column) {
            if (!points[column].selected)
                continue;
            // Tested when a further selected point turns up, so an exactly full list still returns
            // true. On false the list holds the points that fitted.
            if (list.size() == list.capacity())
                return false;
            list.push_back(ItemControlPointInfo{int(row), int(column), nullptr});
        }
    }
    return true;
}

void ZoomView(QoxEditor* editor, float factor)
{
    if (editor == nullptr)
        return;
    QoxEditorSpaceSettings settings = editor->GetEditorSpaceSettings();
    settings.zoom *= factor;
    editor->SetEditorSpaceSettings(settings, false);
}

void ResetView(QoxEditor* editor)
{
    if (editor == nullptr)
        return;
    QoxEditorSpaceSettings settings = editor->GetEditorSpaceSettings();
    settings.zoom = 1.0f;
    settings.panX = 0.0f;
    settings.panY = 0.0f;
    editor->SetEditorSpaceSettings(settings, false);
}

} // namespace QoxEditorInteraction
