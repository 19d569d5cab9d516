#include "Implementation/QoxIntegrationServiceImpl.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"

extern "C" int32_t CreateQoxIntegrationService(std::shared_ptr<Zel::Log>* log,
                                               std::shared_ptr<Zel::StringService>* strings,
                                               std::shared_ptr<System>* /*system*/,
                                               std::shared_ptr<Breakpad>* /*crashReporter*/,
                                               const wchar_t* resourcePath, IQoxIntegrationService** service,
                                               bool* unusedDiscreteGpu, bool* invalidDriver, bool* thirdDriverFlag)
{
    if (resourcePath == nullptr || service == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    // The host's log and strings become the library's own, so both write one log.
    if (log != nullptr && *log) {
        Zel::Singleton<Zel::Log>::Init(*log);
    }
    if (strings != nullptr && *strings) {
        Zel::Singleton<Zel::StringService>::Init(*strings);
    }
    // No graphics check yet: nothing that it would report.
    for (bool* flag : {unusedDiscreteGpu, invalidDriver, thirdDriverFlag}) {
        if (flag != nullptr) {
            *flag = false;
        }
    }
    *service = new QoxIntegrationServiceImpl(resourcePath);
    ZEL_LOG_INFO("QoxIntegrationService: created");
    return 0;
}
