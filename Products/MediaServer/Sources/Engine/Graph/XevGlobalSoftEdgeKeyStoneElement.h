#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/SoftEdgeRamp.h"
#include "Engine/SoftEdgeSettingsRecord.h"
#include "Engine/WarpMeshSet.h"
#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"
#include "Renderer/GPUTypes.h"

class PixelBuffer;
class RenderTargetPool;
class XevGraph;

namespace GPU_OLD {
class BitmapTexture2D;
class GPUSurface;
class Mapping;
class Mesh;
class Overlay;
class Quad;
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// The keystone corners as the master control hands them out: top-left,
// bottom-left, bottom-right, top-right, x then y; 0 is no displacement and 1
// moves a corner halfway across the picture, inward.
using KeystoneCornerValues = std::array<float, 8>;

// The last processing step of the graph: turns the composed picture into the
// picture of the projector wall (columns x rows cells, cell (c, r) at index
// c + r x columns from the top left). In this order, each stage into a pooled
// target and each skipped when it has nothing to do: the set-up chart or
// alignment grid, the soft edges (overlapping cells with faded seams, or the
// overlap marks), the per-projector warp meshes, and the keystone. With no
// stage the input texture itself is handed on.
//
// The master control's settings are copied once per frame in BeforeFrame
// (the warp and custom soft-edge settings under their own locks) and only the
// ramps and meshes whose inputs changed are computed again.
class XevGlobalSoftEdgeKeyStoneElement : public GraphElement {
public:
    // Projector walls larger than this on either side are taken as this.
    static constexpr int32_t kMaxWallSide = 64;
    static constexpr int32_t kKeystoneCells = 30;

    // The settings come from the master control; the graph only wires the pins.
    explicit XevGlobalSoftEdgeKeyStoneElement(XevGraph* graph);
    ~XevGlobalSoftEdgeKeyStoneElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override {}
    // After BeforeFrame: no stage applies and the input is handed on.
    bool IsPassThrough() const noexcept { return bypass_; }

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

    // What the element works from, for checks.
    const SoftEdgeSettingsRecord& GetSoftEdgeSettings() const noexcept { return softEdge_; }
    const KeystoneCornerValues& GetAppliedKeystone() const noexcept { return appliedCorners_; }
    const WarpMeshSet& GetWarpMeshes() const noexcept { return warpMeshes_; }
    const CustomSoftEdgeSettings& GetCustomSoftEdges() const noexcept { return customSoftEdges_; }
    // The global ramp's bitmap; null before Init or in video-mapping output.
    const PixelBuffer* GetGlobalRamp() const noexcept { return globalRampBitmap_.get(); }
    // A custom ramp of an output's edge (left, top, right, bottom); null when
    // the edge is disabled or custom soft edges are not in use.
    const PixelBuffer* GetCustomRamp(int32_t output, int32_t edge) const noexcept;
    // How often a custom ramp was computed since Init, for checks.
    int32_t GetCustomRampComputations() const noexcept { return customRampComputations_; }

private:
    // The ramps of one projector's four edges; the textures go before their bitmaps.
    struct CustomRampSet {
        std::array<std::unique_ptr<PixelBuffer>, 4> bitmaps;
        std::array<std::unique_ptr<GPU_OLD::BitmapTexture2D>, 4> textures;
    };
    // The GPU side of one projector's warp mesh.
    struct WarpQuad {
        std::unique_ptr<GPU_OLD::Mapping> mapping;
        std::unique_ptr<GPU_OLD::Quad> quad;
        std::unique_ptr<GPU_OLD::Mesh> gridLines;
    };

    void ReleaseGPUObjects();
    void TakeKeystone();
    void TakeSoftEdgeSettings();
    void TakeCustomSoftEdges();
    void TakeGeometricCorrection();
    void DecideBypass();

    void ComputeRamp(PixelBuffer& bitmap, GPU_OLD::BitmapTexture2D* texture, float curve, float centreLum,
                     float gammaRed, float gammaGreen, float gammaBlue);
    void BuildCustomRamps();
    void UpdateCustomEdgeRamp(CustomRampSet& set, int32_t edge, const SoftEdgeFade& fade);
    void ComputeCellCoordinates();
    void UploadWarpMesh(int32_t index);

    bool SoftEdgeStageNeeded() const noexcept;
    bool AnyKeystone() const noexcept;
    GPU_OLD::TextureRef BeginStage();
    void EndStage();
    void DrawSetupPattern();
    void DrawSoftEdgeCell(int32_t c, int32_t r);
    void DrawRampStrip(GPU_OLD::Texture2D* ramp, int32_t side, float x0, float y0, float width, float height,
                       float thickness);
    void DrawOverlapMarks();
    void DrawWarpMeshes(GPU_OLD::Texture2D* picture);
    void DrawKeystone(GPU_OLD::Texture2D* picture);

    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    std::unique_ptr<GPU_OLD::Mapping> keystoneMapping_;
    std::unique_ptr<GPU_OLD::Quad> keystoneQuad_;
    std::vector<float> restPositions_;
    KeystoneCornerValues appliedCorners_{};
    bool refresh_ = false;
    SoftEdgeSettingsRecord softEdge_;
    std::unique_ptr<GPU_OLD::Overlay> chartOverlay_;
    std::unique_ptr<GPU_OLD::Overlay> gridOverlay_;
    std::unique_ptr<GPU_OLD::Overlay> marksOverlay_;
    std::unique_ptr<PixelBuffer> globalRampBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> globalRampTexture_;
    std::unique_ptr<GPU_OLD::GPUSurface> rampSurface_;
    std::unique_ptr<GPU_OLD::GPUSurface> cellSurface_;
    bool bypass_ = true;
    CustomSoftEdgeSettings customSoftEdges_;
    std::vector<CustomRampSet> customRamps_;
    WarpMeshSet warpMeshes_;
    std::vector<WarpQuad> warpQuads_;
    std::vector<SoftEdgeCells::Coordinates> cellCoordinates_;
    bool cellCoordinatesDirty_ = true;
    bool disabled_ = false;
    int32_t customRampComputations_ = 0;
};

// Where the keystone moves each vertex of a quad of (cells + 1) x (cells + 1)
// vertices, size 2 x 2, row by row from the top: the rest positions (x, y, z)
// with the corner displacements spread bilinearly.
std::vector<float> ComputeKeystonePositions(const std::vector<float>& rest, int32_t cells,
                                            const KeystoneCornerValues& corners, GPU_OLD::Float2 pixelOffset);
