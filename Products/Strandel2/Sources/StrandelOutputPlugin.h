#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ArtDmxOutput.h"
#include "StrandelMapping.h"

namespace Zel {
class ArtNetClient;
class ArtNetService;
} // namespace Zel

// The LED-mapping output: its mapping, its Art-Net output through the host's
// service and the console merge. Every call takes one lock: the engine
// thread sends frames while the user-interface thread asks for the status.
namespace Strandel {

class OutputPlugin {
public:
    // GetStatus answers.
    static constexpr int kRunning = 0;
    static constexpr int kCanvasChanged = 1;
    static constexpr int kMappingReloaded = 2;
    static constexpr int kSendFailed = -1;
    static constexpr int kNoMapping = -2;
    static constexpr std::chrono::seconds kReloadCheckInterval{1};

    OutputPlugin();
    ~OutputPlugin();
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    void SetArtNetService(std::shared_ptr<Zel::ArtNetService> service);
    // Drops the service, the mapping and the console input.
    void Shutdown();

    // 0, or -1 when the fixture library or the mapping cannot be loaded.
    int InitMapping(const std::filesystem::path& mappingFile, const std::filesystem::path& binariesFolder);
    void CloseMapping();
    void Start();
    void Stop();
    bool IsRunning() const;
    int GetOutputWidth() const;
    int GetOutputHeight() const;
    void SendPixels(const uint8_t* rgb);
    // A reload result is answered once, then the running state again.
    int GetStatus();
    int GetUsedUniverses(uint16_t* buffer, int capacity) const;
    int GetUsedUniversesCount() const;
    void SetInput(bool isArtNet, const std::string& address, const uint16_t* universes, int count);
    void SetMode(int mode);
    void SetIntensity(int intensity);
    bool GetMergerStatus(int* mode) const;
    // Reloads the mapping when its file changed (checked at most once
    // every reload interval).
    void CheckForReload();

private:
    using Clock = std::chrono::steady_clock;

    // With mutex_ held.
    void CheckForReloadLocked();
    void ConnectInput();
    bool Send(std::span<const uint8_t> datagram);

    mutable std::mutex mutex_;
    std::shared_ptr<Zel::ArtNetService> service_;
    std::filesystem::path mappingFile_;
    std::filesystem::path binariesFolder_;
    std::optional<Mapping> mapping_;
    std::unique_ptr<ArtDmxOutput> output_;
    ArtDmxOutput::Send send_;
    std::filesystem::file_time_type mappingTime_{};
    Clock::time_point nextReloadCheck_{};
    // The canvas of the frames the host sends: the one of the mapping it
    // loaded, until it loads again after a canvas change.
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    int pendingStatus_ = kRunning;
    bool sendFailed_ = false;
    // Logged once a mapping load: where its frames go.
    bool firstFrameSent_ = false;
    bool started_ = false;

    // The console input: the universes named, the client reading them and,
    // per output universe, where its console frame lies (or none).
    bool inputIsArtNet_ = false;
    std::string inputAddress_;
    std::vector<uint16_t> inputUniverses_;
    std::unique_ptr<Zel::ArtNetClient> client_;
    uint16_t clientFirst_ = 0;
    std::vector<ArtDmxOutput::Bytes> consoleFrames_;
    std::vector<int> consoleIndexOf_;
    MergeMode mode_ = MergeMode::kPicture;
    uint8_t intensity_ = 255;
};

} // namespace Strandel
