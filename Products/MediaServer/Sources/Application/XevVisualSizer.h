#pragma once

#include <cstdint>

#include "Services/VisualSources/VisualSizer.h"
#include "System/T_Singleton.h"

// Movies: held to the graphics processor's texture limits.
class MovieSizer final : public VisualSizer {
public:
    void AdjustSize(int32_t& width, int32_t& height) override;
};

// Still images: held to the preference maximum (when on) and the texture limits.
class ImageSizer final : public VisualSizer {
public:
    void AdjustSize(int32_t& width, int32_t& height) override;
};

// Generators: the texture limits, then at most 1920 on each side.
class GeneratorSizer final : public VisualSizer {
public:
    void AdjustSize(int32_t& width, int32_t& height) override;
};

// Flash players render at the renderer's size, scaled down to the maxima of
// the setup keys "MAXFLASHWIDTH_V5" and "MAXFLASHHEIGHT_V5".
class FlashSizer final : public VisualSizer {
public:
    // Reads the maxima, storing the defaults (1920 x 1080) under keys that
    // are missing or not numbers; a maximum below 8 counts as 8.
    FlashSizer();
    void AdjustSize(int32_t& width, int32_t& height) override;

    int32_t GetMaxWidth() const noexcept { return maxWidth_; }
    int32_t GetMaxHeight() const noexcept { return maxHeight_; }

private:
    int32_t maxWidth_ = 1920;
    int32_t maxHeight_ = 1080;
};

// The size of the snapshots and thumbnails: always 260 x 196.
class XevSnapshotSizer final : public VisualSizer {
public:
    void AdjustSize(int32_t& width, int32_t& height) override;
};

// The sizers of the media server, one per visual kind.
class XevVisualSizer : public T_Singleton<XevVisualSizer> {
public:
    ~XevVisualSizer() override = default;

    // 0 images, 1 and 2 movies, 3 Flash, 4 generators; null for other kinds.
    VisualSizer* GetSizer(unsigned kind);

private:
    friend class T_Singleton<XevVisualSizer>;
    XevVisualSizer() = default;

    MovieSizer movie_;
    ImageSizer image_;
    FlashSizer flash_;
    GeneratorSizer generator_;
};
