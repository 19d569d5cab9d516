#pragma once

#include <memory>
#include <vector>

namespace GPU_OLD {
class Mapping;
class Quad;
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// One panel of a comic page: a white frame and, inset by its border, the
// middle of a picture in the panel's proportions.
class ComicPanel {
public:
    // Page units: 0 to 1, y from the top.
    ComicPanel(float x, float y, float w, float h, float border);
    ~ComicPanel();
    ComicPanel(ComicPanel&&) noexcept;
    ComicPanel& operator=(ComicPanel&&) noexcept;

    // Converts the rectangle to device units and builds the frame and
    // picture quads; true.
    bool Init(GPU_OLD::Renderer* renderer);
    void DrawFrame();
    void DrawPicture(GPU_OLD::Texture2D* texture);
    void Release();

    // The part of a texture shown: u from umin to umax, v from vmin to vmax.
    float GetUMin() const noexcept { return umin_; }
    float GetVMin() const noexcept { return vmin_; }
    float GetUMax() const noexcept { return umax_; }
    float GetVMax() const noexcept { return vmax_; }

private:
    GPU_OLD::Renderer* renderer_ = nullptr;
    float x_;
    float y_;
    float w_;
    float h_;
    float umin_ = 0.0F;
    float vmin_ = 0.0F;
    float umax_ = 1.0F;
    float vmax_ = 1.0F;
    float border_;
    std::unique_ptr<GPU_OLD::Mapping> frameMapping_;
    std::unique_ptr<GPU_OLD::Quad> frame_;
    std::unique_ptr<GPU_OLD::Mapping> pictureMapping_;
    std::unique_ptr<GPU_OLD::Quad> picture_;
};

// A page of panels, drawn into the comic's accumulator.
class ComicPage {
public:
    ComicPage();
    virtual ~ComicPage();
    ComicPage(const ComicPage&) = delete;
    ComicPage& operator=(const ComicPage&) = delete;

    virtual bool Init(GPU_OLD::Renderer* renderer);
    virtual void Release();
    virtual void DrawPage();
    virtual void DrawPanel(int index, GPU_OLD::Texture2D* texture);
    virtual void DrawLivePanel(int index, GPU_OLD::Texture2D* texture);
    virtual void AfterDraw() {}
    virtual bool BuildPanels() = 0;
    // The page's own picture, or null for a page without one.
    virtual const wchar_t* GetPicturePath() { return nullptr; }
    virtual bool LoadPicture();

    void AddPanel(float x, float y, float w, float h, float border);
    int GetPanelCount() const noexcept { return static_cast<int>(panels_.size()); }
    const ComicPanel& GetPanel(int index) const { return panels_[static_cast<size_t>(index)]; }

protected:
    void DrawFrames();

    GPU_OLD::Renderer* renderer_ = nullptr;
    std::vector<ComicPanel> panels_;
    GPU_OLD::Texture2D* picture_ = nullptr;
    std::unique_ptr<GPU_OLD::Mapping> pageMapping_;
    std::unique_ptr<GPU_OLD::Quad> pageQuad_;
};

// Five white-framed panels on black.
class BlackComicPage2 final : public ComicPage {
public:
    bool BuildPanels() override;
    void DrawPage() override;
    bool LoadPicture() override { return true; }
};
