#pragma once

#include <atomic>
#include <cstdint>

// The shared base of every reference-counted GPU object: the graphics API it
// belongs to and an atomic intrusive count, so that handles may be taken and
// dropped on any thread.
namespace GPU {

// 3 is OpenGL, the only API made here; 1, 2 and 4 belong to other platforms.
using SZELGPUAPI = uint8_t;
inline constexpr SZELGPUAPI kApiNone = 0;
inline constexpr SZELGPUAPI kApiOpenGL = 3;

class GPUObject {
public:
    explicit GPUObject(SZELGPUAPI api, int32_t initialCount = 0) : api_(api), refCount_(initialCount) {}
    GPUObject(const GPUObject&) = delete;
    GPUObject& operator=(const GPUObject&) = delete;
    virtual ~GPUObject() = default;
    virtual void Destroy() = 0;

    SZELGPUAPI GetAPI() const { return api_; }
    int32_t GetRefCount() const { return refCount_.load(std::memory_order_acquire); }

    void AddRef() const { refCount_.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when this was the last reference.
    void Release() const
    {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

private:
    SZELGPUAPI api_;
    mutable std::atomic<int32_t> refCount_;
};

// For objects whose destruction frees nothing on the GPU.
class GPUObjectNew : public GPUObject {
public:
    using GPUObject::GPUObject;
    void Destroy() override {}
};

inline void intrusive_ptr_add_ref(const GPUObject* object)
{
    if (object != nullptr) {
        object->AddRef();
    }
}

inline void intrusive_ptr_release(const GPUObject* object)
{
    if (object != nullptr) {
        object->Release();
    }
}

} // namespace GPU
