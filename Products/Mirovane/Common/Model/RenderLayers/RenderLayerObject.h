#pragma once

#include <atomic>
#include <cstdint>

// Base of the render-layer model: a reference count that starts at 1. The
// last Release lets go of the children first, then deletes the object.
class RenderLayerObject {
protected:
    // First in the table of virtual functions, as the editor's objects have it.
    virtual ~RenderLayerObject() = default;

public:
    RenderLayerObject() = default;
    RenderLayerObject(const RenderLayerObject&) = delete;
    RenderLayerObject& operator=(const RenderLayerObject&) = delete;

    // The new count.
    virtual int32_t AddRef() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The new count; at zero the object is gone.
    int32_t Release();

protected:
    virtual void ReleaseChildren() = 0;

private:
    std::atomic<int32_t> count_{1};
};

// Hooks for boost::intrusive_ptr: each holder keeps one reference.
inline void intrusive_ptr_add_ref(RenderLayerObject* object) noexcept
{
    object->AddRef();
}

inline void intrusive_ptr_release(RenderLayerObject* object)
{
    object->Release();
}
