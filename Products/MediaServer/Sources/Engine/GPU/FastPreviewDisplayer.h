#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <wx/event.h>

#include "Engine/GPU/Displayer.h"
#include "Engine/GPU/PreviewArrangement.h"
#include "Renderer/GPUTypes.h"

class DisplayerService;
class PixelBuffer;
class wxWindow;
namespace GPU_OLD {
class BitmapTexture2D;
class GPUScreenGrid;
class GPUScreenSurface;
class RenderTarget2D;
}

// Queued to the layer-previews panel once the fast preview can draw.
wxDECLARE_EVENT(EVT_FAST_PREVIEW_READY, wxCommandEvent);

// What the engine tells the fast preview of one layer each frame.
struct LayerPreviewRecord {
    // The layer's picture has transparency.
    bool showAlphaBackground = false;
    uint64_t layerIndex = 0;
    // Null when the layer shows nothing; not owned.
    GPU_OLD::Texture2D* texture = nullptr;
    float elapsedSeconds = 0.0F;
    float remainingSeconds = 0.0F;
    // 0..1.
    float level = 0.0F;
};

// The engine's per-frame list: at most one record per layer of the project.
struct LayerPreviewRecords {
    static constexpr size_t kCapacity = 36;
    LayerPreviewRecord records[kCapacity];
    size_t count = 0;

    // A 37th record throws.
    void Add(const LayerPreviewRecord& record);
};

// The grid of layer previews: each frame every layer of the shown page is
// drawn into one "PREVIEW" target of the panel's size on the main renderer,
// which the preview renderer then shows in the panel. Engine thread, except
// SetArrangement (user-interface thread) and IsInitialised.
class FastPreviewDisplayer : public Displayer {
public:
    // The elapsed and remaining texts of a time in seconds: "E:00:01'15\"3".
    static std::string FormatTime(const char* prefix, double seconds);

    FastPreviewDisplayer(DisplayerService& service, wxWindow* view);
    ~FastPreviewDisplayer() override;

    bool Init(GPU_OLD::Renderer* renderer) override;
    void Uninit() override;
    void SetArrangement(const PreviewArrangement& arrangement);
    // A copy of the arrangement the next draw takes.
    PreviewArrangement GetArrangement() { return CopyArrangement(); }
    bool CreateCellBackground(const PreviewArrangement& arrangement);
    int32_t BeginPresent();
    int32_t EndPresent();

    // 0, or the GPU code of the failing step (-40 without a preview target).
    int32_t Draw(const LayerPreviewRecords& records);
    bool Present(const PreviewArrangement& arrangement);
    // Whether a picture was drawn for the preview renderer to show since the
    // last call: a frame that drew none must not show what its surface
    // holds, which was never drawn. Engine thread.
    bool TakeDrawnPicture() noexcept { return std::exchange(pictureDrawn_, false); }

    wxWindow* GetView() const noexcept { return view_; }
    bool IsInitialised() const noexcept { return initialised_.load() != 0; }
    GPU_OLD::RenderTarget2D* GetPreviewTarget() const noexcept { return previewTarget_.get(); }

private:
    PreviewArrangement CopyArrangement();
    void DrawCells(const PreviewArrangement& arrangement, const LayerPreviewRecords& records);
    void FillRect(const PreviewArrangement::Rect& rect, const GPU_OLD::Float4& colour, GPU_OLD::Int2 target);
    void FillTwoColours(const PreviewArrangement::Rect& rect, GPU_OLD::Int2 target);
    void DrawTexture(GPU_OLD::Texture2D* texture, const PreviewArrangement::Rect& rect, GPU_OLD::Int2 target);
    // The text over a box of the opacity (none at 0), its first
    // prefixLength characters in prefixColour, the rest in the text colour.
    void DrawText(const PreviewFonts::Entry& entry, const PreviewArrangement::Point& position, const std::string& text,
                  const GPU_OLD::Float4& prefixColour, size_t prefixLength, float opacity, GPU_OLD::Int2 target);
    void DeleteObjects();

    DisplayerService& service_;
    wxWindow* view_;
    std::atomic<uint8_t> initialised_{0};
    std::atomic_flag arrangementLock_ = ATOMIC_FLAG_INIT;
    PreviewArrangement arrangement_;
    std::unique_ptr<GPU_OLD::GPUScreenSurface> cellSurface_;
    // The fonts' page pictures by path.
    std::unique_ptr<GPU_OLD::RenderTarget2D> previewTarget_;
    std::unique_ptr<GPU_OLD::GPUScreenSurface> presentSurface_;
    std::unique_ptr<PixelBuffer> cellBackgroundBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> cellBackgroundTexture_;
    std::unique_ptr<GPU_OLD::GPUScreenGrid> cellFrameGrid_;
    std::unique_ptr<GPU_OLD::GPUScreenSurface> playCursorSurface_;
    std::unique_ptr<GPU_OLD::GPUScreenSurface> levelBarSurface_;
    std::unique_ptr<GPU_OLD::GPUScreenGrid> levelBarFrameGrid_;
    bool pictureDrawn_ = false;
};
