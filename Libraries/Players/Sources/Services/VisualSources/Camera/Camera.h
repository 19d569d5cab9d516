#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Services/VisualSources/VisualSource.h"

// A live input (capture card or camera): found by enumerating devices, owned
// by its enumerator and addressed by the path "#camera:" and its name.
class Camera : public VisualSource {
public:
    explicit Camera(const wchar_t* name);
    ~Camera() override;

    bool IsMemoryManaged() override { return false; }
    int GetKind() override { return kLive; }
    // The camera's icon; the position is ignored.
    PixelBuffer* GetSnapshot(float position) override;

    // The key of the camera's enumerator in the handler.
    virtual int GetCameraType() = 0;
    virtual bool RunMenuCommand(int command) = 0;
    virtual void SetDeinterlace(bool on) = 0;
    virtual bool IsAvailable() { return true; }
    virtual bool GetErrorCode(int* code)
    {
        if (code != nullptr) {
            *code = 0;
        }
        return true;
    }
    virtual bool SupportsMenuCommand(int) { return false; }

    const std::wstring& GetCameraName() const noexcept { return name_; }
    uint8_t GetIndex() const noexcept { return index_; }
    bool GetDeinterlace() const noexcept { return deinterlace_; }

    // Numbering restarts with every camera list.
    static void ResetCounter() noexcept;

protected:
    void StoreDeinterlace(bool on) noexcept { deinterlace_ = on; }

private:
    std::unique_ptr<PixelBuffer> icon_;
    std::wstring name_;
    bool deinterlace_ = false;
    uint8_t index_ = 0;
};
