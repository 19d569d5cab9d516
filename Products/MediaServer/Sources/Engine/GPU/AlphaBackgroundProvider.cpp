/*
 * Loads the picture once, at construction; without a resource service the pointer simply stays
 * null.
 */
#include "Engine/GPU/AlphaBackgroundProvider.h"

#include <wx/bitmap.h>

#include "System/ZelResourcesService.h"

AlphaBackgroundProvider::AlphaBackgroundProvider(const Path& picture)
{
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        resources->LoadSharedBitmap(picture_, picture, wxBITMAP_TYPE_ANY);
    }
}

AlphaBackgroundProvider::~AlphaBackgroundProvider() = default;
