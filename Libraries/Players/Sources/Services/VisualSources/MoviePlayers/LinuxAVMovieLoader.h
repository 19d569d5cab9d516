#pragma once

#include "Services/VisualSources/VisualHandler.h"

// The handler of QuickTime and MPEG-family files played through the second
// movie player; which of the two movie handlers sees a file first follows the
// "QTFIRST" setting.
class LinuxAVMovieLoader final : public VisualHandler {
public:
    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override;
    bool CanHandle(int fileKind) override;
    uint32_t GetHandlerCode() override { return HandlerCode('A', 'V', ' ', ' '); }
    const wchar_t* GetHandlerName() override { return L"QT Movie Loader"; }
};
