/*
 * Draws a comic page whose panels take turns showing the moving picture. The page lives in an
 * accumulator texture: Process draws into it only the panels that change, then draws it onto the
 * target, so the other panels keep their stills from frame to frame. SetFrameTime has to come
 * before Process, because a switch is measured against the stored time, or against beats that
 * Process counts itself.
 */
#include "Effects/Comic/ComicProcessor.h"

#include "Effects/Comic/ComicPage.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Services/Tempo/TempoService.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"BPM Sync Off/On", 0.0F}, {L"Speed", 0.2F}};

bool IsBeat()
{
    const TempoService* tempo = TempoService::Get();
    return tempo != nullptr && tempo->IsBeat();
}
} // namespace

Comic::Comic()
    : TableEffect(L"Comic", kParameters, nullptr, 0.0F)
{
}

std::unique_ptr<Processor> Comic::CreateProcessor()
{
    return std::make_unique<ComicProcessor>(renderer_);
}

ComicProcessor::~ComicProcessor()
{
    ReleaseResources();
}

bool ComicProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    // Releasing first lets a second call start from a new page. If the accumulator then fails,
    // page_ stays, but Process refuses to draw while accumulator_ is null.
    ReleaseResources();
    page_ = std::make_unique<BlackComicPage2>();
    page_->Init(renderer);
    accumulator_ = BuiltIn::MakeAccumulator(renderer, "Blur accumulator");
    if (accumulator_ == nullptr) {
        return false;
    }
    output_ = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(false, false, {2}));
    output_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    switchTime_ = frameTime_;
    beatCount_ = 0;
    switchBeatCount_ = 0;
    livePanel_ = 0;
    firstFrame_ = true;
    return true;
}

void ComicProcessor::ReleaseResources()
{
    if (page_ != nullptr) {
        page_->Release();
        page_.reset();
    }
    output_.reset();
    accumulator_.reset();
}

bool ComicProcessor::SwitchDue(bool beatSync, float period) const
{
    if (beatSync) {
        // Beyond any count of beats for a huge or missing period.
        const double beats = static_cast<double>(period) + 0.5;
        // The negated test also catches NaN, which the cast below could not convert, nor a value
        // beyond int32_t. A period of 1.2 becomes 1.7 and is cut to 1, so the second beat after
        // the last switch brings the next one.
        if (!(beats < 2147483647.0)) {
            return false;
        }
        return beatCount_ - switchBeatCount_ > static_cast<int32_t>(beats);
    }
    return frameTime_ - switchTime_ > period;
}

bool ComicProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                             EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || page_ == nullptr || accumulator_ == nullptr || output_ == nullptr ||
        page_->GetPanelCount() == 0) {
        return false;
    }
    const bool beatSync = BuiltIn::Value(values, 0) > 0.5F;
    const float speed = BuiltIn::Value(values, 1);
    // The default speed 0.2 gives 0.2 x 0.2 x 30 = 1.2, taken as seconds or as beats.
    const float period = values.size() >= 2 ? speed * speed * 30.0F : 1.0F;
    // Beats count on their rising edge: a beat held over frames counts once.
    const bool beat = IsBeat();
    if (beatLatch_ && !beat) {
        beatLatch_ = false;
    } else if (!beatLatch_ && beat) {
        ++beatCount_;
        beatLatch_ = true;
    }
    BuiltIn::RenderInto(renderer, accumulator_.get(), "ComicProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetRenderState(STATE_BLEND, false);
        if (firstFrame_) {
            firstFrame_ = false;
            page_->DrawPage();
            page_->DrawLivePanel(0, picture);
            for (int i = 1; i < page_->GetPanelCount(); ++i) {
                page_->DrawPanel(i, picture);
            }
        } else if (SwitchDue(beatSync, period)) {
            switchTime_ = frameTime_;
            switchBeatCount_ = beatCount_;
            // The outgoing panel takes the current picture as its still before the next one goes
            // live. The modulo leads back to panel 0 after the last; the test for zero panels
            // above keeps its divisor valid.
            page_->DrawPanel(livePanel_, picture);
            livePanel_ = (livePanel_ + 1) % page_->GetPanelCount();
            page_->DrawLivePanel(livePanel_, picture);
        } else {
            page_->DrawLivePanel(livePanel_, picture);
        }
    });
    BuiltIn::RenderInto(renderer, target, "ComicProcessor", [&] {
        output_->SetTexture(0, accumulator_.get());
        renderer->Draw(output_.get());
        page_->AfterDraw();
    });
    return true;
}
