#include "UI/DepotryResources.h"

#include <QtCore/QtGlobal>

static void registerDepotry() { Q_INIT_RESOURCE(depotry); }

namespace DepotryResources {

void Register()
{
    static const bool registered = (registerDepotry(), true);
    (void)registered;
}

} // namespace DepotryResources
