#pragma once

// What a test LED output plug-in (the media server's TestPrograms/
// LEDTestPlugin.cpp) answers and what the host did with it. Each plug-in
// library has one probe, reached by its extra export "LEDTestPluginProbeOf";
// the test opens the same file and finds it there.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct LEDTestPluginProbe {
    // Answers, set by the test.
    std::atomic<int> width{16};
    std::atomic<int> height{8};
    std::atomic<int> initMappingResult{0};
    std::atomic<int> status{0};
    std::atomic<int> usedUniverseCount{3};
    // The used universes count up from it.
    std::atomic<int> firstUsedUniverse{100};

    // What the host called, in order ("InitMapping", "Start", ...).
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::wstring title;
    std::wstring mappingFile;
    std::wstring binariesFolder;
    const void* artNet = nullptr;
    const void* log = nullptr;
    const void* variables = nullptr;
    bool isArtNet = false;
    std::wstring inputText;
    std::vector<uint16_t> universes;
    std::map<int, float> parameters;
    int mode = -1;
    int intensity = -1;
    // The last frame, width x height x 3 bytes as the plug-in's size was
    // when it came.
    std::vector<uint8_t> frame;
    int frames = 0;
    std::atomic<int> triggers{0};
    std::atomic<int> statusQueries{0};

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    void Add(std::string call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
};

using LEDTestPluginProbeOfFunction = LEDTestPluginProbe* (*)();
