#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

#include "Quorl/QuorlSampler.h"

class CBitMap;
class MappingObject;
class QLabel;
class QUORLMapEditorScene;
class QWidget;

// A device record of the protocol server's kind for a simulated device:
// one sampling window, the discovery reply's pixel size (big-endian as on
// the wire) and a pixel buffer laid out as the server's pixel message.
struct PreviewDevice {
    static constexpr size_t kHeaderBytes = 24;
    static constexpr uint32_t kPixelMessageType = 4;

    struct Reply {
        uint32_t pixelWidth = 0;  // big-endian
        uint32_t pixelHeight = 0; // big-endian
    };

    int32_t segments = 1;
    Quorl::QuorlSamplingWindow window;
    Reply reply;
    int32_t bitsPerPixel = 24;
    uint32_t codes[6] = {};
    // Header (total length w x h x 3 + 24, type 4, both big-endian) and the
    // pixels at 3 bytes each; w x h x 4 + 24 bytes in all.
    std::vector<uint8_t> buffer;

    uint8_t* Pixels() { return buffer.data() + kHeaderBytes; }
};

// What the selected device would show: the canvas picture under its
// rectangle, sampled at its own resolution by the protocol server's
// sampler and shown in the preview label, one block per device pixel.
// Not a widget: it fills the label the main window's form made.
class PreviewWindow {
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    void Init(QUORLMapEditorScene* scene, QPixmap* picture, int width, int height, QLabel* label);
    void setBackroundImage(QPixmap* picture, int width, int height);
    void SetDeviceSize(int width, int height);
    // For the one selected item; nothing otherwise.
    void UpdatePreview();
    // For the device rectangle of that id; nothing for others.
    void UpdatePreview(int64_t uniqueId);
    void UpdatePreview(MappingObject* object);
    void ClearPreview();
    // Only redraws: the preview samples the nearest pixel either way.
    void SetUseBilinear(bool bilinear);

    // Turns the window's corners (TL, TR, BR, BL unflipped) about its centre.
    static void calcWindowFromXMLDatas(PreviewDevice& device);

    QSize Resolution() const noexcept { return {width_, height_}; }
    const PreviewDevice& Device() const noexcept { return *device_; }
    const Quorl::QuorlSampler& Sampler() const noexcept { return sampler_; }
    const CBitMap* Bitmap() const noexcept { return bitmap_.get(); }

private:
    void InitPreviewDevice();

    QUORLMapEditorScene* scene_ = nullptr;
    QPixmap* picture_ = nullptr;
    QPixmap scaled_;
    int32_t width_ = 32;
    int32_t height_ = 32;
    QLabel* label_ = nullptr;
    Quorl::QuorlSampler sampler_;
    std::unique_ptr<PreviewDevice> device_;
    std::unique_ptr<CBitMap> bitmap_;
    QImage canvas_;
    QImage preview_;
};
