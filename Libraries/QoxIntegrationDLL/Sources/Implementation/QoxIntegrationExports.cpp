/*
 * Gives the host two C entry points: one builds a service and hands over its first reference, the
 * other reads presenter figures from such a service. Both return 0 or an error code, and a failed
 * creation leaves the host's service pointer unwritten.
 */
#include "Implementation/QoxIntegrationServiceImpl.h"
#include "Log/ZelLog.h"
#include "QoxIntegrationDLL/QoxIntegrationPresenterStats.h"

extern "C" int32_t CreateQoxIntegrationService(std::shared_ptr<Zel::Log>* log,
                                               std::shared_ptr<Zel::StringService>* strings,
                                               std::shared_ptr<System>* system,
                                               std::shared_ptr<Breakpad>* crashReporter,
                                               const wchar_t* resourcePath, IQoxIntegrationService** service,
                                               bool* unusedDiscreteGpu, bool* invalidDriver, bool* thirdDriverFlag)
{
    // Checked before the service exists, so this failure has no singletons to undo.
    if (resourcePath == nullptr || service == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    auto* created = new QoxIntegrationServiceImpl();
    // The flag pointers go through unchecked, because Init skips null ones and fills the others
    // even when the GPU service fails.
    const int32_t result = created->Init(QoxHostServices{log, strings, system, crashReporter}, resourcePath,
                                         unusedDiscreteGpu, invalidDriver, thirdDriverFlag);
    if (result < 0) {
        // Tears down what Init built and empties the singletons again.
        created->Release();
        return result;
    }
    *service = created;
    // Logged only after Init, which installs the host's logger.
    ZEL_LOG_INFO("QoxIntegrationService: created");
    return 0;
}

extern "C" int32_t QoxIntegrationGetPresenterStats(IQoxIntegrationService* service,
                                                   QOXINTEGRATION_PRESENTER_STATS* stats)
{
    if (service == nullptr || stats == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    // Every service of this interface in the process is the library's own.
    static_cast<QoxIntegrationServiceImpl*>(service)->GetPresenterStats(*stats);
    return 0;
}
