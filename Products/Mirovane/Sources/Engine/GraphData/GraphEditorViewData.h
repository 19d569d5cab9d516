/*
 * Declares a base view that owns zoom, projection and render targets, and three derived views that
 * add a current selection. SyncWithModel loads a view from its model editor, and DispatchMessage
 * keeps it current from then on. When the area changes, the base calls back through
 * rebuildSelectionMeshes so that derived views can resize their selection meshes. Getters that
 * return plain pointers lend them: the view keeps ownership and may drop the object at the next
 * selection, regeneration or Destroy.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"
#include "Engine/ThreadMessage/Messages/EditorRecords.h"
#include "Engine/ThreadMessage/ThreadMessage.h"
#include "GPU/DisplaySettings.h"
#include "GPU/Renderer/Texture.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/QoxCoordinateConvertor.h"

namespace AweSome {
class MeshLineSimple;
class MeshSprites;
}

class GraphData;
class GraphOutputGroupData;
class QoxEditor;
class QoxGeometricCorrectionEditor;
class QoxOutputEditor;
class QoxSamplingEditor;
class GraphVirtualScreenData;
class ThreadMessageQueue;

// What one editor view of the engine keeps: its view of the content (zoom,
// pan, size), the projection and pixel size that follow from it, and the
// view's render targets.
class GraphEditorViewData : public GraphDataObject, public ThreadMessageDispatcher {
public:
    GraphEditorViewData(const GraphDataInitParams& params, GraphData& root, uint32_t editorId,
                        GPU::DisplaySettingsOutputPtr displayOutput, ETHM_CATEGORY category);
    // The view of the model's editor: the root's display-settings output of
    // the editor's view, none while the editor has no view.
    static GPU::DisplaySettingsOutputPtr ViewOf(const GPU::DisplaySettingsPtr& settings, const QoxEditor* editor);
    ~GraphEditorViewData() override;
    GraphEditorViewData(const GraphEditorViewData&) = delete;
    GraphEditorViewData& operator=(const GraphEditorViewData&) = delete;

    // Overrides release their own members and then call the base version. A second call finds only
    // empty pointers and changes nothing.
    void Destroy() override;
    void RegisterToMessageQueue(ThreadMessageQueue& queue);
    void UnregisterToMessageQueue(ThreadMessageQueue& queue);
    // True while a zoom or pan animation moves the view.
    bool ProcessFrame(double now, double elapsed);
    void RegenMultiSampledData();
    // Drops both targets until the next regeneration: the view is drawn
    // straight into its swap chain.
    void DisableMultiSampling();

    uint32_t GetEditorId() const { return editorId_; }
    // Column-major 4 x 4, identity-space window to device coordinates.
    const std::array<float, 16>& GetProjection() const { return projection_; }
    // One view pixel in identity units.
    const Zel::Vector2D<float>& GetOnePixel() const { return onePixel_; }
    const QoxCoordinateConvertor& GetConverter() const { return converter_; }
    // Null while multisampling is off, after a failed creation, or before the view has a display
    // output and renderer.
    GPU::RenderTarget2D* GetMultiSampledTarget() const { return multiSampledTarget_.get(); }
    GPU::RenderTarget2D* GetResolveTarget() const { return resolveTarget_.get(); }
    const GPU::DisplaySettingsOutputPtr& GetDisplayOutput() const { return displayOutput_; }
    // In pixels; 0 x 0 without a display output, so divisors and texture sizes need a lower bound
    // of 1.
    Zel::Vector2D<float> GetViewSize() const;

    // Set when a view-space message changed the zoom; the root clears it
    // and has the groups rebuild their editor aids.
    bool viewChanged = false;

protected:
    // Messages every view answers; true when handled.
    bool dispatchCommon(ThreadMessage* message);
    // To be called after a change of view size, zoom settings or pixel dimensions. Does nothing
    // without a display output.
    void recalcEditorArea();
    void rebuildProjection();
    // True when the groups' editor aids have to be rebuilt.
    bool applyEditorSpace(const QoxEditorSpaceSettings& settings);
    // Rebuilds the stored selection box's meshes (output and sampling views).
    virtual void rebuildSelectionMeshes() {}

    // Not owned; used for options and for finding groups by id.
    GraphData* root_;
    uint32_t editorId_;
    ETHM_CATEGORY category_;
    GPU::DisplaySettingsOutputPtr displayOutput_;
    QoxCoordinateConvertor converter_;
    std::array<float, 16> projection_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Zero until the first recalcEditorArea with a display output. Its y follows the direction of
    // the view rectangle and can be negative.
    Zel::Vector2D<float> onePixel_{0.0f, 0.0f};
    // Filled and emptied together with resolveTarget_; recalcEditorArea checks only this one for
    // its size.
    boost::intrusive_ptr<GPU::RenderTarget2D> multiSampledTarget_;
    boost::intrusive_ptr<GPU::RenderTarget2D> resolveTarget_;
};

// The output view follows one group, whose size sets the pixel dimensions. It draws a rubber band
// and a selection box that can be rotated.
class GraphOutputEditorData : public GraphEditorViewData {
public:
    GraphOutputEditorData(const GraphDataInitParams& params, GraphData& root, QoxOutputEditor* editor,
                          GPU::DisplaySettingsOutputPtr display);
    void Destroy() override;
    void SyncWithModel();
    void DispatchMessage(ThreadMessage* message) override;
    void setCurrentOutputGroup(Qoxuid id);
    void setRubberBand(const SRubberBand& band);
    void setSelectionAABB(const SRubberBand& box);

    GraphOutputGroupData* GetCurrentGroup() const { return group_.get(); }
    const SRubberBand& GetRubberBand() const { return rubberBand_; }
    const SRubberBand& GetSelectionBox() const { return selectionBox_; }
    // Null until the first active band. The mesh stays after the band ends, so the band's active
    // flag, not this pointer, tells whether there is something to draw.
    AweSome::MeshLineSimple* GetRubberBandOutline() const { return bandOutline_.get(); }
    AweSome::MeshLineSimple* GetRubberBandOutputOutline() const { return bandOutputOutline_.get(); }
    AweSome::MeshSprites* GetRubberBandFill() const { return bandFill_.get(); }
    AweSome::MeshLineSimple* GetSelectionBoxOutline() const { return boxOutline_.get(); }
    AweSome::MeshSprites* GetSelectionBoxHandles() const { return boxHandles_.get(); }

protected:
    void rebuildSelectionMeshes() override { rebuildSelectionBox(); }

private:
    void rebuildSelectionBox();

    // Not owned and may be null, in which case SyncWithModel leaves the view as it is.
    QoxOutputEditor* editor_;
    std::unique_ptr<AweSome::MeshLineSimple> bandOutline_;
    std::unique_ptr<AweSome::MeshLineSimple> bandOutputOutline_;
    std::unique_ptr<AweSome::MeshSprites> bandFill_;
    std::unique_ptr<AweSome::MeshLineSimple> boxOutline_;
    std::unique_ptr<AweSome::MeshSprites> boxHandles_;
    // The counted reference keeps the group alive while it is current.
    boost::intrusive_ptr<GraphOutputGroupData> group_;
    SRubberBand rubberBand_;
    SRubberBand selectionBox_;
};

// The sampling view follows a group with one sampling screen and, optionally, one output screen.
// Its pixel dimensions come from the canvas or, in crop mode, from the group's canvas size.
class GraphSamplingEditorData : public GraphEditorViewData {
public:
    GraphSamplingEditorData(const GraphDataInitParams& params, GraphData& root, QoxSamplingEditor* editor,
                            GPU::DisplaySettingsOutputPtr display);
    void Destroy() override;
    void SyncWithModel();
    void SyncSelectionWithModel();
    void DispatchMessage(ThreadMessage* message) override;
    void setCurrentSamplingVirtualScreen(Qoxuid groupId, Qoxuid samplingId, Qoxuid outputId);
    // To be called when the crop option changes, as the option decides which of the two sizes the
    // converter gets.
    void SamplingEditorModeChange();
    void setSelectionAABB(const SRubberBand& box);
    AweSome::MeshLineSimple* GetSelectionBoxOutline() const { return boxOutline_.get(); }
    AweSome::MeshSprites* GetSelectionBoxHandles() const { return boxHandles_.get(); }

    GraphOutputGroupData* GetCurrentGroup() const { return group_.get(); }
    GraphVirtualScreenData* GetCurrentSampling() const { return sampling_.get(); }
    // The screen that was current before the last selection; null after the selection was cleared.
    GraphVirtualScreenData* GetPreviousSampling() const { return previousSampling_.get(); }
    GraphVirtualScreenData* GetCurrentOutput() const { return output_.get(); }
    bool IsShowingAllSurfaces() const { return showAll_; }
    const SRubberBand& GetSelectionBox() const { return selectionBox_; }
    const Zel::Vector2D<int>& GetCanvasPixels() const { return canvasPixels_; }

protected:
    // Passes the stored box to its own setter. That works because the setter assigns first and
    // then reads centre and half size from the member.
    void rebuildSelectionMeshes() override { setSelectionAABB(selectionBox_); }

private:
    void updateSamplingPixelDimensions();

    QoxSamplingEditor* editor_;
    std::unique_ptr<AweSome::MeshLineSimple> boxOutline_;
    std::unique_ptr<AweSome::MeshSprites> boxHandles_;
    boost::intrusive_ptr<GraphOutputGroupData> group_;
    boost::intrusive_ptr<GraphVirtualScreenData> sampling_;
    boost::intrusive_ptr<GraphVirtualScreenData> previousSampling_;
    boost::intrusive_ptr<GraphVirtualScreenData> output_;
    SRubberBand selectionBox_;
    // Starts at 1 x 1, like cropPixels_, so the converter is not given an empty pixel space before
    // the first sync or canvas message.
    Zel::Vector2D<int> canvasPixels_{1, 1};
    Zel::Vector2D<float> cropPixels_{1.0f, 1.0f};
    bool showAll_ = false;
};

// The geometric correction view is tied to one span of one output in a group. It keeps no
// selection meshes, and recalcEditorArea skips that step for its category.
class GraphGeomCorrectionEditorData : public GraphEditorViewData {
public:
    GraphGeomCorrectionEditorData(const GraphDataInitParams& params, GraphData& root,
                                  QoxGeometricCorrectionEditor* editor, GPU::DisplaySettingsOutputPtr display);
    void Destroy() override;
    void SyncWithModel();
    void DispatchMessage(ThreadMessage* message) override;
    void setCurrentOutputSelection(Qoxuid groupId, Qoxuid outputId, Qoxuid spanId);

    GraphOutputGroupData* GetCurrentGroup() const { return group_.get(); }
    Qoxuid GetOutputId() const { return outputId_; }
    // Looked up on each call and not stored; null without a current group.
    class GraphSEGCData* GetCurrentGeometricCorrectionData() const;
    Qoxuid GetSpanId() const { return spanId_; }

private:
    QoxGeometricCorrectionEditor* editor_;
    boost::intrusive_ptr<GraphOutputGroupData> group_;
    // Together with spanId_ this is the key into group_; both go back to default ids when the
    // group is not found.
    Qoxuid outputId_;
    Qoxuid spanId_;
};
