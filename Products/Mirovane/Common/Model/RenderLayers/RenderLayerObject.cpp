/*
 * Drops one reference; the last one releases the children and deletes the object.
 */
#include "Model/RenderLayers/RenderLayerObject.h"

int32_t RenderLayerObject::Release()
{
    const int32_t count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        // Called ahead of delete, while the virtual call still reaches the derived class.
        ReleaseChildren();
        delete this;
    }
    return count;
}
