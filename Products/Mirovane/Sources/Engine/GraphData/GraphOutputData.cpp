/*
 * Keeps one output's place in its group, its correction spans and its painted identifier picture.
 * The constructor joins the parent group and, given a root, builds one correction copy per span of
 * the model; messages and model syncs are then passed on to those spans. The group's map and
 * parent_ refer to each other, so Destroy has to undo both sides before the id is cleared.
 */
#include "Engine/GraphData/GraphOutputData.h"

#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "GPU/Service/GPULayout.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"

GraphOutputData::GraphOutputData(const GraphDataInitParams& params, QoxOutput& output, GraphData* root,
                                 GraphOutputGroupData& parent, GPU::DisplaySettingsOutputPtr displayOutput,
                                 GPU::GPUAdapterOutput* adapterOutput, int adapterIndex, int adapterOutputIndex)
    : GraphDataObject(params),
      outputId_(output.GetId()),
      displayOutput_(std::move(displayOutput)),
      adapterOutput_(adapterOutput),
      adapterIndex_(adapterIndex),
      adapterOutputIndex_(adapterOutputIndex),
      model_(&output),
      root_(root)
{
    SetParent(&parent);
    if (root_) {
        // The correction copies need the root, so without one the list stays empty and span
        // lookups return null.
        for (QoxSpanElement* span : output.GetSpanElements())
            spans_.push_back(MakeGraphData<GraphSEGCData>(params, *root_, this, span));
    }
}

GraphOutputData::~GraphOutputData()
{
    Destroy();
    // The spans are this object's alone and go with it.
    for (auto& span : spans_)
        span->Destroy();
}

void GraphOutputData::DispatchMessage(ThreadMessage* message)
{
    for (auto& span : spans_)
        span->DispatchMessage(message);
}

void GraphOutputData::SyncWithModel()
{
    for (auto& span : spans_)
        span->SyncVirtualScreen();
}

GraphSEGCData* GraphOutputData::GetGeometricCorrectionData(Qoxuid spanId) const
{
    for (const auto& span : spans_) {
        if (span->GetId() == spanId)
            return span.get();
    }
    return nullptr;
}

void GraphOutputData::Destroy()
{
    // The local pointer keeps the group alive while RemoveOutput calls back into
    // SetParent(nullptr), which clears parent_. The group finds its entry by GetId(), so outputId_
    // must stay intact until this is done. A second Destroy finds no parent and skips the block.
    if (parent_) {
        boost::intrusive_ptr<GraphOutputGroupData> parent = parent_;
        parent->RemoveOutput(*this);
        parent_.reset();
    }
    identifier_ = QImage();
    identifierTexture_.reset();
    displayOutput_.reset();
    outputId_ = Qoxuid(0);
}

void GraphOutputData::SetParent(GraphOutputGroupData* parent)
{
    parent_ = parent;
    if (parent)
        parent->AddOutput(*this);
}

void GraphOutputData::ConstructIdentifierTexture()
{
    const int w = displayOutput_ ? displayOutput_->width_ : 0;
    const int h = displayOutput_ ? displayOutput_->height_ : 0;
    const Zel::Vector2D<int> size{w, h};
    const Zel::Vector2D<int> indices{adapterIndex_, adapterOutputIndex_};
    // Where upload is possible, a picture without a texture counts as not made, so a failed upload
    // is painted and tried again on the next call. A change of size or of either index, such as
    // 1920 x 1080 to 1280 x 720, also forces a repaint.
    const bool made = !identifier_.isNull() && (identifierTexture_ || !canUpload());
    if (made && size == identifierSize_ && indices == identifierIndices_)
        return;
    identifierSize_ = size;
    identifierIndices_ = indices;
    ++identifierBuilds_;
    QString name;
    if (adapterOutput_)
        name = QString::fromWCharArray(adapterOutput_->displayName.data());
    identifier_ = GraphPictures::PaintIdentifier(w, h, adapterIndex_, adapterOutputIndex_, name, bool(displayOutput_),
                                                 adapterOutput_ != nullptr);
    if (!canUpload())
        return;
    identifierTexture_.reset();
    identifierTexture_ = uploadPicture(identifier_, GPU::FORMAT_R8G8B8A8_UNORM);
    if (!identifierTexture_)
        ZEL_LOG_INFO("GrapuOutputData: Failed to create Identifier texture!");
}

Zel::Vector2D<int> GraphOutputData::GetSpanResolution() const
{
    return model_ ? model_->GetSpanResolution() : Zel::Vector2D<int>{0, 0};
}

bool GraphOutputData::AnimatePatternTexture() const { return parent_ && parent_->AnimatePattern(); }

const QImage* GraphOutputData::GetPatternPicture() const { return parent_ ? &parent_->GetPatternPicture() : nullptr; }

bool GraphOutputData::IsSingleOutputInGroup() const { return !parent_ || parent_->GetOutputs().size() == 1; }
