#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Renderer/GPUTypes.h"
#include "System/T_Singleton.h"

class PixelBuffer;

namespace GPU_OLD {
class Renderer;
class Texture2D;
class TextureToBitmapConverterOGL;
}

// Reads a texture of the renderer back into host memory once a frame, at the
// largest width and the largest height its consumers asked for, with a frame
// latency of 0, 1 or 2. The picture is 4 bytes a pixel (blue, green, red,
// alpha), rows packed, row 0 at the top and column 0 at the left.
//
// ReadBack and Shutdown run on the engine thread, which alone touches the
// converters; requests and GetBitmap may come from any thread. The mutex
// guards the requests and the pictures and is never held while the renderer
// works: a caller may hold the renderer's context while it takes the mutex.
class TextureToBitmapManager {
public:
    explicit TextureToBitmapManager(GPU_OLD::Renderer* renderer);
    // Shutdown must have run while the renderer's context could be made
    // current (the engine's teardown); else the converters are let go of.
    ~TextureToBitmapManager();

    TextureToBitmapManager(const TextureToBitmapManager&) = delete;
    TextureToBitmapManager& operator=(const TextureToBitmapManager&) = delete;

    // One request per consumer; equal sizes are kept apart.
    bool AddRequest(GPU_OLD::Int2 size);
    // Removes the first request of that width and height; false when none.
    bool RemoveRequest(GPU_OLD::Int2 size);
    std::vector<GPU_OLD::Int2> GetRequests() const;
    // The largest requested width and the largest requested height.
    GPU_OLD::Int2 GetReadSize() const;

    // Reads the region between the lower (top left) and upper (bottom right)
    // texture coordinates back. Latency 0 gives this frame's picture, 1 the
    // one started by the previous call; any other value (2, or negative)
    // alternates two converters and gives the one started two calls before.
    // The converter's result code; 0 when nothing is requested.
    GPU_OLD::GPUResultCode ReadBack(GPU_OLD::Texture2D* texture, int32_t latency, GPU_OLD::Float2 upper,
                                    GPU_OLD::Float2 lower);
    // Engine thread, with the renderer's context current: deletes the
    // converters; later read-backs read nothing. Pictures handed out stay.
    void Shutdown();

    // The latest finished picture, null before the first. It never changes:
    // a later read-back goes into another buffer while this one is held.
    std::shared_ptr<const PixelBuffer> GetBitmap() const;
    // Conversions run so far.
    uint64_t GetReadCount() const;

    // The frames of latency a preview latency preference stands for.
    static int32_t LatencyOfPreference(float masterPreviewLatency) noexcept;

private:
    // A picture buffer with the number of copies handed out by GetBitmap and
    // not yet let go of. A holder lets go with release order, so the engine
    // thread sees the holder's last reads before it writes the buffer again.
    struct Picture {
        std::shared_ptr<PixelBuffer> buffer;
        std::shared_ptr<std::atomic<int>> holders;
    };

    // The control blocks of the copies GetBitmap hands out come from a few
    // slots made once, so a reader that takes a picture each frame (the LED
    // output, a stream) costs no heap allocation; more holders at once than
    // slots fall back to the heap.
    class HeldCopySlots {
    public:
        void* Take(std::size_t bytes);
        void Give(void* block) noexcept;

    private:
        static constexpr std::size_t kSlots = 16;
        static constexpr std::size_t kSlotBytes = 128;
        struct alignas(std::max_align_t) Slot {
            std::byte bytes[kSlotBytes];
        };
        std::array<Slot, kSlots> slots_{};
        std::array<std::atomic<bool>, kSlots> taken_{};
    };
    template <class T>
    struct HeldCopyAllocator;

    GPU_OLD::Int2 ReadSizeLocked() const;
    GPU_OLD::GPUResultCode StartReadBack(GPU_OLD::Texture2D* texture, GPU_OLD::Float2 upper, GPU_OLD::Float2 lower);
    GPU_OLD::GPUResultCode FinishReadBack();
    void Publish(const PixelBuffer& picture);

    // Engine thread only.
    GPU_OLD::Renderer* renderer_;
    // The first is in use; the second alternates with it at latency 2.
    std::array<std::unique_ptr<GPU_OLD::TextureToBitmapConverterOGL>, 2> converters_;
    // Whether each converter holds a picture not yet published.
    std::array<bool, 2> pending_{false, false};

    mutable std::mutex mutex_;
    std::vector<GPU_OLD::Int2> requests_;
    Picture bitmap_;
    // The picture before the latest, written again once nobody holds it.
    Picture spare_;
    std::atomic<uint64_t> reads_{0};
    // Shared with the copies handed out, which may outlive the manager.
    std::shared_ptr<HeldCopySlots> heldCopySlots_;
};

// The read-back managers that other parts of the program find by name, in
// registration order. Managers are shared: one found stays usable after its
// owner has unregistered it.
class TextureToBitmapManagerPool : public T_Singleton<TextureToBitmapManagerPool> {
public:
    ~TextureToBitmapManagerPool() override;

    // Appends; a name may be registered more than once.
    void Register(const std::string& name, std::shared_ptr<TextureToBitmapManager> manager);
    // Removes the first entry of that name; nothing when there is none.
    void Unregister(std::string_view name);
    // The manager of the first entry of that exact name; null when none.
    std::shared_ptr<TextureToBitmapManager> Find(std::string_view name) const;

private:
    friend class T_Singleton<TextureToBitmapManagerPool>;
    TextureToBitmapManagerPool();

    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<TextureToBitmapManager>>> managers_;
};
