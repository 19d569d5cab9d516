/*
 * Sends the picture of the current mode to the devices through the server. SetOutputMode ends the
 * old thread before it starts another; Run then wakes on a request or after kTick and calls Tick,
 * which grabs the screen if needed and sends the frame. The object's own mutex guards the
 * pictures, the grabber rectangle and the thread's flags. Where the device manager's mutex is
 * needed too, it is taken first.
 */
#include "Devices/OutputManager.h"

#include <QSettings>

#include "Devices/DeviceManager.h"
#include "Log/ZelLog.h"
#include "Quorl/CBitMap.h"

// Last: its macros would rename words of the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

OutputManager::OutputManager(DeviceManager& devices, bool ownTicks)
    : devices_(devices)
    , ownTicks_(ownTicks)
{
}

// The thread uses this object's members, so it is joined here before they go; destroying a
// std::thread that is still joinable would end the program.
OutputManager::~OutputManager()
{
    SetOutputMode(kOutputNone);
}

void OutputManager::SetOutputMode(EOUTPUT_MODE mode)
{
    const EOUTPUT_MODE previous = mode_.load();
    if (mode == previous) {
        return;
    }
    // The flag is changed under the mutex so that Run cannot miss it between its check and its
    // wait, and the mutex is released before the join because Run needs it to leave the wait. The
    // caller must not hold the device manager's mutex: Tick may be waiting for it, and the join
    // would never return.
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        thread_.join();
    }
    mode_ = mode;
    if (mode != kOutputTestPattern && mode != kOutputScreenGrabber) {
        return;
    }
    {
        std::lock_guard lock(devices_.Mutex());
        if (Quorl::QuorlServer* server = devices_.Server()) {
            server->SetStreaming(true);
            // Taking the streaming: the other servers (the media server's
            // output) stop sending, so the devices show this editor's
            // picture alone until one of them is handed it back.
            if (previous != kOutputTestPattern && previous != kOutputScreenGrabber) {
                server->StopOtherServersStreaming();
            }
        }
    }
    if (ownTicks_) {
        running_ = true;
        // Makes the first frame go out at once instead of after one kTick. No lock is needed, as
        // the old thread has been joined and the new one does not exist yet.
        frameRequested_ = true;
        thread_ = std::thread([this] { Run(); });
    }
}

// A null picture clears the pattern, after which Tick sends nothing in mode 1.
void OutputManager::SetTestPattern(const QImage* picture)
{
    std::lock_guard lock(mutex_);
    if (picture == nullptr && pattern_.isNull()) {
        return;
    }
    pattern_ = picture != nullptr ? picture->convertToFormat(QImage::Format_RGB888) : QImage();
    patternBitmap_.reset();
    if (!pattern_.isNull()) {
        // Rows of an RGB888 image may be padded: the bitmap is as wide as a row.
        patternBitmap_ = std::make_unique<CBitMap>(pattern_.bytesPerLine() / 3, pattern_.height(), 24, false);
        // The bitmap works on the pixels of pattern_, so both must be replaced together under the
        // mutex. The call to bits() detaches the image, so a picture that was RGB888 already stops
        // sharing its pixels with the caller's.
        patternBitmap_->setBitMapPtr(pattern_.bits());
    }
    frameRequested_ = true;
    wake_.notify_all();
}

void OutputManager::SetGrabberPosition(int x, int y)
{
    std::lock_guard lock(mutex_);
    grabX_ = x;
    grabY_ = y;
}

void OutputManager::ReadSettings(QSettings* settings)
{
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    // SetGrabberPosition takes the mutex itself, so it must not be held here.
    SetGrabberPosition(store.value("scrgr_x", 0).toInt(), store.value("scrgr_y", 0).toInt());
}

void OutputManager::WriteSettings(QSettings* settings) const
{
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    const int mode = mode_.load();
    store.setValue("outputmode", mode >= kOutputNone && mode <= kOutputPlayer ? mode : 1);
    std::lock_guard lock(mutex_);
    store.setValue("scrgr_x", grabX_);
    store.setValue("scrgr_y", grabY_);
}

// Sizes below 1 become 1, so GrabScreen never works with an empty rectangle.
void OutputManager::SetCanvasSize(int width, int height)
{
    std::lock_guard lock(mutex_);
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void OutputManager::RequestFrame()
{
    {
        std::lock_guard lock(mutex_);
        frameRequested_ = true;
    }
    wake_.notify_all();
}

void OutputManager::Run()
{
    std::unique_lock lock(mutex_);
    while (running_) {
        wake_.wait_for(lock, kTick, [&] { return !running_ || frameRequested_; });
        if (!running_) {
            break;
        }
        // Cleared before the tick, so a request that arrives while Tick runs is kept and ends the
        // next wait at once. Several such requests make one frame.
        frameRequested_ = false;
        // Tick and GrabScreen lock this non-recursive mutex themselves.
        lock.unlock();
        Tick();
        lock.lock();
    }
}

bool OutputManager::GrabScreen()
{
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    {
        // The rectangle is copied out so that the slow exchange with the X server runs without the
        // lock.
        std::lock_guard lock(mutex_);
        x = grabX_;
        y = grabY_;
        width = width_;
        height = height_;
    }
    Display* display = ::XOpenDisplay(nullptr);
    if (display == nullptr) {
        ZEL_LOG_INFO("Quorl-Net screen grabber: no X display");
        return false;
    }
    XImage* image = ::XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap);
    bool grabbed = false;
    if (image != nullptr) {
        QImage copy(width, height, QImage::Format_RGB888);
        for (int row = 0; row < height; ++row) {
            uchar* out = copy.scanLine(row);
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                // The fixed shifts suit 8-bit channels with red in bits 16 to 23, green in 8 to 15
                // and blue in 0 to 7: pixel 0x102030 gives 0x10, 0x20, 0x30.
                out[3 * column] = static_cast<uchar>((pixel & image->red_mask) >> 16);
                out[3 * column + 1] = static_cast<uchar>((pixel & image->green_mask) >> 8);
                out[3 * column + 2] = static_cast<uchar>(pixel & image->blue_mask);
            }
        }
        XDestroyImage(image);
        std::lock_guard lock(mutex_);
        grabbed_ = std::move(copy);
        grabbed = true;
    }
    ::XCloseDisplay(display);
    return grabbed;
}

void OutputManager::Tick()
{
    const EOUTPUT_MODE mode = mode_.load();
    // The grab comes before the locks below, since it takes the mutex itself. If it fails, this
    // tick sends nothing, not even the previous picture.
    if (mode == kOutputScreenGrabber && !GrabScreen()) {
        return;
    }
    if (mode != kOutputTestPattern && mode != kOutputScreenGrabber) {
        return;
    }
    // Both locks are held through SendFrame, because the bitmaps point into image pixels that
    // SetTestPattern or a new grab would replace.
    std::lock_guard devices(devices_.Mutex());
    std::lock_guard lock(mutex_);
    Quorl::QuorlServer* server = devices_.Server();
    if (server == nullptr) {
        return;
    }
    if (mode == kOutputTestPattern && patternBitmap_) {
        server->SendFrame(*patternBitmap_);
    } else if (mode == kOutputScreenGrabber && !grabbed_.isNull()) {
        CBitMap screen(grabbed_.bytesPerLine() / 3, grabbed_.height(), 24, false);
        screen.setBitMapPtr(grabbed_.bits());
        server->SendFrame(screen);
    }
}
