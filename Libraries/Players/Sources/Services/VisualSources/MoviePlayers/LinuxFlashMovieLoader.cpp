/*
 * Makes the Flash player for a file, passing it a path rebuilt from the canonical form.
 */
#include "Services/VisualSources/MoviePlayers/LinuxFlashMovieLoader.h"

#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"
#include "System/Path.h"

VisualSource* LinuxFlashMovieLoader::CreateSource(const Path& path, const VisualSource::FileDigest& digest)
{
    return new MozillaHost::LinuxFlashMoviePlayer(Path(path.GetCanonicalForm()), digest);
}
