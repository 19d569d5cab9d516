/*
 * Supplies a camera list made from plain names, for code that works with a CameraEnumerator.
 * Initialize turns each name into a CameraType, and the cameras themselves do no capturing.
 */
#pragma once

#include <string>
#include <vector>

#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"

namespace ZelTest {

// A camera of a capture technology the tests make up: it captures nothing.
class ListedCamera : public Camera {
public:
    ListedCamera(const wchar_t* name, int type)
        : Camera(name)
        , type_(type)
    {
    }
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    // Users of this camera get no picture even after Init and DoStart have reported success.
    PixelBuffer* GetBitmap() override { return nullptr; }
    int GetCameraType() override { return type_; }
    bool RunMenuCommand(int) override { return false; }
    void SetDeinterlace(bool) override {}
    void DoTrigger(const double&, bool) override {}
    bool Init() override { return true; }
    void Uninit() override {}
    bool DoStart() override { return true; }
    void DoStop() override {}

private:
    int type_;
};

// The cameras of such a technology, named when the list is built.
template <typename CameraType = ListedCamera>
class ListedCameras final : public CameraEnumerator {
public:
    ListedCameras(std::vector<std::wstring> names, int type)
        : names_(std::move(names))
        , type_(type)
    {
    }
    ~ListedCameras() override { ReleaseAll(); }
    bool Initialize() override
    {
        // Runs before the names are added, as each Initialize creates a new camera for every name.
        ReleaseAll();
        for (const std::wstring& name : names_) {
            Add(new CameraType(name.c_str(), type_));
        }
        // The cameras are added even when the test sets this to false.
        return initializeResult;
    }
    bool Refresh() override
    {
        // Only counts the call; the list stays as Initialize built it.
        ++refreshed;
        return true;
    }
    bool initializeResult = true;
    int refreshed = 0;

private:
    std::vector<std::wstring> names_;
    int type_;
};

} // namespace ZelTest
