#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Graph/Core/GraphCore.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"

class GraphData;
class GraphOutputData;
class GraphOutputGroupData;
class GraphVirtualScreenData;

// Draws one output group's surfaces, each with the host's picture of its
// render zone, into the group's render target, once a frame.
class GraphOutputGroupElement final : public GraphCoreElement {
public:
    GraphOutputGroupElement(const GraphCoreInitParams& params, GraphData& root, GraphOutputGroupData& group);

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double& /*time*/) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double& /*time*/) override {}

    GraphTexturePin& GetOutputPin() const { return *pin_; }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }

private:
    // What one surface draws with: consecutive surfaces that look alike
    // draw in one call, their triangles in the same order.
    struct SurfaceLook {
        const GraphVirtualScreenData* surface = nullptr;
        const std::shared_ptr<GPU::ShaderProgram>* program = nullptr;
        GPU::Texture2D* picture = nullptr;
        GPU::Texture2D* mask = nullptr;
        std::pair<uint32_t, uint32_t> pictureName{0, 0};
        std::pair<uint32_t, uint32_t> maskName{0, 0};
        float invertMask = 0.0f;
        Zel::Matrix4x4 texcoords;
        Zel::Vector2D<float> pictureSize{0.0f, 0.0f};
    };
    // The meshes of a run of alike surfaces in one vertex and index buffer,
    // kept while the meshes and their vertices stay.
    struct BatchMember {
        std::shared_ptr<GPU::GPUMesh> mesh;
        uint64_t firstVertex = 0;
        bool dynamic = false;
    };
    struct Batch {
        std::vector<BatchMember> meshes;
        std::shared_ptr<GPU::GPUMesh> mesh;
        uint64_t vertexCount = 0;
        uint64_t indexCount = 0;
    };

    static bool SameLook(const SurfaceLook& a, const SurfaceLook& b);
    void ApplyLook(const SurfaceLook& look);
    void DrawRun(size_t first, size_t end, size_t& batchIndex);
    bool Refill(Batch& batch, size_t first, size_t end);

    boost::intrusive_ptr<GraphData> root_;
    boost::intrusive_ptr<GraphOutputGroupData> group_;
    GPU::RendererPtr renderer_;
    boost::intrusive_ptr<GraphTexturePin> pin_;
    std::vector<SurfaceLook> looks_;
    std::vector<Batch> batches_;
    bool seen_ = true;
};

// Copies its span of the group's picture into its display's swap chain,
// through each span element's warp mesh, soft edges and colour correction.
class GraphOutputElement final : public GraphCoreElement {
public:
    GraphOutputElement(const GraphCoreInitParams& params, GraphData& root, GraphOutputData& output);

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double& /*time*/) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double& /*time*/) override {}
    bool IsTerminal() const override { return true; }

    GraphTexturePin& GetInputPin() const { return *pin_; }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }

private:
    boost::intrusive_ptr<GraphData> root_;
    boost::intrusive_ptr<GraphOutputData> output_;
    GPU::RendererPtr renderer_;
    boost::intrusive_ptr<GraphTexturePin> pin_;
    bool seen_ = true;
};

// The library's render graph: a group element per output group with
// outputs, an output element per output, built once from the graph data.
class Graph final : public GraphCore {
public:
    explicit Graph(const GraphCoreInitParams& params) : GraphCore(params) {}

    int32_t Init(GraphData& data);
    void Destroy() override;
    void ProcessFrame(const double& time) override { GraphCore::ProcessFrame(time); }

    const std::map<Qoxuid, boost::intrusive_ptr<GraphOutputGroupElement>>& GetGroupElements() const
    {
        return groups_;
    }
    const std::map<Qoxuid, boost::intrusive_ptr<GraphOutputElement>>& GetOutputElements() const { return outputs_; }

private:
    void ReconstructGraph(GraphData& data);

    boost::intrusive_ptr<GraphData> data_;
    std::map<Qoxuid, boost::intrusive_ptr<GraphOutputGroupElement>> groups_;
    std::map<Qoxuid, boost::intrusive_ptr<GraphOutputElement>> outputs_;
};
