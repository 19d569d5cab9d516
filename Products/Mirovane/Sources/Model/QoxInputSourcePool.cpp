#include "Model/QoxInputSourcePool.h"

bool QoxInputSourcePool::Init(GPU::GPUService* service, QoxOutputManager* outputManager, std::string hostName)
{
    hostName_ = std::move(hostName);
    outputManager_ = outputManager;
    QoxSourcePool::Init(service);
    return true;
}
