#include "Engine/Effects/QuartzComposer/QuartzComposerEffectLoader.h"

#include <tinyxml.h>

#include <cwctype>

#include "Log/ZelLog.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/Dir.h"
#include "System/ZelResourcesService.h"
#include "System/ZelXml.h"
#include "System/WideText.h"

namespace {

constexpr std::wstring_view kProtocolPrefix = L"_protocolInput_";

bool ParseListFile(const Path& path, TiXmlDocument& document)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr) {
        return ZelXml::LoadDocument(document, path.GetPath()) == ZelXml::LoadResult::kLoaded;
    }
    std::wstring text;
    resources->ReadWideText(text, path, false);
    const std::string utf8 = WideToUtf8(std::wstring_view(text.c_str()));
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

std::wstring LastComponent(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

bool QuartzComposerEffectLoader::HelperInstalled()
{
    const QuartzComposerService* service = QuartzComposerService::Existing();
    return service != nullptr && service->HasHelper();
}

bool QuartzComposerEffectLoader::LoadSystemEffects(const Path& listFile)
{
    // Start-up has already said once that compositions are not supported.
    if (library_ == nullptr || !HelperInstalled()) {
        return false;
    }
    TiXmlDocument document;
    if (!ParseListFile(listFile, document)) {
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
        if (path == nullptr) {
            continue;
        }
        const std::wstring composition = Utf8ToWide(path);
        LoadEffect(library_, L"Quartz-Composer (System)", Path(composition), LastComponent(composition));
    }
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
    TestLoad(composition, table);
}

bool QuartzComposerEffectLoader::TestLoad(const Path&, QuartzComposerParameterTable&)
{
    // No helper client can be made in this build: the composition is not added.
    return false;
}

std::wstring QuartzComposerEffectLoader::DisplayName(std::wstring_view inputKey)
{
    std::wstring name(inputKey.substr(0, kProtocolPrefix.size()) == kProtocolPrefix
                          ? inputKey.substr(kProtocolPrefix.size())
                          : inputKey);
    if (!name.empty() && name.front() >= L'a' && name.front() <= L'z') {
        name.front() = static_cast<wchar_t>(std::towupper(name.front()));
    }
    return name;
}
