#pragma once

#include <array>
#include <memory>

#include "Pointers/T_Installable.h"

class VisualSizer;

// Makes the visual sources of the media library and the layers. Installed
// at start-up; the loaders, the camera handler and the sources' worker
// threads join it with the visual sources.
class VisualSourceService : public T_Installable<VisualSourceService> {
public:
    // Image, movie, movie, Flash and generator visuals.
    static constexpr int kVisualKinds = 5;

    VisualSourceService();
    ~VisualSourceService() override;

    VisualSourceService(const VisualSourceService&) = delete;
    VisualSourceService& operator=(const VisualSourceService&) = delete;

    // threading: sources decode on worker threads. True.
    bool Boot(bool threading, int version);
    bool IsBooted() const noexcept { return booted_; }
    bool UsesThreads() const noexcept { return threading_; }

    // Not owned; kinds outside 0..4 are ignored.
    void SetSizer(int kind, VisualSizer* sizer);
    VisualSizer* GetSizer(int kind) const;
    // Owned; replaces and deletes the one before.
    void SetSnapshotSizer(std::unique_ptr<VisualSizer> sizer);
    VisualSizer* GetSnapshotSizer() const noexcept { return snapshotSizer_.get(); }

private:
    bool booted_ = false;
    bool threading_ = true;
    std::array<VisualSizer*, kVisualKinds> sizers_{};
    std::unique_ptr<VisualSizer> snapshotSizer_;
};

// The sources that are dropped and made again when memory runs short, with
// the picture shown in place of a source that could not be kept.
class MemoryManagedSourceService : public T_Installable<MemoryManagedSourceService> {
public:
    MemoryManagedSourceService() = default;
    ~MemoryManagedSourceService() override = default;

    MemoryManagedSourceService(const MemoryManagedSourceService&) = delete;
    MemoryManagedSourceService& operator=(const MemoryManagedSourceService&) = delete;

    // Makes the out-of-memory placeholder from "bitmap:OOM.png". True.
    bool Init();
    bool IsInitialized() const noexcept { return initialized_; }

private:
    bool initialized_ = false;
};
