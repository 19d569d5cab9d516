#include "Services/VisualSources/ImageLoaders/ImageLoaders.h"

#include "Services/VisualSources/ImageLoaders/ImageSource.h"

VisualSource* ImageLoader::CreateSource(const Path& path, const VisualSource::FileDigest& digest)
{
    return new ImageSource(path, digest, imageType_);
}
