#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Model/QoxExternalSource.h"

class QoxSyphonSource;

// Keeps one silent source per frame-sharing server of the host application
// and refreshes the set at every application tick.
class QoxSyphonManager final : public QoxExternalSourceManager {
public:
    using ZoneSources = std::map<int32_t, QoxSyphonSource*>;

    explicit QoxSyphonManager(QoxInputSourcePool& pool) : QoxExternalSourceManager(pool) {}
    ~QoxSyphonManager() override;

    // False (logged) for a renderer other than OpenGL's.
    bool Init(GPU::GPUService* service) override;
    void Destroy() override;
    void Trigger() override { updateSyphonServerSourceList(); }

    void updateSyphonServerSourceList();
    void releaseAllSources();
    // The sources of that process by zone, without a reference; zones 0 and
    // -1 are none. Of two servers of one zone, the first in server-id order.
    void GetVirtualScreenSyphonSourceWithPID(uint64_t processId, ZoneSources& out) const;

    int32_t GetListRevision() const { return listRevision_; }
    const std::map<std::string, QoxSyphonSource*>& GetSources() const { return sources_; }

private:
    std::map<std::string, QoxSyphonSource*> sources_;
    bool directory_ = false;
    int32_t listRevision_ = -1;
    std::string applicationFilter_;
};
