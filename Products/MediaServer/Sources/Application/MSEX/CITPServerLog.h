#pragma once

#include "Log/ZelLog.h"

// The server's lines carry its name, whichever of its files logs them.
#define CITP_LOG_INFO(...) ::Zel::LogFormatted(false, "CITPServer", __LINE__, __VA_ARGS__)
#define CITP_LOG_ERROR(...) ::Zel::LogFormatted(true, "CITPServer", __LINE__, __VA_ARGS__)
