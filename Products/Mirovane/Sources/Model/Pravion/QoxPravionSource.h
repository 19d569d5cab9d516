#pragma once

#include <cstdint>
#include <map>

#include "Model/IDService.h"
#include "Model/QoxExternalSource.h"
#include "Model/VisualSources/QoxSource.h"

class QoxSyphonManager;
class QoxSyphonSource;
class SourceManagementNotifier;

// One render zone of the connected media server: the frame-sharing source
// that carries it.
class QoxPravionSourceVirtScreenSource {
public:
    explicit QoxPravionSourceVirtScreenSource(QoxSyphonSource* source);
    ~QoxPravionSourceVirtScreenSource() { Destroy(); }
    QoxPravionSourceVirtScreenSource(const QoxPravionSourceVirtScreenSource&) = delete;
    QoxPravionSourceVirtScreenSource& operator=(const QoxPravionSourceVirtScreenSource&) = delete;

    void Destroy();
    // Holds the new source (one reference) in place of the old one.
    void SetSource(QoxSyphonSource* source);
    QoxSyphonSource* GetSource() const { return source_; }
    bool IsSeen() const { return seen_; }
    void SetSeen(bool seen) { seen_ = seen; }

private:
    QoxSyphonSource* source_ = nullptr;
    bool seen_ = true;
};

// The media server connected through the shared memory, as one live source
// with one picture per render zone. Its path is "pravion@<pid>".
class QoxPravionSource : public QoxSource {
public:
    using ZoneMap = std::map<int32_t, QoxPravionSourceVirtScreenSource*>;

    QoxPravionSource(uint64_t id, const std::wstring& path, SourceManagementNotifier* notifier,
                     const std::wstring& name);
    ~QoxPravionSource() override;

    void Destroy() override;
    void Trigger() override {}
    // None: the source has one controller per zone.
    QoxSourceController* GetSourceController(SSourceControllerParams&) override { return nullptr; }
    void Print() const override;
    virtual bool Init(QoxExternalSourceManager* manager, uint64_t processId);

    ZoneMap::const_iterator GetVirtScreenSourceControllerBegin() const { return zones_.begin(); }
    ZoneMap::const_iterator GetVirtScreenSourceControllerEnd() const { return zones_.end(); }
    // The zone's controller with one reference for the caller, and the zone
    // id; null and all bits set without a frame-sharing source.
    QoxSourceController* GetVirtScreenSourceController(ZoneMap::const_iterator entry, SSourceControllerParams& params,
                                                       Qoxuid& zoneId) const;

    uint64_t GetProcessId() const { return processId_; }
    bool GetKeep() const { return keep_; }
    void SetKeep(bool keep) { keep_ = keep; }
    size_t GetZoneCount() const { return zones_.size(); }

protected:
    using QoxSource::Init;

    QoxExternalSourceManager* externalManager_ = nullptr;
    ZoneMap zones_;
    uint64_t processId_ = ~uint64_t{0};
    bool keep_ = true;
    SourceManagementNotifier* notifier_;
};

// Finds its zones among the frame-sharing sources of its process and
// follows the frame-sharing list.
class QoxPravionSourceOSX final : public QoxPravionSource {
public:
    using QoxPravionSource::QoxPravionSource;
    ~QoxPravionSourceOSX() override;

    void Destroy() override;
    void Trigger() override;
    bool Init(QoxExternalSourceManager* manager, uint64_t processId) override;

private:
    void updateExternalSource();

    QoxSyphonManager* syphonManager_ = nullptr;
    int32_t listRevision_ = -1;
};
