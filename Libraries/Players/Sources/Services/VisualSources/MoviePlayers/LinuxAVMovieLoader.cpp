/*
 * Decides when a source is made, by whether an audio output is active at that moment, if it plays
 * with sound or silently; a source keeps that choice even if the output changes later.
 */
#include "Services/VisualSources/MoviePlayers/LinuxAVMovieLoader.h"

#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayerWithAudio.h"
#include "System/AudioService.h"
#include "System/FileKinds.h"
#include "System/Path.h"

VisualSource* LinuxAVMovieLoader::CreateSource(const Path& path, const VisualSource::FileDigest& digest)
{
    const std::wstring file = path.GetPath();
    const AudioService* audio = AudioService::Get();
    if (audio != nullptr && audio->IsOutputActive()) {
        return new LinuxAVMoviePlayerWithAudio(file.c_str(), digest);
    }
    return new LinuxAVMoviePlayer(file.c_str(), digest);
}

bool LinuxAVMovieLoader::CanHandle(int fileKind)
{
    return fileKind == FileKind::kQuickTime || fileKind == FileKind::kMpeg;
}
