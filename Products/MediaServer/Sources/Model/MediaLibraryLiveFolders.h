#pragma once

#include "Model/MediaLibraryFolder.h"

// Folders of the program's live sources; read-only. Their sources belong to
// the camera handler or the generator library: releasing only closes them.
class MediaLibraryLiveFolder : public MediaLibraryFolder {
public:
    MediaLibraryLiveFolder(std::wstring_view name, int32_t kind, wxBitmap* icon)
        : MediaLibraryFolder(name, kind, true, icon)
    {
    }
    ~MediaLibraryLiveFolder() override;

    bool ReleaseSources() override;
};

// The cameras of the camera handler, enumerator by enumerator.
class MediaLibraryCameraFolder final : public MediaLibraryLiveFolder {
public:
    MediaLibraryCameraFolder(std::wstring_view name, wxBitmap* icon)
        : MediaLibraryLiveFolder(name, kCameraKind, icon)
    {
    }
    // Places the cameras into their slots, the n-th camera in slot n, where
    // that slot is empty.
    bool Load() override;
};

// The generators whose names do not mention Syphon.
class MediaLibraryGeneratorFolder final : public MediaLibraryLiveFolder {
public:
    MediaLibraryGeneratorFolder(std::wstring_view name, wxBitmap* icon)
        : MediaLibraryLiveFolder(name, kGeneratorKind, icon)
    {
    }
    bool Load() override;
};

// The generators that bring other programs' frames in (Syphon).
class MediaLibraryInputFolder final : public MediaLibraryLiveFolder {
public:
    MediaLibraryInputFolder(std::wstring_view name, wxBitmap* icon)
        : MediaLibraryLiveFolder(name, kGeneratorKind, icon)
    {
    }
    bool Load() override;
};
