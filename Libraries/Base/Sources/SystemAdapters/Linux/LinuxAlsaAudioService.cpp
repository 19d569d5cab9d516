#include "SystemAdapters/Linux/LinuxAlsaAudioService.h"

#include <exception>
#include <iterator>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "StringService/ZelUtfTranscode.h"
#include "SystemAdapters/Linux/LinuxAlsaAudioBackend.h"

namespace {

constexpr const char* kNoAudio = "No Audio";
constexpr const wchar_t* kDriverName = L"ALSA";
constexpr int kInputChannels = 2;
constexpr int kQueueBuffers = 4;
constexpr std::size_t kMaxNameBytes = 128;

// Through the string service when there is one, so bad text is logged as
// everywhere else; the plain conversion keeps names readable without it.
std::wstring ToWide(const std::string& utf8)
{
    if (const auto& strings = Zel::Singleton<Zel::StringService>::instance_) {
        return strings->Convert(utf8);
    }
    std::wstring wide;
    Zel::Utf::Transcode<wchar_t>(utf8.data(), utf8.data() + utf8.size(), std::back_inserter(wide));
    return wide;
}

std::string ToUtf8(const std::wstring& wide)
{
    if (const auto& strings = Zel::Singleton<Zel::StringService>::instance_) {
        return strings->Convert(wide);
    }
    std::string utf8;
    Zel::Utf::Transcode<char>(wide.data(), wide.data() + wide.size(), std::back_inserter(utf8));
    return utf8;
}

// Cuts before the character that would cross the limit, never inside it.
std::string Truncated(std::string name)
{
    if (name.size() <= kMaxNameBytes) {
        return name;
    }
    std::size_t end = kMaxNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    name.resize(end);
    return name;
}

} // namespace

LinuxAlsaAudioService::LinuxAlsaAudioService()
    : LinuxAlsaAudioService(std::make_unique<LinuxAlsaAudioBackend>())
{
}

LinuxAlsaAudioService::LinuxAlsaAudioService(std::unique_ptr<LinuxAudioBackend> backend)
    : backend_(std::move(backend))
    , inputDevices_{DeviceEntry{-1, kNoAudio, std::nullopt}}
    , outputDevices_{DeviceEntry{-1, kNoAudio, std::nullopt}}
{
}

LinuxAlsaAudioService::~LinuxAlsaAudioService()
{
    Close();
}

bool LinuxAlsaAudioService::Open(const std::wstring& driver, const std::wstring& inputDevice,
                                 const std::wstring& outputDevice, int framesPerBuffer)
{
    // Opening again starts from scratch rather than leaving old streams behind.
    Close();
    readHardwareInfos();
    SelectDriver(driver);
    SetBufferFrames(framesPerBuffer);
    SelectInputDevice(inputDevice);
    SelectOutputDevice(outputDevice);
    return Init();
}

void LinuxAlsaAudioService::Close()
{
    Stop();
    outputQueue_.reset();
    inputQueue_.reset();
}

bool LinuxAlsaAudioService::Start()
{
    if (running_.load()) {
        return false;
    }
    running_.store(true);
    bool started = true;
    if (selectedOutput_ > 0) {
        if (!outputQueue_) {
            started = false;
        } else if (const int error = outputQueue_->Start(); error != 0) {
            ZEL_LOG_INFO("LinuxAlsaAudioService::Start LinuxAudioQueue::Start output ERROR: %d", error);
            started = false;
        }
    }
    if (selectedInput_ > 0) {
        if (!inputQueue_) {
            started = false;
        } else if (const int error = inputQueue_->Start(); error != 0) {
            ZEL_LOG_INFO("LinuxAlsaAudioService::Start LinuxAudioQueue::Start input ERROR: %d", error);
            started = false;
        }
    }
    return started;
}

void LinuxAlsaAudioService::Stop()
{
    if (!running_.load()) {
        return;
    }
    // Cleared first, so that a worker busy with a buffer hands no more out.
    running_.store(false);
    if (outputQueue_) {
        if (const int error = outputQueue_->Stop(); error < 0) {
            ZEL_LOG_INFO("LinuxAlsaAudioService::Stop snd_pcm_drop output ERROR: %d", error);
        }
    }
    if (inputQueue_) {
        if (const int error = inputQueue_->Stop(); error < 0) {
            ZEL_LOG_INFO("LinuxAlsaAudioService::Stop snd_pcm_drop input ERROR: %d", error);
        }
    }
}

std::wstring LinuxAlsaAudioService::GetDriverName(int /*index*/) const
{
    return kDriverName;
}

bool LinuxAlsaAudioService::SelectDriver(const std::wstring& /*name*/)
{
    return true;
}

std::wstring LinuxAlsaAudioService::GetCurrentDriverName() const
{
    return kDriverName;
}

bool LinuxAlsaAudioService::IsInputActive() const
{
    return running_.load() && selectedInput_ > 0 && inputQueue_ && inputQueue_->IsStarted();
}

std::wstring LinuxAlsaAudioService::GetInputDeviceName(int index) const
{
    if (index < 0 || index >= GetInputDeviceCount()) {
        return ToWide(kNoAudio);
    }
    return ToWide(inputDevices_[static_cast<std::size_t>(index)].name);
}

void LinuxAlsaAudioService::SelectInputDevice(const std::wstring& name)
{
    selectDevice(inputDevices_, selectedInput_, name);
}

bool LinuxAlsaAudioService::IsOutputActive() const
{
    return running_.load() && selectedOutput_ > 0 && outputQueue_ && outputQueue_->IsStarted();
}

std::wstring LinuxAlsaAudioService::GetOutputDeviceName(int index) const
{
    if (index < 0 || index >= GetOutputDeviceCount()) {
        return ToWide(kNoAudio);
    }
    return ToWide(outputDevices_[static_cast<std::size_t>(index)].name);
}

void LinuxAlsaAudioService::SelectOutputDevice(const std::wstring& name)
{
    selectDevice(outputDevices_, selectedOutput_, name);
}

void LinuxAlsaAudioService::SetBufferFrames(int frames)
{
    if (frames == framesPerBuffer_) {
        return;
    }
    if (frames < 1) {
        ZEL_LOG_ERROR("LinuxAlsaAudioService::SetBufferFrames refused %d frames, keeping %d", frames,
                      framesPerBuffer_);
        return;
    }
    framesPerBuffer_ = frames;
    reopen();
    AudioServiceEvent event(AudioServiceEvent::kBufferFramesChanged, 0, nullptr);
    notify(event);
}

void LinuxAlsaAudioService::readHardwareInfos()
{
    inputDevices_.assign(1, DeviceEntry{-1, kNoAudio, std::nullopt});
    outputDevices_.assign(1, DeviceEntry{-1, kNoAudio, std::nullopt});
    // A position in the old lists may name another device, or none, in the new ones.
    selectedInput_ = 0;
    selectedOutput_ = 0;

    std::vector<LinuxAudioDeviceInfo> devices;
    if (const int error = backend_->ListDevices(devices); error < 0) {
        ZEL_LOG_INFO("LinuxAlsaAudioService::readHardwareInfos - Couldn't get info about list of audio devices : %d",
                     error);
        return;
    }
    if (devices.empty()) {
        ZEL_LOG_INFO("LinuxAlsaAudioService::readHardwareInfos - No Devices Available");
        return;
    }
    ZEL_LOG_INFO("LinuxAlsaAudioService::readHardwareInfos - Found %zu audio devices", devices.size());

    for (const bool input : {true, false}) {
        DeviceList& list = input ? inputDevices_ : outputDevices_;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const LinuxAudioDeviceInfo& device = devices[i];
            if (!(input ? device.hasInput : device.hasOutput)) {
                continue;
            }
            if (!device.name) {
                ZEL_LOG_INFO("LinuxAlsaAudioService::readHardwareInfos - Couldn't get audio device name : %s",
                             device.uid ? device.uid->c_str() : "");
                continue;
            }
            if (!device.uid) {
                continue;
            }
            list.push_back(DeviceEntry{static_cast<int>(i), Truncated(*device.name), device.uid});
            if (input) {
                ZEL_LOG_INFO("LinuxAlsaAudioService::readHardwareInfos - Audio Input : %s", list.back().name.c_str());
            } else {
                ZEL_LOG_INFO("LinuxAlsaAudioService::readHardwareInfos - Audio Output : %s", list.back().name.c_str());
            }
        }
    }
}

bool LinuxAlsaAudioService::Init()
{
    // Both sides are always tried, so one bad device leaves the other working.
    bool ready = true;
    outputQueue_.reset();
    if (selectedOutput_ > 0) {
        outputQueue_ = openQueue(LinuxAudioDirection::Output,
                                 outputDevices_[static_cast<std::size_t>(selectedOutput_)], channels_);
        ready = outputQueue_ != nullptr;
    }
    inputQueue_.reset();
    if (selectedInput_ > 0) {
        inputQueue_ = openQueue(LinuxAudioDirection::Input, inputDevices_[static_cast<std::size_t>(selectedInput_)],
                                kInputChannels);
        ready = ready && inputQueue_ != nullptr;
    }
    return ready;
}

std::unique_ptr<LinuxAudioQueue> LinuxAlsaAudioService::openQueue(LinuxAudioDirection direction,
                                                                  const DeviceEntry& device, int channels)
{
    const bool input = direction == LinuxAudioDirection::Input;
    LinuxAudioFormat format;
    format.sampleRate = sampleRate_;
    format.channels = channels;
    format.framesPerBuffer = framesPerBuffer_;
    format.bufferCount = kQueueBuffers;
    int error = 0;
    std::unique_ptr<LinuxAudioStream> stream = backend_->OpenStream(direction, device.uid.value_or(""), format, error);
    if (!stream) {
        if (input) {
            ZEL_LOG_INFO("LinuxAlsaAudioService::Init snd_pcm_open input ERROR: %d", error);
        } else {
            ZEL_LOG_INFO("LinuxAlsaAudioService::Init snd_pcm_open output ERROR: %d", error);
        }
        return nullptr;
    }
    LinuxAudioQueue::Client& client = *this;
    return std::make_unique<LinuxAudioQueue>(input ? "audio input" : "audio output", direction, std::move(stream),
                                             format, client);
}

// A changed setting rebuilds running streams; stopped ones take it at the next Init.
void LinuxAlsaAudioService::reopen()
{
    if (!running_.load()) {
        return;
    }
    Close();
    if (Init()) {
        Start();
    }
}

void LinuxAlsaAudioService::selectDevice(const DeviceList& devices, int& selected, const std::wstring& name)
{
    const std::string utf8 = ToUtf8(name);
    // Every match reopens, so of equal names the last one listed wins.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name == utf8 && static_cast<int>(i) != selected) {
            selected = static_cast<int>(i);
            reopen();
        }
    }
}

bool LinuxAlsaAudioService::OnAudioBuffer(LinuxAudioDirection direction, int16_t* samples, int frames)
{
    if (!running_.load()) {
        return false;
    }
    // A failing observer costs its buffer, not the stream.
    try {
        if (direction == LinuxAudioDirection::Input) {
            const int count = frames * kInputChannels;
            FilterInput(samples, static_cast<std::size_t>(count));
            AudioServiceEvent event(AudioServiceEvent::kInputBuffer, count * bytesPerSample_, samples);
            notify(event);
        } else {
            AudioServiceEvent event(AudioServiceEvent::kOutputBuffer, frames * channels_ * bytesPerSample_, samples);
            notify(event);
        }
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("LinuxAlsaAudioService audio observer failed: %s", e.what());
    } catch (...) {
        ZEL_LOG_ERROR("LinuxAlsaAudioService audio observer failed with an unknown exception");
    }
    return true;
}

void LinuxAlsaAudioService::notify(AudioServiceEvent& event)
{
    std::lock_guard<std::mutex> lock(notifyMutex_);
    SetChanged();
    NotifyIfChanged(&event);
}
