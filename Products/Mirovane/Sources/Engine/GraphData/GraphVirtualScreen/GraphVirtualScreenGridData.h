#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Engine/GraphData/GraphDataObject.h"
#include "GPU/Vertices.h"
#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace AweSome {
class MeshLineSimple;
class MeshSprites;
}

class GraphData;
class GraphVirtualScreenCommonData;
class ThreadMessage;

// The editing aids of a warp grid: its control points and ghost points, at
// the editor's scale and (with full-screen editing) at the output's. Works
// only while its owner's model object has the warp-grid geometry.
class GraphVirtualScreenGridData : public GraphDataObject {
public:
    // The group pixel is the owner's, read at every rebuild.
    GraphVirtualScreenGridData(const GraphDataInitParams& params, GraphData& root,
                               const Zel::Vector2D<float>& groupPixel);
    ~GraphVirtualScreenGridData() override;
    GraphVirtualScreenGridData(const GraphVirtualScreenGridData&) = delete;
    GraphVirtualScreenGridData& operator=(const GraphVirtualScreenGridData&) = delete;

    bool Init(GraphVirtualScreenCommonData& owner);
    void SyncVirtualScreen();
    void DispatchMessage(ThreadMessage* message);
    void RegenerateEditorObjects();
    void Destroy() override;

    const SWGridObjectCoreData& GetCoreData() const { return *core_; }
    const std::vector<GPU::VERTEX_3P2T>& GetGhostPoints() const { return ghostPoints_; }
    unsigned GetSegmentLineCount() const { return segmentLines_; }
    const Zel::Vector2D<int>& GetMeshVertexCounts() const { return meshCounts_; }
    AweSome::MeshSprites* GetEditorControlPoints() const { return pointsEditor_.get(); }
    AweSome::MeshSprites* GetOutputControlPoints() const { return pointsOutput_.get(); }
    AweSome::MeshSprites* GetEditorGhostPoints() const { return ghostsEditor_.get(); }
    AweSome::MeshSprites* GetOutputGhostPoints() const { return ghostsOutput_.get(); }
    AweSome::MeshLineSimple* GetEditorSegments() const { return segmentsEditor_.get(); }
    AweSome::MeshLineSimple* GetOutputSegments() const { return segmentsOutput_.get(); }
    AweSome::MeshLineSimple* GetOutputEdgeLines() const { return edgesOutput_.get(); }
    // The oriented box at the editor's scale: its four edges and the up tick
    // (the last line), and its nine handles.
    AweSome::MeshLineSimple* GetBoxOutline() const { return boxOutline_.get(); }
    AweSome::MeshSprites* GetBoxHandles() const { return boxHandles_.get(); }

private:
    class SWGridObject* grid() const;
    Zel::Vector2D<float> editorPixel() const;
    void regenerateControlPoints();
    void regenerateGhostPoints();
    void regenerateSegments();
    void regenerateBox();
    void drawSegments(std::unique_ptr<AweSome::MeshLineSimple>& border, std::unique_ptr<AweSome::MeshLineSimple>* edges,
                      Zel::Vector2D<float> a, bool thick);

    GraphVirtualScreenCommonData* owner_ = nullptr;
    ModelHold<QoxVirtualScreen> model_;
    std::unique_ptr<SWGridObjectCoreData> core_;
    unsigned segmentLines_ = 0;
    Zel::Vector2D<int> meshCounts_{0, 0};
    std::vector<GPU::VERTEX_3P2T> ghostPoints_;
    GraphData* root_;
    const Zel::Vector2D<float>* groupPixel_;
    std::unique_ptr<AweSome::MeshSprites> pointsEditor_;
    std::unique_ptr<AweSome::MeshSprites> pointsOutput_;
    std::unique_ptr<AweSome::MeshSprites> ghostsEditor_;
    std::unique_ptr<AweSome::MeshSprites> ghostsOutput_;
    std::unique_ptr<AweSome::MeshLineSimple> segmentsEditor_;
    std::unique_ptr<AweSome::MeshLineSimple> segmentsOutput_;
    std::unique_ptr<AweSome::MeshLineSimple> edgesOutput_;
    Zel::Vector2D<float> gridCentre_{0.0f, 0.0f};
    // Corners and edge midpoints of the oriented box, alternating from the
    // first corner.
    std::array<Zel::Vector3D<float>, 8> boxPoints_{};
    std::unique_ptr<AweSome::MeshLineSimple> boxOutline_;
    std::unique_ptr<AweSome::MeshSprites> boxHandles_;
};
