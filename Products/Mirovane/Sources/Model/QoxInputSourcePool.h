#pragma once

#include <string>

#include "Model/VisualSources/QoxSourcePool.h"

class QoxOutputManager;

// The editor's one pool of input sources: the pictures the user loaded and,
// later, the live pictures of other programs. The engine takes the current
// source's pictures from it.
class QoxInputSourcePool : public QoxSourcePool {
public:
    // Always true; the host names the application whose live pictures match.
    bool Init(GPU::GPUService* service, QoxOutputManager* outputManager, std::string hostName);

    const std::string& GetHostName() const { return hostName_; }
    QoxOutputManager* GetOutputManager() const { return outputManager_; }

private:
    using QoxSourcePool::Init;

    QoxOutputManager* outputManager_ = nullptr;
    std::string hostName_;
};
