#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Graph/XevPassThroughElement.h"

namespace GPU_OLD {
class Cube;
class GPUGrid;
class GPUSurface;
class GraphicalObject;
class Mapping;
class Renderer;
class SymetricSphere;
class Texture2D;
} // namespace GPU_OLD

// Places the layer in space (position, rotation, size, shapes, tiling,
// keystone) through a perspective camera into a target of the layer's output
// size; with its neutral settings the picture passes unchanged.
class XevMappingElement : public XevPassThroughElement {
public:
    static constexpr int32_t kGridCells = 30;

    XevMappingElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevMappingElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& startTime) override;
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override;
    bool IsPassThrough() const override;
    // As decided before this frame.
    bool PassesThisFrame() const noexcept { return passThrough_; }

    // The tiling program and the light every mapping element shares, per
    // engine run; false when a GPU of level 2 or more has no tiling program.
    static bool InitSharedResources(GPU_OLD::Renderer* renderer);
    static void ReleaseSharedResources();

    // For checks: the angles in half turns and the keystone grid's mesh uploads.
    std::array<float, 3> GetAngles() const noexcept { return angle_; }
    int GetGridUploads() const noexcept { return gridUploads_; }
    const GPU_OLD::GPUGrid* GetKeystoneGrid() const noexcept { return grid_.get(); }

    // z' of the depth rule: k * z in front, a fast recession behind.
    static float Depth(float z, float k) noexcept;

private:
    void ReadLayer();
    void UpdateKeystoneGrid();
    void Draw(GPU_OLD::Texture2D* input, GPU_OLD::Texture2D* target);

    GPU_OLD::Renderer* renderer_ = nullptr;
    std::unique_ptr<GPU_OLD::Mapping> solidMapping_;
    std::unique_ptr<GPU_OLD::Mapping> gridMapping_;
    std::unique_ptr<GPU_OLD::SymetricSphere> sphere_;
    std::unique_ptr<GPU_OLD::Cube> cube_;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    std::unique_ptr<GPU_OLD::GPUGrid> grid_;
    std::array<float, 3> position_{};
    std::array<float, 3> size_{1.0F, 1.0F, 1.0F};
    std::array<float, 3> angle_{};
    std::array<float, 3> speed_{};
    std::array<uint8_t, 3> rotationMode_{};
    double frameTime_ = 0.0;
    float previousFrameTime_ = 0.0F;
    float tiling_ = 1.0F;
    std::vector<float> restPositions_;
    std::vector<float> restTexCoords_;
    std::array<float, 8> cachedCorners_{};
    uint8_t cachedKeystoneMode_ = 0;
    bool cacheValid_ = false;
    uint8_t keystoneMode_ = 0;
    // X1..X4, then Y1..Y4.
    std::array<float, 8> corners_{};
    uint8_t shape_ = 0;
    float aspect_ = 1.0F;
    bool passThrough_ = true;
    int gridUploads_ = 0;
};
