/*
 * Copies textures from the GPU into bitmaps that other threads can hold while newer ones are
 * produced. ReadBack sizes the read from the registered requests, starts and finishes it through
 * one of two converters, and passes the result to Publish, which swaps it in as the latest
 * picture. The mutex guards the requests and the two pictures but not the converters, so ReadBack
 * and Shutdown must not overlap. A named pool lets users find a manager.
 */
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"
#include "System/PixelBuffer.h"

using GPU_OLD::Float2;
using GPU_OLD::GPUResultCode;
using GPU_OLD::Int2;
using GPU_OLD::TextureToBitmapConverterOGL;
namespace Result = GPU_OLD::Result;

// Claims a free slot without a lock, or falls back to the heap when the block is too large or
// every slot is taken.
void* TextureToBitmapManager::HeldCopySlots::Take(std::size_t bytes)
{
    if (bytes <= kSlotBytes) {
        for (std::size_t i = 0; i < kSlots; ++i) {
            bool expected = false;
            // The plain load passes over taken slots cheaply; the exchange decides between threads
            // after the same slot. Its acquire pairs with the release in Give, so the former user
            // is done with the memory.
            if (!taken_[i].load(std::memory_order_relaxed) &&
                taken_[i].compare_exchange_strong(expected, true, std::memory_order_acquire)) {
                return slots_[i].bytes;
            }
        }
    }
    return ::operator new(bytes);
}

void TextureToBitmapManager::HeldCopySlots::Give(void* block) noexcept
{
    const auto* first = reinterpret_cast<const std::byte*>(slots_.data());
    const auto* at = static_cast<const std::byte*>(block);
    // The address tells where the block came from. Inside the array, its offset divided by the
    // slot size is the index: an offset of 2 * sizeof(Slot) frees slot 2.
    if (at >= first && at < first + sizeof(slots_)) {
        taken_[static_cast<std::size_t>(at - first) / sizeof(Slot)].store(false, std::memory_order_release);
    } else {
        ::operator delete(block);
    }
}

// Lets a shared_ptr place its control block in the slots. It holds the slots by shared_ptr, so a
// picture may be released after the manager is gone.
template <class T>
struct TextureToBitmapManager::HeldCopyAllocator {
    using value_type = T;

    explicit HeldCopyAllocator(std::shared_ptr<HeldCopySlots> from)
        : slots(std::move(from))
    {
    }
    // The shared_ptr rebinds the allocator to its internal block type; this conversion keeps the
    // copy on the same slots.
    template <class U>
    HeldCopyAllocator(const HeldCopyAllocator<U>& other)
        : slots(other.slots)
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(slots->Take(count * sizeof(T))); }
    void deallocate(T* block, std::size_t) noexcept { slots->Give(block); }
    template <class U>
    bool operator==(const HeldCopyAllocator<U>& other) const
    {
        return slots == other.slots;
    }

    std::shared_ptr<HeldCopySlots> slots;
};

TextureToBitmapManager::TextureToBitmapManager(GPU_OLD::Renderer* renderer)
    : renderer_(renderer)
    , heldCopySlots_(std::make_shared<HeldCopySlots>())
{
}

TextureToBitmapManager::~TextureToBitmapManager() = default;

bool TextureToBitmapManager::AddRequest(Int2 size)
{
    std::lock_guard lock(mutex_);
    // Equal sizes are kept as separate entries, so each AddRequest needs its own RemoveRequest.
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

// The caller must hold mutex_. Width and height are maximised separately: requests of 640x360 and
// 320x480 give 640x480, which covers both.
Int2 TextureToBitmapManager::ReadSizeLocked() const
{
    Int2 size;
    for (const Int2 request : requests_) {
        size.x = std::max(size.x, request.x);
        size.y = std::max(size.y, request.y);
    }
    return size;
}

// Latency 0 starts and finishes the read in one call. Latency 1 first finishes the previous call's
// read, then starts this one on the same converter. Any other value alternates the two converters,
// so a read started in call 1 is finished in call 3. A failed finish is returned and no new read
// is started.
GPUResultCode TextureToBitmapManager::ReadBack(GPU_OLD::Texture2D* texture, int32_t latency, Float2 upper,
                                               Float2 lower)
{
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
    const Int2 size = GetReadSize();
    // Cleared before anything can fail, so FinishReadBack never publishes for a read that did not
    // start.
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
    // The converter may still hold the bitmap of an earlier read; the flag makes sure each started
    // read is published at most once.
    if (pending_[0] && converter->GetBitmap() != nullptr) {
        Publish(*converter->GetBitmap());
    }
    pending_[0] = false;
    return Result::kOK;
}

// Two pictures take turns: the spare is filled and becomes the latest, and the former latest
// becomes the spare. The copy runs outside the lock, so GetBitmap does not wait for it.
void TextureToBitmapManager::Publish(const PixelBuffer& picture)
{
    Picture target;
    {
        std::lock_guard lock(mutex_);
        target = std::move(spare_);
    }
    // GetBitmap hands out only the latest picture, so the spare's holders
    // only ever let go.
    const bool free = target.buffer && target.holders->load(std::memory_order_acquire) == 0;
    const PixelBuffer* buffer = target.buffer.get();
    if (!free || buffer->GetWidth() != picture.GetWidth() || buffer->GetHeight() != picture.GetHeight() ||
        buffer->GetFormat() != picture.GetFormat() || buffer->GetPitch() != picture.GetPitch()) {
        // A spare that is still held is left untouched and a new buffer takes its place; the
        // holders' deleters keep the old one alive.
        target.buffer = PixelBuffer::Create(picture.GetWidth(), picture.GetHeight(), picture.GetFormat(), true);
        if (!target.buffer) {
            // Without memory for a new buffer, the latest picture simply stays the one published
            // before.
            return;
        }
        target.holders = std::make_shared<std::atomic<int>>(0);
    }
    std::memcpy(target.buffer->GetData(), picture.GetData(),
                static_cast<size_t>(picture.GetPitch()) * static_cast<size_t>(picture.GetHeight()));
    std::lock_guard lock(mutex_);
    spare_ = std::move(bitmap_);
    bitmap_ = std::move(target);
}

void TextureToBitmapManager::Shutdown()
{
    // The last published picture stays available from GetBitmap. A later ReadBack finds no
    // renderer and returns kOK without reading.
    converters_[0].reset();
    converters_[1].reset();
    pending_ = {false, false};
    renderer_ = nullptr;
}

std::shared_ptr<const PixelBuffer> TextureToBitmapManager::GetBitmap() const
{
    std::lock_guard lock(mutex_);
    if (!bitmap_.buffer) {
        return nullptr;
    }
    // Counted under the mutex, before Publish can turn this picture into the spare, so relaxed
    // order is enough here.
    bitmap_.holders->fetch_add(1, std::memory_order_relaxed);
    // This shared_ptr has its own control block, whose deleter frees nothing directly: it lowers
    // the count and lets go of the captured buffer.
    return {bitmap_.buffer.get(),
            [buffer = bitmap_.buffer, holders = bitmap_.holders](const PixelBuffer*) {
                holders->fetch_sub(1, std::memory_order_release);
            },
            HeldCopyAllocator<PixelBuffer>(heldCopySlots_)};
}

uint64_t TextureToBitmapManager::GetReadCount() const { return reads_.load(); }

int32_t TextureToBitmapManager::LatencyOfPreference(float masterPreviewLatency) noexcept
{
    // Doubles and truncates the preference: 0.5 gives 1, 1.0 gives 2, and 0.4 gives 0.
    return static_cast<int32_t>(2.0F * masterPreviewLatency);
}

TextureToBitmapManagerPool::TextureToBitmapManagerPool() = default;

TextureToBitmapManagerPool::~TextureToBitmapManagerPool() = default;

void TextureToBitmapManagerPool::Register(const std::string& name, std::shared_ptr<TextureToBitmapManager> manager)
{
    std::lock_guard lock(mutex_);
    // Names are not checked for duplicates. Find and Unregister take the earliest entry, so a
    // later one of the same name shows up once the first is removed.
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
    // The caller shares ownership, so the manager outlives an Unregister made while it is in use.
    return found != managers_.end() ? found->second : nullptr;
}
