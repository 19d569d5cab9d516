#include "Services/VisualSources/MoviePlayers/LinuxAVMovieLoader.h"

#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
#include "System/FileKinds.h"
#include "System/Path.h"

VisualSource* LinuxAVMovieLoader::CreateSource(const Path& path, const VisualSource::FileDigest& digest)
{
    const std::wstring file = path.GetPath();
    return new LinuxAVMoviePlayer(file.c_str(), digest);
}

bool LinuxAVMovieLoader::CanHandle(int fileKind)
{
    return fileKind == FileKind::kQuickTime || fileKind == FileKind::kMpeg;
}
