/*
 * Chooses and creates the FFmpeg player for a file, and tells by file kind which files it takes.
 * The threading and codec options given at construction are handed on unchanged to the players it
 * makes.
 */
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieLoader.h"

extern "C" {
#include <libavutil/log.h>
}

#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayerWithAudio.h"
#include "System/AudioService.h"
#include "System/FileKinds.h"
#include "System/Path.h"

FFMPEGMovieLoader::FFMPEGMovieLoader(bool threading, bool fullCodecs)
    : threading_(threading)
    , fullCodecs_(fullCodecs)
{
    // FFmpeg 5 needs no registration nor lock manager; only fatal messages
    // reach the standard error stream.
    av_log_set_level(AV_LOG_FATAL);
    // With threading on, the shared job pool is made here, ahead of the first codec that hands it
    // work.
    if (threading_) {
        FFMPEGJobPool::Instance();
    }
}

VisualSource* FFMPEGMovieLoader::CreateSource(const Path& path, const VisualSource::FileDigest& digest)
{
    const std::wstring file = path.GetPath();
    const AudioService* audio = AudioService::Get();
    // Sound output is looked up at creation, so a player made while output is inactive stays the
    // silent kind even if output starts later.
    if (audio != nullptr && audio->IsOutputActive()) {
        return new FFMPEGMoviePlayerWithAudio(file.c_str(), digest, threading_, fullCodecs_);
    }
    return new FFMPEGMoviePlayer(file.c_str(), digest, threading_, fullCodecs_);
}

bool FFMPEGMovieLoader::CanHandle(int fileKind)
{
    switch (fileKind) {
    case FileKind::kGif:
    case FileKind::kAvi:
    case FileKind::kQuickTime:
    case FileKind::kMpeg:
    case FileKind::kWindowsMedia:
    case FileKind::kMp3:
    case FileKind::kFlac:
    case FileKind::kWav:
    case FileKind::kAiff:
    case FileKind::kApe:
        return true;
    default:
        return false;
    }
}
