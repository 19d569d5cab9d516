#pragma once

#include "Engine/VisualSources/VisualSizer.h"
#include "System/T_Singleton.h"

class ImageSizer final : public VisualSizer {};
class MovieSizer final : public VisualSizer {};
class FlashSizer final : public VisualSizer {};
class GeneratorSizer final : public VisualSizer {};
// The size of the snapshots that the media library shows.
class XevSnapshotSizer final : public VisualSizer {};

// The sizers of the media server, one per visual kind.
class XevVisualSizer : public T_Singleton<XevVisualSizer> {
public:
    ~XevVisualSizer() override = default;

    // 0 images, 1 and 2 movies, 3 Flash, 4 generators; null for other kinds.
    VisualSizer* GetSizer(int kind);

private:
    friend class T_Singleton<XevVisualSizer>;
    XevVisualSizer() = default;

    ImageSizer image_;
    MovieSizer movie_;
    FlashSizer flash_;
    GeneratorSizer generator_;
};
