#pragma once

#include <cstdint>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Engine/GraphData/GraphDataObject.h"

// What every graph object draws with (the same as the graph data's); pins
// hold an empty one.
using GraphCoreInitParams = GraphDataInitParams;

// The base of the render graph's objects. Counted by hand (not atomic): the
// graph is built, drawn and taken down on the user-interface thread only.
class GraphCoreObject {
public:
    explicit GraphCoreObject(const GraphCoreInitParams& params) : initParams_(params) {}
    GraphCoreObject(const GraphCoreObject&) = delete;
    GraphCoreObject& operator=(const GraphCoreObject&) = delete;
    virtual ~GraphCoreObject() = default;

    virtual int32_t AddRef(int32_t n = 1) { return refCount_ += n; }
    // Drops what the object holds (references to other objects included), so
    // that cycles between pins and elements come apart.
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
    const GraphCoreInitParams& GetInitParams() const { return initParams_; }

protected:
    GraphCoreInitParams initParams_;

private:
    int32_t refCount_ = 1;
};

inline void intrusive_ptr_add_ref(GraphCoreObject* object) { object->AddRef(1); }
inline void intrusive_ptr_release(GraphCoreObject* object) { object->Release(); }

// Takes over the creator's first reference.
template <typename T, typename... Args>
boost::intrusive_ptr<T> MakeGraphObject(Args&&... args)
{
    return MakeGraphData<T>(std::forward<Args>(args)...);
}
