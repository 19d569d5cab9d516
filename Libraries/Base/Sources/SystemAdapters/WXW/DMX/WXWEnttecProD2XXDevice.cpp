/*
 * Receives DMX levels from a USB widget through framed messages. Init opens the driver, asks for
 * the widget's parameters and closes it again; Start launches a reader thread that opens a handle
 * of its own, asks for change messages and merges them into buffer_, from which Poll hands the
 * levels on. bufferMutex_ guards that buffer and stopMutex_ the stop flag. While the reader runs,
 * handle_ is its to use, so Uninit joins the thread through Stop before it looks at the handle.
 */
#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXDevice.h"

#include <algorithm>

#include "Log/ZelLog.h"

namespace {

// A message is kStart, a label, the data length as low and high byte, the data, then kEnd. A reply
// to a request carries the request's label.
constexpr uint8_t kStart = 0x7E;
constexpr uint8_t kEnd = 0xE7;
constexpr uint8_t kGetWidgetParams = 3;
constexpr uint8_t kReceiveDmxOnChange = 8;
constexpr uint8_t kChangeOfState = 9;
constexpr uint8_t kGetWidgetSerialNumber = 10;
// Sizes the buffer in ReceiveData; ReadDmxData is bound by its caller's capacity instead.
constexpr uint32_t kMaxMessage = 512;

void* AsPointer(D2XXHandle handle)
{
    return reinterpret_cast<void*>(handle);
}

} // namespace

WXWEnttecProD2XXDevice::WXWEnttecProD2XXDevice(std::wstring_view name, std::shared_ptr<D2XX> driver, Pauses pauses)
    : DMXEnttecProDevice(name)
    , driver_(std::move(driver))
    , pauses_(pauses)
{
}

// The reader uses this object's members, so it must be joined before they go; destroying a
// joinable std::thread would also terminate the program. SetOpen(false) makes IsOpen useless as a
// sign of a running reader, which is why Uninit tests joinable() as well.
WXWEnttecProD2XXDevice::~WXWEnttecProD2XXDevice()
{
    SetOpen(false);
    Uninit();
}

void WXWEnttecProD2XXDevice::Poll(double time)
{
    // Copied under the lock and handed on after it, so that the reader does not wait while the
    // universe is updated.
    std::array<uint8_t, kChannelsPerUniverse> bytes;
    {
        std::lock_guard<std::mutex> lock(bufferMutex_);
        bytes = buffer_;
    }
    SetUniverseData(0, bytes.data(), kChannelsPerUniverse);
    // Set by the reader after its first pass through the read loop, whether or not that pass
    // brought a message.
    if (readerStarted_) {
        DMXDevice::Poll(time);
    }
}

// Tries up to three times and pauses after each try, the successful one too. After three failures
// handle_ is 0, which the other methods take as no open device.
uint32_t WXWEnttecProD2XXDevice::OpenDevice()
{
    uint32_t status = D2XXStatus::kDeviceNotOpened;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ZEL_LOG_INFO("Enttec USB Pro - D2XX - Opening [Device %i] ------ Try %i", deviceIndex_, attempt);
        status = driver_->Open(deviceIndex_, handle_);
        std::this_thread::sleep_for(pauses_.afterOpen);
        if (status == D2XXStatus::kOk) {
            return status;
        }
    }
    handle_ = 0;
    return status;
}

void WXWEnttecProD2XXDevice::ConfigureDevice(bool full)
{
    // Success is 0, so the sum is 0 when both purges worked; otherwise the logged number is the
    // sum of the two statuses. A failed purge does not stop the set-up.
    const uint32_t purged =
        driver_->Purge(handle_, D2XX::kPurgeReceive) + driver_->Purge(handle_, D2XX::kPurgeTransmit);
    if (purged != D2XXStatus::kOk) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: error %d purging the device", static_cast<int>(purged));
    }
    // Version and latency are only logged. Init asks for them; the reader leaves them out when it
    // opens the device again.
    if (full) {
        uint32_t version = 0;
        if (driver_->GetDriverVersion(handle_, version) == D2XXStatus::kOk) {
            ZEL_LOG_INFO("Enttec USB Pro D2XX %p Driver Version:: %02X.%02X.%02X ", AsPointer(handle_),
                         (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
        } else {
            ZEL_LOG_ERROR("Enttec USB Pro D2XX: Unable to Get D2XX %p Driver Version", AsPointer(handle_));
        }
        uint8_t latency = 0;
        if (driver_->GetLatencyTimer(handle_, latency) == D2XXStatus::kOk) {
            ZEL_LOG_INFO("Enttec USB Pro D2XX: Latency Timer:: %d ", latency);
        } else {
            ZEL_LOG_ERROR("Enttec USB Pro D2XX: Unable to Get Latency Timer");
        }
    }
    // Limits each read to 200 ms. The reader looks at its stop flag between messages, so without
    // this limit a silent widget could keep Stop waiting in join.
    driver_->SetTimeouts(handle_, 200, 200);
}

bool WXWEnttecProD2XXDevice::SendRequest(const uint8_t* bytes, uint32_t length, const char* failure)
{
    uint32_t written = 0;
    const uint32_t status = driver_->Write(handle_, bytes, length, written);
    // A short write counts as a failure even with a good status, as the widget would have only
    // part of a frame.
    if (status != D2XXStatus::kOk || written != length) {
        ZEL_LOG_ERROR("%s, FT_Write did not return bytes_written %d %d", failure, static_cast<int>(written),
                      static_cast<int>(status));
        return false;
    }
    return true;
}

bool WXWEnttecProD2XXDevice::SendGetWidgetParams()
{
    // Length 2, low byte first, then two data bytes.
    const uint8_t request[] = {kStart, kGetWidgetParams, 2, 0, 0, 0, kEnd}; // user-configuration size 0
    return SendRequest(request, sizeof request, "D2XX: send_GET_WIDGET_PARAMS_Message");
}

bool WXWEnttecProD2XXDevice::SendGetWidgetSerialNumber()
{
    const uint8_t request[] = {kStart, kGetWidgetSerialNumber, 0, 0, kEnd};
    return SendRequest(request, sizeof request, "Enttec USB Pro D2XX: send_GET_WIDGET_SN_Message");
}

// Mode 1 is sent when the reader starts, mode 0 when it ends.
bool WXWEnttecProD2XXDevice::SendReceiveDmxOnChange(uint8_t mode)
{
    const uint8_t request[] = {kStart, kReceiveDmxOnChange, 1, 0, mode, kEnd};
    return SendRequest(request, sizeof request, "D2XX: send_RECEIVE_DMX_ON_CHANGE_Message");
}

uint32_t WXWEnttecProD2XXDevice::ReadBytes(void* bytes, uint32_t length, uint32_t& read)
{
    const uint32_t status = driver_->Read(handle_, bytes, length, read);
    // A timeout that brings no bytes but a good status is no failure. The reader uses this to tell
    // a quiet line from a driver error, and pauses only after the error.
    lastReadFailed_ = status != D2XXStatus::kOk;
    return status;
}

// Waits for a reply with the given label and skips messages with other labels by searching for the
// next start byte. Returns false as soon as a read comes back empty or the frame does not fit. The
// destination is written only after the end byte was checked, and a reply shorter than count
// leaves its remaining bytes as they were.
bool WXWEnttecProD2XXDevice::ReceiveData(uint8_t label, uint8_t* destination, uint32_t count)
{
    uint8_t byte = 0;
    uint32_t read = 0;
    for (;;) {
        do {
            ReadBytes(&byte, 1, read);
            if (read == 0) {
                ZEL_LOG_ERROR("Enttec USB Pro D2XX: receiveData timeout");
                return false;
            }
        } while (byte != kStart);
        ReadBytes(&byte, 1, read);
        if (read == 0) {
            ZEL_LOG_ERROR("Enttec USB Pro D2XX: FTDI_ReceiveData could not read label");
            return false;
        }
        if (byte == label) {
            break;
        }
    }
    uint8_t low = 0;
    uint8_t high = 0;
    ReadBytes(&low, 1, read);
    if (read == 0) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: FTDI_ReceiveData could not read length");
        return false;
    }
    const uint32_t status = ReadBytes(&high, 1, read);
    if (read == 0) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: error %u with FT_Read", status);
        return false;
    }
    // Low 0x00 and high 0x02 give 512, which still fits; low 0x01 and high 0x02 give 513 and are
    // refused before the data is read.
    const uint32_t length = low | (uint32_t{high} << 8);
    if (length > kMaxMessage) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: packet too long %d", static_cast<int>(length));
        return false;
    }
    std::array<uint8_t, kMaxMessage> data{};
    ReadBytes(data.data(), length, read);
    if (read != length) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: wrong size packet %d : %d", static_cast<int>(read),
                      static_cast<int>(length));
        return false;
    }
    ReadBytes(&byte, 1, read);
    if (read == 0) {
        ZEL_LOG_ERROR("FTDI_ReceiveData: could not receive dmx end code");
        return false;
    }
    if (byte != kEnd) {
        ZEL_LOG_ERROR("FTDI_ReceiveData: wrong dmx end code");
        return false;
    }
    std::copy_n(data.begin(), std::min(count, length), destination);
    return true;
}

// Fails only for index -1 or when the device does not open. Missing replies are logged and Init
// still succeeds; a second call returns true without touching the device.
bool WXWEnttecProD2XXDevice::Init()
{
    if (initialised_) {
        return true;
    }
    if (deviceIndex_ == -1) {
        ZEL_LOG_INFO("Enttec USB Pro D2XX: Invalid Device id: %i", deviceIndex_);
        initialised_ = false;
        return false;
    }
    if (OpenDevice() != D2XXStatus::kOk) {
        ZEL_LOG_ERROR("Failed to connect to Enttec USB Pro [Device %d]", deviceIndex_);
        return false;
    }
    ConfigureDevice(true);
    std::this_thread::sleep_for(pauses_.step);

    if (SendGetWidgetParams()) {
        ZEL_LOG_INFO("Enttec USB Pro D2XX: 1st try GET_WIDGET_PARAMS sent...");
    } else {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: Failed to send GET_WIDGET_PARAMS packet...");
    }
    std::this_thread::sleep_for(pauses_.reply);
    bool received = ReceiveData(kGetWidgetParams, parameters_.data(), static_cast<uint32_t>(parameters_.size()));
    if (!received) {
        // The second try does not send the request again, it only gives the reply more time.
        std::this_thread::sleep_for(pauses_.reply);
        ZEL_LOG_INFO("Enttec USB Pro D2XX: Waiting on GET_WIDGET_PARAMS packet...");
        received = ReceiveData(kGetWidgetParams, parameters_.data(), static_cast<uint32_t>(parameters_.size()));
        if (!received) {
            ZEL_LOG_ERROR("Enttec USB Pro D2XX: Failed to receive GET_WIDGET_PARAMS packet...");
        }
    }
    if (received) {
        ZEL_LOG_INFO("Enttec USB Pro D2XX: Received GET_WIDGET_PARAMS packet : %d %d %d %d %d", parameters_[0],
                     parameters_[1], parameters_[2], parameters_[3], parameters_[4]);
        ZEL_LOG_INFO("Enttec USB Pro [Device %d] D2XX : Connected", deviceIndex_);
        ZEL_LOG_INFO("\t\t  FIRMWARE VERSION: %d.%d", parameters_[1], parameters_[0]);
        // For the log only: a raw value of 9 gives 96 after truncation, shown as 196.
        ZEL_LOG_INFO("\t\t  BREAK TIME: %d micro sec ", static_cast<int>(parameters_[2] * 10.67) + 100);
        ZEL_LOG_INFO("\t\t  MAB TIME: %d micro sec", static_cast<int>(parameters_[3] * 10.67));
        ZEL_LOG_INFO("\t\t  SEND REFRESH RATE: %d packets/sec", parameters_[4]);
    }
    // The serial number is asked for only when this byte, logged as the first part of the firmware
    // version, is neither 0 nor 255. It is only logged too.
    if (parameters_[1] != 0 && parameters_[1] != 255) {
        std::this_thread::sleep_for(pauses_.step);
        SendGetWidgetSerialNumber();
        std::this_thread::sleep_for(pauses_.step);
        std::array<uint8_t, 4> serial{};
        const bool gotSerial = ReceiveData(kGetWidgetSerialNumber, serial.data(), static_cast<uint32_t>(serial.size()));
        ZEL_LOG_INFO("Enttec USB Pro D2XX: Serial Number %d %d %d %d %d", gotSerial ? 1 : 0, serial[0], serial[1],
                     serial[2], serial[3]);
    }
    if (const uint32_t status = driver_->Close(handle_); status != D2XXStatus::kOk) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: error %d closing the handle at the end of the start message",
                      static_cast<int>(status));
    }
    // With 0 here ReaderMain knows that it has to open the device itself.
    handle_ = 0;
    initialised_ = true;
    return true;
}

void WXWEnttecProD2XXDevice::Uninit()
{
    // Joined first, since the reader uses handle_ without a lock. A reader that has ended has
    // closed the handle and set it to 0, so the close below is for a handle no reader took over.
    if (IsOpen() || reader_.joinable()) {
        Stop();
    }
    if (initialised_ && handle_ != 0) {
        ZEL_LOG_INFO("D2XX DMX closing the interface");
        driver_->Close(handle_);
        handle_ = 0;
    }
    initialised_ = false;
}

// Does nothing while a reader is still there to be joined. True means that the thread was created,
// not that the device opened: the reader does that later and only logs a failure.
bool WXWEnttecProD2XXDevice::Start()
{
    if (reader_.joinable()) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        // Cleared before the thread exists; left over from an earlier Stop, it would end the new
        // reader before its first read.
        stopRequest_ = false;
    }
    try {
        reader_ = std::thread([this] { ReaderMain(); });
    } catch (const std::system_error& error) {
        ZEL_LOG_ERROR("Enttec USB Pro [Device %i] D2XX: failed creating the listen thread with error %u...",
                      deviceIndex_, static_cast<unsigned>(error.code().value()));
        return false;
    }
    SetOpen(true);
    return true;
}

// Blocks until the reader has finished its current read, told the widget to stop and closed the
// handle. Must not be called on the reader thread, which cannot join itself.
void WXWEnttecProD2XXDevice::Stop()
{
    SetOpen(false);
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        // Set under the mutex that PauseUnlessStopped waits with, so the reader cannot miss the
        // wake-up between its test of the flag and its wait.
        stopRequest_ = true;
    }
    stopSignal_.notify_all();
    if (reader_.joinable()) {
        reader_.join();
    }
}

void WXWEnttecProD2XXDevice::PauseUnlessStopped(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(stopMutex_);
    stopSignal_.wait_for(lock, pause, [this] { return stopRequest_; });
}

// The data is a block number, five bytes of change bits, then one level for each set bit, in bit
// order. Channels whose bit is clear keep their earlier level, so buffer_ builds up the whole
// state over many messages.
void WXWEnttecProD2XXDevice::DecodeChangeOfState(const uint8_t* data, uint32_t length)
{
    constexpr uint32_t kBitBytes = 5;
    if (length < 1 + kBitBytes) {
        return;
    }
    const uint32_t block = data[0];
    // Levels start at index 6, after the block byte and the five bit bytes.
    uint32_t value = 1 + kBitBytes;
    std::lock_guard<std::mutex> lock(bufferMutex_);
    for (uint32_t k = 0; k < kBitBytes; ++k) {
        for (uint32_t j = 0; j < 8; ++j) {
            if ((data[1 + k] & (1u << j)) == 0) {
                continue;
            }
            // More bits than levels: what was already stored stays, the rest is ignored.
            if (value >= length) {
                return;
            }
            // Block 2, bit byte 1, bit 3 gives 16 + 8 + 3 = 27, stored in buffer_[26], because
            // slot 0 is the start code and channels count from 1.
            const uint32_t slot = 8 * block + 8 * k + j;
            const uint8_t level = data[value++];
            if (slot == 0) {
                // Slot 0 can only be the first bit of block 0, so a message with another start
                // code is dropped before any channel is written.
                if (level != 0) {
                    ZEL_LOG_INFO("Enttec USB Pro D2XX: start code changed and is not zero : %d", level);
                    return;
                }
                continue;
            }
            // The last blocks can reach past the end of the universe; such slots have used up
            // their level but are not stored.
            if (slot <= kChannelsPerUniverse) {
                buffer_[slot - 1] = level;
            }
        }
    }
}

// Reads one message and, unlike ReceiveData, gives up on a wrong label; the next call finds its
// way back by looking for a start byte. The reported length includes the end byte.
bool WXWEnttecProD2XXDevice::ReadDmxData(uint8_t label, uint8_t* buffer, uint32_t capacity, uint32_t& length)
{
    uint8_t byte = 0;
    uint32_t read = 0;
    do {
        ReadBytes(&byte, 1, read);
        if (read == 0) {
            return false;
        }
    } while (byte != kStart);
    std::array<uint8_t, 3> header{};
    ReadBytes(header.data(), 3, read);
    if (read < header.size()) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: readDMXData could not read header");
        return false;
    }
    if (header[0] != label) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: readDMXData wrong label %d", header[0]);
        return false;
    }
    const uint32_t dataLength = header[1] | (uint32_t{header[2]} << 8);
    // Data and end byte are read in one go, so the buffer needs room for one byte more than the
    // data.
    if (dataLength + 1 > capacity) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: readDMXData packet too long %d", static_cast<int>(dataLength));
        return false;
    }
    ReadBytes(buffer, dataLength + 1, read);
    if (read < dataLength + 1) {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: readDMXData wrong size packet %d : %d", static_cast<int>(read),
                      static_cast<int>(dataLength + 1));
        return false;
    }
    if (buffer[dataLength] != kEnd) {
        ZEL_LOG_ERROR("FTDI_ReceiveData: readDMXData wrong dmx end code\n");
        return false;
    }
    length = dataLength + 1;
    return true;
}

void WXWEnttecProD2XXDevice::ReaderMain()
{
    if (handle_ == 0) {
        if (const uint32_t status = OpenDevice(); status != D2XXStatus::kOk) {
            ZEL_LOG_ERROR("Reopening D2XX DMX interface on start (%u)", status);
        } else {
            ConfigureDevice(false);
        }
        std::this_thread::sleep_for(pauses_.step);
    }
    ZEL_LOG_INFO("Enttec USB Pro D2XX: thread started reading %p handle", AsPointer(handle_));
    // Up to five tries. Once a stop is requested the pauses end at once, so the remaining tries
    // hold Stop up little; the read loop is entered even when none worked.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ZEL_LOG_INFO("Enttec USB Pro D2XX: Sending RECEIVE_DMX_ON_CHANGE packet... ");
        if (SendReceiveDmxOnChange(1)) {
            break;
        }
        ZEL_LOG_INFO("Enttec USB Pro D2XX: could not send RECEIVE_DMX_ON_CHANGE packet");
        PauseUnlessStopped(pauses_.resend);
    }

    std::array<uint8_t, kReaderBufferSize> message{};
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(stopMutex_);
            if (stopRequest_) {
                break;
            }
        }
        uint32_t length = 0;
        if (ReadDmxData(kChangeOfState, message.data(), static_cast<uint32_t>(message.size()), length)) {
            // Without the end byte, which would otherwise pass for a level.
            DecodeChangeOfState(message.data(), length - 1);
        }
        readerStarted_ = true;
        if (lastReadFailed_) {
            // A widget that is gone fails every read at once.
            PauseUnlessStopped(pauses_.afterReadError);
        }
    }

    // Sent while the handle is still open, so that the widget stops reporting before the close.
    if (SendReceiveDmxOnChange(0)) {
        ZEL_LOG_INFO("Enttec USB Pro D2XX: sent RECEIVE_DMX_ON_CHANGE packet to stop the interface");
    } else {
        ZEL_LOG_ERROR("Enttec USB Pro D2XX: could not send RECEIVE_DMX_ON_CHANGE packet");
    }
    std::this_thread::sleep_for(pauses_.step);
    if (const uint32_t status = driver_->Close(handle_); status != D2XXStatus::kOk) {
        ZEL_LOG_ERROR("Error %u closing D2XX DMX interface", status);
    }
    // Lets the next Start open the device again and keeps Uninit from closing this handle a second
    // time.
    handle_ = 0;
    std::this_thread::sleep_for(pauses_.afterClose);
}
