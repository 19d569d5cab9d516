#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "Quorl/QuorlSampler.h"

namespace Quorl {

// A mapping: the canvas, the filter mode and the sampling window of every
// placed output segment. Played by the server, kept in ".qrl" files and sent
// between servers as message 1005.
struct QuorlMapping {
    static constexpr int32_t kLargestCanvas = 16384;

    int32_t canvasWidth = 1;
    int32_t canvasHeight = 1;
    int32_t bilinear = 0;
    std::vector<QuorlSamplingWindow> windows;

    bool operator==(const QuorlMapping& other) const;
};

// Message 1005 with the mapping.
std::vector<uint8_t> EncodeMapping(const QuorlMapping& mapping);
// Nothing when the message is garbled or passes the bounds.
std::optional<QuorlMapping> DecodeMapping(std::span<const uint8_t> message);

// The ".qrl" file (XML). A file that exists but cannot be read is kept as
// ".bad"; every refusal is logged.
std::optional<QuorlMapping> ReadMappingFile(const std::filesystem::path& file);
// Through the atomic save: 0 on success, -1 otherwise.
int WriteMappingFile(const std::filesystem::path& file, const QuorlMapping& mapping);

} // namespace Quorl
