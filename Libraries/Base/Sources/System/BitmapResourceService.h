#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <wx/bitmap.h>

#include "System/Path.h"
#include "System/T_Singleton.h"

// The pictures of the user interface (button and slider images, icons,
// splash and placeholder pictures), each loaded once and then shared by every
// window that draws it. A picture is known by its resolved path text, so the
// same file reached once from the resource archive and once from disk is
// kept twice. The service keeps its reference until the program ends.
//
// Any thread may ask for pictures. Loading happens under the cache's lock,
// so one path is never decoded twice at once and never stored twice.
class BitmapResourceService : public T_Singleton<BitmapResourceService> {
public:
    ~BitmapResourceService() override = default;

    // Creates the service on first use. Unlike the plain singleton accessor,
    // a first call here may race another.
    static BitmapResourceService* Instance();

    // The shared picture at the path; empty when it cannot be loaded. A
    // failure is logged and not remembered: the next request tries again.
    std::shared_ptr<wxBitmap> GetBitmap(const Path& path);

private:
    friend class T_Singleton<BitmapResourceService>;
    BitmapResourceService();

    // Keyed by Path::GetPath: the entry name for an in-archive path, the
    // resolved file path otherwise.
    std::unordered_map<std::wstring, std::shared_ptr<wxBitmap>> bitmaps_;
    std::mutex mutex_;
};
