/*
 * Walks the compositions named in an XML list or found in a folder and hands each one to
 * LoadEffect, which logs it and tries it through TestLoad. Both walks need a library and a service
 * that reports a helper; otherwise they return false before reading anything. As TestLoad refuses
 * every composition, the library stays unchanged.
 */
#include "Engine/Effects/QuartzComposer/QuartzComposerEffectLoader.h"

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/Dir.h"
#include "System/WideText.h"
#include "System/ZelXml.h"

namespace {

// "/a/b.qtz" gives "b.qtz"; a path without a slash comes back whole, and one that ends in a slash
// gives an empty name.
std::wstring LastComponent(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

bool QuartzComposerEffectLoader::HelperInstalled()
{
    const QuartzComposerService* service = QuartzComposerService::Existing();
    // A missing service counts as a missing helper.
    return service != nullptr && service->HasHelper();
}

bool QuartzComposerEffectLoader::LoadSystemEffects(const Path& listFile)
{
    // Start-up has already said once that compositions are not supported.
    if (library_ == nullptr || !HelperInstalled()) {
        return false;
    }
    TiXmlDocument document;
    if (!ZelXml::LoadResourceDocument(document, listFile)) {
        return false;
    }
    const TiXmlElement* effects = document.FirstChildElement("Effects");
    if (effects == nullptr) {
        return false;
    }
    ZEL_LOG_INFO("Loading System Quartz Composer Effects:");
    for (const TiXmlElement* effect = effects->FirstChildElement("Effect"); effect != nullptr;
         effect = effect->NextSiblingElement()) {
        const char* path = effect->Attribute("path");
        // An entry without a path is passed over and does not end the list.
        if (path == nullptr) {
            continue;
        }
        const std::wstring composition = Utf8ToWide(path);
        LoadEffect(library_, L"Quartz-Composer (System)", Path(composition), LastComponent(composition));
    }
    // True means that the list was read, even if it was empty or no composition loaded.
    return true;
}

bool QuartzComposerEffectLoader::LoadUserEffects(const Path& folder)
{
    if (library_ == nullptr || !HelperInstalled() || !folder.IsDirectory()) {
        return false;
    }
    ZEL_LOG_INFO("Browsing Quartz Composer Effects User folder: %ls", folder.GetPath().c_str());
    Dir entries(folder);
    entries.Scan(L"*.qtz");
    for (auto it = entries.CreateIterator(); !it->IsDone(); it->Next()) {
        const std::wstring path = it->Current()->GetPath();
        LoadEffect(library_, L"Quartz-Composer (User)", Path(path), LastComponent(path));
    }
    return true;
}

void QuartzComposerEffectLoader::LoadEffect(EffectLibrary*, const std::wstring&, const Path& composition,
                                            const std::wstring& name)
{
    ZEL_LOG_INFO("Loading Quartz-Composer effect: %ls", name.c_str());
    QuartzComposerParameterTable table;
    // The result is not passed on, so a composition that fails does not stop the caller's loop.
    TestLoad(composition, table);
}

bool QuartzComposerEffectLoader::TestLoad(const Path&, QuartzComposerParameterTable&)
{
    // The helper client is not linked in yet: no composition loads, none is added.
    return false;
}
