/*
 * Gives the player tests a picture with known pixels, a spectrum source with a fixed answer and a
 * fixture that sets up the services visual sources depend on. SourceServicesTest installs
 * process-wide singletons before each test and takes them down afterwards, so that tests in one
 * process do not inherit them. Derived fixtures call its SetUp first and its TearDown after their
 * own sources are gone.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Pointers/ZelSingleton.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/FreeImageSupport.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "StringService/ZelStringService.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "ZelTest/BgraPixels.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace PlayersTest {

using ZelTest::Bgra;
using ZelTest::PixelOf;

// A 16 x 16 picture, 32 bits, whose top half is red and bottom half blue,
// with the top-left pixel half transparent; FreeImage keeps rows bottom-up.
inline FreeImageBitmap MarkedPicture()
{
    EnsureFreeImage();
    FreeImageBitmap bitmap(FreeImage_Allocate(16, 16, 32));
    for (unsigned y = 0; y < 16; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap.get(), 15 - y);
        for (unsigned x = 0; x < 16; ++x) {
            BYTE* p = line + x * 4;
            // The FI_RGBA constants give the byte offset of a channel, whose order depends on the
            // platform.
            p[FI_RGBA_RED] = y < 8 ? 255 : 0;
            p[FI_RGBA_GREEN] = 0;
            p[FI_RGBA_BLUE] = y < 8 ? 0 : 255;
            p[FI_RGBA_ALPHA] = (x == 0 && y == 0) ? 128 : 255;
        }
    }
    return bitmap;
}

// Saves the picture in the format; 24 bits for the formats without alpha,
// 8-bit palette for GIF.
inline void SavePicture(const std::filesystem::path& file, FREE_IMAGE_FORMAT format)
{
    FreeImageBitmap picture = MarkedPicture();
    FreeImageBitmap saved;
    if (format == FIF_JPEG || format == FIF_BMP) {
        saved.reset(FreeImage_ConvertTo24Bits(picture.get()));
    } else if (format == FIF_GIF) {
        // The Wu quantizer is given 24 bits, so the alpha channel is removed before the palette is
        // made.
        FreeImageBitmap rgb(FreeImage_ConvertTo24Bits(picture.get()));
        saved.reset(FreeImage_ColorQuantize(rgb.get(), FIQ_WUQUANT));
    } else {
        saved = std::move(picture);
    }
    // A conversion that failed leaves saved empty. The assertion returns from this function only;
    // the calling test goes on with the failure recorded.
    ASSERT_TRUE(saved);
    ASSERT_TRUE(FreeImage_Save(format, saved.get(), file.string().c_str(), format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0));
}

// The services visual sources find after boot, over a temporary folder.
// An analyser whose spectrum is fixed by the test.
class FixedSpectrum : public AudioSpectrumSource {
public:
    explicit FixedSpectrum(std::vector<uint8_t> points)
        : points_(std::move(points))
    {
    }
    bool GetSpectrum(std::vector<uint8_t>& points) const override
    {
        points = points_;
        // An empty list of points stands for an analyser that has no spectrum to give.
        return !points.empty();
    }
    bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const override
    {
        bytes.clear();
        bits = 8;
        return false;
    }

private:
    std::vector<uint8_t> points_;
};

// File gives a path in a temporary folder of the test's own, and log_ is the captured log that
// tests search for messages.
class SourceServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An earlier test of the process destroyed the camera handler.
        CameraHandler::AllowAnotherLife();
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        service_ = std::make_shared<VisualSourceService>();
        // The service is initialised before it is installed, so nobody can fetch it half ready.
        service_->Initialize(true, true);
        VisualSourceService::Install(service_);
    }

    void TearDown() override
    {
        VisualSourceService::Release();
        // Both the installed reference and the fixture's own are given up here, ahead of the
        // blitter and file system services installed before it.
        service_.reset();
        ZelResourcesService::Release();
        BlitterService::Release();
        SysFileSystem::Release();
        // The instance is reset directly, which leaves the slot empty for the Create of the next
        // SetUp.
        Zel::Singleton<Zel::StringService>::instance_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }
    static Path PathOf(const std::filesystem::path& file) { return Path(file.wstring()); }

    ZelTest::CapturedLog log_;
    ZelTest::TempDir dir_;
    std::shared_ptr<VisualSourceService> service_;
};

} // namespace PlayersTest
