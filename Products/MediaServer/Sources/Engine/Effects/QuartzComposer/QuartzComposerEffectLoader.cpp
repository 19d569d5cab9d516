#include "Engine/Effects/QuartzComposer/QuartzComposerEffectLoader.h"

#include "Log/ZelLog.h"

void QuartzComposerEffectLoader::LoadLibraryFile(const Path& file)
{
    if (file.Exists()) {
        ZEL_LOG_INFO("Quartz Composer is not available: the effects of %ls are not offered", file.GetPath().c_str());
    }
}

void QuartzComposerEffectLoader::ScanFolder(const Path& folder)
{
    if (folder.IsDirectory()) {
        ZEL_LOG_INFO("Quartz Composer is not available: the effects in %ls are not offered", folder.GetPath().c_str());
    }
}
