/*
 * Presents a ZEL_AV_Capture as a camera and adds one such camera for each entry of the device
 * list. The capture thread fills a ring of slots; GetBitmap holds on to the newest slot, lets go
 * of the one before and describes its pixels to the bitmap. DoStop keeps the capture so that
 * DoStart can run again, whereas Uninit destroys it, after which DoStart returns false.
 */
#include "Services/VisualSources/Camera/LinuxCamera_V4L2.h"

#include <cstdio>
#include <string>

#include "System/PixelBuffer.h"
#include "System/WideText.h"

LinuxCamera_V4L2::LinuxCamera_V4L2(const wchar_t* name, std::unique_ptr<ZEL_AV_Capture> capture)
    : Camera(name)
    , capture_(std::move(capture))
    , bitmap_(PixelBuffer::CreateEmpty())
{
    if (bitmap_) {
        bitmap_->SetData(0, 0, nullptr, 3, 0, false);
    }
}

LinuxCamera_V4L2::~LinuxCamera_V4L2()
{
    EndWorker();
    LinuxCamera_V4L2::Uninit();
}

int LinuxCamera_V4L2::GetWidth()
{
    const std::lock_guard lock(mutex_);
    return capture_ ? capture_->GetWidth() : 0;
}

int LinuxCamera_V4L2::GetHeight()
{
    const std::lock_guard lock(mutex_);
    return capture_ ? capture_->GetHeight() : 0;
}

PixelBuffer* LinuxCamera_V4L2::GetBitmap()
{
    const std::lock_guard lock(mutex_);
    if (!capture_ || !bitmap_) {
        return nullptr;
    }
    CaptureFrame newest;
    // The new slot is taken before the old one is released. If no frame came in between, both are
    // the same slot, whose user count goes from 1 to 2 and back to 1.
    if (capture_->GetLatestCaptureBitmap(newest)) {
        // The frame shown before goes back to the ring.
        capture_->Release(frame_.slot);
        frame_ = newest;
    } else if (frame_.slot < 0) {
        frame_ = CaptureFrame();
    }
    bitmap_->SetData(frame_.width, frame_.height, const_cast<uint8_t*>(frame_.data), 3, frame_.bytesPerRow, false);
    return bitmap_.get();
}

void LinuxCamera_V4L2::Uninit()
{
    const std::lock_guard lock(mutex_);
    if (capture_) {
        capture_->Release(frame_.slot);
        capture_->Stop();
    }
    frame_ = CaptureFrame();
    capture_.reset();
}

bool LinuxCamera_V4L2::DoStart()
{
    ZEL_AV_Capture* capture = nullptr;
    {
        // The lock covers only the pointer read, because SetupCaptureSession can wait about 10 s
        // and would otherwise hold up GetWidth and GetBitmap.
        const std::lock_guard lock(mutex_);
        capture = capture_.get();
    }
    return capture != nullptr && capture->SetupCaptureSession();
}

void LinuxCamera_V4L2::DoStop()
{
    const std::lock_guard lock(mutex_);
    if (capture_) {
        capture_->Release(frame_.slot);
        frame_ = CaptureFrame();
        if (bitmap_) {
            bitmap_->SetData(0, 0, nullptr, 3, 0, false);
        }
        // Stop joins the capture thread; that thread does not take this mutex_, so waiting under
        // the lock cannot deadlock.
        capture_->Stop();
    }
}

LinuxCameraEnumerator_V4L2::LinuxCameraEnumerator_V4L2(std::unique_ptr<ZEL_AV_List> devices)
    : devices_(std::move(devices))
{
}

LinuxCameraEnumerator_V4L2::~LinuxCameraEnumerator_V4L2()
{
    ReleaseAll();
}

bool LinuxCameraEnumerator_V4L2::Initialize()
{
    ReleaseAll();
    FilteredCameraEnumerator::Initialize();
    if (!devices_) {
        return true;
    }
    for (const CaptureDeviceEntry& entry : devices_->CreateDevicesList()) {
        AddCamera(std::make_unique<ZEL_AV_Capture>(entry), entry.Name());
    }
    return true;
}

void LinuxCameraEnumerator_V4L2::AddCamera(std::unique_ptr<ZEL_AV_Capture> capture, const char* name)
{
    std::wstring wide = Utf8ToWide(name);
    int containing = 0;
    for (Camera* camera = GetFirst(); camera != nullptr; camera = GetNext(camera)) {
        if (camera->GetCameraName().find(wide) != std::wstring::npos) {
            ++containing;
        }
    }
    // The search also matches parts of names, so a listed "USB Camera HD" turns a later "USB
    // Camera" into "USB Camera 2".
    if (containing != 0) {
        wide += L" " + std::to_wstring(containing + 1);
    }
    Add(new LinuxCamera_V4L2(wide.c_str(), std::move(capture)));
}
