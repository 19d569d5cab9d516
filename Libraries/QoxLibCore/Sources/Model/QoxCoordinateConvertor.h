#pragma once

#include "Math/ZelVector.h"

// How an editing view shows its content: zoom, pan and the content's extent
// in identity units. Compared bit for bit as a whole.
struct QoxEditorSpaceSettings {
    float zoom = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    bool operator==(const QoxEditorSpaceSettings& other) const;
};

// Converts points between an editor widget's pixels (y down), the content's
// identity space (-1 to 1, y up) and the content's pixels (y down), and
// eases from one view to the next over a quarter of a second.
class QoxCoordinateConvertor {
public:
    struct ViewRectangle {
        float left = -1.0f;
        float bottom = -1.0f;
        float right = 1.0f;
        float top = 1.0f;
    };

    void SetEditorSpaceDimensions(Zel::Vector2D<float> size);
    void SetPixelSpaceDimensions(Zel::Vector2D<float> size);
    void SetEditorSpaceSettings(const QoxEditorSpaceSettings& settings, bool smooth);
    // True when an animation moved the view.
    bool Trigger(float elapsedSeconds);
    void Recalc(bool scales);

    void ConvertEditorToIdentitySpace(Zel::Vector2D<float>& out, Zel::Vector2D<float> in) const;
    void ConvertIdentityToPixelSpace(Zel::Vector2D<float>& out, Zel::Vector2D<float> in) const;
    void ConvertPixelToIdentitySpace(Zel::Vector2D<float>& out, Zel::Vector2D<float> in) const;

    const ViewRectangle& GetViewRectangle() const { return view_; }
    const QoxEditorSpaceSettings& GetEditorSpaceSettings() const { return current_; }
    Zel::Vector2D<float> GetEditorToIdentityScale() const { return editorToIdentity_; }
    Zel::Vector2D<float> GetPixelToIdentityScale() const { return pixelToIdentity_; }
    Zel::Vector2D<float> GetEditorSpaceDimensions() const { return editor_; }
    Zel::Vector2D<float> GetPixelSpaceDimensions() const { return pixels_; }
    float GetRemaining() const { return remaining_; }
    float GetProgress() const { return progress_; }

private:
    Zel::Vector2D<float> editor_{1.0f, 1.0f};
    QoxEditorSpaceSettings current_;
    ViewRectangle view_;
    Zel::Vector2D<float> editorToIdentity_{0.0f, 0.0f};
    Zel::Vector2D<float> pixelToIdentity_{0.0f, 0.0f};
    Zel::Vector2D<float> pixels_{1.0f, 1.0f};
    QoxEditorSpaceSettings start_{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    QoxEditorSpaceSettings target_;
    float remaining_ = 0.0f;
    float speed_ = 4.0f;
    float progress_ = 0.0f;
};
