#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Framework/Observable.h"
#include "Framework/ObservableData.h"
#include "Model/VisualSources/QoxSource.h"

namespace GPU {
class GPUService;
}

class QoxImageSource;

class SourceManagementNotifier : public Observable {
public:
    enum Kind : int32_t {
        kOtherAdded = 0,
        kImageAdded = 1,
        kLiveInputAdded = 2,
        kRemoved = 3,
        kStatusChanged = 5,
        kSelected = 6,
        kPictureChanged = 7,
    };

    class Data : public ObservableData {
    public:
        int32_t kind = 0;
        uint64_t sourceId = 0;
        std::wstring name;
        int32_t status = 0;
    };
};

// Keeps sources by id, the current one, and announces every change.
class QoxSourcePool {
public:
    QoxSourcePool() = default;
    QoxSourcePool(const QoxSourcePool&) = delete;
    QoxSourcePool& operator=(const QoxSourcePool&) = delete;
    // Releases no source: owners call Destroy or RemoveAllSources first.
    virtual ~QoxSourcePool() = default;

    virtual bool Init(GPU::GPUService* service);
    // Releases every source, leaving empty entries.
    virtual void Destroy();
    virtual void Trigger();

    // Takes over the caller's reference; an id already present keeps its source.
    void AddSource(QoxSource* source);
    void RemoveSource(uint64_t id);
    void RemoveAllSources();
    void SelectSource(uint64_t id);
    void SelectFirstSource();
    QoxSource* GetSource(const Path& path) const;
    QoxSource* GetCurrentSource() const;
    uint64_t GetCurrentSourceId() const { return currentId_; }
    // Replaces a source of the same path; null when the picture cannot be read.
    QoxImageSource* LoadSourceImage(const std::wstring& path);
    static uint64_t GenerateNewID() { return availableID_++; }

    SourceManagementNotifier& GetNotifier() { return notifier_; }
    size_t GetSourceCount() const { return sources_.size(); }
    const std::map<uint64_t, QoxSource*>& GetSources() const { return sources_; }

private:
    void Notify(int32_t kind, uint64_t id, const std::wstring& name = {});

    SourceManagementNotifier notifier_;
    std::map<uint64_t, QoxSource*> sources_;
    uint64_t currentId_ = 0;
    // Shared by every pool of the process.
    static inline uint64_t availableID_ = 0;
};

class QoxMaskSourcePool final : public QoxSourcePool {
public:
    ~QoxMaskSourcePool() override { Destroy(); }
    bool Init(GPU::GPUService*) override { return true; }
    void Trigger() override {}
};
