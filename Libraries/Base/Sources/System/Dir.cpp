/*
 * Fills a list of paths from one folder, asking the resource archive or the file system service
 * according to where the path lies. Without the service it needs, a scan ends with an empty list.
 */
#include "System/Dir.h"

#include <memory>

#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"

Dir::Dir(const Path& path)
    : T_SimpleList<Path>(true, false)
    , path_(path)
{
}

Dir::~Dir() = default;

int Dir::Scan(std::wstring_view pattern)
{
    Clear();
    if (!path_.IsDirectory()) {
        return 0;
    }
    if (path_.IsInArchive()) {
        if (ZelResourcesService* resources = ZelResourcesService::Get()) {
            resources->ListEntries(*this, path_, pattern);
        }
        return GetCount();
    }
    SysFileSystem* fileSystem = SysFileSystem::Get();
    if (fileSystem == nullptr) {
        return 0;
    }
    const std::unique_ptr<T_SimpleList<Path>> listing = fileSystem->List(path_.GetPath(), pattern);
    for (auto it = listing->CreateIterator(); !it->IsDone(); it->Next()) {
        // This list gets its own copies, which outlive the temporary listing.
        AddLast(new Path(*it->Current()));
    }
    return GetCount();
}
