/*
 * Turns a decoded bitmap into a GPU texture and shares it through one controller per source. The
 * first request builds the controller, whose Init uploads the bitmap, and later requests return
 * the same one with another reference. The source has to have loaded its bitmap before that, or
 * Init fails and nothing is kept.
 */
#include "Model/VisualSources/Image/QoxImageSource.h"

#include <vector>

#include "AweSome/Textures/TexturePool.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"

QoxImageSource::QoxImageSource(uint64_t id, const std::wstring& path) : QoxSource(id, ESOURCE_TYPE_IMAGE, path) {}

QoxImageSource::~QoxImageSource() { QoxImageSource::Destroy(); }

void QoxImageSource::Destroy()
{
    bitmap_.reset();
    QoxSource::Destroy();
}

QoxSourceController* QoxImageSource::GetSourceController(SSourceControllerParams& params)
{
    if (controller_ != nullptr) {
        controller_->AddRef();
        return controller_;
    }
    auto* controller = new QoxImageSourceController(this);
    if (controller->Init(params) < 0) {
        ZEL_LOG_INFO("QoxImageSource:: Failed to initialize image source!");
        // Drops the only reference, which deletes the controller and gives back its reference on
        // the source. A later call can then try again.
        controller->Release();
        controller_ = nullptr;
        return nullptr;
    }
    // The count goes from 1 to 2: one reference for controller_ and one for the caller.
    // QoxSourceController::Release relies on this pair.
    controller->AddRef();
    controller_ = controller;
    return controller;
}

QoxImageSourceController::QoxImageSourceController(QoxImageSource* source)
    : QoxSourceController(ESOURCE_TYPE_IMAGE, source)
{
}

QoxImageSourceController::~QoxImageSourceController()
{
    ReleaseTexture();
    QoxImageSourceController::Destroy();
}

void QoxImageSourceController::Destroy() { QoxSourceController::Destroy(); }

void QoxImageSourceController::ReleaseTexture()
{
    if (GPU::Texture2D* texture = texture_) {
        texture_ = nullptr;
        texture->Release();
    }
}

int32_t QoxImageSourceController::Init(SSourceControllerParams& params)
{
    const auto* source = dynamic_cast<const QoxImageSource*>(source_);
    if (source == nullptr || source->GetBitmap() == nullptr) {
        ZEL_LOG_INFO("QoxImageSourceController: could not create texture!");
        return -3;
    }
    // A repeated Init would otherwise overwrite texture_ and leak the earlier texture.
    ReleaseTexture();
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    // The size can stay 0 because createTexture2DFromBitmap receives its own copy of the
    // description and fills it from the bitmap.
    desc.width = 0;
    desc.height = 0;
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    if (createTexture2DFromBitmap(params.renderer, desc, *source->GetBitmap(), &texture_) < 0) {
        ZEL_LOG_INFO("QoxImageSourceController: could not create texture!");
        return -3;
    }
    return 0;
}

int32_t QoxImageSourceController::createTexture2DFromBitmap(const GPU::RendererPtr& renderer,
                                                            GPU::ZEL_GPU_DESC_TEXTURE desc, const ZelBitmap& bitmap,
                                                            GPU::Texture2D** out)
{
    if (!renderer) {
        ZEL_LOG_INFO("CreateTexture2DFromQPixMap: Failed to create texture!");
        return -3;
    }
    const int rowBytes = bitmap.GetRowBytes();
    // The reordered pixels keep the row length of the bitmap, which is passed on as the pitch. The
    // buffer has to stay alive until CreateTexture2D returns.
    const std::vector<uint8_t> buffer = AweSome::TexturePool::UprightPixels(bitmap);
    desc.width = static_cast<uint32_t>(bitmap.GetWidth());
    desc.height = static_cast<uint32_t>(bitmap.GetHeight());
    desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
    const GPU::ZEL_GPU_DESC_TEXTURE_DATA data{rowBytes, buffer.data()};
    const int32_t result = renderer->CreateTexture2D(desc, &data, out);
    if (result < 0) {
        ZEL_LOG_INFO("CreateTexture2DFromQPixMap: Failed to create texture!");
    }
    return result;
}
