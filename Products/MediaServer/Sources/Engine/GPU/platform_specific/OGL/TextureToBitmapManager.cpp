#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"
#include "System/PixelBuffer.h"

using GPU_OLD::Float2;
using GPU_OLD::GPUResultCode;
using GPU_OLD::Int2;
using GPU_OLD::TextureToBitmapConverterOGL;
namespace Result = GPU_OLD::Result;

TextureToBitmapManager::TextureToBitmapManager(GPU_OLD::Renderer* renderer)
    : renderer_(renderer)
{
}

TextureToBitmapManager::~TextureToBitmapManager() = default;

bool TextureToBitmapManager::AddRequest(Int2 size)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(size);
    return true;
}

bool TextureToBitmapManager::RemoveRequest(Int2 size)
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(requests_.begin(), requests_.end(),
                                    [size](Int2 request) { return request.x == size.x && request.y == size.y; });
    if (found == requests_.end()) {
        return false;
    }
    requests_.erase(found);
    return true;
}

std::vector<Int2> TextureToBitmapManager::GetRequests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

Int2 TextureToBitmapManager::GetReadSize() const
{
    std::lock_guard lock(mutex_);
    return ReadSizeLocked();
}

Int2 TextureToBitmapManager::ReadSizeLocked() const
{
    Int2 size;
    for (const Int2 request : requests_) {
        size.x = std::max(size.x, request.x);
        size.y = std::max(size.y, request.y);
    }
    return size;
}

GPUResultCode TextureToBitmapManager::ReadBack(GPU_OLD::Texture2D* texture, int32_t latency, Float2 upper,
                                               Float2 lower)
{
    std::lock_guard lock(mutex_);
    if (latency == 0) {
        const GPUResultCode started = StartReadBack(texture, upper, lower);
        return started == Result::kOK ? FinishReadBack() : started;
    }
    if (latency != 1) {
        std::swap(converters_[0], converters_[1]);
        std::swap(pending_[0], pending_[1]);
    }
    const GPUResultCode finished = FinishReadBack();
    return finished == Result::kOK ? StartReadBack(texture, upper, lower) : finished;
}

GPUResultCode TextureToBitmapManager::StartReadBack(GPU_OLD::Texture2D* texture, Float2 upper, Float2 lower)
{
    const Int2 size = ReadSizeLocked();
    pending_[0] = false;
    if (size.x <= 0 || size.y <= 0 || renderer_ == nullptr) {
        converters_[0].reset();
        return Result::kOK;
    }
    if (!TextureToBitmapConverterOGL::Fit(converters_[0], renderer_, size)) {
        converters_[0].reset();
        return Result::kOK;
    }
    // The lower corner is the picture's top left.
    const GPUResultCode result = converters_[0]->ConvertRegion(texture, lower, upper);
    if (result == Result::kOK) {
        pending_[0] = true;
        ++reads_;
    }
    return result;
}

GPUResultCode TextureToBitmapManager::FinishReadBack()
{
    TextureToBitmapConverterOGL* converter = converters_[0].get();
    if (converter == nullptr) {
        return Result::kOK;
    }
    const GPUResultCode result = converter->FinishRead();
    if (result != Result::kOK) {
        return result;
    }
    if (pending_[0] && converter->GetBitmap() != nullptr) {
        Publish(*converter->GetBitmap());
    }
    pending_[0] = false;
    return Result::kOK;
}

void TextureToBitmapManager::Publish(const PixelBuffer& picture)
{
    std::shared_ptr<PixelBuffer> target = std::move(spare_);
    // Readers only ever get the latest picture, so a spare nobody else holds
    // stays unheld; the fence orders its last reader's reads before the write.
    const bool free = target && target.use_count() == 1;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!free || target->GetWidth() != picture.GetWidth() || target->GetHeight() != picture.GetHeight() ||
        target->GetFormat() != picture.GetFormat() || target->GetPitch() != picture.GetPitch()) {
        target = PixelBuffer::Create(picture.GetWidth(), picture.GetHeight(), picture.GetFormat(), true);
        if (!target) {
            return;
        }
    }
    std::memcpy(target->GetData(), picture.GetData(),
                static_cast<size_t>(picture.GetPitch()) * static_cast<size_t>(picture.GetHeight()));
    spare_ = std::move(bitmap_);
    bitmap_ = std::move(target);
}

void TextureToBitmapManager::Shutdown()
{
    std::lock_guard lock(mutex_);
    converters_[0].reset();
    converters_[1].reset();
    pending_ = {false, false};
    renderer_ = nullptr;
}

std::shared_ptr<const PixelBuffer> TextureToBitmapManager::GetBitmap() const
{
    std::lock_guard lock(mutex_);
    return bitmap_;
}

uint64_t TextureToBitmapManager::GetReadCount() const
{
    std::lock_guard lock(mutex_);
    return reads_;
}

int32_t TextureToBitmapManager::LatencyOfPreference(float masterPreviewLatency) noexcept
{
    return static_cast<int32_t>(2.0F * masterPreviewLatency);
}

TextureToBitmapManagerPool::TextureToBitmapManagerPool() = default;

TextureToBitmapManagerPool::~TextureToBitmapManagerPool() = default;

void TextureToBitmapManagerPool::Register(const std::string& name, std::shared_ptr<TextureToBitmapManager> manager)
{
    std::lock_guard lock(mutex_);
    managers_.emplace_back(name, std::move(manager));
}

void TextureToBitmapManagerPool::Unregister(std::string_view name)
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(managers_.begin(), managers_.end(),
                                    [name](const auto& entry) { return entry.first == name; });
    if (found != managers_.end()) {
        managers_.erase(found);
    }
}

std::shared_ptr<TextureToBitmapManager> TextureToBitmapManagerPool::Find(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(managers_.begin(), managers_.end(),
                                    [name](const auto& entry) { return entry.first == name; });
    return found != managers_.end() ? found->second : nullptr;
}
