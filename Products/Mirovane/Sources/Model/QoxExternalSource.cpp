/*
 * Lets a managed source go, releasing it last because the removal still reads its id.
 */
#include "Model/QoxExternalSource.h"

#include "Model/QoxInputSourcePool.h"

void ReleaseManagedSource(QoxInputSourcePool* pool, QoxSource* source)
{
    if (pool != nullptr) {
        pool->RemoveSource(source->GetId());
    }
    source->Release();
}
