/*
 * Holds the sizers for each visual kind and creates the visual sources. OpenSource checks the
 * file, hashes it and picks a class by file kind; both open methods end in Register, which takes
 * ownership and hands out a plain pointer. ReleaseSource closes a source and empties the caller's
 * slot but deletes nothing, so other pointers to that source stay valid. The mutex guards the
 * source list and the release of slots.
 */
#include "Engine/VisualSources/VisualSourceService.h"

#include <boost/filesystem/path.hpp>

#include "Engine/VisualSources/VisualSizer.h"
#include "Engine/VisualSources/VisualSource.h"
#include "Hash/ZelFileHash.h"
#include "System/FileKinds.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"

VisualSourceService::VisualSourceService() = default;

// Defined here because deleting the snapshot sizer through its unique_ptr needs the complete
// VisualSizer type.
VisualSourceService::~VisualSourceService() = default;

bool VisualSourceService::Boot(bool threading, int)
{
    threading_ = threading;
    booted_ = true;
    return true;
}

void VisualSourceService::SetSizer(int kind, VisualSizer* sizer)
{
    if (kind >= 0 && kind < kVisualKinds) {
        sizers_[static_cast<std::size_t>(kind)] = sizer;
    }
}

VisualSizer* VisualSourceService::GetSizer(int kind) const
{
    return kind >= 0 && kind < kVisualKinds ? sizers_[static_cast<std::size_t>(kind)] : nullptr;
}

void VisualSourceService::SetSnapshotSizer(std::unique_ptr<VisualSizer> sizer)
{
    snapshotSizer_ = std::move(sizer);
}

namespace {

bool IsVisualKind(int kind)
{
    return kind != FileKind::kNone && kind != FileKind::kDirectory && kind != FileKind::kNetworkStream;
}

// These are the kinds that VisualSource::GetKind reports as still images or movies. Other visual
// kinds, such as Flash, become plain sources without a thumbnail cache.
bool IsCachedKind(int kind)
{
    switch (kind) {
    case FileKind::kJpeg:
    case FileKind::kBmp:
    case FileKind::kGif:
    case FileKind::kPng:
    case FileKind::kAvi:
    case FileKind::kQuickTime:
    case FileKind::kMpeg:
    case FileKind::kWindowsMedia:
        return true;
    default:
        return false;
    }
}

// A file source of a kind that keeps its thumbnail beside the file.
class CachedFileSource final : public VisualSource {
public:
    using VisualSource::VisualSource;
    bool UsesThumbnailCache() const override { return true; }
};

} // namespace

MemoryManagedSourceService::MemoryManagedSourceService() = default;

MemoryManagedSourceService::~MemoryManagedSourceService() = default;

bool MemoryManagedSourceService::Init()
{
    // The placeholder source joins this service with the image sources.
    initialized_ = true;
    return true;
}

// Each successful call makes a new source, even for a path opened before.
VisualSource* MemoryManagedSourceService::OpenSource(const Path& path)
{
    SysFileSystem* files = SysFileSystem::Get();
    if (files == nullptr) {
        return nullptr;
    }
    const std::wstring resolved = path.GetPath();
    if (files->GetEntryType(resolved) != EntryType::kFile) {
        return nullptr;
    }
    const int kind = files->GetFileKind(resolved);
    if (!IsVisualKind(kind)) {
        return nullptr;
    }
    // Hashing reads the whole file, so it comes after the cheaper checks and runs outside the
    // lock, where it does not hold up other threads.
    const Zel::FileHash hash = Zel::ComputeFileHash(boost::filesystem::path(WideToUtf8(resolved)));
    if (IsCachedKind(kind)) {
        return Register(std::make_unique<CachedFileSource>(path, hash));
    }
    return Register(std::make_unique<VisualSource>(path, hash));
}

// The path is not checked here, so this returns a source even when no such file exists.
VisualSource* MemoryManagedSourceService::OpenUnhashedSource(const Path& path)
{
    auto source = std::make_unique<VisualSource>(path);
    source->PrepareSnapshot(0.5f);
    return Register(std::move(source));
}

void MemoryManagedSourceService::ReleaseSource(VisualSource** slot)
{
    std::lock_guard lock(mutex_);
    // The slot is read under the lock, so of two threads releasing the same slot the second finds
    // it null and does nothing.
    if (slot == nullptr || *slot == nullptr || *slot == outOfMemory_) {
        return;
    }
    if ((*slot)->IsOpen()) {
        (*slot)->Close();
    }
    *slot = nullptr;
}

VisualSource* MemoryManagedSourceService::Register(std::unique_ptr<VisualSource> source)
{
    std::lock_guard lock(mutex_);
    sources_.push_back(std::move(source));
    // The address stays valid when the vector grows, because only the unique_ptr moves, not the
    // source.
    return sources_.back().get();
}
