/*
 * Answers questions about a visual without playing it: its kind, its thumbnail and its basic
 * facts. The kind follows from the file type alone and decides whether GetThumbnail may fall back
 * to the file itself. GetInfo combines the file's time stamp with the size and, for movie players,
 * the timing that the visual reports.
 */
#include "Engine/VisualSources/VisualSourceInfo.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <wx/image.h>
#include <wx/log.h>

#include "Engine/VisualSources/MoviePlayer.h"
#include "Engine/VisualSources/ThumbnailHelper.h"
#include "Engine/VisualSources/VisualSource.h"
#include "Engine/VisualSources/VisualSourceService.h"
#include "Log/ZelLog.h"
#include "System/FileKinds.h"
#include "System/WideText.h"

// File types not listed, unknown ones included, count as live.
int32_t VisualSource::GetKind() const
{
    switch (GetPath().GetFileType()) {
    case FileKind::kJpeg:
    case FileKind::kBmp:
    case FileKind::kGif:
    case FileKind::kPng:
        return kStillImage;
    case FileKind::kAvi:
    case FileKind::kQuickTime:
    case FileKind::kMpeg:
    case FileKind::kWindowsMedia:
        return kMovie;
    case FileKind::kFlash:
        return kFlash;
    default:
        return kLive;
    }
}

namespace {

int64_t MillisecondsSince1970(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

bool LoadImageFile(const std::wstring& path, wxImage& image)
{
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    // The overload with an error code reports a failure as false instead of throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
        return false;
    }
    // The toolkit logs a file it cannot read; the caller says so in our log.
    wxLogNull quiet;
    // Handlers are registered globally in the toolkit, so each is added only if it is not there
    // yet.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) {
        wxImage::AddHandler(new wxJPEGHandler()); // the toolkit owns its handlers
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler());
    }
    // Loading into a local image leaves the caller's image untouched when the file cannot be read.
    wxImage loaded;
    if (!loaded.LoadFile(wxString(path), wxBITMAP_TYPE_ANY) || !loaded.IsOk()) {
        return false;
    }
    image = loaded;
    return true;
}

} // namespace

bool MemoryManagedSourceService::GetThumbnail(const VisualSource* visual, wxImage& image)
{
    if (visual == nullptr) {
        return false;
    }
    const std::wstring path = visual->GetPath().GetPath();
    // A missing or unreadable cached picture is no error here. A still image is then loaded from
    // its own file; any other kind has no picture to offer and fails.
    if (visual->UsesThumbnailCache() && LoadImageFile(ThumbnailHelper::GetThumbnailPath(path), image)) {
        return true;
    }
    if (visual->GetKind() != VisualSource::kStillImage) {
        ZEL_LOG_ERROR("Failed to init %s", WideToUtf8(path).c_str());
        return false;
    }
    if (!LoadImageFile(path, image)) {
        ZEL_LOG_ERROR("Failed to get snapshot %s", WideToUtf8(path).c_str());
        return false;
    }
    return true;
}

bool MemoryManagedSourceService::GetInfo(const VisualSource* visual, VisualSourceInfo& info)
{
    if (visual == nullptr) {
        return false;
    }
    // Clears values left from an earlier call, so fields that do not apply read 0. On a failed
    // stat the caller gets false and a cleared info.
    info = VisualSourceInfo{};
    const std::wstring& text = visual->GetPath().GetText();
    // Such a path names no file to stat, so the current time stands in and the version differs
    // from one request to a later one.
    if (!text.empty() && text.front() == L'#') {
        info.versionTimestamp = MillisecondsSince1970(std::chrono::system_clock::now());
    } else {
        struct stat status {};
        if (::stat(WideToUtf8(visual->GetPath().GetPath()).c_str(), &status) != 0) {
            return false;
        }
        // Whole milliseconds, the rest cut off: 5 s and 250000000 ns give 5250.
        info.versionTimestamp = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    }
    if (const auto* player = dynamic_cast<const MoviePlayer*>(visual)) {
        info.durationMilliseconds = static_cast<int64_t>(player->GetDuration() * 1000.0);
        const double frame = player->GetFrameDuration();
        // The frame duration is in seconds: 0.04 gives 25000, which is 25 frames per second. The
        // test avoids dividing by zero when no duration is known.
        info.frameRate = frame > 0.0 ? std::llround(1000.0 / frame) : 0;
    }
    info.width = visual->GetWidth();
    info.height = visual->GetHeight();
    return true;
}
