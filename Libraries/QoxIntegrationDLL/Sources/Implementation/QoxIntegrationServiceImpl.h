#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

// The library's service. It accepts the host's calls; reading mapping files
// and rendering their zones join it with the video-mapping engine, so every
// mapping it makes is the default, empty mapping of the size asked for.
class QoxIntegrationServiceImpl final : public IQoxIntegrationService {
public:
    explicit QoxIntegrationServiceImpl(std::wstring resourcePath);

    int32_t AddRef() override;
    int32_t Release() override;
    int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping,
                             int32_t defaultWidth, int32_t defaultHeight) override;

    const std::wstring& GetResourcePath() const noexcept { return resourcePath_; }

private:
    // Lets go of the host's services that the library took as its own.
    ~QoxIntegrationServiceImpl() override;

    std::atomic<int32_t> references_{1};
    std::mutex mutex_;
    std::wstring resourcePath_;
};

// A mapping without surfaces: a canvas of one size and no render zones.
class QoxMappingObjectImpl final : public IQoxMappingObject {
public:
    QoxMappingObjectImpl(int32_t width, int32_t height) noexcept;

    int32_t AddRef() override;
    int32_t Release() override;

    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }

private:
    ~QoxMappingObjectImpl() override = default;

    std::atomic<int32_t> references_{1};
    int32_t width_;
    int32_t height_;
};
