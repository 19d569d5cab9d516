/*
 * Extends the LED output loader with Art-Net input settings and with reading the rendered texture
 * back into a bitmap. Start creates the read-back manager and registers a request for the output
 * size; GetFrameBitmap renews that request when the size changes and then reads the frame. Stop
 * withdraws the request and releases the manager, after which GetFrameBitmap returns null.
 */
#include "UI/XevMapperDLLLoader.h"

#include <algorithm>
#include <string>

#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "System/PixelBuffer.h"

namespace {

// Art-Net port addresses have 15 bits.
constexpr int32_t kLargestPortAddress = 0x7FFF;

} // namespace

XevMapperDLLLoader::XevMapperDLLLoader() = default;

XevMapperDLLLoader::~XevMapperDLLLoader()
{
    // The qualified name states which Stop runs: during destruction a virtual call would not reach
    // a further derived class anyway.
    XevMapperDLLLoader::Stop();
}

std::vector<uint16_t> XevMapperDLLLoader::MakeUniverseList(int32_t subnet, int32_t universe, int32_t count)
{
    std::vector<uint16_t> universes;
    // Subnet 1, universe 2 and count 3 give 18, 19 and 20. The 64-bit arithmetic keeps large
    // settings from overflowing before the range checks.
    const int64_t first = static_cast<int64_t>(subnet) * 16 + universe;
    const int64_t wanted = std::min<int64_t>(count, kLargestPortAddress + 1);
    for (int64_t i = 0; i < wanted; ++i) {
        const int64_t address = first + i;
        if (address < 0) {
            // Addresses below zero are skipped but still use up the count: a first address of -2
            // with count 5 gives 0, 1 and 2.
            continue;
        }
        if (address > kLargestPortAddress) {
            break;
        }
        universes.push_back(static_cast<uint16_t>(address));
    }
    return universes;
}

void XevMapperDLLLoader::ApplyInputSettings()
{
    const auto preferences = Preferences::Instance();
    const std::vector<uint16_t> universes =
        MakeUniverseList(preferences->GetSubnet(), preferences->GetUniverse(), preferences->GetUniverseCount());
    const bool artNet = preferences->GetDmxInterface() == L"ArtNet";
    const std::wstring address = preferences->GetArtNetIpAddress();
    SetArtNetDMXInputSettings(artNet, address.c_str(), universes.data(), static_cast<int>(universes.size()));
}

bool XevMapperDLLLoader::Start(GPU_OLD::Renderer* renderer)
{
    const bool started = LEDOutputDLLLoader::Start(renderer);
    ApplyInputSettings();
    manager_ = std::make_unique<TextureToBitmapManager>(renderer);
    RequestOutputSize();
    // The manager exists even when this returns false, so Stop still has something to release.
    return started && requested_;
}

void XevMapperDLLLoader::Stop()
{
    LEDOutputDLLLoader::Stop();
    // The guards make a second Stop harmless to the manager, as when the destructor follows an
    // explicit Stop.
    if (manager_ && requested_) {
        manager_->RemoveRequest({requestedWidth_, requestedHeight_});
    }
    requested_ = false;
    bitmap_.reset();
    if (manager_) {
        // The engine stops its loaders with the renderer's context current.
        manager_->Shutdown();
        manager_.reset();
    }
}

void XevMapperDLLLoader::RequestOutputSize()
{
    const int32_t width = GetOutputWidth();
    const int32_t height = GetOutputHeight();
    // This runs for every frame, so an unchanged size returns early. After a refused request
    // requested_ is false, and the next call tries again.
    if (requested_ && width == requestedWidth_ && height == requestedHeight_) {
        return;
    }
    if (requested_) {
        manager_->RemoveRequest({requestedWidth_, requestedHeight_});
    }
    requested_ = manager_->AddRequest({width, height});
    requestedWidth_ = width;
    requestedHeight_ = height;
}

const PixelBuffer* XevMapperDLLLoader::GetFrameBitmap(GPU_OLD::Texture2D* texture)
{
    if (!manager_) {
        return nullptr;
    }
    RequestOutputSize();
    // Dropping the old bitmap first means a failed read-back returns null instead of the previous
    // frame. A returned pointer therefore holds only until the next call or Stop.
    bitmap_.reset();
    if (manager_->ReadBack(texture, 0, {1.0F, 1.0F}, {0.0F, 0.0F}) == 0) {
        bitmap_ = manager_->GetBitmap();
    }
    if (!bitmap_) {
        ZEL_LOG_INFO("Led Output: Error Transfering Texture");
        return nullptr;
    }
    return bitmap_.get();
}
