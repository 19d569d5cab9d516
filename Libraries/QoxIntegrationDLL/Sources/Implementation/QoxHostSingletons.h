#pragma once

#include "Implementation/QoxIntegrationServiceImpl.h"

// The library's process-wide services while a service exists. The host's
// logger and string service become the library's own, so both write one log.
// The host's system object and crash reporter are classes of the host's
// foundation, not the library's: the library keeps them alive for the
// service's life without calling them, and installs its own system object.
namespace QoxHostSingletons {

void Install(const QoxHostServices& host);
// Every one of them empty again, each reference dropped.
void Clear();

} // namespace QoxHostSingletons
