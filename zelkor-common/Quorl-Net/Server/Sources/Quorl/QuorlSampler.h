#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CBitMap;

namespace Quorl {

inline constexpr float kRadiansPerDegree = 0.017453333F;
inline constexpr int32_t kSubPixel = 256; // canvas positions are in 1/256 pixel

// One sampling window: where a run of a device output's pixels lies on the
// canvas. 26 words, in wire order.
struct QuorlSamplingWindow {
    int32_t selected = 0;
    int32_t blinkCounter = 0;
    int32_t corners[8] = {}; // x, y of the four corners, 1/256 pixel
    // The set-up of the window (QuorlDeviceSetUp).
    int32_t mapWidth = 0;  // 1/256 pixel
    int32_t mapHeight = 0; // 1/256 pixel
    int32_t centreX = 0;   // 1/256 pixel
    int32_t centreY = 0;   // 1/256 pixel
    int32_t rotation = 0;  // whole degrees
    int32_t verticalFlip = 0;
    int32_t horizontalFlip = 0;
    int32_t deviceId = 0;
    int32_t manufacturerId = 0;
    int32_t output = 0;
    int32_t segment = 0;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    int32_t templateId = 0;
    int32_t templateX = 0;
    int32_t templateY = 0;

    static constexpr size_t kWords = 26;
    std::array<int32_t, kWords> Words() const;
    static QuorlSamplingWindow FromWords(const std::array<int32_t, kWords>& words);
    // Fills the corners from the centre, size and rotation.
    void UpdateCorners();
    bool SameOutput(const QuorlSamplingWindow& other) const
    {
        return deviceId == other.deviceId && manufacturerId == other.manufacturerId && output == other.output &&
               segment == other.segment;
    }
};

// The layout of a device pixel buffer: the pixels after the 24-byte header.
struct BufferGeometry {
    int width = 0;  // pixels
    int height = 0; // pixels
    int windows = 1;
    int bitsPerPixel = 24;
    int components = 3;
    uint32_t codes[6] = {0, 1, 2, 0, 0, 0};
};

// Samples a canvas picture into device pixel buffers.
class QuorlSampler {
public:
    // The colour of selected windows in selection modes 1 and 2.
    static constexpr uint8_t kSelectionColour[3] = {255, 0, 255};
    static constexpr int32_t kBlinkSteps = 20;

    int32_t canvasWidth = 256;
    int32_t canvasHeight = 196;
    // The mapping's filter: 0 takes the picture's pixel under each LED's
    // centre, 1 blends the four pixels around it (bilinear).
    int32_t filter = 0;

    // Clears the buffer's pixels, then fills each of the consecutive windows'
    // pixels (the window's pixel width x height, row by row) from the bitmap.
    // A window of no map size (an unmapped segment) keeps its pixels black.
    // The buffer holds the pixels alone (no header). No allocation.
    void updateSimpleBuffer(uint8_t* pixels, const QuorlSamplingWindow* windows, const BufferGeometry& geometry,
                            const CBitMap* bitmap, int selectionMode) const;
};

} // namespace Quorl
