#pragma once

#include "Services/VisualSources/VisualHandler.h"

// Takes composition files (file kind 13) while the composition helper is
// installed, and makes a player for each.
class QuartzComposerLoader : public VisualHandler {
public:
    static constexpr int kCompositionFileKind = 13;

    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override;
    bool CanHandle(int fileKind) override;
    uint32_t GetHandlerCode() override { return HandlerCode('Q', 'T', 'Z', '_'); }
    const wchar_t* GetHandlerName() override { return L"Quartz Composer Movie Loader"; }
};
