#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "System/Path.h"

// A numbered series of pictures from one folder ("<prefix>1.<ext>",
// "<prefix>2.<ext>", ...), the frames of stepped widgets. A file that fails
// to load leaves an empty entry in its place, so indices stay frame - 1.
class ZelMultiBitmap {
public:
    // Logs a missing folder and goes on; always true. Extensions: "gif",
    // "png" or "jpg" from the type, empty for any other.
    bool Load(const Path& folder, const std::wstring& prefix, int count, wxBitmapType type);
    // Entry index (frame index + 1), not checked against the count.
    const std::shared_ptr<wxBitmap>& GetBitmap(size_t index) const { return bitmaps_[index]; }
    size_t GetCount() const noexcept { return bitmaps_.size(); }

private:
    std::vector<std::shared_ptr<wxBitmap>> bitmaps_;
};
