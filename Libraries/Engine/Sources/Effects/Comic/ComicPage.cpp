/*
 * Lays out comic pages and draws them as textured quads. ComicPage::Init has the subclass build
 * its panels, converts each to device units with its own frame and picture quads, then loads the
 * page picture. When drawing, the page with its frames comes first and the panel pictures go on
 * top, since a frame is a filled quad that would cover a picture drawn earlier. Release drops the
 * panels, so the next Init builds them afresh.
 */
#include "Effects/Comic/ComicPage.h"

#include "GPU/GPUResourceService.h"
#include "Log/ZelLog.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "System/Path.h"

using namespace GPU_OLD;

namespace {
constexpr Int4 kTextureColour{COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0};
constexpr Int4 kTextureAlpha{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};

std::unique_ptr<Quad> WholeQuad(Renderer* renderer, Mapping* mapping, const VertexFormat& format)
{
    return std::make_unique<Quad>(renderer, mapping, format, Int2{1, 1}, Float2{2.0F, 2.0F});
}

// Moves the quad's four vertices, in the order top left, top right, bottom left, bottom right.
// Positions have three floats per vertex; z is left as it was.
void Place(Quad& quad, float left, float bottom, float right, float top)
{
    float* p = quad.GetMesh()->GetPositions();
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int v = 0; v < 4; ++v) {
        p[3 * v] = corners[v][0];
        p[3 * v + 1] = corners[v][1];
    }
    quad.GetMesh()->CommitPositions();
}
} // namespace

ComicPanel::ComicPanel(float x, float y, float w, float h, float border)
    : x_(x)
    , y_(y)
    , w_(w)
    , h_(h)
    , border_(border)
{
    // The middle of the texture in the panel's proportions.
    if (w > h) {
        // A panel 0.525 wide and 0.422 high shows v from about 0.098 to 0.902 and the full width.
        // One 0.248 wide and 0.422 high shows u from about 0.206 to 0.794 and the full height. A
        // square panel keeps the whole texture.
        vmin_ = 0.5F - h / (2.0F * w);
        vmax_ = 0.5F + h / (2.0F * w);
    } else if (w < h) {
        umin_ = 0.5F - w / (2.0F * h);
        umax_ = 0.5F + w / (2.0F * h);
    }
}

ComicPanel::~ComicPanel() = default;
ComicPanel::ComicPanel(ComicPanel&&) noexcept = default;
ComicPanel& ComicPanel::operator=(ComicPanel&&) noexcept = default;

// Overwrites the page rectangle in place, so it must run just once per panel; a second call would
// convert device units again. The result is true even if a quad is invalid, and the draw methods
// then skip that quad.
bool ComicPanel::Init(Renderer* renderer)
{
    renderer_ = renderer;
    frameMapping_ = Mapping::Create(renderer, 1);
    frame_ = WholeQuad(renderer, frameMapping_.get(), VertexFormat::Make(true, false, {}));
    pictureMapping_ = Mapping::Create(renderer, 1);
    picture_ = WholeQuad(renderer, pictureMapping_.get(), VertexFormat::Make(false, false, {2}));
    // To device units, y upwards.
    y_ = 1.0F - y_ - h_;
    // The flip above needs the height still in page units, so it precedes the scaling. For y =
    // 0.051 and h = 0.422 it gives 0.527, which becomes a bottom edge of 0.054, and with the
    // doubled height 0.844 a top edge of 0.898.
    x_ = 2.0F * x_ - 1.0F;
    y_ = 2.0F * y_ - 1.0F;
    w_ = 2.0F * w_;
    h_ = 2.0F * h_;
    if (frame_->IsValid()) {
        Place(*frame_, x_, y_, x_ + w_, y_ + h_);
    }
    if (picture_->IsValid()) {
        const float b = border_;
        // The border is not doubled like the rectangle, so it counts in device units. The sides
        // take three quarters of it, which makes all four edges equally thick on a 4:3 target.
        Place(*picture_, x_ + 0.75F * b, y_ + b, x_ + w_ - 0.75F * b, y_ + h_ - b);
        Mesh* mesh = picture_->GetMesh();
        const float coordinates[4][2] = {{umin_, vmin_}, {umax_, vmin_}, {umin_, vmax_}, {umax_, vmax_}};
        for (int v = 0; v < 4; ++v) {
            mesh->SetTexCoord(0, v, coordinates[v][0], coordinates[v][1]);
        }
        mesh->CommitTexCoords(0);
    }
    return true;
}

void ComicPanel::DrawFrame()
{
    if (frame_ == nullptr || !frame_->IsValid()) {
        return;
    }
    frameMapping_->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_PREVIOUS_COLOR, 0, 0});
    frame_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    renderer_->Draw(frame_.get());
}

void ComicPanel::DrawPicture(Texture2D* texture)
{
    if (picture_ == nullptr || !picture_->IsValid()) {
        return;
    }
    pictureMapping_->SetTexture(0, texture);
    pictureMapping_->SetColorOperation(0, kTextureColour);
    pictureMapping_->SetAlphaOperation(0, kTextureAlpha);
    renderer_->Draw(picture_.get());
}

// Each quad goes before the mapping it was built with, as it was given only a plain pointer to it.
void ComicPanel::Release()
{
    frame_.reset();
    frameMapping_.reset();
    picture_.reset();
    pictureMapping_.reset();
}

ComicPage::ComicPage() = default;

ComicPage::~ComicPage()
{
    ComicPage::Release();
}

bool ComicPage::Init(Renderer* renderer)
{
    // Stored first because LoadPicture builds the page's mapping and quad from it.
    renderer_ = renderer;
    if (!BuildPanels()) {
        return false;
    }
    for (ComicPanel& panel : panels_) {
        panel.Init(renderer);
    }
    return LoadPicture();
}

void ComicPage::Release()
{
    for (ComicPanel& panel : panels_) {
        panel.Release();
    }
    panels_.clear();
    // The texture came from the resource service as a plain pointer, so it is only forgotten here,
    // not deleted.
    picture_ = nullptr;
    pageQuad_.reset();
    pageMapping_.reset();
}

void ComicPage::DrawFrames()
{
    for (ComicPanel& panel : panels_) {
        panel.DrawFrame();
    }
}

void ComicPage::DrawPage()
{
    // Null for a page whose LoadPicture override makes no quad; such a page shows just its frames.
    if (pageQuad_ != nullptr) {
        renderer_->Draw(pageQuad_.get());
    }
    DrawFrames();
}

void ComicPage::DrawPanel(int index, Texture2D* texture)
{
    if (index >= 0 && index < GetPanelCount()) {
        panels_[static_cast<size_t>(index)].DrawPicture(texture);
    }
}

void ComicPage::DrawLivePanel(int index, Texture2D* texture)
{
    DrawPanel(index, texture);
}

bool ComicPage::LoadPicture()
{
    const wchar_t* path = GetPicturePath();
    GPUResourceService* resources = GPUResourceService::Get();
    // A missing path and a missing service both end as a null picture, and so in the error below
    // and a failed Init. A page without a picture therefore has to override LoadPicture.
    picture_ = path != nullptr && resources != nullptr ? resources->GetTexture(Path(path, true)) : nullptr;
    if (picture_ == nullptr) {
        ::Zel::LogFormatted(true, "ComicProcessor", __LINE__, "Initializing ComicPage, could not load picture %ls",
                            path != nullptr ? path : L"");
        return false;
    }
    pageMapping_ = Mapping::Create(renderer_, 1);
    pageMapping_->SetTexture(0, picture_);
    pageMapping_->SetColorOperation(0, kTextureColour);
    pageMapping_->SetAlphaOperation(0, kTextureAlpha);
    pageQuad_ = WholeQuad(renderer_, pageMapping_.get(), VertexFormat::Make(false, false, {2}));
    return true;
}

void ComicPage::AddPanel(float x, float y, float w, float h, float border)
{
    panels_.emplace_back(x, y, w, h, border);
}

// Two panels above three, both rows running from x = 0.033 to 0.961. The rows span y = 0.051 to
// 0.473 and 0.526 to 0.948. The order of the calls sets the indices 0 to 4 that DrawPanel takes.
bool BlackComicPage2::BuildPanels()
{
    AddPanel(0.033F, 0.051F, 0.52500004F, 0.422F, 0.01F);
    AddPanel(0.587F, 0.051F, 0.374F, 0.422F, 0.01F);
    AddPanel(0.033F, 0.526F, 0.324F, 0.422F, 0.01F);
    AddPanel(0.386F, 0.526F, 0.248F, 0.422F, 0.01F);
    AddPanel(0.661F, 0.526F, 0.3F, 0.422F, 0.01F);
    return true;
}

void BlackComicPage2::DrawPage()
{
    // Clearing wipes the whole target, pictures included, so it precedes the frames and the panels
    // must be drawn again afterwards.
    renderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
    DrawFrames();
}
