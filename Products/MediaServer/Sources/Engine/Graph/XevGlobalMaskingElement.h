#pragma once

#include <memory>

#include "Engine/Graph/XevPassThroughElement.h"

class VisualSource;
namespace GPU_OLD {
class GPUSurface;
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// The master mask: multiplies the picture of every render layer that layers
// drew into this frame by the current frame of the master mask visual. Its
// own output is the opaque black picture; idle in the video-mapping output
// mode.
class XevGlobalMaskingElement : public XevPassThroughElement {
public:
    explicit XevGlobalMaskingElement(XevGraph* graph);
    ~XevGlobalMaskingElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;

    VisualSource* GetMaskVisual() const noexcept { return visual_; }

private:
    void Release();

    bool idle_ = false;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::unique_ptr<GPU_OLD::GPUSurface> maskSurface_;
    std::unique_ptr<GPU_OLD::GPUSurface> pictureSurface_;
    VisualSource* visual_ = nullptr;
    GPU_OLD::Texture2D* maskTexture_ = nullptr;
};
