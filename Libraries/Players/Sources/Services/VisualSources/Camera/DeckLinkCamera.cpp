/*
 * Captures live video from one card and passes it through three buffers to the consumer. The
 * card's thread fills the capture buffer and swaps it with the front one; DoTrigger copies front
 * to consumer, which GetBitmap hands out. Format changes found by the card are only noted in
 * detectedMode_ and requestedKind_, and DoTrigger restarts the capture to apply them. frameLock_
 * guards the mode, pixel kind and front buffer; where sourceLock_ is also needed, it is taken
 * first. Start and stop requests pass through a single process-wide slot that either the
 * user-interface thread or the caller serves.
 */
#include "Services/VisualSources/Camera/DeckLinkCamera.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <semaphore>
#include <utility>

#include "Breakpad/ReportingGuard.h"
#include "Log/ZelLog.h"
#include "System/MainThreadTasks.h"
#include "System/PixelBuffer.h"
#include "System/SetupData.h"
#include "System/WideText.h"

using namespace DeckLinkAPI;

namespace {

constexpr int kBgraFormat = 3;
constexpr int kYuvFormat = 4;

int BitmapFormat(int kind)
{
    return kind == DeckLinkCamera::kBgra ? kBgraFormat : kYuvFormat;
}

uint32_t DriverFormat(int kind)
{
    return kind == DeckLinkCamera::kBgra ? kFormat8BitBGRA : kFormat8BitYUV;
}

// A mode's colour support from the card's answers for YUV and ARGB; 0 skips it.
int ColourSupport(int32_t yuv, int32_t rgb)
{
    // Rows are the YUV answer, columns the ARGB one: 0 unsupported, 1 supported, 2 by conversion.
    // Direct support beats conversion: YUV 1 with ARGB 2 gives 2, YUV 2 with ARGB 1 gives 1, and
    // equal non-zero answers give 3. FormatChanged compares these values with the pixel kinds, so
    // both numberings must agree.
    static constexpr int kTable[3][3] = {{0, 1, 1}, {2, 3, 2}, {2, 1, 3}};
    if (yuv < 0 || yuv > 2 || rgb < 0 || rgb > 2) {
        return 0;
    }
    return kTable[yuv][rgb];
}

// -1 for a dominance the system does not know.
int FieldDominance(uint32_t dominance)
{
    if (dominance == 0 || dominance == kLowerFieldFirst) {
        return 0;
    }
    if (dominance == kUpperFieldFirst) {
        return 1;
    }
    if (dominance == kProgressiveFrame || dominance == kProgressiveSegmentedFrame) {
        return 2;
    }
    return -1;
}

// Bytes that grow only.
void Grow(std::vector<uint8_t>& bytes, size_t size)
{
    if (bytes.size() < size) {
        bytes.resize(size);
    }
}

} // namespace

// The card's callback object, reference counted like the card's own; it
// owns the three buffers of the exchange.
class DeckLinkCamera::CVideoDelegate final : public Counted<IDeckLinkInputCallback> {
public:
    explicit CVideoDelegate(DeckLinkCamera* camera)
        : camera_(camera)
    {
        Reset();
    }

    HRESULT QueryInterface(const InterfaceId& id, void** object) override
    {
        if (id == kUnknownId || id == kInputCallbackId) {
            AddRef();
            *object = static_cast<IDeckLinkInputCallback*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT VideoInputFormatChanged(uint32_t events, IDeckLinkDisplayMode* mode, uint32_t flags) override
    {
        return camera_->FormatChanged(events, mode, flags);
    }
    HRESULT VideoInputFrameArrived(IDeckLinkVideoInputFrame* frame, IDeckLinkAudioInputPacket*) override;

    // Empty bitmaps, the buffers freed; under the source and frame locks.
    void Reset()
    {
        capture_ = {};
        front_ = {};
        consumer_ = {};
        captureBitmap_ = std::make_unique<PixelBuffer>(0, 0, kYuvFormat);
        frontBitmap_ = std::make_unique<PixelBuffer>(0, 0, kYuvFormat);
        consumerBitmap_ = std::make_unique<PixelBuffer>(0, 0, kYuvFormat);
    }

    // The front picture into the consumer buffer; under the source and frame locks.
    void CopyFrontToConsumer(int kind)
    {
        const PixelBuffer& front = *frontBitmap_;
        // Pitch times height, with negatives taken as 0: 3840 bytes by 1080 rows is 4147200. The
        // minimum of one byte below keeps data() pointing at real storage for an empty picture.
        const size_t bytes = static_cast<size_t>(std::max(0, front.GetPitch())) * std::max(0, front.GetHeight());
        // The front buffer may have grown for a larger frame since the consumer's last copy.
        Grow(consumer_, std::max<size_t>(bytes, 1));
        if (bytes > 0 && front.GetData() != nullptr) {
            std::memcpy(consumer_.data(), front.GetData(), bytes);
        }
        consumerBitmap_->SetData(front.GetWidth(), front.GetHeight(), consumer_.data(), BitmapFormat(kind),
                                 front.GetPitch(), false);
    }

    PixelBuffer* GetConsumerBitmap() const noexcept { return consumerBitmap_.get(); }

private:
    // Not owned; the camera's destructor takes the callback off the card before the camera goes.
    DeckLinkCamera* camera_;
    std::vector<uint8_t> capture_;
    std::vector<uint8_t> front_;
    std::vector<uint8_t> consumer_;
    std::unique_ptr<PixelBuffer> captureBitmap_;
    std::unique_ptr<PixelBuffer> frontBitmap_;
    std::unique_ptr<PixelBuffer> consumerBitmap_;
};

// Runs on the card's thread. The pixels are worked on in capture_ without a lock, since only this
// method uses it during capture, and frameLock_ is held just to read the settings and to swap the
// finished picture in. Unusable frames are dropped with S_OK and are not counted.
HRESULT DeckLinkCamera::CVideoDelegate::VideoInputFrameArrived(IDeckLinkVideoInputFrame* frame,
                                                                IDeckLinkAudioInputPacket*)
{
    if (frame == nullptr) {
        return S_OK;
    }
    void* source = nullptr;
    const int64_t rowBytes = frame->GetRowBytes();
    const int64_t height = frame->GetHeight();
    const int64_t width = frame->GetWidth();
    if (frame->GetBytes(&source) != S_OK || source == nullptr || rowBytes <= 0 || height <= 0 || width <= 0) {
        return S_OK;
    }
    int kind = kYuv;
    bool deinterlace = false;
    bool lowerFirst = false;
    {
        // Read together, so one frame is handled with a matching set of settings even if the mode
        // changes meanwhile.
        std::lock_guard lock(camera_->frameLock_);
        kind = camera_->pixelKind_;
        deinterlace = camera_->GetDeinterlace();
        lowerFirst = camera_->lowerFieldFirst_;
    }
    const auto pitch = static_cast<size_t>(rowBytes);
    const auto rows = static_cast<size_t>(height);
    const size_t bytes = std::max<size_t>(pitch * rows, 1);
    Grow(capture_, bytes);
    const auto* in = static_cast<const uint8_t*>(source);
    uint8_t* out = capture_.data();
    // Rows are deinterlaced in pairs, so a frame with an odd row count is copied as it is.
    if (rows % 2 != 0 || !deinterlace) {
        std::memcpy(out, in, pitch * rows);
        // A zero alpha in the first pixel is taken to mean that the whole frame carries none, and
        // every fourth byte becomes opaque.
        if (kind == kBgra && pitch * rows >= 4 && out[3] == 0) {
            for (size_t i = 3; i < pitch * rows; i += 4) {
                out[i] = 255;
            }
        }
    } else {
        for (size_t k = 0; k + 1 < rows; k += 2) {
            const uint8_t* upper = in + k * pitch;
            const uint8_t* lower = upper + pitch;
            uint8_t* first = out + k * pitch;
            uint8_t* second = first + pitch;
            // With lowerFirst false, rows 10 and 11 of a YUV frame both end up as row 11; with it
            // true, both as row 10.
            uint8_t* kept = lowerFirst ? first : second;
            uint8_t* other = lowerFirst ? second : first;
            if (kind == kYuv) {
                std::memcpy(kept, lowerFirst ? upper : lower, pitch);
            } else {
                for (size_t i = 0; i < pitch; ++i) {
                    // BGRA rows are averaged instead: 100 and 51 give 151 >> 1 = 75. The sum is an
                    // int, so it cannot overflow, and the fourth byte is set opaque.
                    kept[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((upper[i] + lower[i]) >> 1);
                }
            }
            std::memcpy(other, kept, pitch);
        }
    }
    captureBitmap_->SetData(static_cast<int32_t>(width), static_cast<int32_t>(height), capture_.data(),
                            BitmapFormat(kind), static_cast<int32_t>(rowBytes), false);
    {
        std::lock_guard lock(camera_->frameLock_);
        // Every frame, not only the first: a larger frame without a mode
        // event must still fit the buffers it is copied into.
        Grow(front_, bytes);
        // Swapping vectors exchanges storage without moving bytes, so each bitmap stays matched to
        // its data. The old front pair becomes the next capture pair, and its bitmap is set anew
        // before it is shown again.
        std::swap(capture_, front_);
        std::swap(captureBitmap_, frontBitmap_);
    }
    // Counted after the swap, so a reader that sees a non-zero count finds a picture in front_.
    ++camera_->framesCaptured_;
    return S_OK;
}

// Lives on the requesting thread's stack; that thread waits for requestDone, which keeps the
// pointer in the slot valid.
struct DeckLinkCamera::Request {
    Command command = Command::Init;
    DeckLinkCamera* camera = nullptr;
    bool result = false;
};

namespace {

// The single request slot and its two signals, process-wide.
std::recursive_mutex requestMutex;
DeckLinkCamera::Request* pendingRequest = nullptr;
std::binary_semaphore requestPending{0};
std::binary_semaphore requestDone{0};

} // namespace

DeckLinkCamera::DeckLinkCamera(const wchar_t* name, IDeckLink* device)
    : Camera(name)
    , device_(device)
{
    input_ = Query<IDeckLinkInput>(device_.Get(), kInputId);
    if (!input_) {
        ZEL_LOG_INFO("DeckLink device %ls is no DeckLinkInput", GetCameraName().c_str());
    }
    if (Ref<IDeckLinkAttributes> attributes = Query<IDeckLinkAttributes>(device_.Get(), kAttributesId)) {
        bool detection = false;
        if (attributes->GetFlag(kSupportsInputFormatDetection, &detection) == S_OK) {
            formatDetection_ = detection;
        }
        int64_t mask = 0;
        if (attributes->GetInt(kVideoInputConnections, &mask) == S_OK) {
            connections_ = mask;
        }
    } else {
        ZEL_LOG_INFO("Could not obtain the IDeckLinkAttributes interface");
    }
    configuration_ = Query<IDeckLinkConfiguration>(device_.Get(), kConfigurationId);
    if (!configuration_) {
        ZEL_LOG_INFO("Could not obtain the IDeckLinkConfiguration interface");
    }
    ListModes();
    uint32_t stored = 0;
    unsigned count = sizeof stored;
    // Only a stored value of exactly four bytes counts as a mode id; without one the first listed
    // mode is used. The modes have to be listed before this.
    if (SetupData::GetInstance()->GetBinary(SettingsKey(), &stored, count) && count == sizeof stored) {
        // A mode the card no longer lists leaves the camera without one.
        SelectMode(-1);
        SelectModeById(stored);
    } else if (!modes_.empty()) {
        SelectMode(0);
    }
    delegate_ = new CVideoDelegate(this);
}

DeckLinkCamera::~DeckLinkCamera()
{
    if (input_) {
        // Taken off the card first, because the delegate calls back into this camera through a
        // plain pointer.
        input_->SetCallback(nullptr);
    }
    // The input goes before the card it belongs to.
    input_.Reset();
    configuration_.Reset();
    device_.Reset();
    if (delegate_ != nullptr) {
        delegate_->Release();
        delegate_ = nullptr;
    }
}

std::wstring DeckLinkCamera::SettingsKey() const
{
    wchar_t key[256];
    std::swprintf(key, 256, L"cam:%ls:decklinkmode", GetCameraName().c_str());
    return key;
}

// Asks the card for its modes and keeps those with a usable colour support and a known field
// dominance. An unsuitable mode is just skipped, but a failing query empties the whole list, so no
// partial list remains.
void DeckLinkCamera::ListModes()
{
    if (!input_) {
        return;
    }
    Ref<IDeckLinkDisplayModeIterator> iterator;
    if (input_->GetDisplayModeIterator(iterator.Out()) != S_OK || !iterator) {
        ZEL_LOG_INFO("Could not get the IDeckLinkDisplayModeIterator interface");
        ZEL_LOG_ERROR("Failed to iterate display modes for camera %ls", GetCameraName().c_str());
        return;
    }
    for (;;) {
        Ref<IDeckLinkDisplayMode> mode;
        if (iterator->Next(mode.Out()) != S_OK) {
            break;
        }
        if (!mode) {
            ZEL_LOG_ERROR("Failed to iterate display modes for camera %ls", GetCameraName().c_str());
            modes_.clear();
            return;
        }
        const uint32_t id = mode->GetDisplayMode();
        int32_t yuv = 0;
        int32_t rgb = 0;
        if (input_->DoesSupportVideoMode(id, kFormat8BitYUV, 0, &yuv, nullptr) != S_OK ||
            input_->DoesSupportVideoMode(id, kFormat8BitARGB, 0, &rgb, nullptr) != S_OK) {
            ZEL_LOG_ERROR("Failed to get information if display mode is supported for camera %ls",
                          GetCameraName().c_str());
            modes_.clear();
            return;
        }
        Mode record;
        record.id = id;
        record.colourSupport = ColourSupport(yuv, rgb);
        if (record.colourSupport == 0) {
            continue;
        }
        record.fieldDominance = FieldDominance(mode->GetFieldDominance());
        if (record.fieldDominance < 0) {
            ZEL_LOG_INFO("Unknown field dominace mode for camera %ls", GetCameraName().c_str());
            continue;
        }
        const char* name = nullptr;
        if (mode->GetName(&name) != S_OK) {
            ZEL_LOG_ERROR("Failed to get name of display mode for camera %ls", GetCameraName().c_str());
            modes_.clear();
            return;
        }
        record.name = name != nullptr ? Utf8ToWide(name) : std::wstring(L"Memory Allocation Error");
        std::free(const_cast<char*>(name));
        int64_t duration = 0;
        int64_t scale = 0;
        if (mode->GetFrameRate(&duration, &scale) != S_OK) {
            ZEL_LOG_ERROR("Failed to get frame rate of display mode for camera %ls", GetCameraName().c_str());
            modes_.clear();
            return;
        }
        // Seconds per frame: 1001 over 30000 gives about 0.0334. A zero scale gives 0 instead of a
        // division by zero.
        record.frameDuration = scale != 0 ? static_cast<double>(duration) / static_cast<double>(scale) : 0.0;
        record.width = static_cast<int>(mode->GetWidth());
        record.height = static_cast<int>(mode->GetHeight());
        modes_.push_back(std::move(record));
    }
}

// Makes the mode both current and detected, so DoTrigger sees no pending mode change. An index
// outside the list means no mode and leaves the deinterlace settings alone. SetDeinterlace takes
// frameLock_ again, and ChangeModeAndKind already holds it when calling here, so that lock must be
// recursive.
void DeckLinkCamera::SelectMode(int index)
{
    std::lock_guard lock(frameLock_);
    currentMode_ = index;
    detectedMode_ = index;
    if (index < 0 || index >= static_cast<int>(modes_.size())) {
        currentMode_ = detectedMode_ = -1;
        return;
    }
    switch (modes_[static_cast<size_t>(index)].fieldDominance) {
    case 2:
        SetDeinterlace(false);
        lowerFieldFirst_ = false;
        break;
    case 1:
        SetDeinterlace(true);
        lowerFieldFirst_ = false;
        break;
    default:
        SetDeinterlace(true);
        lowerFieldFirst_ = true;
        break;
    }
}

// An id that is not listed leaves the selection as it was; the constructor therefore selects -1
// beforehand.
void DeckLinkCamera::SelectModeById(uint32_t id)
{
    for (size_t i = 0; i < modes_.size(); ++i) {
        if (modes_[i].id == id) {
            SelectMode(static_cast<int>(i));
            return;
        }
    }
}

void DeckLinkCamera::SetDeinterlace(bool on)
{
    std::lock_guard lock(frameLock_);
    StoreDeinterlace(on);
}

int DeckLinkCamera::GetWidth()
{
    std::lock_guard lock(frameLock_);
    return currentMode_ >= 0 ? modes_[static_cast<size_t>(currentMode_)].width : 0;
}

int DeckLinkCamera::GetHeight()
{
    std::lock_guard lock(frameLock_);
    return currentMode_ >= 0 ? modes_[static_cast<size_t>(currentMode_)].height : 0;
}

int DeckLinkCamera::GetPixelKind()
{
    std::lock_guard lock(frameLock_);
    return pixelKind_;
}

uint32_t DeckLinkCamera::GetCurrentModeId()
{
    std::lock_guard lock(frameLock_);
    return currentMode_ >= 0 ? modes_[static_cast<size_t>(currentMode_)].id : kModeUnknown;
}

void DeckLinkCamera::SetDisplayMode(uint32_t id)
{
    if (id == GetCurrentModeId()) {
        return;
    }
    // Read before DoStop, which clears the flag. The new mode reaches the card only through
    // EnableVideoInput, hence the stop and restart around the selection.
    const bool wasCapturing = capturing_.load();
    DoStop();
    SelectModeById(id);
    SetupData::GetInstance()->SetBinary(SettingsKey(), &id, sizeof id);
    if (wasCapturing) {
        DoStart();
    }
}

int64_t DeckLinkCamera::GetConnection()
{
    if (!configuration_) {
        return 0;
    }
    int64_t value = 0;
    if (configuration_->GetInt(kVideoInputConnections, &value) != S_OK) {
        ZEL_LOG_ERROR("Failed to get connection for camera %ls", GetCameraName().c_str());
        return 0;
    }
    return value;
}

void DeckLinkCamera::SetConnection(int64_t connection)
{
    if (configuration_ && configuration_->SetInt(kVideoInputConnections, connection) != S_OK) {
        ZEL_LOG_ERROR("Failed to set connection '%ls' for camera %ls", ConnectionName(connection).c_str(),
                      GetCameraName().c_str());
    }
}

std::wstring DeckLinkCamera::ConnectionName(int64_t connection)
{
    // Each connector is one bit, so a combination such as 3 has no name and gives Unknown.
    switch (connection) {
    case 1:
        return L"SDI In";
    case 2:
        return L"HDMI In";
    case 4:
        return L"Optical SDI In";
    case 8:
        return L"Component In";
    case 16:
        return L"Composite In";
    case 32:
        return L"S-Video In";
    default:
        return L"Unknown";
    }
}

PixelBuffer* DeckLinkCamera::GetBitmap()
{
    // Null until the first frame since the last start, and again once stopped. StartCapture makes
    // new bitmap objects, so a pointer must not be kept across a restart.
    if (framesCaptured_.load() == 0 || delegate_ == nullptr || !capturing_.load()) {
        return nullptr;
    }
    return delegate_->GetConsumerBitmap();
}

bool DeckLinkCamera::HasNewFrame()
{
    // Answers true once for each advance: with 5 taken and 3 reported it returns true and stores
    // 5, and the next call returns false unless DoTrigger took a later frame.
    const uint64_t taken = framesTaken_.load();
    if (taken > framesReported_.load()) {
        framesReported_.store(taken);
        return true;
    }
    return false;
}

bool DeckLinkCamera::Init()
{
    return RunOnMainThread(Command::Init);
}

void DeckLinkCamera::Uninit()
{
    RunOnMainThread(Command::Uninit);
}

bool DeckLinkCamera::DoStart()
{
    // Held until the request is done, possibly on another thread. StartCapture and StopCapture
    // therefore must not take startLock_ themselves, or the two threads would wait for each other.
    std::lock_guard lock(startLock_);
    return RunOnMainThread(Command::Start);
}

void DeckLinkCamera::DoStop()
{
    std::lock_guard lock(startLock_);
    RunOnMainThread(Command::Stop);
}

bool DeckLinkCamera::StartCapture()
{
    if (!input_) {
        ZEL_LOG_INFO("inputCard zero");
        return false;
    }
    int kind = GetPixelKind();
    if (kind != kBgra && kind != kYuv) {
        return false;
    }
    // Zeroed before the callback is set, so GetBitmap and DoTrigger wait for a frame of this run
    // and not one left from the last.
    framesTaken_.store(0);
    framesReported_.store(0);
    framesCaptured_.store(0);
    capturing_.store(true);
    {
        std::lock_guard source(sourceLock_);
        std::lock_guard frame(frameLock_);
        // Both locks keep CopyFrontToConsumer out while the buffers and bitmaps are replaced.
        delegate_->Reset();
    }
    if (input_->SetCallback(delegate_) != S_OK) {
        return false;
    }
    int mode = -1;
    {
        std::lock_guard lock(frameLock_);
        mode = currentMode_;
    }
    const uint32_t modeId = mode >= 0 ? modes_[static_cast<size_t>(mode)].id : kModeUnknown;
    const uint32_t flags = formatDetection_ ? kEnableFormatDetection : 0;
    if (input_->EnableVideoInput(modeId, DriverFormat(kind), flags) != S_OK) {
        // The other format, when the mode has both.
        const int other = kind == kBgra ? kYuv : kBgra;
        if (mode < 0 || modes_[static_cast<size_t>(mode)].colourSupport != kBoth ||
            input_->EnableVideoInput(modeId, DriverFormat(other), flags) != S_OK) {
            return false;
        }
        std::lock_guard lock(frameLock_);
        // Both fields change together; if they differed, DoTrigger would take it as a pending
        // change and restart the capture.
        pixelKind_ = other;
        requestedKind_ = other;
        kind = other;
    }
    if (input_->StartStreams() != S_OK) {
        return false;
    }
    return GetWidth() > 0 && GetHeight() > 0;
}

void DeckLinkCamera::StopCapture()
{
    capturing_.store(false);
    if (!input_) {
        ZEL_LOG_INFO("inputCard zero");
        return;
    }
    input_->StopStreams();
    input_->DisableVideoInput();
}

// Applies a noted change by stopping, switching and starting again if the capture was running.
// frameLock_ is not held while the streams stop, because the card's callbacks need it to finish.
void DeckLinkCamera::ChangeModeAndKind(int mode, int kind)
{
    const bool wasCapturing = capturing_.load();
    {
        std::lock_guard lock(startLock_);
        StopCapture();
    }
    {
        std::lock_guard lock(frameLock_);
        // An unchanged mode is not selected again, since SelectMode would overwrite a deinterlace
        // setting made since through SetDeinterlace.
        if (mode != currentMode_) {
            SelectMode(mode);
        }
        pixelKind_ = kind;
        requestedKind_ = kind;
    }
    if (wasCapturing) {
        std::lock_guard lock(startLock_);
        StartCapture();
    }
}

void DeckLinkCamera::DoTrigger(const double&, bool)
{
    int mode = -1;
    int kind = kYuv;
    bool change = false;
    {
        std::lock_guard lock(frameLock_);
        // FormatChanged notes what the card detected; a detected mode 4 against a current 2 leads
        // to a restart here.
        change = detectedMode_ != currentMode_ || requestedKind_ != pixelKind_;
        mode = detectedMode_;
        kind = requestedKind_;
    }
    if (change) {
        ChangeModeAndKind(mode, kind);
    }
    const uint64_t captured = framesCaptured_.load();
    if (captured != 0) {
        framesTaken_.store(captured);
        CopyFrontToConsumer();
    }
}

void DeckLinkCamera::CopyFrontToConsumer()
{
    // Same order as in StartCapture; the opposite order could leave two threads each waiting for
    // the other.
    std::lock_guard source(sourceLock_);
    std::lock_guard frame(frameLock_);
    delegate_->CopyFrontToConsumer(pixelKind_);
}

// Answers E_FAIL for a signal that is neither YUV nor RGB, and for a colour change the mode in
// question cannot take; requestedKind_ then stays as it was. When both flags are set, YUV wins.
HRESULT DeckLinkCamera::FormatChanged(uint32_t events, IDeckLinkDisplayMode* mode, uint32_t flags)
{
    int requested = 0;
    if ((flags & kDetectedYCbCr422) != 0) {
        requested = kYuv;
    } else if ((flags & kDetectedRGB444) != 0) {
        requested = kBgra;
    } else {
        return E_FAIL;
    }
    std::lock_guard lock(frameLock_);
    const bool modeEvent = (events & (kDisplayModeChanged | kFieldDominanceChanged)) != 0;
    if (modeEvent) {
        detectedMode_ = -1;
        const uint32_t id = mode != nullptr ? mode->GetDisplayMode() : kModeUnknown;
        for (size_t i = 0; i < modes_.size(); ++i) {
            if (modes_[i].id == id) {
                detectedMode_ = static_cast<int>(i);
                break;
            }
        }
    }
    if ((events & kColorspaceChanged) == 0) {
        return S_OK;
    }
    // A mode detected in this same call is not current yet, but the colour has to suit that mode.
    const int index = modeEvent ? detectedMode_ : currentMode_;
    if (index < 0 || index >= static_cast<int>(modes_.size())) {
        return E_FAIL;
    }
    const int support = modes_[static_cast<size_t>(index)].colourSupport;
    if (requested == support || support == kBoth) {
        requestedKind_ = requested;
        return S_OK;
    }
    return E_FAIL;
}

// Runs the command at once on the owner thread, where waiting would block the very thread that has
// to serve it. On another thread it fills the slot, posts a wake-up, pumps once itself and waits,
// so the command may run on either thread.
bool DeckLinkCamera::RunOnMainThread(Command command)
{
    Request request;
    request.command = command;
    request.camera = this;
    MainThreadTasks* tasks = MainThreadTasks::Instance();
    if (tasks == nullptr || tasks->IsOwnerThread()) {
        Execute(request);
        return request.result;
    }
    // One slot serves all cameras, so a request keeps the mutex until it is done; this also keeps
    // each semaphore at one permit at most.
    std::lock_guard lock(requestMutex);
    pendingRequest = &request;
    requestPending.release();
    // Wakes the user-interface thread; whichever thread pumps first runs it.
    tasks->Post([] { PumpMainThreadRequest(); });
    // If this call takes the permit, the command runs here and the posted task finds this request
    // already served; if another thread took it first, this returns at once and the wait below
    // lasts until that thread is done.
    PumpMainThreadRequest();
    requestDone.acquire();
    return request.result;
}

void DeckLinkCamera::PumpMainThreadRequest()
{
    if (!requestPending.try_acquire()) {
        return;
    }
    Request* request = pendingRequest;
    pendingRequest = nullptr;
    if (request != nullptr) {
        Execute(*request);
    }
    requestDone.release();
}

void DeckLinkCamera::Execute(Request& request)
{
    RunReportingExceptions([&] {
        switch (request.command) {
        case Command::Init:
            // Init and Uninit change nothing; Init just reports success. Start is the one command
            // whose result depends on the card.
            request.result = true;
            break;
        case Command::Start:
            request.result = request.camera->StartCapture();
            break;
        case Command::Stop:
            request.camera->StopCapture();
            break;
        case Command::Uninit:
            break;
        }
    });
}
