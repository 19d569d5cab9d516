/*
 * Gives each live input its number, its path and an icon loaded on demand. The constructor draws
 * the number from a process-wide counter and uses it twice: one-based in the icon text whose
 * digest goes to the base class, and zero-based as the stored index. GetSnapshot rebuilds the icon
 * text from that index. The counter has to be reset before a camera list is built, or numbering
 * carries on from the previous list.
 */
#include "Services/VisualSources/Camera/Camera.h"

#include <cstddef>
#include <cstdio>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "Hash/ZelMD5.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/VisualSizer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/BitmapResourceService.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"

namespace {

// Cameras in creation order since the last camera list; changed only on the
// user-interface thread while the enumerators build their lists.
uint32_t cameraCounter = 0;

std::wstring IconText(int number)
{
    wchar_t text[1024];
    std::swprintf(text, 1024, L"bitmap:cameras/camera%d.jpg", number);
    return text;
}

// The digest of the text's UTF-32 code units, four bytes per character.
VisualSource::FileDigest WideStringDigest(const std::wstring& text)
{
    Zel::MD5 md5;
    for (const wchar_t c : text) {
        // Shifting puts the lowest byte first on any machine: 'b' (0x62) is hashed as 62 00 00 00.
        const auto unit = static_cast<uint32_t>(c);
        const std::byte bytes[4] = {static_cast<std::byte>(unit & 0xFF), static_cast<std::byte>((unit >> 8) & 0xFF),
                                    static_cast<std::byte>((unit >> 16) & 0xFF),
                                    static_cast<std::byte>((unit >> 24) & 0xFF)};
        md5.update(bytes, 4);
    }
    md5.finalize();
    return md5.digest();
}

} // namespace

void Camera::ResetCounter() noexcept
{
    cameraCounter = 0;
}

Camera::Camera(const wchar_t* name)
    : VisualSource(WideStringDigest(IconText(static_cast<int>(cameraCounter) + 1)))
    , name_(name != nullptr ? name : L"")
    , index_(static_cast<uint8_t>(cameraCounter & 0xFF))
{
    // Counted up only now, because the base digest and index_ must see the same value: the first
    // camera gets camera1.jpg and index 0.
    ++cameraCounter;
    SetPath(Path(L"#camera:" + name_, false));
}

Camera::~Camera() = default;

PixelBuffer* Camera::GetSnapshot(float)
{
    // Loaded once and owned by the camera; a failed load leaves icon_ empty, so the next call
    // tries again.
    if (icon_) {
        return icon_.get();
    }
    const std::wstring text = IconText(index_ + 1);
    std::shared_ptr<wxBitmap> bitmap;
    if (BitmapResourceService* resources = BitmapResourceService::Instance()) {
        bitmap = resources->GetBitmap(Path(text, true));
    }
    if (!bitmap || !bitmap->IsOk()) {
        ZEL_LOG_ERROR("failed to load icon for camera %d using image %ls", static_cast<int>(index_), text.c_str());
        return nullptr;
    }
    int w = bitmap->GetWidth();
    int h = bitmap->GetHeight();
    if (VisualSourceService* service = VisualSourceService::Get()) {
        if (VisualSizer* sizer = service->GetSnapshotSizer()) {
            sizer->AdjustSize(w, h);
        }
    }
    // The buffer takes the adjusted size, and the image is rescaled to the same w and h before it
    // is copied in.
    std::unique_ptr<PixelBuffer> icon = PixelBuffer::Create(w, h, 3, true);
    if (!icon) {
        return nullptr;
    }
    wxImage image = bitmap->ConvertToImage();
    image.Rescale(w, h, wxIMAGE_QUALITY_NORMAL);
    if (BlitterService* blitter = BlitterService::Get()) {
        blitter->FromImage(image, *icon);
    }
    icon_ = std::move(icon);
    return icon_.get();
}
