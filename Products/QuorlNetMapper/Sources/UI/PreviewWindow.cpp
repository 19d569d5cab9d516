/*
 * Shows in a label what a device of a given pixel size would display at an item's place on the
 * canvas. setBackroundImage supplies the canvas pixels and SetDeviceSize the device's size, which
 * also rebuilds its buffer. UpdatePreview then turns the item's centre, size, rotation and flips
 * into a sampling window, lets the sampler fill the buffer, and scales the result into the label.
 * Neither setter redraws, so UpdatePreview has to follow them.
 */
#include "UI/PreviewWindow.h"

#include <QLabel>

#include <arpa/inet.h>

#include <cmath>

#include "Quorl/CBitMap.h"
#include "UI/MappingObject.h"
#include "UI/QUORLMapEditorScene.h"

namespace {

// Writes the highest byte first whatever the host's byte order: 0x01020304 becomes 01 02 03 04.
// The target needs four writable bytes but no alignment.
void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* /*parent*/)
{
    // Creates device_ at once, because UpdatePreview uses it without a null check.
    InitPreviewDevice();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::Init(QUORLMapEditorScene* scene, QPixmap* picture, int width, int height, QLabel* label)
{
    scene_ = scene;
    picture_ = picture;
    label_ = label;
    if (picture != nullptr) {
        scaled_ = picture->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    bitmap_ = std::make_unique<CBitMap>(width, height, scaled_.isNull() ? 32 : scaled_.depth(), false);
}

void PreviewWindow::setBackroundImage(QPixmap* picture, int width, int height)
{
    picture_ = picture;
    scaled_ = picture != nullptr ? picture->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 : QPixmap();
    // At least 1, so the sampler never gets an empty canvas size, even without a picture.
    sampler_.canvasWidth = std::max(1, width);
    sampler_.canvasHeight = std::max(1, height);
    // Red, green, blue, alpha in memory: the order the sampler reads, so
    // the preview's colours are the canvas's.
    canvas_ = scaled_.toImage().convertToFormat(QImage::Format_RGBA8888);
    bitmap_ = std::make_unique<CBitMap>(canvas_.width(), canvas_.height(), 32, false);
    if (!canvas_.isNull()) {
        // canvas_ is a member so that the memory passed here outlives this call. Its four bytes
        // per pixel match the 32 bits given to the bitmap.
        bitmap_->setBitMapPtr(canvas_.bits());
    }
}

void PreviewWindow::SetDeviceSize(int width, int height)
{
    if (width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    InitPreviewDevice();
}

void PreviewWindow::InitPreviewDevice()
{
    device_ = std::make_unique<PreviewDevice>();
    PreviewDevice& device = *device_;
    // Negative sizes count as no pixels. The buffer reserves 4 bytes per pixel, but the length in
    // the header counts 3: a 10 by 5 device gets 200 bytes plus the header and states 150 plus the
    // header.
    const size_t pixels = static_cast<size_t>(std::max(0, width_)) * static_cast<size_t>(std::max(0, height_));
    device.buffer.assign(pixels * 4 + PreviewDevice::kHeaderBytes, 0);
    PutBigEndian(device.buffer.data(), static_cast<uint32_t>(pixels * 3 + PreviewDevice::kHeaderBytes));
    PutBigEndian(device.buffer.data() + 4, PreviewDevice::kPixelMessageType);
    device.reply.pixelWidth = htonl(static_cast<uint32_t>(width_));
    device.reply.pixelHeight = htonl(static_cast<uint32_t>(height_));
    device.bitsPerPixel = 24;
    device.window.deviceId = 0;
    device.window.pixelWidth = width_;
    device.window.pixelHeight = height_;
    device.window.templateX = -1;
    device.window.templateY = -1;
    calcWindowFromXMLDatas(device);
}

// Fills the four corners as x, y pairs, clockwise from the top left when nothing is flipped. A
// flip swaps the signs on its axis, so the corner order carries the mirroring. Flip values other
// than 0 and 1 would leave the old numbers in place, to be rotated and shifted once more.
void PreviewWindow::calcWindowFromXMLDatas(PreviewDevice& device)
{
    Quorl::QuorlSamplingWindow& window = device.window;
    int32_t* corners = window.corners;
    const int32_t hw = window.mapWidth / 2;
    const int32_t hh = window.mapHeight / 2;
    if (window.horizontalFlip == 1) {
        corners[0] = hw;
        corners[2] = -hw;
        corners[4] = -hw;
        corners[6] = hw;
    } else if (window.horizontalFlip == 0) {
        corners[0] = -hw;
        corners[2] = hw;
        corners[4] = hw;
        corners[6] = -hw;
    }
    if (window.verticalFlip == 1) {
        corners[1] = hh;
        corners[3] = hh;
        corners[5] = -hh;
        corners[7] = -hh;
    } else if (window.verticalFlip == 0) {
        corners[1] = -hh;
        corners[3] = -hh;
        corners[5] = hh;
        corners[7] = hh;
    }
    const double angle = window.rotation * M_PI / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Rotates about the centre, rounds to the nearest whole number and only then adds the centre.
    // With half sizes 100 and 50 at 90 degrees, the corner (-100, -50) becomes (50, -100), which
    // is clockwise as y grows downwards.
    for (int i = 0; i < 4; ++i) {
        const double x = corners[2 * i];
        const double y = corners[2 * i + 1];
        corners[2 * i] = static_cast<int32_t>(std::floor(c * x - s * y + 0.5)) + window.centreX;
        corners[2 * i + 1] = static_cast<int32_t>(std::floor(s * x + c * y + 0.5)) + window.centreY;
    }
}

void PreviewWindow::UpdatePreview()
{
    if (scene_ == nullptr) {
        return;
    }
    const QList<QGraphicsItem*> selected = scene_->selectedItems();
    // With none or several items selected, the label keeps its last preview.
    if (selected.size() != 1) {
        return;
    }
    if (auto* object = dynamic_cast<MappingObject*>(selected.first())) {
        UpdatePreview(object);
    }
}

void PreviewWindow::UpdatePreview(int64_t uniqueId)
{
    if (scene_ == nullptr) {
        return;
    }
    // Finds devices only: the id of a template fails the cast and nothing is redrawn.
    if (auto* rectangle = dynamic_cast<MappingRectangle*>(scene_->Controller().GetItem(uniqueId))) {
        UpdatePreview(rectangle);
    }
}

void PreviewWindow::UpdatePreview(MappingObject* object)
{
    if (object == nullptr || label_ == nullptr) {
        return;
    }
    PreviewDevice& device = *device_;
    Quorl::QuorlSamplingWindow& window = device.window;
    const QPointF centre = object->scenePos();
    // The scene position is the item's centre, as its local origin lies there. Positions and sizes
    // are scaled to sub-pixels before the cast cuts the fraction, while the rotation loses its
    // fraction: 45.7 degrees becomes 45.
    window.centreX = static_cast<int32_t>(centre.x() * Quorl::kSubPixel);
    window.centreY = static_cast<int32_t>(centre.y() * Quorl::kSubPixel);
    window.mapWidth = static_cast<int32_t>(object->Width() * Quorl::kSubPixel);
    window.mapHeight = static_cast<int32_t>(object->Height() * Quorl::kSubPixel);
    window.rotation = static_cast<int32_t>(object->Rotation());
    window.verticalFlip = object->FlipV() ? 1 : 0;
    window.horizontalFlip = object->FlipH() ? 1 : 0;
    window.deviceId = 0;
    window.pixelWidth = width_;
    window.pixelHeight = height_;
    window.templateX = -1;
    window.templateY = -1;
    const uint32_t codes[6] = {0, 1, 2, 0, 0, 0};
    std::copy(std::begin(codes), std::end(codes), std::begin(device.codes));
    device.reply.pixelWidth = htonl(static_cast<uint32_t>(width_));
    device.reply.pixelHeight = htonl(static_cast<uint32_t>(height_));
    calcWindowFromXMLDatas(device);

    // Without pixels there is nothing to sample, so the old picture is removed.
    if (width_ <= 0 || height_ <= 0) {
        label_->setPixmap(QPixmap());
        return;
    }
    Quorl::BufferGeometry geometry;
    geometry.width = width_;
    geometry.height = height_;
    geometry.windows = 1;
    geometry.bitsPerPixel = 24;
    geometry.components = 3;
    std::copy(std::begin(codes), std::end(codes), std::begin(geometry.codes));
    sampler_.updateSimpleBuffer(device.Pixels(), &window, geometry, bitmap_.get(), 0);

    // The image uses the device's buffer without copying it, so it is valid only while that buffer
    // exists. The line length is given because Qt would otherwise assume lines padded to 4 bytes:
    // 10 pixels take 30 bytes here, not 32.
    preview_ = QImage(device.Pixels(), width_, height_, (device.bitsPerPixel / 8) * width_, QImage::Format_RGB888);
    // The sampler ran the device's pixels from its flipped end: mirrored
    // back, the preview reads as the canvas does.
    const QImage shown = preview_.mirrored(object->FlipH(), object->FlipV());
    const QRectF bounds = object->boundingRect();
    const float side = static_cast<float>(label_->width());
    const float bw = static_cast<float>(bounds.width());
    const float bh = static_cast<float>(bounds.height());
    QSize target;
    // The device's pixel counts decide which side fills the label's width, and the item's bounds,
    // margin included, give the ratio. With a label 200 wide, a wide device and bounds of 100 by
    // 50, the target is 200 by 100. Bounds of zero give 0 instead of a division by zero.
    if (width_ > height_) {
        target = QSize(static_cast<int>(side), bw > 0 ? static_cast<int>(side * bh / bw) : 0);
    } else {
        target = QSize(bh > 0 ? static_cast<int>(side * bw / bh) : 0, static_cast<int>(side));
    }
    // The fast transformation does not blend neighbours, so single device pixels stay visible as
    // blocks when enlarged.
    label_->setPixmap(QPixmap::fromImage(shown).scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void PreviewWindow::ClearPreview()
{
    if (label_ != nullptr) {
        label_->clear();
    }
}

void PreviewWindow::SetUseBilinear(bool /*bilinear*/)
{
    sampler_.filter = 0;
    UpdatePreview();
}
