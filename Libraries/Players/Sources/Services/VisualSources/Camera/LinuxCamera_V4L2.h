#pragma once

#include <memory>
#include <mutex>

#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/ZEL_AV_Capture.h"

// A capture device of the system as a camera: its bitmap describes the
// newest frame, which the camera holds until it hands out the next one.
class LinuxCamera_V4L2 final : public Camera {
public:
    LinuxCamera_V4L2(const wchar_t* name, std::unique_ptr<ZEL_AV_Capture> capture);
    ~LinuxCamera_V4L2() override;

    int GetWidth() override;
    int GetHeight() override;
    PixelBuffer* GetBitmap() override;
    bool UsesWorkerThread() override { return true; }
    const wchar_t* GetInfoText() override { return L"Camera"; }
    bool HasNewFrame() override { return true; }
    int GetCameraType() override { return 3; }
    bool RunMenuCommand(int) override { return false; }
    void SetDeinterlace(bool) override {}
    void DoTrigger(const double&, bool) override {}
    bool Init() override { return true; }
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;

    const ZEL_AV_Capture* GetCapture() const noexcept { return capture_.get(); }

private:
    std::mutex mutex_;
    std::unique_ptr<ZEL_AV_Capture> capture_;
    CaptureFrame frame_;
    std::unique_ptr<PixelBuffer> bitmap_;
};

// The system's capture devices, from the device list given.
class LinuxCameraEnumerator_V4L2 final : public FilteredCameraEnumerator {
public:
    explicit LinuxCameraEnumerator_V4L2(std::unique_ptr<ZEL_AV_List> devices);
    ~LinuxCameraEnumerator_V4L2() override;

    bool Initialize() override;
    bool Refresh() override { return true; }

private:
    // A second device of a name already listed (or contained in one) gets
    // " 2", a third " 3".
    void AddCamera(std::unique_ptr<ZEL_AV_Capture> capture, const char* name);

    std::unique_ptr<ZEL_AV_List> devices_;
};
