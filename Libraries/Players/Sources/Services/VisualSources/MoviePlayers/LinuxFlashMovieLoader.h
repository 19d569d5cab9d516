#pragma once

#include "Services/VisualSources/VisualHandler.h"

// Takes Flash movies (file kind 10) and makes a plug-in hosted player for each.
class LinuxFlashMovieLoader : public VisualHandler {
public:
    static constexpr int kFlashFileKind = 10;

    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override;
    bool CanHandle(int fileKind) override { return fileKind == kFlashFileKind; }
    uint32_t GetHandlerCode() override { return HandlerCode('S', 'W', 'F', '_'); }
    const wchar_t* GetHandlerName() override { return L"Netscape Flash Movie Loader"; }
};
