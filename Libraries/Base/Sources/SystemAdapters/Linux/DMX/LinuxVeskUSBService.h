#pragma once

#include "Services/DMX/VeskUSBService.h"

// The Vesk USB-DMX service on Linux; it lists no device yet.
class LinuxVeskUSBService final : public VeskUSBService {
};
