#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "System/T_KindNotifier.h"

// What the integration client and the render layers read and write of the
// program's preferences. Each program that links them hands in its own.
// Read and written on the user-interface thread.
class QoxHostPreferences {
public:
    // Re-announces the program's preference notices with their kind numbers
    // (0 every setting replaced, 2 video-mapping resolution, 3 video-mapping
    // GPU adapter, 4 the LED outputs).
    class Notifier : public T_KindNotifier<Notifier> {};

    virtual ~QoxHostPreferences() = default;

    // 1: the video-mapping output; 0: the program's own full-screen display.
    virtual uint8_t GetDisplayOutputMode() const = 0;
    // The folder that holds "Mirovane/Mapping.xml".
    virtual std::wstring GetLibraryRootFolder() const = 0;
    // The name of the video-mapping editor's shared-memory segment.
    virtual std::string GetSharedMemoryName() const = 0;
    virtual bool GetStrandelOutputActive() const = 0;
    virtual bool GetQuorlNetOutputActive() const = 0;
    // The size of the main display of the GPU engine preferences.
    virtual std::pair<int32_t, int32_t> GetMainDisplaySize() const = 0;
    // Each at least 1.
    virtual std::pair<int32_t, int32_t> GetVideoMappingResolution() const = 0;
    virtual void SetVideoMappingResolution(int32_t width, int32_t height) = 0;
    virtual void SetVideoMappingGpuAdapterPreference(int32_t adapter) = 0;

    Notifier& GetNotifier() noexcept { return notifier_; }

private:
    Notifier notifier_;
};
