#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Pointers/T_Installable.h"
#include "Services/VisualSources/ThumbnailHelper.h"
#include "Services/VisualSources/VisualSource.h"

class Path;
class wxImage;

namespace GPU_OLD {
class Renderer;
}

// The owner of every file-based visual source: opens sources on demand,
// keeps at most a number of them and a memory budget open, closing the
// longest idle first, and answers thumbnails, descriptions and information
// from the thumbnails beside the files where it can.
class MemoryManagedSourceService : public T_Installable<MemoryManagedSourceService> {
public:
    static constexpr unsigned kMaxOpenFilesLimit = 128;
    static constexpr int64_t kMemoryBudgetMB = 4096;

    explicit MemoryManagedSourceService(unsigned maxOpenFiles = kMaxOpenFilesLimit);
    ~MemoryManagedSourceService() override;

    MemoryManagedSourceService(const MemoryManagedSourceService&) = delete;
    MemoryManagedSourceService& operator=(const MemoryManagedSourceService&) = delete;

    // Makes the out-of-memory picture from "bitmap:OOM.png"; true when it exists.
    bool CreateOutOfMemorySource();
    VisualSource* GetOutOfMemorySource() const noexcept { return outOfMemory_.get(); }

    // known: the file's MD5 when the caller has just computed it (a copy that
    // hashed what it wrote), so the file is not read again for it; all zero
    // when it is to be computed here.
    VisualSource* OpenSource(const Path& path, const VisualSource::FileDigest& known = {});
    // Without thumbnail handling: the out-of-memory source when there is no room.
    VisualSource* OpenUncachedSource(const Path& path);
    bool PrepareSource(VisualSource* source);
    bool StartSource(VisualSource* source, bool synchronous);
    void StopSource(VisualSource* source);
    // A user of the source beyond the layers (the master mask): the first
    // user opens and starts it, when the memory budget allows.
    bool UseSource(VisualSource* source, bool synchronous);
    // Drops a user; the last one stops it and closes it.
    void UnuseSource(VisualSource* source);
    // Closes the source and empties the caller's slot. A released source
    // that nobody started is deleted at the next opening.
    void ReleaseSource(VisualSource** slot);
    // The information overlay of every source, now and when opened later.
    void SetStatisticsEnabled(bool enabled);
    bool IsStatisticsEnabled() const noexcept { return statistics_ != 0; }
    void SetRenderer(GPU_OLD::Renderer* renderer);

    bool GetThumbnail(VisualSource* source, wxImage& image);
    bool GetThumbnailAndDescription(VisualSource* source, wxImage& image, std::wstring& description);
    bool GetDescription(VisualSource* source, std::wstring& text);
    bool GetInfo(VisualSource* source, SourceInfo& info);
    bool StoreIgnoreAlpha(VisualSource* source);

    // Memory in use in megabytes; the installed system's by default.
    void SetMemoryProbe(std::function<int64_t()> probe);
    size_t GetSourceCount();
    unsigned GetMaxOpenFiles() const noexcept { return maxOpenFiles_; }

    // The information text written with a thumbnail.
    static std::wstring InformationText(VisualSource& source);
    static std::wstring FormatDuration(double seconds);

private:
    bool MakeRoom();
    int64_t MemoryInUse() const;
    VisualSource* CreateWithHandler(const Path& path, const VisualSource::FileDigest& digest, uint32_t code);
    void FillInfo(VisualSource& source, SourceInfo& info);
    bool OpenForQuestion(VisualSource* source);
    VisualSource* Register(VisualSource* source);
    void DeleteReleased();

    struct Entry {
        std::unique_ptr<VisualSource> source;
        bool released = false;
    };

    std::vector<Entry> sources_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::mutex lock_;
    unsigned maxOpenFiles_;
    int statistics_ = 0;
    std::unique_ptr<VisualSource> outOfMemory_;
    std::function<int64_t()> memoryProbe_;
};
