#pragma once

#include <memory>

#include "Pointers/T_Installable.h"
#include "System/Path.h"

class wxBitmap;

// The chequered picture drawn behind transparent previews.
class AlphaBackgroundProvider : public T_Installable<AlphaBackgroundProvider> {
public:
    // Loads the picture through the resource service; an unreadable picture
    // leaves it empty.
    explicit AlphaBackgroundProvider(const Path& picture);
    ~AlphaBackgroundProvider() override;

    AlphaBackgroundProvider(const AlphaBackgroundProvider&) = delete;
    AlphaBackgroundProvider& operator=(const AlphaBackgroundProvider&) = delete;

    // Empty when the picture did not load.
    const std::shared_ptr<wxBitmap>& GetPicture() const noexcept { return picture_; }

private:
    std::shared_ptr<wxBitmap> picture_;
};
