#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "Pointers/T_Installable.h"

class Path;
class VisualSizer;
class VisualSource;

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
// the picture shown in place of a source that could not be kept. The service
// owns every source it made; they stay registered for the program's life, so
// a released source can be opened again.
//
// Decoders join the sources with the visual sources: so far a file source is
// made for every regular file of a visual kind (by its name), and its content
// hash is the MD5 of the whole file.
class MemoryManagedSourceService : public T_Installable<MemoryManagedSourceService> {
public:
    MemoryManagedSourceService();
    ~MemoryManagedSourceService() override;

    MemoryManagedSourceService(const MemoryManagedSourceService&) = delete;
    MemoryManagedSourceService& operator=(const MemoryManagedSourceService&) = delete;

    // Makes the out-of-memory placeholder from "bitmap:OOM.png". True.
    bool Init();
    bool IsInitialized() const noexcept { return initialized_; }

    // The source of a library file with its content hash; null when none can
    // be made. Any thread.
    VisualSource* OpenSource(const Path& path);
    // A still source without content hash, its snapshot prepared at 0.5.
    VisualSource* OpenUnhashedSource(const Path& path);
    // Closes an open source and empties the slot; a slot holding the
    // out-of-memory placeholder is left as it is.
    void ReleaseSource(VisualSource** slot);
    VisualSource* GetOutOfMemorySource() const noexcept { return outOfMemory_; }

private:
    VisualSource* Register(std::unique_ptr<VisualSource> source);

    bool initialized_ = false;
    std::mutex mutex_;
    std::vector<std::unique_ptr<VisualSource>> sources_;
    VisualSource* outOfMemory_ = nullptr;
};
