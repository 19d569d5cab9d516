#include "Implementation/QoxIntegrationServiceImpl.h"

#include <cstring>
#include <utility>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"

QoxIntegrationServiceImpl::QoxIntegrationServiceImpl(std::wstring resourcePath)
    : resourcePath_(std::move(resourcePath))
{
}

QoxIntegrationServiceImpl::~QoxIntegrationServiceImpl()
{
    Zel::Singleton<Zel::Log>::instance_.reset();
    Zel::Singleton<Zel::StringService>::instance_.reset();
}

int64_t QoxIntegrationServiceImpl::AddRef()
{
    return ++references_;
}

int64_t QoxIntegrationServiceImpl::Release()
{
    const int64_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

int32_t QoxIntegrationServiceImpl::CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc,
                                                    IQoxMappingObject** mapping, int32_t hostWindowX,
                                                    int32_t hostWindowY)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (mapping == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    const std::size_t length = strnlen(desc.mappingPath, sizeof(desc.mappingPath));
    ZEL_LOG_INFO("QoxIntegrationService: empty mapping for %.*s (host window at %d, %d)", static_cast<int>(length),
                 desc.mappingPath, hostWindowX, hostWindowY);
    *mapping = new QoxMappingObjectImpl();
    return 0;
}

int32_t QoxIntegrationServiceImpl::InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS&, IQoxMappingObject* mapping)
{
    if (mapping == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return mapping->AreThereAnyFullscreenWindowsEnabled() ? 0 : kQoxIntegrationNoFullscreenWindow;
}

int32_t QoxIntegrationServiceImpl::LaunchEngine(QOXINTEGRATION_RENDERER_INFO* renderer)
{
    return renderer != nullptr ? 0 : kQoxIntegrationMissingArgument;
}

int64_t QoxMappingObjectImpl::AddRef()
{
    return ++references_;
}

int64_t QoxMappingObjectImpl::Release()
{
    const int64_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

int32_t QoxMappingObjectImpl::GetRenderZones(std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones)
{
    // The host sizes the array to the zone count, which is 0.
    return zones.empty() ? 0 : -10;
}

int32_t QoxMappingObjectImpl::GetCanvasInfo(QOX_IPC_DATA::CanvasInfo& canvas)
{
    // No canvas without surfaces.
    (void)canvas;
    return -1;
}
