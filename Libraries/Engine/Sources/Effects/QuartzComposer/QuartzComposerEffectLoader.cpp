/*
 * Turns composition files into library effects. The system list and the user folder both end in
 * LoadEffect, which has TestLoad open the composition in a temporary client and build the
 * parameter table from its inputs, then adds an effect holding that table. SetLibrary must come
 * before either load, since both give up without a library or an installed helper. One composition
 * that fails to load does not stop the others.
 */
#include "Effects/QuartzComposer/QuartzComposerEffectLoader.h"

#include <memory>
#include <string_view>

#include <tinyxml.h>

#include "Effects/EffectLibrary.h"
#include "Effects/QuartzComposer/QuartzComposerEffect.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"
#include "System/Dir.h"
#include "System/WideText.h"
#include "System/ZelXml.h"

namespace {

// "/a/b.qtz" gives "b.qtz"; a path without a slash is returned whole, and one ending in a slash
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
        // An entry without a path is passed over and the rest of the list is still read.
        if (path == nullptr) {
            continue;
        }
        const std::wstring composition = Utf8ToWide(path);
        LoadEffect(library_, L"Quartz-Composer (System)", Path(composition), LastComponent(composition));
    }
    // True means that the list was read, not that an effect was added: LoadEffect reports its
    // failures to no one.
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

void QuartzComposerEffectLoader::LoadEffect(EffectLibrary* library, const std::wstring& category,
                                            const Path& composition, const std::wstring& name)
{
    ZEL_LOG_INFO("Loading Quartz-Composer effect: %ls", name.c_str());
    QuartzComposerParameterTable table;
    // The library is tested first, so that no client is started for an effect that could not be
    // added. A composition with no usable inputs passes and becomes an effect without parameters.
    if (library == nullptr || !TestLoad(composition, table)) {
        return;
    }
    library->AddEffect(std::make_unique<QuartzComposerEffect>(composition, name, std::move(table)), category);
    ZEL_LOG_INFO(" -> Effect %ls loaded successfully", name.c_str());
}

// The client serves only to question the composition. Once it exists, every path through the loop
// leads to the destroy call at the end; a new early return would have to destroy it too.
bool QuartzComposerEffectLoader::TestLoad(const Path& composition, QuartzComposerParameterTable& table)
{
    ZelQuartzClient* client = QuartzClientCreate(composition.GetPath(), 320, 240, 1);
    if (client == nullptr) {
        return false;
    }
    QuartzClientHasInput(client);
    const int count = QuartzClientGetInputCount(client);
    int k = 0;
    for (int i = 0; i < count; ++i) {
        const char* name = QuartzClientGetInputName(client, i);
        if (name == nullptr || std::string_view(name) == "_protocolInput_AudioPeak") {
            continue;
        }
        const std::string key(name);
        const int type = QuartzClientGetInputType(client, key.c_str());
        // Four parameters at most: later inputs are still visited but no longer stored.
        if (k == 4) {
            continue;
        }
        QuartzComposerParameter parameter;
        parameter.type = type;
        // Switches and colours keep the default range of 0 to 1, which the processor does not read
        // for them. Only index and float inputs have their limits queried.
        switch (type) {
        case QUARTZ_INPUT_BOOLEAN:
        case QUARTZ_INPUT_COLOR:
            break;
        case QUARTZ_INPUT_INDEX:
        case QUARTZ_INPUT_FLOAT:
            parameter.minimum = static_cast<float>(QuartzClientGetInputMinimum(client, key.c_str()));
            parameter.maximum = static_cast<float>(QuartzClientGetInputMaximum(client, key.c_str()));
            break;
        default:
            // Continues the loop, not the switch, so a type that is not offered uses up no number.
            // A float, an unsupported type and a colour become param0 and param1, with no gap that
            // would shift the layer's values.
            continue;
        }
        parameter.key = L"param" + std::to_wstring(k);
        parameter.inputName = Utf8ToWide(key);
        // Built from inputName, so that must be set first. The processor addresses the composition
        // by inputName; displayName is only for showing.
        parameter.displayName = DisplayName(parameter.inputName);
        table[parameter.key] = std::move(parameter);
        ++k;
    }
    QuartzClientDestroy(client);
    return true;
}

// "_protocolInput_speed" becomes "Speed", and the bare prefix becomes an empty name, hence the
// empty test below. Only a to z are raised; other first characters stay as they are.
std::wstring QuartzComposerEffectLoader::DisplayName(std::wstring_view inputKey)
{
    constexpr std::wstring_view kProtocolPrefix = L"_protocolInput_";
    std::wstring name(inputKey.substr(0, kProtocolPrefix.size()) == kProtocolPrefix ? inputKey.substr(kProtocolPrefix.size())
                                                                                    : inputKey);
    if (!name.empty() && name.front() >= L'a' && name.front() <= L'z') {
        name.front() = static_cast<wchar_t>(name.front() - L'a' + L'A');
    }
    return name;
}
