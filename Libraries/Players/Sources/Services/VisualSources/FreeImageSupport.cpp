#include "Services/VisualSources/FreeImageSupport.h"

#include <mutex>

void EnsureFreeImage()
{
    static std::once_flag once;
    std::call_once(once, [] { FreeImage_Initialise(FALSE); });
}
