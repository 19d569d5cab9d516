// Saves a preferences file with the media server's own writer, for the
// video-mapping editor's tests of its library-root lookup:
//   SavePreferencesFixture <file> <library root> <upload 0|1>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Model/PreferencesDocument.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelXml.h"
#include <tinyxml.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    Zel::Singleton<Zel::StringService>::Create();
    SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
    PreferencesSettingsRecord record;
    record.libraryRootFolder = Utf8ToWide(argv[2]);
    record.enableCrashReportUpload = std::strcmp(argv[3], "1") == 0;
    TiXmlDocument document;
    PreferencesDocument::Write(record, document);
    return ZelXml::SaveDocument(document, Utf8ToWide(argv[1])) ? 0 : 1;
}
