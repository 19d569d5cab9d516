#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FrameSharing {

// The two kinds of channel: servers are drawn into on the GPU, senders are
// handed a finished texture. Each kind has its own names.
enum class ChannelKind : uint8_t { kServer = 0, kSender = 1 };

// The shared-memory name of a channel: this user's id, the kind, the
// publishing process and the channel's name with every byte outside
// [A-Za-z0-9_.-] written as %XX, so any name maps to one segment and no two
// names to the same one. Two programs may publish the same name.
std::string SegmentName(ChannelKind kind, int32_t pid, std::string_view name);

// One frame in host memory: blue, green, red, alpha bytes, rows packed, the
// top row first.
struct SharedFrame {
    int32_t width = 0;
    int32_t height = 0;
    // Counts the frames published on the channel, from 1.
    uint64_t number = 0;
    std::vector<uint8_t> pixels;
};

// A channel that a running process of this user publishes: its name, the
// name its publisher gave for its program, its process id and an identifier
// that no other segment has and that stays the same while the segment lives.
struct ChannelListing {
    std::string name;
    std::string application;
    int32_t pid = 0;
    std::string id;
};

// The channels of that kind published now, by process id, then by name.
std::vector<ChannelListing> ListChannels(ChannelKind kind);

struct SegmentHeader;

// The publishing end of a channel: a shared-memory segment that only this
// user can open (created 0600), with the latest frame and the table of the
// clients that read it. Frames are written under a sequence count so that
// readers never take a half-written one. One thread uses it.
class SegmentPublisher {
public:
    // Null when the segment cannot be made or this process already
    // publishes under that name (logged unless quiet, for callers that try
    // again every frame). Segments of that name left by processes that are
    // gone are removed. The application is the program's name written for
    // the clients (at most 63 bytes); empty names this process's program.
    static std::unique_ptr<SegmentPublisher> Create(ChannelKind kind, std::string_view name, bool quiet = false,
                                                    std::string_view application = {});
    // Whether a publisher of this process holds the name.
    static bool IsPublishedHere(ChannelKind kind, std::string_view name);
    // Removes the segment's name; clients that have it open keep their view.
    ~SegmentPublisher();

    SegmentPublisher(const SegmentPublisher&) = delete;
    SegmentPublisher& operator=(const SegmentPublisher&) = delete;

    // Whether a running process is attached; slots of processes that are
    // gone are freed on the way.
    bool HasClients() { return CountClients() > 0; }
    // The running processes attached, freeing the slots of those gone.
    int CountClients();
    // Room for a frame of that size, growing the segment when needed; the
    // pixel rows to write, or null when it cannot grow.
    uint8_t* BeginWrite(int32_t width, int32_t height);
    // Makes the frame written since BeginWrite the channel's latest.
    void EndWrite();

    const std::string& GetSegmentName() const noexcept { return segmentName_; }
    // Read on any thread while the writer's thread publishes.
    uint64_t GetPublishedCount() const noexcept { return published_.load(std::memory_order_relaxed); }
    // The segment's identifier, as ListChannels gives it.
    std::string GetId() const;

private:
    SegmentPublisher(std::string segmentName, int descriptor);
    bool Map(size_t size);

    std::string segmentName_;
    int descriptor_ = -1;
    void* mapping_ = nullptr;
    size_t mappedSize_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::atomic<uint64_t> published_{0};
    bool writing_ = false;
};

// The reading end: attaches to a channel of this user by kind and name and
// copies its latest frame. While attached, the publisher reads frames back
// for it. Used by other programs of this machine and by the tests.
class SharedFrameClient {
public:
    // Null when no such channel is published (or it is not this user's).
    // With a process id, only that process's channel; else the channel of
    // the lowest running process that publishes the name.
    static std::unique_ptr<SharedFrameClient> Connect(ChannelKind kind, std::string_view name, int32_t pid = 0);
    // Detaches.
    ~SharedFrameClient();

    SharedFrameClient(const SharedFrameClient&) = delete;
    SharedFrameClient& operator=(const SharedFrameClient&) = delete;

    // The order of the rows in the frame read: the channel's own, top row
    // first, or the bottom row first, as a GL texture stores a picture.
    enum class Rows { kTopFirst, kBottomFirst };
    // The latest frame when it is newer than `after`; false when there is
    // none yet (or the publisher is writing; try again).
    bool ReadFrame(SharedFrame& frame, uint64_t after = 0, Rows rows = Rows::kTopFirst);
    // False once the publisher has stopped.
    bool IsPublished() const;
    // The identifier of the segment attached, as ListChannels gives it.
    std::string GetId() const;

private:
    SharedFrameClient(int descriptor, void* mapping, size_t size, int slot);
    bool Remap();

    int descriptor_ = -1;
    void* mapping_ = nullptr;
    size_t mappedSize_ = 0;
    int slot_ = -1;
    // The buffer of the frame before, read into next so that frames of one
    // size allocate nothing.
    std::vector<uint8_t> spare_;
};

} // namespace FrameSharing
