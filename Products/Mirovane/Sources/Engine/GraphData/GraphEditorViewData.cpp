#include "Engine/GraphData/GraphEditorViewData.h"

#include <algorithm>

#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/ThreadMessageQueue.h"
#include "Log/ZelLog.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxSamplingEditor.h"

GraphEditorViewData::GraphEditorViewData(const GraphDataInitParams& params, GraphData& root, uint32_t editorId,
                                         GPU::DisplaySettingsOutputPtr displayOutput, ETHM_CATEGORY category)
    : GraphDataObject(params), root_(&root), editorId_(editorId), category_(category),
      displayOutput_(std::move(displayOutput))
{
}

GPU::DisplaySettingsOutputPtr GraphEditorViewData::ViewOf(const GPU::DisplaySettingsPtr& settings,
                                                          const QoxEditor* editor)
{
    if (!settings || !editor || !editor->GetView())
        return nullptr;
    return settings->GetDisplaySettingsOutputWithSameUniqueId(*editor->GetView());
}

GraphEditorViewData::~GraphEditorViewData() { GraphEditorViewData::Destroy(); }

void GraphEditorViewData::Destroy()
{
    displayOutput_.reset();
    multiSampledTarget_.reset();
    resolveTarget_.reset();
}

void GraphEditorViewData::RegisterToMessageQueue(ThreadMessageQueue& queue)
{
    queue.AddMessageDispatcher(category_, *this);
}

void GraphEditorViewData::UnregisterToMessageQueue(ThreadMessageQueue& queue) { queue.RemoveMessageDispatcher(*this); }

Zel::Vector2D<float> GraphEditorViewData::GetViewSize() const
{
    if (!displayOutput_)
        return {0.0f, 0.0f};
    return {static_cast<float>(displayOutput_->width_), static_cast<float>(displayOutput_->height_)};
}

void GraphEditorViewData::ProcessFrame(double, double elapsed)
{
    if (converter_.Trigger(static_cast<float>(elapsed)))
        rebuildProjection();
}

void GraphEditorViewData::rebuildProjection()
{
    const auto& v = converter_.GetViewRectangle();
    projection_ = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    projection_[0] = 2.0f / (v.right - v.left);
    projection_[5] = 2.0f / (v.top - v.bottom);
    projection_[10] = 1.0f;
    projection_[12] = -(v.right + v.left) / (v.right - v.left);
    projection_[13] = -(v.top + v.bottom) / (v.top - v.bottom);
    projection_[14] = 0.0f;
    projection_[15] = 1.0f;
}

void GraphEditorViewData::recalcEditorArea()
{
    if (!displayOutput_)
        return;
    const Zel::Vector2D<float> view = GetViewSize();
    converter_.SetEditorSpaceDimensions(view);
    rebuildProjection();
    const auto& v = converter_.GetViewRectangle();
    onePixel_ = {(v.right - v.left) / std::max(view.x, 1.0f), (v.top - v.bottom) / std::max(view.y, 1.0f)};
    if (root_->options.multiSampled) {
        const bool sizeDiffers = !multiSampledTarget_ ||
                                 multiSampledTarget_->GetDesc().width != uint32_t(std::max(view.x, 1.0f)) ||
                                 multiSampledTarget_->GetDesc().height != uint32_t(std::max(view.y, 1.0f));
        if (sizeDiffers)
            RegenMultiSampledData();
    } else {
        multiSampledTarget_.reset();
        resolveTarget_.reset();
    }
}

void GraphEditorViewData::RegenMultiSampledData()
{
    if (!root_->options.multiSampled || !renderer_ || !displayOutput_) {
        multiSampledTarget_.reset();
        resolveTarget_.reset();
        return;
    }
    const Zel::Vector2D<float> view = GetViewSize();
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = uint32_t(std::max(view.x, 1.0f));
    desc.height = uint32_t(std::max(view.y, 1.0f));
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    desc.multisampled = 1;
    multiSampledTarget_.reset();
    GPU::RenderTarget2D* target = nullptr;
    bool failed = renderer_->CreateRenderTarget(desc, &target) < 0 || !target;
    if (!failed) {
        multiSampledTarget_.reset(target, false);
        desc.multisampled = 0;
        resolveTarget_.reset();
        target = nullptr;
        failed = renderer_->CreateRenderTarget(desc, &target) < 0 || !target;
        if (!failed)
            resolveTarget_.reset(target, false);
    }
    if (failed) {
        if (category_ == ETHM_CATEGORY_GEOMCORRECTION)
            ZEL_LOG_INFO("GraphGeomCorrectionEditorData: Failed to create rendertarget of size %d x %d",
                         int(desc.width), int(desc.height));
        else
            ZEL_LOG_INFO("GraphOutputEditorData: Failed to create rendertarget of size %d x %d", int(desc.width),
                         int(desc.height));
        multiSampledTarget_.reset();
        resolveTarget_.reset();
    }
}

bool GraphEditorViewData::applyEditorSpace(const QoxEditorSpaceSettings& settings)
{
    const QoxEditorSpaceSettings& now = converter_.GetEditorSpaceSettings();
    const bool zoomChanged = settings.zoom != now.zoom;
    const bool extentChanged = settings.scaleX != now.scaleX || settings.scaleY != now.scaleY;
    converter_.SetEditorSpaceSettings(settings, root_->options.animations);
    recalcEditorArea();
    return zoomChanged || (extentChanged && category_ != ETHM_CATEGORY_OUTPUTEDITOR);
}

bool GraphEditorViewData::dispatchCommon(ThreadMessage* message)
{
    if (message->GetCategory() != ETHM_CATEGORY_GENERAL || message->GetType() != ETHM_GENERAL_OUTPUTUPDATE)
        return false;
    auto* update = static_cast<ThreadMessage_General_OutputUpdate*>(message);
    if (update->displaySettings) {
        if (!displayOutput_)
            displayOutput_ = update->displaySettings->clone();
        int width = update->displaySettings->width_;
        int height = update->displaySettings->height_;
        if (width <= 0 || height <= 0)
            width = height = 1;
        displayOutput_->width_ = width;
        displayOutput_->height_ = height;
    }
    recalcEditorArea();
    return true;
}

GraphOutputEditorData::GraphOutputEditorData(const GraphDataInitParams& params, GraphData& root,
                                             QoxOutputEditor* editor, GPU::DisplaySettingsOutputPtr display)
    : GraphEditorViewData(params, root, kEditorViewOutput, std::move(display), ETHM_CATEGORY_OUTPUTEDITOR),
      editor_(editor)
{
}

void GraphOutputEditorData::SyncWithModel()
{
    if (!editor_)
        return;
    QoxOutputGroup* current = editor_->GetCurrentOutputGroup();
    group_ = current ? root_->GetGroup(current->GetId()) : nullptr;
    converter_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
    if (group_)
        converter_.SetPixelSpaceDimensions(group_->GetSize());
    recalcEditorArea();
    rubberBand_ = editor_->GetRubberBand();
    selectionBox_ = editor_->GetSelectionAABB();
}

void GraphOutputEditorData::Destroy()
{
    group_.reset();
    GraphEditorViewData::Destroy();
}

void GraphOutputEditorData::setCurrentOutputGroup(Qoxuid id)
{
    if (group_ && group_->GetId() == id) {
        group_->OutputGroupSelected();
        return;
    }
    group_.reset();
    if (!id.IsValid())
        return;
    group_ = root_->GetGroup(id);
    if (group_)
        group_->OutputGroupSelected();
}

void GraphOutputEditorData::DispatchMessage(ThreadMessage* message)
{
    if (dispatchCommon(message))
        return;
    if (message->GetCategory() == ETHM_CATEGORY_GENERAL) {
        switch (message->GetType()) {
        case ETHM_GENERAL_RUBBERBAND:
            rubberBand_ = static_cast<ThreadMessage_General_RubberBand*>(message)->rubberBand;
            break;
        case ETHM_GENERAL_SELECTIONBOX:
            selectionBox_ = static_cast<ThreadMessage_General_RubberBand*>(message)->rubberBand;
            break;
        case ETHM_GENERAL_EDITORSPACE:
            viewChanged |= applyEditorSpace(static_cast<ThreadMessage_General_EditorSpace*>(message)->settings);
            break;
        default:
            break;
        }
        return;
    }
    if (message->GetCategory() == ETHM_CATEGORY_OUTPUTEDITOR) {
        setCurrentOutputGroup(static_cast<ThreadMessage_OutputEditor_General*>(message)->groupId);
        if (group_)
            converter_.SetPixelSpaceDimensions(group_->GetSize());
        recalcEditorArea();
        if (group_)
            group_->OutputEditorResize();
    }
}

GraphSamplingEditorData::GraphSamplingEditorData(const GraphDataInitParams& params, GraphData& root,
                                                 QoxSamplingEditor* editor, GPU::DisplaySettingsOutputPtr display)
    : GraphEditorViewData(params, root, kEditorViewSampling, std::move(display), ETHM_CATEGORY_SAMPLINGEDITOR),
      editor_(editor)
{
}

void GraphSamplingEditorData::SyncWithModel()
{
    if (!editor_)
        return;
    converter_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
    const Zel::Vector2D<float> pixels = editor_->GetPixelDimensions();
    canvasPixels_ = {static_cast<int>(pixels.x), static_cast<int>(pixels.y)};
    SyncSelectionWithModel();
    selectionBox_ = editor_->GetSelectionAABB();
}

void GraphSamplingEditorData::SyncSelectionWithModel()
{
    if (!editor_)
        return;
    setCurrentSamplingVirtualScreen(editor_->GetCurrentVirtualScreenSamplingGroupId(),
                                    editor_->GetCurrentVirtualScreenSamplingId(),
                                    editor_->GetCurrentVirtualScreenOutputId());
    updateSamplingPixelDimensions();
}

void GraphSamplingEditorData::Destroy()
{
    group_.reset();
    sampling_.reset();
    previousSampling_.reset();
    output_.reset();
    GraphEditorViewData::Destroy();
}

void GraphSamplingEditorData::setCurrentSamplingVirtualScreen(Qoxuid groupId, Qoxuid samplingId, Qoxuid outputId)
{
    previousSampling_ = sampling_;
    if (!groupId.IsValid() || !samplingId.IsValid()) {
        group_.reset();
        sampling_.reset();
        previousSampling_.reset();
        output_.reset();
        return;
    }
    group_ = root_->GetGroup(groupId);
    sampling_ = group_ ? group_->getVirtualScreenSampling(samplingId) : nullptr;
    output_ = group_ && outputId.IsValid() ? group_->getVirtualScreenOutput(outputId) : nullptr;
    cropPixels_ = group_ ? group_->GetCanvasSize() : Zel::Vector2D<float>{1.0f, 1.0f};
    updateSamplingPixelDimensions();
}

void GraphSamplingEditorData::updateSamplingPixelDimensions()
{
    const Zel::Vector2D<float> pixels =
        root_->options.cropMode ? cropPixels_
                                : Zel::Vector2D<float>{static_cast<float>(canvasPixels_.x), static_cast<float>(canvasPixels_.y)};
    if (pixels == converter_.GetPixelSpaceDimensions())
        return;
    converter_.SetPixelSpaceDimensions(pixels);
    recalcEditorArea();
}

void GraphSamplingEditorData::SamplingEditorModeChange()
{
    updateSamplingPixelDimensions();
    recalcEditorArea();
}

void GraphSamplingEditorData::DispatchMessage(ThreadMessage* message)
{
    if (dispatchCommon(message))
        return;
    switch (message->GetCategory()) {
    case ETHM_CATEGORY_GENERAL:
        if (message->GetType() == ETHM_GENERAL_SELECTIONBOX || message->GetType() == ETHM_GENERAL_RUBBERBAND)
            selectionBox_ = static_cast<ThreadMessage_General_RubberBand*>(message)->rubberBand;
        else if (message->GetType() == ETHM_GENERAL_EDITORSPACE)
            viewChanged |= applyEditorSpace(static_cast<ThreadMessage_General_EditorSpace*>(message)->settings);
        break;
    case ETHM_CATEGORY_SAMPLINGEDITOR:
        if (message->GetType() == 0) {
            auto* current = static_cast<ThreadMessage_SamplingEditor_General*>(message);
            setCurrentSamplingVirtualScreen(current->groupId, current->samplingSurfaceId, current->outputSurfaceId);
        } else if (message->GetType() == 1) {
            showAll_ = static_cast<ThreadMessage_SamplingEditor_ShowAllVS*>(message)->showAll;
        }
        break;
    case ETHM_CATEGORY_CANVAS: {
        auto* canvas = static_cast<ThreadMessage_Canvas_General*>(message);
        canvasPixels_ = {canvas->width, canvas->height};
        if (root_->options.cropMode)
            cropPixels_ = {static_cast<float>(canvas->width), static_cast<float>(canvas->height)};
        updateSamplingPixelDimensions();
        break;
    }
    default:
        break;
    }
}

GraphGeomCorrectionEditorData::GraphGeomCorrectionEditorData(const GraphDataInitParams& params, GraphData& root,
                                                             QoxGeometricCorrectionEditor* editor,
                                                             GPU::DisplaySettingsOutputPtr display)
    : GraphEditorViewData(params, root, kEditorViewGeomCorrection, std::move(display), ETHM_CATEGORY_GEOMCORRECTION),
      editor_(editor)
{
}

void GraphGeomCorrectionEditorData::SyncWithModel()
{
    if (!editor_)
        return;
    Qoxuid group, output, span;
    editor_->GetCurrentGeometryId(group, output, span);
    setCurrentOutputSelection(group, output, span);
    converter_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
}

void GraphGeomCorrectionEditorData::Destroy()
{
    group_.reset();
    GraphEditorViewData::Destroy();
}

void GraphGeomCorrectionEditorData::DisableMultiSampling()
{
    multiSampledTarget_.reset();
    resolveTarget_.reset();
}

void GraphGeomCorrectionEditorData::setCurrentOutputSelection(Qoxuid groupId, Qoxuid outputId, Qoxuid spanId)
{
    group_.reset();
    outputId_ = Qoxuid();
    spanId_ = Qoxuid();
    group_ = root_->GetGroup(groupId);
    if (!group_)
        return;
    outputId_ = outputId;
    spanId_ = spanId;
    if (GraphOutputData* output = group_->GetOutputData(outputId)) {
        const Zel::Vector2D<int> span = output->GetSpanResolution();
        converter_.SetPixelSpaceDimensions({static_cast<float>(span.x), static_cast<float>(span.y)});
    }
    recalcEditorArea();
    if (GraphSEGCData* correction = GetCurrentGeometricCorrectionData())
        correction->SyncVirtualScreen();
}

GraphSEGCData* GraphGeomCorrectionEditorData::GetCurrentGeometricCorrectionData() const
{
    return group_ ? group_->GetGeometricCorrectionData(outputId_, spanId_) : nullptr;
}

void GraphGeomCorrectionEditorData::DispatchMessage(ThreadMessage* message)
{
    if (dispatchCommon(message))
        return;
    if (message->GetCategory() == ETHM_CATEGORY_GENERAL && message->GetType() == ETHM_GENERAL_EDITORSPACE) {
        applyEditorSpace(static_cast<ThreadMessage_General_EditorSpace*>(message)->settings);
        return;
    }
    if (message->GetCategory() == ETHM_CATEGORY_GEOMCORRECTION && message->GetType() == ETHM_GEOMCORRECTION_EDITOR) {
        auto* current = static_cast<ThreadMessage_GeometricCorrectionEditor_General*>(message);
        setCurrentOutputSelection(current->groupId, current->outputId, current->correctionId);
    }
}
