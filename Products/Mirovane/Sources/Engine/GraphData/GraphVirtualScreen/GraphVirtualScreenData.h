/*
 * Keeps what is needed to draw and edit one side of a surface: holds on model objects, values
 * copied from them, and the pictures, textures and meshes derived from those values. The sync and
 * regenerate methods refresh this state, while the inline getters hand out what is stored and
 * trigger no work. Pointers from the getters are borrowed, and a rebuild may replace what they
 * point to, so fetch them again rather than keep them. Meshes belong to this object alone;
 * textures, the partner and the grid data are reference counted.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QImage>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenCommonData.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/QoxSource.h"

namespace AweSome {
class MeshGrid;
class MeshLineSimple;
class MeshSprites;
class MeshTriangles;
}

class GraphData;
class GraphOutputGroupData;
class GraphVirtualScreenGridData;
class ThreadMessage;

// The engine's copy of one side of a surface. It remembers the model's
// revision counters and rebuilds only the aspect whose counter moved.
class GraphVirtualScreenData : public GraphDataObject, public GraphVirtualScreenCommonData {
public:
    GraphVirtualScreenData(const GraphDataInitParams& params, GraphData& root, GraphOutputGroupData& group,
                           QoxVirtualScreen& surface);
    // Defined out of line because the unique_ptr members need the complete mesh types to delete
    // them, and this header only forward-declares those types.
    ~GraphVirtualScreenData() override;
    GraphVirtualScreenData(const GraphVirtualScreenData&) = delete;
    GraphVirtualScreenData& operator=(const GraphVirtualScreenData&) = delete;

    void Destroy() override;
    void SyncVirtualScreen();
    // A new geometry type: everything is rebuilt.
    void ReCreate();
    void SyncVirtualScreenMask();
    void SyncVirtualScreenRenderZone();
    void RegenerateEditorObjects();
    void SetSelected(const bool& selected);
    // True while the selection flash fades.
    bool ProcessFrame(double now, double elapsed);
    void DispatchMessage(ThreadMessage* message);
    // Stores a counted reference. Two surfaces set as each other's partner therefore keep each
    // other alive until one side is given null or another partner.
    void SetPartner(GraphVirtualScreenData* partner) { partner_ = partner; }
    // Takes a counted reference and drops the previous one, so the texture lives at least as long
    // as it is set here.
    void SetSamplingTexture(GPU::Texture2D* texture) { samplingTexture_ = texture; }
    // The mask controller's picture; null without a controller.
    GPU::Texture2D* GetMaskTexture() const;

    Qoxuid GetId() const { return surfaceId_; }
    Qoxuid GetGroupId() const { return groupId_; }
    EGRAPHVIRTSCREENTYPE GetVirtualScreenType() const override { return side_; }
    EVIRTSCREENTGEOMTYPE GetGeometryType() const { return geometryType_; }
    QoxVirtualScreen* GetVirtualScreen() const override { return surface_.get(); }
    GraphVirtualScreenData* GetPartner() const { return partner_.get(); }
    GPU::Texture2D* GetSamplingTexture() const { return samplingTexture_.get(); }
    bool IsSelected() const override { return selected_; }
    bool IsOnlySelected() const { return onlySelected_; }
    void SetOnlySelected(bool only) { onlySelected_ = only; }
    bool IsRemoved() const { return removed_; }
    void SetRemoved(bool removed) { removed_ = removed; }
    bool IsVisible() const { return visible_; }
    bool IsLocked() const { return locked_; }
    // The grid aids compare this with their handle indices: 0 to 7 are the box corners and edge
    // midpoints, 8 is the tick's handle. The initial -1 matches none of them, so no handle is
    // drawn as chosen.
    int GetSelectedCornerBox() const override { return selectedCornerBox_; }
    float GetSelectionFlash() const { return flash_; }
    const Zel::Vector2D<float>& GetBoxCentre() const { return boxCentre_; }
    const Zel::Vector2D<float>& GetBoxHalfSize() const { return boxHalf_; }
    const std::string& GetName() const { return name_; }
    bool IsMaskEnabled() const { return maskEnabled_; }
    bool IsMaskInverted() const { return maskInverted_; }
    EVSMASKMODE GetMaskMode() const { return maskMode_; }
    // Texture rectangle of the render zone: first corner (u, v), second (u, v).
    const float* GetRenderZoneRect() const { return zoneRect_; }
    // The name drawn in blue and in grey, ready to upload.
    const QImage& GetHighlightedNamePicture() const { return nameHighlighted_; }
    const QImage& GetPlainNamePicture() const { return namePlain_; }
    GPU::Texture2D* GetHighlightedNameTexture() const { return nameTextureHighlighted_.get(); }
    GPU::Texture2D* GetPlainNameTexture() const { return nameTexturePlain_.get(); }
    // The surface mesh (rectangles and grids), null for a triangle.
    AweSome::MeshGrid* GetStaticMesh() const override { return surfaceMesh_.get(); }
    GraphVirtualScreenGridData* GetGridData() const { return gridData_.get(); }
    AweSome::MeshTriangles* GetTriangleMesh() const { return triangleMesh_.get(); }
    int GetMeshCreations() const { return meshCreations_; }
    // The editing aids at the editor's scale and, with full-screen editing
    // on an output side, at the output's.
    AweSome::MeshLineSimple* GetEditorBorder() const { return editorBorder_.get(); }
    AweSome::MeshLineSimple* GetEditorOutline() const { return editorOutline_.get(); }
    AweSome::MeshLineSimple* GetOutputBorder() const { return outputBorder_.get(); }
    AweSome::MeshLineSimple* GetOutputEdgeLine() const { return outputEdge_.get(); }
    AweSome::MeshLineSimple* GetOutputOutline() const { return outputOutline_.get(); }
    AweSome::MeshSprites* GetEditorHandles() const { return editorHandles_.get(); }
    AweSome::MeshSprites* GetOutputHandles() const { return outputHandles_.get(); }
    AweSome::MeshSprites* GetEditorNameSprite() const { return editorNameSprite_.get(); }
    AweSome::MeshSprites* GetOutputNameSprite() const { return outputNameSprite_.get(); }
    // The sampling side's render zone over the whole viewport.
    AweSome::MeshSprites* GetRenderZoneSprite() const { return zoneSprite_.get(); }
    bool NameFitsInEditor() const { return nameFitsEditor_; }
    bool NameFitsOnOutput() const { return nameFitsOutput_; }

    // How often each aspect was rebuilt; the rebuild rules keep them low.
    struct Rebuilds {
        int names = 0;
        int masks = 0;
        int renderZones = 0;
        int editorAids = 0;
        int gridMessages = 0;
    };
    const Rebuilds& GetRebuilds() const { return rebuilds_; }

    // The group data's mark while it matches its copies against the model.
    bool present = true;

private:
    void geometryDestroy();
    void generateVSNameTexture();
    void syncMesh();
    void makeGridData();
    Zel::Vector2D<float> editorPixel() const;
    // Slot and fits are passed by reference, so the caller chooses which sprite is replaced and
    // which flag receives the result.
    void regenerateNameSprite(std::unique_ptr<AweSome::MeshSprites>& slot, Zel::Vector3D<float> centre,
                              Zel::Vector2D<float> half, float drop, bool& fits);

    boost::intrusive_ptr<GraphVirtualScreenData> partner_;
    Qoxuid surfaceId_;
    Qoxuid groupId_;
    ModelHold<QoxVirtualScreen> surface_;
    EGRAPHVIRTSCREENTYPE side_;
    EVIRTSCREENTGEOMTYPE geometryType_{};
    bool removed_ = false;
    bool selected_ = false;
    bool onlySelected_ = false;
    int selectedCornerBox_ = -1;
    bool visible_ = true;
    bool locked_ = false;
    float flash_ = 0.0f;
    // The box reaches from centre minus half size to centre plus half size; these defaults span -1
    // to 1 on both axes.
    Zel::Vector2D<float> boxCentre_{0.0f, 0.0f};
    Zel::Vector2D<float> boxHalf_{1.0f, 1.0f};
    std::string name_;
    // Name, render zone and mask each have their own remembered counter, so one aspect can be
    // brought up to date without touching the others. All three start at 0.
    int32_t nameRevision_ = 0;
    int32_t zoneRevision_ = 0;
    // The default covers the whole texture, from (0, 0) to (1, 1).
    float zoneRect_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int32_t maskRevision_ = 0;
    bool maskEnabled_ = false;
    bool maskInverted_ = false;
    EVSMASKMODE maskMode_ = VSMASKMODE_TRANSPARENT;
    ModelHold<QoxSourceController> maskController_;
    // Back references; the group data and the root outlive their surfaces.
    GraphOutputGroupData* group_;
    GraphData* root_;
    boost::intrusive_ptr<GPU::Texture2D> samplingTexture_;
    // The pictures are pixels in main memory and the textures below are separate objects, so a
    // redrawn picture has to be uploaded before it shows.
    QImage nameHighlighted_;
    QImage namePlain_;
    boost::intrusive_ptr<GPU::Texture2D> nameTextureHighlighted_;
    boost::intrusive_ptr<GPU::Texture2D> nameTexturePlain_;
    // The grid aids read this mesh's vertices through GetStaticMesh to trace curved segments. It
    // has to match the synced grid before those aids are regenerated, or the curves follow the old
    // shape.
    std::unique_ptr<AweSome::MeshGrid> surfaceMesh_;
    std::unique_ptr<AweSome::MeshTriangles> triangleMesh_;
    Zel::Vector2D<int> meshCounts_{0, 0};
    int meshCreations_ = 0;
    std::unique_ptr<AweSome::MeshLineSimple> editorBorder_;
    std::unique_ptr<AweSome::MeshLineSimple> editorOutline_;
    std::unique_ptr<AweSome::MeshLineSimple> outputBorder_;
    std::unique_ptr<AweSome::MeshLineSimple> outputEdge_;
    std::unique_ptr<AweSome::MeshLineSimple> outputOutline_;
    std::unique_ptr<AweSome::MeshSprites> editorHandles_;
    std::unique_ptr<AweSome::MeshSprites> outputHandles_;
    std::unique_ptr<AweSome::MeshSprites> editorNameSprite_;
    std::unique_ptr<AweSome::MeshSprites> outputNameSprite_;
    std::unique_ptr<AweSome::MeshSprites> zoneSprite_;
    // Grid data keeps a plain pointer to the owner passed to its Init. The counted reference here
    // does not extend the owner's life, so anyone else holding the grid data must not regenerate
    // it once the owner is gone.
    boost::intrusive_ptr<GraphVirtualScreenGridData> gridData_;
    bool nameFitsEditor_ = false;
    bool nameFitsOutput_ = false;
    Rebuilds rebuilds_;
};
