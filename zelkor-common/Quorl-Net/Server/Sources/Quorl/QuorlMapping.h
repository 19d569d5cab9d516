#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "Quorl/QuorlSampler.h"

namespace Quorl {

// The manufacturer id of draft devices: outputs placed before their
// controller is found. No controller answers with it.
inline constexpr int32_t kDraftManufacturer = 0xFFFF;

// A template: a grid of like cells, each holding at most one device output
// (the window's templateId, templateX and templateY name the cell). Kept by
// the editor in its files; the player does not need it.
struct QuorlTemplate {
    static constexpr int32_t kMostCells = 1024; // per side

    int32_t id = 0;      // 1 upward
    int32_t centreX = 0; // 1/256 pixel
    int32_t centreY = 0; // 1/256 pixel
    int32_t rotation = 0; // whole degrees
    int32_t cellsX = 1;
    int32_t cellsY = 1;
    int32_t cellWidth = 256;  // 1/256 pixel
    int32_t cellHeight = 256; // 1/256 pixel
    int32_t interspaceX = 0;  // whole pixels between cells
    int32_t interspaceY = 0;
    int32_t horizontalFlip = 0;
    int32_t verticalFlip = 0;
    int32_t deleted = 0; // deleted but restorable

    bool operator==(const QuorlTemplate& other) const = default;
};

// How many parts a device's outputs are divided into, and along which axis.
struct QuorlDivisor {
    int32_t deviceId = 0;
    int32_t manufacturerId = 0;
    int32_t count = 1;
    int32_t horizontal = 1;

    bool operator==(const QuorlDivisor& other) const = default;
};

// A mapping: the canvas, the filter mode and the sampling window of every
// placed output segment. Played by the server, kept in ".qrl" files and sent
// between servers as message 1005.
struct QuorlMapping {
    static constexpr int32_t kLargestCanvas = 16384;

    int32_t canvasWidth = 1;
    int32_t canvasHeight = 1;
    int32_t bilinear = 0;
    std::vector<QuorlSamplingWindow> windows;
    std::vector<QuorlTemplate> templates;
    std::vector<QuorlDivisor> divisors;

    bool operator==(const QuorlMapping& other) const;
};

// Message 1005 with the mapping's canvas, filter and windows (templates
// and divisors are the editor's alone).
std::vector<uint8_t> EncodeMapping(const QuorlMapping& mapping);
// Nothing when the message is garbled or passes the bounds.
std::optional<QuorlMapping> DecodeMapping(std::span<const uint8_t> message);

// The ".qrl" file (XML). A file that exists but cannot be read is kept as
// ".bad"; every refusal is logged.
std::optional<QuorlMapping> ReadMappingFile(const std::filesystem::path& file);
// Through the atomic save: 0 on success, -1 otherwise.
int WriteMappingFile(const std::filesystem::path& file, const QuorlMapping& mapping);

} // namespace Quorl
