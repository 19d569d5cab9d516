/*
 * Turns the current input source into controllers and gives their textures to the sampling
 * surfaces. A media-server source gets one controller per seen zone, keyed by surface id, while
 * another source has a single controller that all the surfaces share, so at most one of the two
 * holders is filled. Init and each dispatched source message rebuild them through
 * ChangeVisualSource. ProcessFrame then hands out the textures frame by frame and tells the caller
 * whether a picture changed.
 */
#include "Engine/GraphData/GraphSourceData.h"

#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/ThreadMessageQueue.h"
#include "Log/ZelLog.h"
#include "Model/Pravion/QoxPravionSource.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/VisualSources/QoxSource.h"

GraphSourceData::GraphSourceData(GraphData& root, const GraphDataInitParams& params)
    : GraphDataObject(params), root_(&root)
{
}

GraphSourceData::~GraphSourceData() { destroyAllSourceControllers(); }

int32_t GraphSourceData::Init(QoxInputSourcePool* pool)
{
    pool_ = pool;
    // The pool has to be stored first, because this call asks it for the current source.
    ChangeVisualSource();
    return 0;
}

void GraphSourceData::RegisterToMessageQueue(ThreadMessageQueue& queue)
{
    queue.AddMessageDispatcher(ETHM_CATEGORY_SOURCE, *this);
}

void GraphSourceData::UnregisterToMessageQueue(ThreadMessageQueue& queue) { queue.RemoveMessageDispatcher(*this); }

void GraphSourceData::destroyAllSourceControllers()
{
    surfaceControllers_.clear();
    controller_.reset();
}

void GraphSourceData::ChangeVisualSource()
{
    destroyAllSourceControllers();
    // Cleared together with the controllers, so the return for a missing source leaves kind 0 and
    // nothing to show.
    sourceKind_ = 0;
    QoxSource* source = pool_ ? pool_->GetCurrentSource() : nullptr;
    if (!source)
        return;
    SSourceControllerParams params{renderer_, drawingRenderer_};
    if (source->GetType() == ESOURCE_TYPE_MEDIA_SERVER) {
        // Set before the zones are tried, so the kind stays media server even if no zone yields a
        // controller; the single-controller path sets it only on success.
        sourceKind_ = ESOURCE_TYPE_MEDIA_SERVER;
        const auto* live = dynamic_cast<const QoxPravionSource*>(source);
        if (!live)
            return;
        for (auto zone = live->GetVirtScreenSourceControllerBegin(); zone != live->GetVirtScreenSourceControllerEnd();
             ++zone) {
            if (!zone->second || !zone->second->IsSeen())
                continue;
            Qoxuid surfaceId;
            QoxSourceController* controller = live->GetVirtScreenSourceController(zone, params, surfaceId);
            if (!controller) {
                ZEL_LOG_INFO("Source: Failed to create sourcecontroller from source!");
                continue;
            }
            surfaceControllers_[surfaceId].adopt(controller);
        }
        return;
    }
    QoxSourceController* controller = source->GetSourceController(params);
    if (!controller) {
        ZEL_LOG_INFO("Source: Failed to create sourcecontroller from source!");
        return;
    }
    controller_.adopt(controller);
    sourceKind_ = source->GetType();
}

bool GraphSourceData::ProcessFrame(double, double)
{
    // A controller fills its own texture in place: a new picture shows in
    // its count, a texture made or dropped in the surface's pointer.
    bool changed = false;
    uint64_t pictures = 0;
    const auto show = [&](GraphVirtualScreenData& surface, GPU::Texture2D* texture) {
        // The comparison must precede SetSamplingTexture, which overwrites the pointer it tests.
        changed = changed || surface.GetSamplingTexture() != texture;
        surface.SetSamplingTexture(texture);
    };
    if (!surfaceControllers_.empty()) {
        const GraphData::SurfaceMap& surfaces = root_->GetSamplingById();
        for (const auto& [id, controller] : surfaceControllers_) {
            const auto surface = surfaces.find(id);
            if (surface != surfaces.end() && controller) {
                show(*surface->second, controller->GetTexture());
                pictures += controller->GetPictureCount();
            }
        }
    } else {
        // Also reached by a media server without zone controllers: the texture is then null for
        // every sampling surface.
        GPU::Texture2D* texture = controller_ ? controller_->GetTexture() : nullptr;
        for (const auto& [id, surface] : root_->GetSamplingById())
            show(*surface, texture);
        pictures = controller_ ? controller_->GetPictureCount() : 0;
    }
    // With counts of 3 and 5 the sum is 8; one new picture makes it 9, which differs from the
    // stored 8 and reports a change.
    changed = changed || pictures != pictures_;
    pictures_ = pictures;
    return changed;
}
