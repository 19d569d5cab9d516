/*
 * Mirrors the host application's frame-sharing servers as sources, keyed by server id. Each update
 * marks all sources unseen, matches them against the current channel list, adds the new ones and
 * removes those not seen again. Any change raises the list revision, which media-server sources
 * compare with their own copy to know when to look up their zones again. Updates run only between
 * a successful Init and Destroy.
 */
#include "Model/Syphon/QoxSyphonManager.h"

#include "FrameSharing/SharedFrameSegment.h"
#include "GPU/GPUService.h"
#include "Log/ZelLog.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/Syphon/QoxSyphonSource.h"
#include "StringService/ZelStringService.h"

QoxSyphonManager::~QoxSyphonManager() { QoxSyphonManager::Destroy(); }

bool QoxSyphonManager::Init(GPU::GPUService* service)
{
    // A null service passes this test; only a service with another graphics interface is refused.
    if (service != nullptr && service->GetAPI() != GPU::kApiOpenGL) {
        ZEL_LOG_INFO("Tovix: Unsuitable graphics library used");
        return false;
    }
    // The segment folder is the directory: it is always there to be read.
    directory_ = true;
    // The filter has to be in place before the first update below, which compares each server's
    // application with it.
    applicationFilter_ = pool_ != nullptr ? pool_->GetHostName() : std::string();
    updateSyphonServerSourceList();
    ZEL_LOG_INFO("Syphon: Loaded!");
    return true;
}

void QoxSyphonManager::Destroy()
{
    // The sources must go while pool_ is still set, because the base Destroy clears it and they
    // could then no longer be taken out of the pool.
    releaseAllSources();
    directory_ = false;
    applicationFilter_.clear();
    QoxExternalSourceManager::Destroy();
}

void QoxSyphonManager::releaseAllSources() { ReleaseManagedSources(pool_, sources_); }

void QoxSyphonManager::updateSyphonServerSourceList()
{
    if (!directory_) {
        return;
    }
    bool changed = false;
    for (auto& [id, source] : sources_) {
        source->SetSeen(false);
    }
    const Zel::StringService strings;
    for (const FrameSharing::ChannelListing& server : FrameSharing::ListChannels(FrameSharing::ChannelKind::kServer)) {
        if (server.application != applicationFilter_) {
            continue;
        }
        const auto found = sources_.find(server.id);
        if (found != sources_.end()) {
            found->second->SetSeen(true);
            continue;
        }
        auto* source = new QoxSyphonSource(QoxSourcePool::GenerateNewID(), strings.Convert(server.id),
                                           pool_ != nullptr ? &pool_->GetNotifier() : nullptr);
        if (source->Init(QoxSyphonServerDesc::FromListing(server))) {
            sources_.emplace(server.id, source);
            // This second reference is the pool's; without a pool it is given back at once,
            // leaving only the map's.
            source->AddRef();
            if (pool_ != nullptr) {
                pool_->AddSource(source);
            } else {
                source->Release();
            }
        } else {
            ZEL_LOG_INFO("QoxSyphonManager: Failed to initialize Syphon source with server id %s", server.id.c_str());
            source->Release();
        }
        changed = true;
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (it->second->IsSeen()) {
            ++it;
            continue;
        }
        QoxSyphonSource* source = it->second;
        it = sources_.erase(it);
        ReleaseManagedSource(pool_, source);
        changed = true;
    }
    // The revision rises once per pass, however many servers came or went, so a reader needs only
    // one comparison.
    if (changed) {
        ++listRevision_;
    }
}

void QoxSyphonManager::GetVirtualScreenSyphonSourceWithPID(uint64_t processId, ZoneSources& out) const
{
    out.clear();
    for (const auto& [id, source] : sources_) {
        const QoxSyphonServerDesc& server = source->GetServer();
        // Servers whose names could not be parsed have process id and zone 0, so the zone test
        // leaves them out here although they keep their sources.
        if (server.processId == processId && server.zoneId != 0 && server.zoneId != -1) {
            out.try_emplace(server.zoneId, source);
        }
    }
}
