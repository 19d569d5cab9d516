#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Depotry {

using Id = std::array<std::uint8_t, 16>;

// Answers of the library callbacks.
struct ThumbnailData {
    std::string path; // UTF-8; empty when the slot has no thumbnail
    Id visual_id{};   // all zero for an empty slot
};

struct VisualPathData {
    std::string path; // UTF-8; empty when the slot is empty
};

struct FileData {
    std::string path; // UTF-8
};

// Result of a library operation asked for by a client.
struct MediaLibraryAsyncOp {
    static constexpr std::int32_t kSuccess = 0;
    static constexpr std::int32_t kVisualInUse = 1;
    static constexpr std::int32_t kFailure = 2;
    // Only in replies: a failure that carries a text.
    static constexpr std::int32_t kFailureWithText = 3;
    static constexpr std::int32_t kFolderInUse = 4;
    static constexpr std::int32_t kFolderNotRenameable = 5;

    std::int32_t result = kFailure;
};

// The engine's figures for the statistics message.
struct StatsData {
    float graph_rate = 0.0f;
    float engine_rate = 0.0f;
    float display_rate = 0.0f;
    bool full_screen = false;
};

// The body of an execute or upload reply.
struct OperationResult {
    std::int32_t result = MediaLibraryAsyncOp::kSuccess;
    std::string error; // UTF-8; empty when there is none
};

enum class SyncStates : std::int32_t {
    Queued = 0,
    Transferring = 1,
    Importing = 2,
    Failed = 3,
    Canceling = 4,
    Canceled = 5,
    Finished = 6,
};

// 36 characters: lower-case hexadecimal in groups of 8, 4, 4, 4 and 12.
std::string IdText(const Id& id);

} // namespace Depotry
