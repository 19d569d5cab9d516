#pragma once

#include <cstdint>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/Renderer/Renderer.h"
#include "GPU/Renderer/Texture.h"

class QImage;

namespace AweSome {
class AweSomeRenderer;
}

struct GraphDataInitParams {
    boost::intrusive_ptr<GPU::Renderer> renderer;
    // Not owned; its pools make the graph data's textures and meshes.
    AweSome::AweSomeRenderer* drawingRenderer = nullptr;
};

// The common base of the engine's copy of the mapping. Counted by hand (not
// atomic): the copy lives on the user-interface thread only.
class GraphDataObject {
public:
    explicit GraphDataObject(const GraphDataInitParams& params)
        : renderer_(params.renderer), drawingRenderer_(params.drawingRenderer)
    {
    }
    GraphDataObject(const GraphDataObject&) = delete;
    GraphDataObject& operator=(const GraphDataObject&) = delete;
    virtual ~GraphDataObject() = default;

    virtual int32_t AddRef() { return ++refCount_; }
    // Releases what the object holds and leaves it inert.
    virtual void Destroy() = 0;
    int32_t Release()
    {
        if (--refCount_ > 0)
            return refCount_;
        Destroy();
        delete this;
        return 0;
    }
    int32_t GetRefCount() const { return refCount_; }

    // Textures this object made, of every kind (for the rebuild rules).
    int GetTextureCreations() const { return textureCreations_; }

protected:
    GraphDataInitParams InitParams() const { return {renderer_, drawingRenderer_}; }
    // A texture of the picture through the drawing layer's texture pool;
    // null without a pool (no engine running) or when the upload fails.
    boost::intrusive_ptr<GPU::Texture2D> uploadPicture(QImage& picture, uint8_t format);
    bool canUpload() const;

    boost::intrusive_ptr<GPU::Renderer> renderer_;
    AweSome::AweSomeRenderer* drawingRenderer_;

private:
    int32_t refCount_ = 1;
    int textureCreations_ = 0;
};

inline void intrusive_ptr_add_ref(GraphDataObject* object) { object->AddRef(); }
inline void intrusive_ptr_release(GraphDataObject* object) { object->Release(); }

// Takes over the creator's first reference.
template <typename T, typename... Args>
boost::intrusive_ptr<T> MakeGraphData(Args&&... args)
{
    return boost::intrusive_ptr<T>(new T(std::forward<Args>(args)...), false);
}

// A counted hold on a model object or source (whose count is its own).
template <typename T>
class ModelHold {
public:
    ModelHold() = default;
    explicit ModelHold(T* object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    ModelHold(const ModelHold&) = delete;
    ModelHold& operator=(const ModelHold&) = delete;
    ~ModelHold() { reset(); }

    void reset()
    {
        if (object_)
            object_->Release();
        object_ = nullptr;
    }
    // Takes a reference of its own.
    void hold(T* object)
    {
        if (object)
            object->AddRef();
        reset();
        object_ = object;
    }
    // Takes over a reference the caller already holds.
    void adopt(T* object)
    {
        reset();
        object_ = object;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
