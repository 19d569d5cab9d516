#pragma once

#include <cstdint>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/Renderer/Renderer.h"

namespace AweSome {
class AweSomeRenderer;
}

struct GraphDataInitParams {
    GPU::RendererPtr renderer;
    // Not owned; its pools make the data's textures.
    AweSome::AweSomeRenderer* facade = nullptr;
};

// The common base of the library's engine-side copy of the mapping. Counted
// by hand, not atomically: it is only used inside the service's serialised calls.
class GraphDataObject {
public:
    explicit GraphDataObject(const GraphDataInitParams& params) : renderer_(params.renderer), facade_(params.facade)
    {
    }
    GraphDataObject(const GraphDataObject&) = delete;
    GraphDataObject& operator=(const GraphDataObject&) = delete;
    virtual ~GraphDataObject() = default;

    virtual int32_t AddRef() { return ++references_; }
    // Lets go of what the object holds; the object stays until its last release.
    virtual void Destroy() = 0;
    int32_t Release()
    {
        if (--references_ > 0) {
            return references_;
        }
        Destroy();
        delete this;
        return 0;
    }

protected:
    GraphDataInitParams InitParams() const { return {renderer_, facade_}; }

    GPU::RendererPtr renderer_;
    AweSome::AweSomeRenderer* facade_;

private:
    int32_t references_ = 1;
};

inline void intrusive_ptr_add_ref(GraphDataObject* object) { object->AddRef(); }
inline void intrusive_ptr_release(GraphDataObject* object) { object->Release(); }

// Takes over the creator's first reference.
template <typename T, typename... Args>
boost::intrusive_ptr<T> MakeGraphData(Args&&... args)
{
    return boost::intrusive_ptr<T>(new T(std::forward<Args>(args)...), false);
}

// A counted hold on a model object, whose count is its own.
template <typename T>
class ModelHold {
public:
    ModelHold() = default;
    explicit ModelHold(T* object) : object_(object)
    {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    ModelHold(const ModelHold&) = delete;
    ModelHold& operator=(const ModelHold&) = delete;
    ~ModelHold() { reset(); }

    void reset()
    {
        if (object_ != nullptr) {
            std::exchange(object_, nullptr)->Release();
        }
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
