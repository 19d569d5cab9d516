/*
 * Draws one page of layer previews as a grid into an off-screen target on the main renderer, then
 * copies that target to the panel with the preview renderer DisplayerService supplies. Init must
 * succeed first: it makes the reusable surfaces and grids and sets the flag that Draw and Present
 * test. Each frame the engine hands its records to Draw, which remakes the target when the panel
 * size changed, draws the cells through the small fill, texture and text helpers, and ends in
 * Present. SetArrangement brings the layout in under a spin lock. Uninit clears the flag and frees
 * the objects, after which Init can run again.
 */
#include "Engine/GPU/FastPreviewDisplayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

#include "Engine/GPU/AlphaBackgroundProvider.h"
#include "Engine/GPU/DisplayerService.h"
#include "GPU/GPUResourceService.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Renderer/GPUScreenSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"

wxDEFINE_EVENT(EVT_FAST_PREVIEW_READY, wxCommandEvent);

using namespace GPU_OLD;

namespace {

// Scales 0..255 channels to the 0..1 the renderer takes, so (26, 143, 255) becomes about (0.10,
// 0.56, 1.0); alpha is already 0..1 and passes through unchanged.
constexpr Float4 Colour(int r, int g, int b, float a = 1.0F)
{
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F, static_cast<float>(b) / 255.0F, a};
}

constexpr Float4 kBackground = Colour(25, 27, 31);
constexpr Float4 kFrame = Colour(47, 47, 47);
constexpr Float4 kText = Colour(166, 166, 166);
constexpr Float4 kHighlight = Colour(26, 143, 255);
constexpr Float4 kFillFirst = Colour(26, 122, 231);
constexpr Float4 kFillSecond = Colour(26, 82, 185);
constexpr Int4 kColourFromTexture{COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0};
constexpr Int4 kAlphaFromTexture{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};

// Test-and-set with back-off: spin, pause, yield, then short sleeps.
void Acquire(std::atomic_flag& lock) noexcept
{
    // Attempts 0 to 15 retry at once, 16 to 31 pause, 32 to 63 yield, and later ones sleep for a
    // microsecond. The acquire order pairs with the release order of the clear() that frees the
    // lock. The lock is not recursive: a thread that already holds it would wait here forever.
    for (int attempt = 0; lock.test_and_set(std::memory_order_acquire); ++attempt) {
        if (attempt < 16) {
            continue;
        }
        if (attempt < 32) {
            __builtin_ia32_pause();
        } else if (attempt < 64) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(1));
        }
    }
}

Int2 ToInt2(int64_t x, int64_t y)
{
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

// Colour and alpha both come from the texture, so a layer's own alpha reaches the blend stage. A
// surface belongs to the renderer it is made with, which is why the cells and the panel copy each
// have their own.
std::unique_ptr<GPUScreenSurface> MakeTexturedSurface(Renderer* renderer)
{
    auto surface = std::make_unique<GPUScreenSurface>(renderer, 1, VertexFormat::Make(false, false, {2}));
    surface->GetMapping()->SetColorOperation(0, kColourFromTexture);
    surface->GetMapping()->SetAlphaOperation(0, kAlphaFromTexture);
    return surface;
}

// The alpha-background picture as a bitmap of four bytes a pixel, or null.
std::unique_ptr<PixelBuffer> AlphaBackgroundPixels()
{
    AlphaBackgroundProvider* provider = AlphaBackgroundProvider::Get();
    if (provider == nullptr || !provider->GetPicture() || !provider->GetPicture()->IsOk()) {
        return nullptr;
    }
    const wxImage image = provider->GetPicture()->ConvertToImage();
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) {
        return nullptr;
    }
    // The bitmap is filled in blue, green, red, alpha order, the reverse of wxImage's colour
    // order. A picture without an alpha channel becomes fully opaque.
    auto pixels = PixelBuffer::Create(image.GetWidth(), image.GetHeight(), 3, true);
    for (int y = 0; y < image.GetHeight(); ++y) {
        // Rows are stepped by the pitch, which may be larger than width * 4.
        uint8_t* row = pixels->GetData() + y * pixels->GetPitch();
        for (int x = 0; x < image.GetWidth(); ++x) {
            row[x * 4 + 0] = image.GetBlue(x, y);
            row[x * 4 + 1] = image.GetGreen(x, y);
            row[x * 4 + 2] = image.GetRed(x, y);
            row[x * 4 + 3] = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
        }
    }
    return pixels;
}

} // namespace

// The record is copied, but its texture pointer is only borrowed, so the texture must stay alive
// until the Draw that uses the list has returned. When the list is full the throw comes before any
// change, and the 36 records already there stay valid.
void LayerPreviewRecords::Add(const LayerPreviewRecord& record)
{
    if (count >= kCapacity) {
        throw std::length_error("LayerPreviewRecords: more than 36 layers");
    }
    records[count++] = record;
}

// Cuts the time to tenths instead of rounding, so a second never shows early: 3675.58 with "E:"
// gives E:01:01'15"5. Negative times show as zero. Hours are not wrapped and simply take more
// digits from 100 on.
std::string FastPreviewDisplayer::FormatTime(const char* prefix, double seconds)
{
    const double clamped = std::max(seconds, 0.0);
    const auto tenths = static_cast<int64_t>(clamped * 10.0) % 10;
    const auto whole = static_cast<int64_t>(clamped);
    const int hours = static_cast<int>(whole / 3600);
    const int minutes = static_cast<int>((whole / 60) % 60);
    const int secs = static_cast<int>(whole % 60);
    char text[48];
    std::snprintf(text, sizeof(text), "%s%02d:%02d'%02d\"%d", prefix, hours, minutes, secs, static_cast<int>(tenths));
    return text;
}

FastPreviewDisplayer::FastPreviewDisplayer(DisplayerService& service, wxWindow* view)
    : service_(service)
    , view_(view)
{
}

FastPreviewDisplayer::~FastPreviewDisplayer()
{
    DeleteObjects();
}

// Leaves every pointer null, so it may run repeatedly. The background texture goes before the
// bitmap it was made from.
void FastPreviewDisplayer::DeleteObjects()
{
    cellSurface_.reset();
    previewTarget_.reset();
    presentSurface_.reset();
    cellBackgroundTexture_.reset();
    cellBackgroundBitmap_.reset();
    cellFrameGrid_.reset();
    playCursorSurface_.reset();
    levelBarSurface_.reset();
    levelBarFrameGrid_.reset();
}

// Calling it again once initialised does nothing and returns true, even with another renderer;
// Uninit has to come between to change renderers. All objects are made inside one BeginFrame and
// EndFrame pair, which the failing path closes too.
bool FastPreviewDisplayer::Init(Renderer* renderer)
{
    if (IsInitialised()) {
        return true;
    }
    if (renderer == nullptr) {
        return false;
    }
    renderer_ = renderer;
    renderer_->BeginFrame();
    // Fonts are loaded for the project's layer count as it is now; layers added later do not
    // reload them here.
    PreviewArrangement::LoadFonts(static_cast<int32_t>(Project::Instance()->GetLayerCount()), renderer_);
    const VertexFormat plain = VertexFormat::Make(true, false, {});
    cellFrameGrid_ = std::make_unique<GPUScreenGrid>(renderer_);
    playCursorSurface_ = std::make_unique<GPUScreenSurface>(renderer_, 0, plain);
    cellSurface_ = MakeTexturedSurface(renderer_);
    levelBarSurface_ = std::make_unique<GPUScreenSurface>(renderer_, 0, plain);
    levelBarFrameGrid_ = std::make_unique<GPUScreenGrid>(renderer_);
    for (const Object* object : {static_cast<const Object*>(cellFrameGrid_.get()),
                                 static_cast<const Object*>(playCursorSurface_.get()),
                                 static_cast<const Object*>(cellSurface_.get()),
                                 static_cast<const Object*>(levelBarSurface_.get()),
                                 static_cast<const Object*>(levelBarFrameGrid_.get())}) {
        if (!object->IsValid()) {
            ZEL_LOG_INFO("Error initializing fast previews %d", object->GetStatus());
            renderer_->EndFrame();
            return false;
        }
    }
    // Set before the event is queued, so a handler that asks IsInitialised gets true.
    initialised_.store(1);
    if (view_ != nullptr) {
        // wxQueueEvent takes ownership of the event and may be called from the engine thread; the
        // panel handles it later in its own event loop.
        wxQueueEvent(view_->GetEventHandler(), new wxCommandEvent(EVT_FAST_PREVIEW_READY, view_->GetId()));
    }
    renderer_->EndFrame();
    return true;
}

// The flag falls first, so Draw and Present turn away from here on. Forgetting the drawn picture
// keeps TakeDrawnPicture from reporting one whose target is gone.
void FastPreviewDisplayer::Uninit()
{
    initialised_.store(0);
    pictureDrawn_ = false;
    PreviewArrangement::ReleaseFonts();
    DeleteObjects();
}

void FastPreviewDisplayer::SetArrangement(const PreviewArrangement& arrangement)
{
    Acquire(arrangementLock_);
    arrangement_ = arrangement;
    arrangementLock_.clear(std::memory_order_release);
}

// The lock is held only while copying, so the caller works on its own value without blocking the
// other thread.
PreviewArrangement FastPreviewDisplayer::CopyArrangement()
{
    Acquire(arrangementLock_);
    PreviewArrangement copy = arrangement_;
    arrangementLock_.clear(std::memory_order_release);
    return copy;
}

// Builds the backdrop for layers with transparency at the size of cell 0, and that one texture
// then serves all cells. Returns false, keeping the previous backdrop, when the panel or the cell
// has no area or there is no renderer.
bool FastPreviewDisplayer::CreateCellBackground(const PreviewArrangement& arrangement)
{
    const PreviewArrangement::Rect picture = arrangement.GetCellRect(0);
    if (arrangement.panelWidth == 0 || arrangement.panelHeight == 0 || picture.width <= 0 || picture.height <= 0 ||
        renderer_ == nullptr) {
        return false;
    }
    auto bitmap = PixelBuffer::Create(static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height), 3,
                                      true);
    // With no picture to tile, the bitmap stays zero in all four bytes.
    std::memset(bitmap->GetData(), 0, static_cast<size_t>(bitmap->GetPitch()) * bitmap->GetHeight());
    // Tiled: over a bitmap of alpha 0 every pixel becomes the picture's.
    if (const std::unique_ptr<PixelBuffer> tile = AlphaBackgroundPixels()) {
        for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
            // The remainders repeat the tile in both directions: with a tile 16 pixels wide,
            // column 20 of the bitmap takes column 4 of the tile.
            const uint8_t* source = tile->GetData() + (y % tile->GetHeight()) * tile->GetPitch();
            uint8_t* row = bitmap->GetData() + y * bitmap->GetPitch();
            for (int32_t x = 0; x < bitmap->GetWidth(); ++x) {
                std::memcpy(row + x * 4, source + (x % tile->GetWidth()) * 4, 4);
            }
        }
    }
    // The old texture is dropped while the bitmap it was made from still exists; only then is the
    // bitmap replaced.
    cellBackgroundTexture_.reset();
    cellBackgroundBitmap_ = std::move(bitmap);
    // A null texture is not treated as a failure, as DrawCells tests the pointer and draws the
    // layer without a backdrop.
    cellBackgroundTexture_ = BitmapTexture2D::CreateFromBitmap(renderer_, cellBackgroundBitmap_.get(), 0);
    // The next Present makes its surface anew.
    presentSurface_.reset();
    return true;
}

// Opens a frame and a render pass on the preview renderer. The pass is begun only when the frame
// opened with 0, and the first nonzero code is returned.
int32_t FastPreviewDisplayer::BeginPresent()
{
    Renderer* renderer = service_.GetRenderer();
    if (renderer == nullptr) {
        return Result::kEmptySize;
    }
    const int32_t result = renderer->BeginFrame();
    return result == 0 ? renderer->BeginRender(-1) : result;
}

int32_t FastPreviewDisplayer::EndPresent()
{
    Renderer* renderer = service_.GetRenderer();
    if (renderer == nullptr) {
        return Result::kEmptySize;
    }
    // The frame is closed even when ending the pass failed, and the code of the pass is what the
    // caller gets.
    const int32_t result = renderer->EndRender();
    renderer->EndFrame();
    return result;
}

void FastPreviewDisplayer::FillRect(const PreviewArrangement::Rect& rect, const Float4& colour, Int2 target)
{
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    // The cursor surface is shared by all plain fills; each call sets its rectangle and colour
    // anew before drawing.
    playCursorSurface_->SetRect(ToInt2(rect.x, rect.y), ToInt2(rect.width, rect.height), target);
    playCursorSurface_->SetColor(colour);
    renderer_->Draw(playCursorSurface_.get());
}

void FastPreviewDisplayer::FillTwoColours(const PreviewArrangement::Rect& rect, Int2 target)
{
    // The upper half in the lighter colour, the lower in the darker one.
    const int64_t upper = rect.height / 2;
    // The lower part takes the odd row, so no gap is left: a height of 7 splits into 3 and 4. At
    // height 1 the upper part is empty and FillRect skips it.
    FillRect({rect.x, rect.y, rect.width, upper}, kFillFirst, target);
    FillRect({rect.x, rect.y + upper, rect.width, rect.height - upper}, kFillSecond, target);
}

void FastPreviewDisplayer::DrawTexture(Texture2D* texture, const PreviewArrangement::Rect& rect, Int2 target)
{
    if (texture == nullptr || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    cellSurface_->SetRect(ToInt2(rect.x, rect.y), ToInt2(rect.width, rect.height), target);
    cellSurface_->SetTexture(0, texture);
    renderer_->Draw(cellSurface_.get());
}

void FastPreviewDisplayer::DrawText(const PreviewFonts::Entry& entry, const PreviewArrangement::Point& position,
                                    const std::string& text, const Float4& prefixColour, size_t prefixLength,
                                    float opacity, Int2 target)
{
    // The font is shared through PreviewFonts, so the colour and opacity found here are put back
    // at the end for its other users.
    GPUFont* font = entry.font.get();
    if (text.empty() || font == nullptr) {
        return;
    }
    const float previousOpacity = font->SetBackgroundOpacity(opacity);
    const Float4 previousColour = font->SetColor(kText);
    auto x = static_cast<float>(position.x);
    const auto y = static_cast<float>(position.y);
    const std::string_view whole(text);
    // Limited to the text's length, as substr below would throw for a larger start.
    const size_t prefix = std::min(prefixLength, text.size());
    if (prefix > 0) {
        // The prefix measured within the whole text: its last pair counts.
        font->SetColor(prefixColour);
        font->WriteAligned(whole, prefix, 0, target, false, x, y);
        font->SetColor(kText);
        // The rest of the text starts where the prefix ended.
        x += font->GetTextWidth(whole, prefix, nullptr, nullptr, 10.0F);
    }
    font->WriteAligned(whole.substr(prefix), text.size() - prefix, 0, target, false, x, y);
    font->SetColor(previousColour);
    font->SetBackgroundOpacity(previousOpacity);
}

void FastPreviewDisplayer::DrawCells(const PreviewArrangement& arrangement, const LayerPreviewRecords& records)
{
    const Int2 target{arrangement.panelWidth, arrangement.panelHeight};
    const auto preferences = Preferences::Instance();
    const bool ultor = preferences->GetApplicationMode() == 0;
    const int32_t style = preferences->GetLayerPreviewStyle();
    const uint64_t cells = arrangement.rows * arrangement.columns;
    GPUResourceService* resources = GPUResourceService::Get();
    // May be null without the resource service or its texture; DrawTexture then draws nothing and
    // the cell keeps the target's background.
    Texture2D* black = resources != nullptr ? resources->GetBlackTexture() : nullptr;
    const int variant = PreviewFonts::Variant(arrangement.bold != 0, arrangement.outline != 0);
    const PreviewFonts::Entry numberFont = PreviewFonts::Shared().GetNumberFont(variant);
    const PreviewFonts::Entry timeFont = PreviewFonts::Shared().GetTimeFont(variant);
    // The index runs over all layers, not over the places on the page: with 2 rows and 3 columns,
    // page 1 covers records 6 to 11.
    for (uint64_t i = arrangement.page * cells; i < (arrangement.page + 1) * cells; ++i) {
        // A cell past the last layer shows the background only.
        if (i >= records.count) {
            continue;
        }
        const LayerPreviewRecord& record = records.records[i];
        const auto index = static_cast<int64_t>(i);
        const PreviewArrangement::Rect picture = arrangement.GetCellRect(index);
        if (style != 0 && record.texture != nullptr) {
            // The first picture in a cell replaces what lies there. Only with a backdrop is
            // blending switched on, after the backdrop is down, so that the layer is mixed over it
            // by its alpha.
            renderer_->SetRenderState(STATE_BLEND, false);
            if (record.showAlphaBackground && cellBackgroundTexture_) {
                DrawTexture(cellBackgroundTexture_.get(), picture, target);
                renderer_->SetRenderState(STATE_BLEND, true);
                renderer_->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
            }
            DrawTexture(record.texture, picture, target);
        } else {
            renderer_->SetRenderState(STATE_BLEND, false);
            DrawTexture(black, picture, target);
        }
        DrawText(numberFont, arrangement.GetLabelPosition(index),
                 PreviewFonts::Shared().GetLabel(static_cast<int32_t>(record.layerIndex)), kText, 0,
                 arrangement.textOpacity, target);
        // Style 0 shows just black cells with their numbers, and a layer at level 0 gets neither
        // cursor, times nor level bar.
        if (style == 0 || record.level <= 0.0F) {
            continue;
        }
        renderer_->SetRenderState(STATE_BLEND, false);
        if (arrangement.playCursor != 0) {
            const double total = static_cast<double>(record.elapsedSeconds) + record.remainingSeconds;
            // 30 seconds elapsed and 90 remaining give 0.25. A total of zero gives 0, which avoids
            // dividing by zero.
            const double ratio = total > 0.0 ? record.elapsedSeconds / total : 0.0;
            const auto [bar, cursor] = arrangement.GetPlayCursorRects(index, ratio);
            FillRect(bar, kText, target);
            FillTwoColours(cursor, target);
        }
        if (arrangement.showTiming != 0) {
            // The prefix length of 2 covers "E:" or "R:", so the letter and colon are highlighted
            // and the digits are in the text colour.
            DrawText(timeFont, arrangement.GetElapsedPosition(index), FormatTime("E:", record.elapsedSeconds),
                     kHighlight, 2, arrangement.textOpacity, target);
            DrawText(timeFont, arrangement.GetRemainingPosition(index), FormatTime("R:", record.remainingSeconds),
                     kHighlight, 2, arrangement.textOpacity, target);
            renderer_->SetRenderState(STATE_BLEND, false);
        }
        if (ultor) {
            const PreviewArrangement::Rect frame = arrangement.GetLevelBarFrame(index);
            // A grid of one row and one column serves as the bar's outline.
            levelBarFrameGrid_->SetLayout(ToInt2(frame.x, frame.y), ToInt2(frame.width, frame.height), 1, 1, 1,
                                          target, kText);
            renderer_->Draw(levelBarFrameGrid_.get());
            const PreviewArrangement::Rect fill = arrangement.GetLevelBarFill(index, record.level);
            if (fill.width > 0 && fill.height > 0) {
                levelBarSurface_->SetRect(ToInt2(fill.x, fill.y), ToInt2(fill.width, fill.height), target);
                levelBarSurface_->SetColor(kFillFirst);
                renderer_->Draw(levelBarSurface_.get());
                // The whole fill is drawn in the first colour and its lower half is painted over.
                // The odd row stays with the upper colour here: of 7 rows, the last 3 change.
                const int64_t lower = fill.height / 2;
                levelBarSurface_->SetRect(ToInt2(fill.x, fill.y + fill.height - lower), ToInt2(fill.width, lower),
                                          target);
                levelBarSurface_->SetColor(kFillSecond);
                renderer_->Draw(levelBarSurface_.get());
            }
        }
    }
}

int32_t FastPreviewDisplayer::Draw(const LayerPreviewRecords& records)
{
    arrangement_ = CopyArrangement();
    const PreviewArrangement& arrangement = arrangement_;
    // A panel without a size is no error: there is nothing to draw, and 0 is returned before the
    // initialised test.
    if (arrangement.panelWidth < 1 || arrangement.panelHeight < 1) {
        return 0;
    }
    if (!IsInitialised() || renderer_ == nullptr) {
        return DisplayResult::kNotReady;
    }
    const Int2 target{arrangement.panelWidth, arrangement.panelHeight};
    renderer_->BeginFrame();
    // The target must match the panel exactly, since Present copies it at full size; any change of
    // width or height remakes it.
    if (previewTarget_ && (previewTarget_->GetWidth() != target.x || previewTarget_->GetHeight() != target.y)) {
        previewTarget_.reset();
    }
    if (!previewTarget_) {
        previewTarget_ = RenderTarget2D::Create(renderer_, target, TEXTURE_BGRA8, "PREVIEW");
        // The target and the cell backdrop are made together. If either fails the target is
        // dropped, which makes the next Draw try both again.
        if (!previewTarget_->IsValid() || !CreateCellBackground(arrangement)) {
            // Made again next frame.
            previewTarget_.reset();
            renderer_->EndFrame();
            return DisplayResult::kNoPreviewTarget;
        }
    }
    int32_t result = renderer_->BeginRenderToTexture(previewTarget_.get());
    if (result == 0) {
        renderer_->SetViewport({0, 0}, target);
        renderer_->SetRenderState(STATE_DEPTH_TEST, false);
        renderer_->SetRenderState(STATE_BLEND, true);
        renderer_->SetCullMode(0);
        renderer_->Clear(kBackground);
        // The grid is inset by 10 pixels on each side, so a panel of 800 by 600 gets a grid of 780
        // by 580.
        cellFrameGrid_->SetLayout({10, 10}, {target.x - 20, target.y - 20}, static_cast<int32_t>(arrangement.rows),
                                  static_cast<int32_t>(arrangement.columns), 2, target, kFrame);
        PreviewArrangement::Colour highlight{};
        const int64_t selected = arrangement.GetSelectionHighlight(highlight);
        cellFrameGrid_->SetSelection(static_cast<int32_t>(selected),
                                     {highlight[0], highlight[1], highlight[2], highlight[3]});
        renderer_->Draw(cellFrameGrid_.get());
        DrawCells(arrangement, records);
        // Ends the pass only when it was begun; the frame below is closed in both cases.
        result = renderer_->EndRender();
    }
    renderer_->EndFrame();
    if (result != 0) {
        ZEL_LOG_INFO("Preview texture draw error: %d", result);
        return result;
    }
    // Runs after the main renderer's frame has ended, so the target is complete when the preview
    // renderer reads it.
    return Present(arrangement) ? 0 : DisplayResult::kPreviewDrawing;
}

bool FastPreviewDisplayer::Present(const PreviewArrangement& arrangement)
{
    Renderer* renderer = service_.GetRenderer();
    if (!IsInitialised() || renderer == nullptr || !previewTarget_) {
        return false;
    }
    const Int2 target{arrangement.panelWidth, arrangement.panelHeight};
    // The service may have made a new renderer since the last frame, and a surface made on the old
    // one cannot be drawn on it.
    if (!presentSurface_ || presentSurface_->GetRenderer() != renderer) {
        presentSurface_ = MakeTexturedSurface(renderer);
    }
    presentSurface_->SetRect({0, 0}, target, target);
    Texture2D* shared = service_.GetSharedTexture(previewTarget_.get());
    int32_t result = BeginPresent();
    if (result == 0) {
        renderer->SetViewport({0, 0}, target);
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetRenderState(STATE_BLEND, false);
        presentSurface_->SetTexture(0, shared);
        result = renderer->Draw(presentSurface_.get());
        const int32_t ended = EndPresent();
        // A failed draw still ends the pass and the frame, and its code takes precedence over
        // theirs.
        result = result != 0 ? result : ended;
    } else {
        // EndPresent is skipped on this path, so the frame is closed here.
        renderer->EndFrame();
    }
    // A service that returns the target itself has nothing to release; only a separate texture is
    // handed back.
    if (shared != previewTarget_.get()) {
        service_.ReleaseSharedTexture(shared);
    }
    if (result != 0) {
        ZEL_LOG_INFO("Preview draw error: %d", result);
        return false;
    }
    // Set only after a complete draw, so TakeDrawnPicture does not report a frame that failed.
    pictureDrawn_ = true;
    return true;
}
