#include <gtest/gtest.h>

#include <memory>

#include "EngineTestSupport.h"
#include "Engine/Graph/XevGraph.h"
#include "Engine/Graph/XevPreviewElement.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "OffscreenGLSupport.h"
#include "Renderer/Renderer.h"
#include "System/TimeService.h"

namespace {

using EngineTest::Colour;
using EngineTest::TestVisual;


// A layer's preview element with two distinct pictures on its inputs: the
// raw source (A) and the masked one (B).
class XevPreviewElementTest : public OffscreenElementTest<16, 16> {
protected:
    void SetUp() override
    {
        OffscreenElementTest::SetUp();
        renderer_->BeginFrame();
        raw_ = pool_->Allocate({16, 16});
        masked_ = pool_->Allocate({16, 16});
        renderer_->EndFrame();
        ASSERT_TRUE(raw_ && masked_);
        ASSERT_TRUE(Project::Instance()->Initialize(1, true, 0, 0));
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{&picture_});
        layer_ = Project::Instance()->GetLayer(0);
        element_ = std::make_unique<XevPreviewElement>(layer_, 0);
        sink_ = std::make_shared<InputTexturePin>(element_.get());
        ConnectPins(sink_, element_->GetOutputPin());
    }
    void ReleaseGPUObjects() override
    {
        if (element_) {
            element_->Uninit();
            sink_->Disconnect();
            element_.reset();
        }
        library_.reset();
        picture_.DropTexture();
        raw_.Reset();
        masked_.Reset();
    }

    void SetStyle(int32_t style)
    {
        Preferences::Record record = *Preferences::Instance()->GetSnapshot();
        record.layerPreviewStyle = style;
        Preferences::Instance()->SetSettings(record);
    }

    // What the preview shows this frame.
    GPU_OLD::Texture2D* Shown()
    {
        element_->GetInputPinA()->SetTexture(Raw());
        element_->GetInputPinB()->SetTexture(Masked());
        element_->ProcessElement();
        return sink_->GetTexture();
    }
    GPU_OLD::Texture2D* Raw() const { return static_cast<GPU_OLD::Texture2D*>(raw_.Get()); }
    GPU_OLD::Texture2D* Masked() const { return static_cast<GPU_OLD::Texture2D*>(masked_.Get()); }

    GPU_OLD::TextureRef raw_;
    GPU_OLD::TextureRef masked_;
    TestVisual picture_{0, 0.0, Colour{255, 0, 0, 255}};
    std::unique_ptr<EngineTest::ScopedMediaLibrary> library_;
    Layer* layer_ = nullptr;
    std::unique_ptr<XevPreviewElement> element_;
    std::shared_ptr<InputTexturePin> sink_;
};

TEST_F(XevPreviewElementTest, TheLayerPreviewFollowsTheStyle)
{
    EXPECT_EQ(element_->GetName(), "XevPreviewElement 0");
    EXPECT_TRUE(element_->IsOutput());
    struct Case {
        int32_t style;
        int slot; // 0: no visual, transparent
        float transparency;
        bool expectMasked;
        bool expectNothing;
    };
    const Case cases[] = {
        {0, 1, 1.0F, false, false}, // "Off" and "Media": the raw visual
        {1, 1, 1.0F, false, false},
        {1, 1, 0.0F, false, false}, // whatever the transparency
        {2, 1, 1.0F, true, false},  // "Full": the masked picture
        {2, 1, 0.0F, false, true},  // a transparent layer shows nothing
        {2, 0, 1.0F, false, true},  // neither visual nor effect: nothing
    };
    for (const Case& c : cases) {
        SetStyle(c.style);
        EngineTest::Show(*layer_, c.slot);
        layer_->SetTransparency(c.transparency);
        GPU_OLD::Texture2D* shown = Shown();
        SCOPED_TRACE(testing::Message() << "style " << c.style << " slot " << c.slot << " transparency "
                                        << c.transparency);
        EXPECT_EQ(shown, c.expectNothing ? nullptr : c.expectMasked ? Masked() : Raw());
    }
}

TEST_F(XevPreviewElementTest, TheGraphPreviewShowsItsRenderLayerOrBlack)
{
    GPUResourceService::Install(std::make_shared<GPUResourceService>());
    renderer_->BeginFrame();
    GPUResourceService::Get()->CreateResources(renderer_.get());
    renderer_->EndFrame();
    SysTime::Install(std::make_shared<OffscreenGL::FixedClock>());
    TimeService::Instance();
    {
        XevGraph graph;
        XevPreviewElement preview(&graph);
        EXPECT_EQ(preview.GetName(), "XevPreviewElement");
        auto sink = std::make_shared<InputTexturePin>(&preview);
        ConnectPins(sink, preview.GetOutputPin());
        // Before the graph's first frame there is no render-layer copy.
        preview.ProcessElement();
        EXPECT_EQ(sink->GetTexture(), GPUResourceService::Get()->GetBlackTexture());
        sink->Disconnect();
    }
    renderer_->BeginFrame();
    GPUResourceService::Get()->ReleaseResources();
    renderer_->EndFrame();
    GPUResourceService::Release();
    SysTime::Release();
}

} // namespace
