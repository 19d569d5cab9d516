#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Services/VisualSources/VisualHandler.h"
#include "System/T_Singleton.h"

class CameraEnumerator;

// The visual handler of "#camera:" paths: owns the enumerators, keyed by
// camera type, and answers a path with the camera its enumerator holds, so
// every user of one path shares one camera.
// Used from the user-interface thread; the enumerator map is not locked.
class CameraHandler final : public VisualHandler, public T_Singleton<CameraHandler> {
public:
    // Camera types, the enumerators' keys.
    static constexpr int kDeckLink = 0;
    static constexpr int kCapture = 3;

    // Created on the first call; null once the handler has been destroyed.
    static CameraHandler* Instance();
    // A new life of the services in the same process (each test of a test
    // run) may make the handler again.
    static void AllowAnotherLife() noexcept;
    // Whether the system's capture input exists, asked when the handler is
    // made (FFmpeg's camera input unless replaced before).
    using CaptureProbe = bool (*)();
    static void SetCaptureProbe(CaptureProbe probe) noexcept;

    ~CameraHandler() override;

    VisualSource* CreateSource(const Path& path, const VisualSource::FileDigest& digest) override;
    bool CanHandle(int fileKind) override;
    uint32_t GetHandlerCode() override { return HandlerCode('C', 'A', 'M', 'H'); }
    const wchar_t* GetHandlerName() override { return L"Camera handler"; }

    // Every enumerator builds its list; false when one fails (all are asked).
    bool Initialize();
    // Every enumerator brings its list up to date; true without enumerators.
    bool Refresh();
    // Null when no enumerator has the key.
    CameraEnumerator* GetEnumerator(int key) const;
    size_t GetEnumeratorCount() const noexcept { return enumerators_.size(); }
    // The enumerators in key order.
    template <typename Visit>
    void ForEachEnumerator(Visit visit) const
    {
        for (const auto& [key, enumerator] : enumerators_) {
            visit(key, *enumerator);
        }
    }

    // Puts an enumerator under the key, in place of the one there (released
    // first): for capture technologies the handler does not make itself.
    void SetEnumerator(int key, std::unique_ptr<CameraEnumerator> enumerator);

private:
    friend class T_Singleton<CameraHandler>;
    CameraHandler();

    // Sorted by key.
    std::vector<std::pair<int, std::unique_ptr<CameraEnumerator>>> enumerators_;
};
