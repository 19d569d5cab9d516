#include "Application/InterProcess/QoxIPCData.h"
