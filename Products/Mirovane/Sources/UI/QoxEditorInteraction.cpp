#include "UI/QoxEditorInteraction.h"

#include <cmath>

#include <QGuiApplication>

namespace QoxEditorInteraction {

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

float Positive(float angle) { return angle < 0.0f ? angle + kTwoPi : angle; }

float ScreenAngle(Vec2 p, Vec2 c, float aspect) { return Positive(std::atan2((p.y - c.y) / aspect, p.x - c.x)); }

Vec2 RotateInScreen(Vec2 v, float angle, float aspect)
{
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

} // namespace QoxEditorInteraction
