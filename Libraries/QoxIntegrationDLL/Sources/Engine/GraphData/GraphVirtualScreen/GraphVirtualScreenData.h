/*
 * Carries a surface's state from the model to the drawing code. SyncVirtualScreen copies
 * visibility, mask settings and render zone into plain fields, and their getters return those
 * copies, so a model change shows only after the next sync. Meshes and textures are handed out as
 * borrowed pointers and may be null.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/GraphData/GraphDataObject.h"
#include "GPU/Renderer/Texture.h"
#include "Model/IDService.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace AweSome {
class MeshGrid;
class MeshTriangles;
} // namespace AweSome

class GraphData;
class GraphOutputGroupData;
class QoxSourceController;

// The drawing data of one surface's output side: its mesh, its mask and the
// host's picture of its render zone (the id of its sampling side).
class GraphVirtualScreenData final : public GraphDataObject {
public:
    GraphVirtualScreenData(const GraphDataInitParams& params, GraphData& root, GraphOutputGroupData& group,
                           QoxVirtualScreen& surface);
    // Defined where the mesh types are complete, since the unique_ptr members cannot delete types
    // that are only forward declared.
    ~GraphVirtualScreenData() override;

    void Destroy() override;
    void SyncVirtualScreen();
    void SyncVirtualScreenMask();
    // Deletes both meshes; the next sync rebuilds every aspect.
    void GeometryDestroy();

    // Null without a controller, which can happen even while IsMaskEnabled is true, if the source
    // failed to give one.
    GPU::Texture2D* GetMaskTexture() const;
    // Takes its own reference; null drops the picture.
    void SetSamplingTexture(GPU::Texture2D* texture);
    GPU::Texture2D* GetSamplingTexture() const { return samplingTexture_.get(); }

    Qoxuid GetId() const { return id_; }
    Qoxuid GetRenderZoneId() const { return renderZoneId_; }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }
    bool IsRemoved() const { return removed_; }
    bool IsVisible() const { return visible_; }
    bool IsMaskEnabled() const { return maskEnabled_; }
    bool IsMaskInverted() const { return maskInverted_; }
    int32_t GetMaskMode() const { return maskMode_; }
    const SQoxVirtualScreenSamplingRenderZoneInfo& GetRenderZoneInfo() const { return renderZone_; }
    AweSome::MeshGrid* GetGridMesh() const { return gridMesh_.get(); }
    AweSome::MeshTriangles* GetTriangleMesh() const { return triangleMesh_.get(); }

private:
    void syncMesh();

    Qoxuid id_;
    Qoxuid renderZoneId_;
    Qoxuid groupId_;
    // Keeps the model's surface alive until Destroy; the syncs read from it.
    ModelHold<QoxVirtualScreen> surface_;
    // Fixed at construction, whereas the geometry type is read again in each sync.
    EGRAPHVIRTSCREENTYPE kind_;
    EVIRTSCREENTGEOMTYPE geometryType_;
    bool seen_ = true;
    bool removed_ = false;
    bool visible_ = true;
    // The last revision applied; it starts at 0, so a model revision of 0 counts as already taken
    // over and the defaults stay.
    int32_t renderZoneRevision_ = 0;
    SQoxVirtualScreenSamplingRenderZoneInfo renderZone_{};
    int32_t maskRevision_ = 0;
    bool maskEnabled_ = false;
    bool maskInverted_ = false;
    int32_t maskMode_ = 0;
    // A counted reference held by hand: whoever replaces or clears it must call Release once.
    QoxSourceController* maskController_ = nullptr;
    boost::intrusive_ptr<GraphOutputGroupData> group_;
    boost::intrusive_ptr<GraphData> root_;
    // Set from outside through SetSamplingTexture; syncs and GeometryDestroy leave it alone, and
    // Destroy drops it.
    boost::intrusive_ptr<GPU::Texture2D> samplingTexture_;
    // Serves rectangles, rotated rectangles and grids alike; triangles use the other mesh.
    std::unique_ptr<AweSome::MeshGrid> gridMesh_;
    std::unique_ptr<AweSome::MeshTriangles> triangleMesh_;
};
