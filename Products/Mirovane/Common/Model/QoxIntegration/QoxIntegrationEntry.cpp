#include "Model/QoxIntegration/QoxIntegration.h"

// The program links the integration library at load time.
QoxIntegrationEntry GetLinkedQoxIntegrationEntry() noexcept
{
    return &CreateQoxIntegrationService;
}
