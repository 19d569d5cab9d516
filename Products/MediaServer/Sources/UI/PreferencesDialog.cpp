#include "UI/PreferencesDialog.h"

#include <string>

#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "System/Path.h"
#include "System/System.h"
#include "System/WideText.h"

namespace {

int LaunchWithArgument(const std::wstring& name, const std::wstring& file)
{
    const std::string program = WideToUtf8(GetBinFolderPath() + L"/" + name);
    const std::string argument = WideToUtf8(file);
    ZEL_LOG_INFO("launch application %s with %s", program.c_str(), argument.c_str());
    System* system = System::Get();
    return system != nullptr ? system->LaunchApplicationWithArgument(program, argument) : -1;
}

} // namespace

std::wstring GetBinFolderPath()
{
    std::wstring folder = Path(L"bin:").GetPath();
    while (folder.size() > 1 && folder.back() == L'/') {
        folder.pop_back();
    }
    return folder;
}

int LaunchBinProgram(const std::wstring& name)
{
    const std::string program = WideToUtf8(GetBinFolderPath() + L"/" + name);
    ZEL_LOG_INFO("launch application %s", program.c_str());
    System* system = System::Get();
    return system != nullptr ? system->LaunchApplication(program) : -1;
}

int PreferencesDialog::LaunchVideoMappingEditor()
{
    return LaunchBinProgram(L"Mirovane");
}

int PreferencesDialog::LaunchQuorlNetMapper()
{
    const std::wstring root = Preferences::Instance()->GetLibraryRootFolder();
    return LaunchWithArgument(L"QuorlNetMapper", Path(root + L"/QuorlNet/mappings.qrl").GetPath());
}

int PreferencesDialog::LaunchStrandelApplication()
{
    const std::wstring root = Path(Preferences::Instance()->GetLibraryRootFolder()).GetPath();
    return LaunchWithArgument(L"Strandel3", root + L"/Strandel/mapping.stlm");
}
