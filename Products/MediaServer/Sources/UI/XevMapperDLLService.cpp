/*
 * Answers the engine's questions about the LED outputs from the preferences and builds its
 * loaders. The constructor loads the primary plug-in and gives its loader the input settings
 * before the object is installed, while the getters read the preferences afresh at each call.
 */
#include "UI/XevMapperDLLService.h"

#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "System/ApplicationBase.h"
#include "UI/XevMapperDLLLoader.h"

XevMapperDLLService::XevMapperDLLService()
{
    std::shared_ptr<LEDOutputDLLLoader> loader(CreateLoader(Path(kPrimaryPlugin)));
    if (loader) {
        loader->ApplyInputSettings();
        SetPrimaryLoader(std::move(loader));
    } else {
        // The engine's next start tries again.
        ZEL_LOG_INFO("Strandel output dll error: failed to load DLL");
    }
    // The service exists as long as the program: the engine finds it here.
    Install(std::shared_ptr<LEDOutputDLLService>(std::shared_ptr<void>(), this));
}

XevMapperDLLService::~XevMapperDLLService()
{
    // The installed pointer owns nothing, so it must not outlive this object; a different service
    // installed meanwhile stays in place.
    if (Get() == this) {
        Release();
    }
}

bool XevMapperDLLService::IsPrimaryOutputActive()
{
    return Preferences::Instance()->GetStrandelOutputActive();
}

bool XevMapperDLLService::IsSecondaryOutputActive()
{
    return Preferences::Instance()->GetQuorlNetOutputActive();
}

std::wstring XevMapperDLLService::GetPrimaryMappingFile()
{
    return Preferences::Instance()->GetStrandelOutputFile();
}

std::wstring XevMapperDLLService::GetSecondaryMappingFile()
{
    const auto preferences = Preferences::Instance();
    // The second mapping file is stored relative to the library root, unlike the primary one,
    // which is returned as stored.
    return preferences->GetLibraryRootFolder() + L"/" + preferences->GetQuorlNetMappingFile();
}

std::unique_ptr<LEDOutputDLLLoader> XevMapperDLLService::CreateLoader(const Path& plugin)
{
    ApplicationBase* application = ApplicationBase::Get();
    const std::wstring title = application != nullptr ? application->GetVersionTitle(true) : std::wstring();
    auto loader = std::make_unique<XevMapperDLLLoader>();
    // A loader whose plug-in did not load is destroyed here, so callers get a loaded one or null.
    if (!loader->Load(plugin, title)) {
        return nullptr;
    }
    return loader;
}
