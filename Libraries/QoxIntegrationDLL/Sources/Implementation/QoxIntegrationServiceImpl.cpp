#include "Implementation/QoxIntegrationServiceImpl.h"

#include <algorithm>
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

int32_t QoxIntegrationServiceImpl::AddRef()
{
    return ++references_;
}

int32_t QoxIntegrationServiceImpl::Release()
{
    const int32_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

int32_t QoxIntegrationServiceImpl::CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc,
                                                    IQoxMappingObject** mapping, int32_t defaultWidth,
                                                    int32_t defaultHeight)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (mapping == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    const std::size_t length = strnlen(desc.path, sizeof(desc.path));
    ZEL_LOG_INFO("QoxIntegrationService: default mapping %dx%d for %.*s", std::max(defaultWidth, 1),
                 std::max(defaultHeight, 1), static_cast<int>(length), desc.path);
    *mapping = new QoxMappingObjectImpl(std::max(defaultWidth, 1), std::max(defaultHeight, 1));
    return 0;
}

QoxMappingObjectImpl::QoxMappingObjectImpl(int32_t width, int32_t height) noexcept
    : width_(width)
    , height_(height)
{
}

int32_t QoxMappingObjectImpl::AddRef()
{
    return ++references_;
}

int32_t QoxMappingObjectImpl::Release()
{
    const int32_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}
