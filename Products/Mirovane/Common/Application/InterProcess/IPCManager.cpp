#include "Application/InterProcess/IPCManager.h"

#include <utility>

IPCManager::IPCManager(std::string segmentName)
    : segmentName_(std::move(segmentName))
{
}

IPCManager::~IPCManager() = default;

bool IPCManager::Enable(bool on)
{
    enabled_ = on;
    return false;
}

void IPCManager::Poll(const double* now)
{
    if (enabled_ && now != nullptr) {
        lastPoll_ = *now;
    }
}

void IPCManager::SendBlackout(bool /*on*/) {}
