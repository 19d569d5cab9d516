#pragma once

#include "Model/VisualSources/QoxSource.h"

namespace GPU {
class GPUService;
}

class QoxInputSourcePool;

// A live source that another program provides.
class QoxExternalSource : public QoxSource {
public:
    QoxExternalSource(uint64_t id, ESOURCE_TYPE type, const std::wstring& path) : QoxSource(id, type, path) {}
    ~QoxExternalSource() override { QoxSource::Destroy(); }
};

// A source a manager holds goes: out of the pool (when there is one), then
// the manager's reference.
void ReleaseManagedSource(QoxInputSourcePool* pool, QoxSource* source);

template <typename Map>
void ReleaseManagedSources(QoxInputSourcePool* pool, Map& sources)
{
    for (auto& entry : sources) {
        ReleaseManagedSource(pool, entry.second);
    }
    sources.clear();
}

// Finds the live sources of other programs and keeps them in the pool.
class QoxExternalSourceManager {
public:
    explicit QoxExternalSourceManager(QoxInputSourcePool& pool) : pool_(&pool) {}
    virtual ~QoxExternalSourceManager() = default;
    QoxExternalSourceManager(const QoxExternalSourceManager&) = delete;
    QoxExternalSourceManager& operator=(const QoxExternalSourceManager&) = delete;

    virtual bool Init(GPU::GPUService* /*service*/) { return true; }
    // Forgets the pool.
    virtual void Destroy() { pool_ = nullptr; }
    virtual void Trigger() = 0;

protected:
    QoxInputSourcePool* pool_;
};
