#include "Engine/QoxIntegration.h"

// The integration library is not part of this build yet: there is no entry to
// hand out, and the link's start reports the missing service.
QoxIntegrationEntry GetLinkedQoxIntegrationEntry() noexcept
{
    return nullptr;
}
