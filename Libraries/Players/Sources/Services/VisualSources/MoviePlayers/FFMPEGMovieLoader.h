#pragma once

#include "Services/VisualSources/VisualHandler.h"

// The handler of movie and sound files played through FFmpeg.
class FFMPEGMovieLoader final : public VisualHandler {
public:
    // threading: the application's "threading" setting; fullCodecs: whether
    // every codec is played (else some MPEG codecs are refused).
    FFMPEGMovieLoader(bool threading, bool fullCodecs);

    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override;
    bool CanHandle(int fileKind) override;
    uint32_t GetHandlerCode() override { return HandlerCode('F', 'F', 'M', 'G'); }
    const wchar_t* GetHandlerName() override { return L"FFMPEG Movie Loader"; }

    bool GetThreading() const noexcept { return threading_; }
    bool GetFullCodecs() const noexcept { return fullCodecs_; }

private:
    bool threading_;
    bool fullCodecs_;
};
