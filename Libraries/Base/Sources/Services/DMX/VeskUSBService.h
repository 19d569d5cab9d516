#pragma once

#include "Pointers/T_Installable.h"

// The second USB-DMX interface family. The platform start-up installs the one
// implementation; its devices join it with the USB-DMX input.
class VeskUSBService : public T_Installable<VeskUSBService> {
public:
    ~VeskUSBService() override = default;
};
