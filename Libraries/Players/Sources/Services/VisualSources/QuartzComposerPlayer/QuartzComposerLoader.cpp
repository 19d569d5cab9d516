/*
 * Offers composition files to the player made for them. CanHandle asks the service anew at each
 * call, so its answer follows the helper's state; CreateSource does not check again and returns a
 * newly allocated player.
 */
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerLoader.h"

#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerPlayer.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/Path.h"

VisualSource* QuartzComposerLoader::CreateSource(const Path& path, const VisualSource::FileDigest& digest)
{
    return new QuartzComposerPlayer(Path(path.GetPath()), digest);
}

bool QuartzComposerLoader::CanHandle(int fileKind)
{
    const QuartzComposerService* service = QuartzComposerService::Existing();
    return fileKind == kCompositionFileKind && service != nullptr && service->HasHelper();
}
