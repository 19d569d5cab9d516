/*
 * Lists video4linux devices and captures from one of them through FFmpeg on a thread of its own.
 * SetupCaptureSession opens the device and starts Run, which reads packets, decodes them, converts
 * each frame to BGRA and publishes it in a ring of slots. Readers pin the newest slot with
 * GetLatestCaptureBitmap and give it back with Release; the writer leaves out a frame rather than
 * overwrite a pinned slot. mutex_ guards the slots' numbers and user counts, while the pixels are
 * written outside it.
 */
#include "Services/VisualSources/Camera/ZEL_AV_Capture.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Log/ZelLog.h"

namespace {

constexpr uint32_t kBGRA = 'B' | ('G' << 8) | ('R' << 16) | (static_cast<uint32_t>('A') << 24);

void RegisterDevices()
{
    static const bool registered = [] {
        avdevice_register_all();
        return true;
    }();
    (void)registered;
}

// Steady time in nanoseconds, unaffected by changes of the wall clock; only differences between
// two values mean anything.
int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool IsCaptureAvailable()
{
    // Tells whether the FFmpeg libraries in use include the input, not whether a device is
    // attached.
    RegisterDevices();
    return av_find_input_format("video4linux2") != nullptr;
}

CaptureDeviceEntry CaptureDeviceEntry::Make(const std::string& name, const std::string& id, const std::string& input)
{
    CaptureDeviceEntry entry;
    // Name and id share one buffer, at offsets 0 and 128. Each is cut to 127 bytes, so a long name
    // cannot run into the id: "/dev/video0" fills bytes 128 to 138.
    std::memcpy(entry.bytes.data(), name.data(), std::min<size_t>(name.size(), 127));
    std::memcpy(entry.bytes.data() + 128, id.data(), std::min<size_t>(id.size(), 127));
    entry.input = input;
    return entry;
}

std::vector<CaptureDeviceEntry> V4L2DeviceList::CreateDevicesList()
{
    std::vector<CaptureDeviceEntry> devices;
    std::error_code error;
    std::vector<std::filesystem::path> nodes;
    // With the error code given, a missing directory yields an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/video4linux", error)) {
        nodes.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the list stable. The order is by text:
    // video10 comes before video2.
    std::sort(nodes.begin(), nodes.end());
    for (const std::filesystem::path& node : nodes) {
        std::string name;
        std::getline(std::ifstream(node / "name"), name);
        devices.push_back(CaptureDeviceEntry::Make(name.empty() ? node.filename().string() : name,
                                                   "/dev/" + node.filename().string(), "video4linux2"));
    }
    return devices;
}

struct ZEL_AV_Capture::Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;

    // Also cleans up after an Open that failed halfway, since these calls accept pointers that are
    // still null.
    ~Input()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    bool Open(const CaptureDeviceEntry& device)
    {
        RegisterDevices();
        const AVInputFormat* input = av_find_input_format(device.input.c_str());
        if (input == nullptr ||
            avformat_open_input(&format, device.UniqueId(), input, nullptr) != 0) {
            format = nullptr;
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0) {
            return false;
        }
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || codec == nullptr) {
            return false;
        }
        decoder = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        // The order matters: the decoder needs the stream's parameters before it is opened.
        return decoder != nullptr && packet != nullptr && frame != nullptr &&
               avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
               avcodec_open2(decoder, codec, nullptr) >= 0;
    }
};

ZEL_AV_Capture::ZEL_AV_Capture(CaptureDeviceEntry device)
    : device_(std::move(device))
{
}

ZEL_AV_Capture::~ZEL_AV_Capture()
{
    Stop();
}

bool ZEL_AV_Capture::SetupCaptureSession()
{
    if (running_.load()) {
        return true;
    }
    // A thread that ended by itself after a read error is still joinable, and assigning a new
    // thread over it would terminate the program; Stop joins it first.
    Stop();
    auto input = std::make_unique<Input>();
    if (!input->Open(device_)) {
        ZEL_LOG_INFO("Could not open capture device %s", device_.UniqueId());
        return false;
    }
    {
        const std::lock_guard lock(mutex_);
        writeIndex_.store(0);
        readIndex_ = -1;
        width_.store(0);
        height_.store(0);
        // Frame numbers start again at 0, so old labels must not match new ones. The user counts
        // stay, which keeps the writer off a slot that a reader still holds.
        for (Slot& slot : slots_) {
            slot.frame = -1;
        }
    }
    input_ = std::move(input);
    quit_.store(false);
    // Set before the thread starts; otherwise it could overwrite the false that a quickly ending
    // Run stores.
    running_.store(true);
    thread_ = std::thread([this] { Run(); });
    // Two frames, at most about 10 s.
    std::unique_lock lock(mutex_);
    // The outcome of the wait is not passed on: true means that the device was opened, not that
    // frames have arrived.
    arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return writeIndex_.load() >= 2 || !running_.load(); });
    return true;
}

void ZEL_AV_Capture::Stop()
{
    // Run checks the flag between reads, so the join lasts until the current read returns. The
    // input is freed only afterwards because Run uses it throughout. Must not be called on the
    // capture thread, which cannot join itself.
    quit_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    running_.store(false);
    input_.reset();
}

void ZEL_AV_Capture::Run()
{
    pthread_setname_np(pthread_self(), "Camera capture");
    Input& in = *input_;
    while (!quit_.load()) {
        if (av_read_frame(in.format, in.packet) < 0) {
            break;
        }
        // Taken before decoding, so that the stored arrival time does not include decoding and
        // conversion.
        const int64_t arrived = Now();
        if (in.packet->stream_index != in.stream || avcodec_send_packet(in.decoder, in.packet) < 0) {
            av_packet_unref(in.packet);
            continue;
        }
        av_packet_unref(in.packet);
        while (avcodec_receive_frame(in.decoder, in.frame) == 0) {
            const int w = in.frame->width;
            const int h = in.frame->height;
            // Reuses the scaler while size and pixel format stay the same and builds another when
            // they change.
            in.scaler = sws_getCachedContext(in.scaler, w, h, static_cast<AVPixelFormat>(in.frame->format), w, h,
                                             AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
            const int n = writeIndex_.load();
            std::unique_lock lock(mutex_);
            Slot& slot = slots_[static_cast<size_t>(n % kSlots)];
            // A left-out frame does not advance writeIndex_, so the next frame tries the same slot
            // and readers keep getting frame n - 1.
            if (slot.users > 0 || in.scaler == nullptr) {
                // A reader still has it: this frame is left out.
                ++skipped_;
                av_frame_unref(in.frame);
                continue;
            }
            lock.unlock();
            // The writer alone touches a slot without users.
            slot.pitch = w * 4;
            // May move the buffer, which is why no reader may hold its data pointer now. A 640 x
            // 480 frame has a pitch of 2560 and takes 1,228,800 bytes.
            slot.pixels.resize(static_cast<size_t>(slot.pitch) * h);
            uint8_t* planes[4] = {slot.pixels.data(), nullptr, nullptr, nullptr};
            const int pitches[4] = {slot.pitch, 0, 0, 0};
            sws_scale(in.scaler, in.frame->data, in.frame->linesize, 0, h, planes, pitches);
            slot.width = w;
            slot.height = h;
            av_frame_unref(in.frame);
            lock.lock();
            slot.frame = n;
            // Only the first frame of a session sets these; a later change of size shows in the
            // slot's own width and height.
            if (width_.load() == 0 || height_.load() == 0) {
                width_.store(w);
                height_.store(h);
            }
            newestArrival_.store(arrived);
            writeIndex_.store(n + 1);
            lock.unlock();
            arrived_.notify_all();
        }
    }
    running_.store(false);
    arrived_.notify_all();
}

// Each call that returns true adds a user to the slot and needs one matching Release; until then
// the data pointer stays valid. Repeated calls may return the same frame.
bool ZEL_AV_Capture::GetLatestCaptureBitmap(CaptureFrame& frame)
{
    frame = CaptureFrame();
    const std::lock_guard lock(mutex_);
    const int written = writeIndex_.load();
    if (written <= 0) {
        return false;
    }
    // Jumps over frames the reader missed: with writeIndex_ at 8, frame 7 is next, whatever was
    // read before.
    if (readIndex_ < written - 1) {
        readIndex_ = written - 1;
    }
    Slot& slot = slots_[static_cast<size_t>(readIndex_ % kSlots)];
    if (slot.frame != readIndex_) {
        return false;
    }
    ++slot.users;
    frame.data = slot.pixels.data();
    frame.width = slot.width;
    frame.height = slot.height;
    frame.bytesPerRow = slot.pitch;
    frame.pixelFormat = kBGRA;
    frame.slot = readIndex_ % kSlots;
    return true;
}

void ZEL_AV_Capture::Release(int slot)
{
    // Lets callers pass the negative slot of an empty frame.
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (slots_[static_cast<size_t>(slot)].users > 0) {
        --slots_[static_cast<size_t>(slot)].users;
    }
}
