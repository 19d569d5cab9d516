#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Pointers/T_Installable.h"
#include "Services/VisualSources/VisualHandler.h"
#include "Services/VisualSources/VisualSource.h"

class Path;
class VisualSizer;

// Observes the frames the engine finished.
class VisualSourceFrameObserver {
public:
    virtual ~VisualSourceFrameObserver() = default;
    virtual void FrameDone() = 0;
};

// Turns a file path into a working visual source through the handler of its
// kind, and keeps the values many sources read: the size adjusters, the
// snapshot size adjuster and the display refresh rate. Installed at start-up;
// the handler list does not change after Initialize.
class VisualSourceService : public T_Installable<VisualSourceService> {
public:
    static constexpr size_t kMaxHandlers = 10;
    static constexpr int kSizerCount = 5;

    VisualSourceService();
    ~VisualSourceService() override;

    VisualSourceService(const VisualSourceService&) = delete;
    VisualSourceService& operator=(const VisualSourceService&) = delete;

    // Builds the handler list in its fixed order. True.
    bool Initialize(bool option, bool second);
    bool IsInitialized() const noexcept { return initialized_; }

    // The first handler that accepts the path's kind and whose source opens;
    // its code goes to fourCC. Null (and logged) when none does.
    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest, int* fourCC);
    // Owned; null is ignored. Throws std::length_error beyond ten handlers.
    void AddHandler(std::unique_ptr<VisualHandler> handler);
    VisualHandler* FindHandler(uint32_t fourCC) const;
    const std::vector<std::unique_ptr<VisualHandler>>& GetHandlers() const noexcept { return handlers_; }

    // Not owned; kinds outside 0..4 are ignored.
    void SetSizer(int kind, VisualSizer* sizer);
    VisualSizer* GetSizer(int kind) const;
    // Owned; replaces and deletes the one before.
    void SetSnapshotSizer(std::unique_ptr<VisualSizer> sizer);
    VisualSizer* GetSnapshotSizer() const noexcept { return snapshotSizer_.get(); }

    // A rate the display does not report (0) counts as 60 Hz.
    void SetDisplayRefreshRate(float rate) noexcept { refreshRate_ = rate > 0.0f ? rate : 60.0; }
    double GetDisplayRefreshRate() const noexcept { return refreshRate_; }
    void SetFlashFrameOption(int value) noexcept { flashFrameOption_ = value < 1 ? 1 : value; }
    int GetFlashFrameOption() const noexcept { return flashFrameOption_; }

    // Observers are not owned; the engine thread calls NotifyFrameDone after
    // each graph frame.
    void AddObserver(VisualSourceFrameObserver* observer);
    void RemoveObserver(VisualSourceFrameObserver* observer);
    void NotifyFrameDone();

private:
    bool initialized_ = false;
    std::vector<std::unique_ptr<VisualHandler>> handlers_;
    std::array<VisualSizer*, kSizerCount> sizers_{};
    std::unique_ptr<VisualSizer> snapshotSizer_;
    double refreshRate_ = 60.0;
    int flashFrameOption_ = 1;
    std::mutex observerLock_;
    bool changed_ = false;
    std::vector<VisualSourceFrameObserver*> observers_;
};
