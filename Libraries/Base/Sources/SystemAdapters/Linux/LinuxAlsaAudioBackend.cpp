/*
 * Provides PCM transfers that wait until they are complete, over ALSA devices opened in
 * non-blocking mode, so that another thread can break the wait. OpenStream opens the device, lets
 * Configure set format and buffering, and hands the stream the device's poll descriptors plus an
 * eventfd. Read and Write share transfer, which moves frames and sleeps in wait when the device
 * has no data or no room. Interrupt sets a flag and signals the eventfd; both stay set until
 * Prepare clears them, so Prepare has to come before the next transfer.
 */
#include "SystemAdapters/Linux/LinuxAlsaAudioBackend.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "File/ZelUniqueFd.h"
#include "Log/ZelLog.h"

namespace {

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const noexcept { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct HwParamsFree {
    void operator()(snd_pcm_hw_params_t* params) const noexcept { snd_pcm_hw_params_free(params); }
};
struct SwParamsFree {
    void operator()(snd_pcm_sw_params_t* params) const noexcept { snd_pcm_sw_params_free(params); }
};
struct HintsFree {
    void operator()(void** hints) const noexcept { snd_device_name_free_hint(hints); }
};
// ALSA allocates each hint text with malloc and leaves it to the caller, so it goes back through
// free, not delete.
struct CharFree {
    void operator()(char* text) const noexcept { std::free(text); }
};
using HintText = std::unique_ptr<char, CharFree>;

// A missing hint stays distinct from an empty one; ListDevices reads a missing direction as
// "both".
std::optional<std::string> Hint(const void* hint, const char* id)
{
    HintText text(snd_device_name_get_hint(hint, id));
    if (!text) {
        return std::nullopt;
    }
    return std::string(text.get());
}

// Descriptions come in lines (card, then what the device does); one line
// keeps names such as "hw" and "plughw" of one card apart.
std::string OneLine(std::string text)
{
    // "Card\nOutput" becomes "Card - Output". The search resumes at the inserted text, which holds
    // no line break, so the loop comes to an end.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " - ");
    }
    return text;
}

class AlsaPcmStream final : public LinuxAudioStream {
public:
    // Takes over wakeFd and closes it in the end. The last entry of pollFds must be for that same
    // descriptor, because wait tells the wake-up from the device by its position.
    AlsaPcmStream(PcmHandle pcm, LinuxAudioDirection direction, int channels, std::vector<pollfd> pollFds,
                  int wakeFd) noexcept
        : pcm_(std::move(pcm))
        , direction_(direction)
        , channels_(channels)
        , pollFds_(std::move(pollFds))
        , wake_(wakeFd)
    {
    }

    int Prepare() override
    {
        // Flag and eventfd are cleared together: a flag left up would end the next transfer at
        // once, and a signalled eventfd would make each wait return without sleeping. One read
        // resets the counter, however many times Interrupt was called.
        interrupted_.store(false);
        uint64_t pending = 0;
        // Nothing to drain is fine: the descriptor does not block.
        if (read(wake_.get(), &pending, sizeof pending) < 0 && errno != EAGAIN) {
            return -errno;
        }
        // A stream fresh from OpenStream is in this state already, since installing the hardware
        // parameters prepares the device.
        if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED) {
            return 0;
        }
        return snd_pcm_prepare(pcm_.get());
    }

    int Read(int16_t* samples, int frames) override { return transfer(samples, frames); }

    int Write(const int16_t* samples, int frames) override
    {
        // ALSA takes a non-const pointer for both directions and only reads it here.
        return transfer(const_cast<int16_t*>(samples), frames);
    }

    void Interrupt() noexcept override
    {
        // The flag goes up before the write, so a transfer woken through the descriptor already
        // finds it set.
        interrupted_.store(true);
        const uint64_t one = 1;
        if (write(wake_.get(), &one, sizeof one) < 0) {
            // The counter is full, so a wake-up is pending anyway.
        }
    }

    // Stops the device at once and discards what is still in its buffer, instead of letting it
    // play out.
    int Drop() override { return snd_pcm_drop(pcm_.get()); }

private:
    // Returns 0 only when all frames were moved. After an interruption or an error the caller does
    // not learn how many frames went through before it.
    int transfer(int16_t* samples, int frames)
    {
        int done = 0;
        while (done < frames) {
            if (interrupted_.load()) {
                return kInterrupted;
            }
            // Stands inside the loop because recovery from an overrun leaves a capture device
            // prepared but not running, and it has to be started again before data can arrive.
            if (direction_ == LinuxAudioDirection::Input && snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED) {
                if (const int error = snd_pcm_start(pcm_.get()); error < 0) {
                    return error;
                }
            }
            // Samples are interleaved, so frames are scaled by the channel count: with 100 stereo
            // frames done, the next one begins at sample 200.
            int16_t* at = samples + static_cast<std::ptrdiff_t>(done) * channels_;
            const auto left = static_cast<snd_pcm_uframes_t>(frames - done);
            const snd_pcm_sframes_t moved = direction_ == LinuxAudioDirection::Input
                ? snd_pcm_readi(pcm_.get(), at, left)
                : snd_pcm_writei(pcm_.get(), at, left);
            if (moved == -EAGAIN) {
                if (const int error = wait(); error < 0) {
                    return error;
                }
                continue;
            }
            if (moved < 0) {
                // Over- and underruns and a suspended device come back here.
                if (const int error = snd_pcm_recover(pcm_.get(), static_cast<int>(moved), 1); error < 0) {
                    return error;
                }
                // The count has not moved, so the same stretch of samples is tried again on the
                // recovered device.
                continue;
            }
            done += static_cast<int>(moved);
        }
        return 0;
    }

    // Until the device is ready or Interrupt is called.
    int wait()
    {
        // OpenStream always adds the wake-up entry, so the vector is not empty and the subtraction
        // cannot wrap.
        const auto deviceFds = static_cast<unsigned>(pollFds_.size() - 1);
        // A device without descriptors is polled by retrying now and then.
        const int timeout = deviceFds == 0 ? 5 : -1;
        for (;;) {
            for (pollfd& fd : pollFds_) {
                fd.revents = 0;
            }
            const int ready = poll(pollFds_.data(), pollFds_.size(), timeout);
            if (ready < 0) {
                return errno == EINTR ? 0 : -errno;
            }
            // Returning 0 means "try again", not "ready". The transfer checks the flag first, and
            // if the device still has nothing it comes back here.
            if (ready == 0 || pollFds_.back().revents != 0) {
                return 0;
            }
            // Plugins may signal on descriptors of their own; only ALSA can
            // say whether the device itself is ready.
            unsigned short events = 0;
            if (const int error = snd_pcm_poll_descriptors_revents(pcm_.get(), pollFds_.data(), deviceFds, &events);
                error < 0) {
                return error;
            }
            if ((events & (POLLIN | POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0) {
                // The transfer reports a device error itself.
                return 0;
            }
        }
    }

    PcmHandle pcm_;
    LinuxAudioDirection direction_;
    int channels_;
    // The device's descriptors, then the wake-up descriptor.
    std::vector<pollfd> pollFds_;
    // Owns the descriptor; the last entry of the poll list only repeats its number.
    Zel::UniqueFd wake_;
    // Atomic because Interrupt is meant to be called while another thread is inside a transfer.
    std::atomic<bool> interrupted_{false};
};

// Narrows the full set of hardware parameters down call by call, installs the result, then sets
// the software parameters, which depend on the sizes the device granted. Before each ALSA call
// step is set to its name, so on failure the caller can log which one it was.
int Configure(snd_pcm_t* pcm, LinuxAudioDirection direction, const LinuxAudioFormat& format, const char*& step)
{
    snd_pcm_hw_params_t* rawHw = nullptr;
    step = "snd_pcm_hw_params_malloc";
    if (const int error = snd_pcm_hw_params_malloc(&rawHw); error < 0) {
        return error;
    }
    std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> hw(rawHw);
    int error = 0;
    step = "snd_pcm_hw_params_any";
    if ((error = snd_pcm_hw_params_any(pcm, hw.get())) < 0) {
        return error;
    }
    step = "snd_pcm_hw_params_set_access";
    if ((error = snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
        return error;
    }
    step = "snd_pcm_hw_params_set_format";
    // This format has the machine's own byte order, which matches the int16_t samples of the
    // stream.
    if ((error = snd_pcm_hw_params_set_format(pcm, hw.get(), SND_PCM_FORMAT_S16)) < 0) {
        return error;
    }
    step = "snd_pcm_hw_params_set_channels";
    if ((error = snd_pcm_hw_params_set_channels(pcm, hw.get(), static_cast<unsigned>(format.channels))) < 0) {
        return error;
    }
    step = "snd_pcm_hw_params_set_rate";
    // The rate must be met exactly, or opening fails. Period and buffer size below may be rounded
    // to what the device offers.
    if ((error = snd_pcm_hw_params_set_rate(pcm, hw.get(), static_cast<unsigned>(format.sampleRate), 0)) < 0) {
        return error;
    }
    auto period = static_cast<snd_pcm_uframes_t>(format.framesPerBuffer);
    step = "snd_pcm_hw_params_set_period_size_near";
    if ((error = snd_pcm_hw_params_set_period_size_near(pcm, hw.get(), &period, nullptr)) < 0) {
        return error;
    }
    // The "near" calls write the granted size back into their argument. With 256 frames and 4
    // buffers the request is 1024; if the device grants 1200, the playback threshold below is
    // 1200, which a full buffer can still reach.
    auto bufferSize = static_cast<snd_pcm_uframes_t>(format.framesPerBuffer) * format.bufferCount;
    step = "snd_pcm_hw_params_set_buffer_size_near";
    if ((error = snd_pcm_hw_params_set_buffer_size_near(pcm, hw.get(), &bufferSize)) < 0) {
        return error;
    }
    step = "snd_pcm_hw_params";
    if ((error = snd_pcm_hw_params(pcm, hw.get())) < 0) {
        return error;
    }

    snd_pcm_sw_params_t* rawSw = nullptr;
    step = "snd_pcm_sw_params_malloc";
    if ((error = snd_pcm_sw_params_malloc(&rawSw)) < 0) {
        return error;
    }
    std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> sw(rawSw);
    step = "snd_pcm_sw_params_current";
    if ((error = snd_pcm_sw_params_current(pcm, sw.get())) < 0) {
        return error;
    }
    // Playback begins once the silence written at the start fills the device.
    const snd_pcm_uframes_t threshold = direction == LinuxAudioDirection::Output ? bufferSize : 1;
    step = "snd_pcm_sw_params_set_start_threshold";
    if ((error = snd_pcm_sw_params_set_start_threshold(pcm, sw.get(), threshold)) < 0) {
        return error;
    }
    step = "snd_pcm_sw_params_set_avail_min";
    // The device counts as ready once a whole period can be moved, so wait does not wake up for a
    // few frames at a time.
    if ((error = snd_pcm_sw_params_set_avail_min(pcm, sw.get(), period)) < 0) {
        return error;
    }
    step = "snd_pcm_sw_params";
    return snd_pcm_sw_params(pcm, sw.get());
}

} // namespace

int LinuxAlsaAudioBackend::ListDevices(std::vector<LinuxAudioDeviceInfo>& devices)
{
    devices.clear();
    void** rawHints = nullptr;
    // Card -1 asks for the devices of all cards. The list ends with a null pointer, which stops
    // the loop below.
    if (const int error = snd_device_name_hint(-1, "pcm", &rawHints); error < 0) {
        return error;
    }
    std::unique_ptr<void*, HintsFree> hints(rawHints);
    for (void** hint = hints.get(); *hint != nullptr; ++hint) {
        LinuxAudioDeviceInfo device;
        device.uid = Hint(*hint, "NAME");
        if (std::optional<std::string> description = Hint(*hint, "DESC")) {
            device.name = OneLine(std::move(*description));
        }
        // No direction named means both.
        const std::optional<std::string> direction = Hint(*hint, "IOID");
        // "Input" gives an input only, "Output" an output only, and no text gives both.
        device.hasInput = !direction || *direction == "Input";
        device.hasOutput = !direction || *direction == "Output";
        devices.push_back(std::move(device));
    }
    return 0;
}

std::unique_ptr<LinuxAudioStream> LinuxAlsaAudioBackend::OpenStream(LinuxAudioDirection direction,
                                                                    const std::string& uid,
                                                                    const LinuxAudioFormat& format, int& error)
{
    const bool input = direction == LinuxAudioDirection::Input;
    const char* side = input ? "input" : "output";
    snd_pcm_t* raw = nullptr;
    // Non-blocking mode makes the open fail at once when the device is in use, and makes transfers
    // report -EAGAIN, so that the waiting happens in wait, where Interrupt can end it.
    error = snd_pcm_open(&raw, uid.c_str(), input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                         SND_PCM_NONBLOCK);
    if (error < 0) {
        ZEL_LOG_INFO("LinuxAlsaAudioBackend::OpenStream snd_pcm_open %s \"%s\" ERROR: %s", side, uid.c_str(),
                     snd_strerror(error));
        return nullptr;
    }
    // From here on each early return closes the device.
    PcmHandle pcm(raw);
    const char* step = "";
    if ((error = Configure(pcm.get(), direction, format, step)) < 0) {
        ZEL_LOG_INFO("LinuxAlsaAudioBackend::OpenStream %s %s \"%s\" ERROR: %s", step, side, uid.c_str(),
                     snd_strerror(error));
        return nullptr;
    }
    const int count = snd_pcm_poll_descriptors_count(pcm.get());
    if (count < 0) {
        error = count;
        ZEL_LOG_INFO("LinuxAlsaAudioBackend::OpenStream snd_pcm_poll_descriptors_count %s \"%s\" ERROR: %s", side,
                     uid.c_str(), snd_strerror(error));
        return nullptr;
    }
    // One place more than the device needs, for the wake-up descriptor; a device without
    // descriptors still gets a list of one.
    std::vector<pollfd> pollFds(static_cast<std::size_t>(count) + 1);
    if (count > 0) {
        if ((error = snd_pcm_poll_descriptors(pcm.get(), pollFds.data(), static_cast<unsigned>(count))) < 0) {
            ZEL_LOG_INFO("LinuxAlsaAudioBackend::OpenStream snd_pcm_poll_descriptors %s \"%s\" ERROR: %s", side,
                         uid.c_str(), snd_strerror(error));
            return nullptr;
        }
    }
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        // Taken before the log call, which could change errno.
        error = -errno;
        ZEL_LOG_INFO("LinuxAlsaAudioBackend::OpenStream eventfd %s \"%s\" ERROR: %s", side, uid.c_str(),
                     std::strerror(errno));
        return nullptr;
    }
    // An eventfd becomes readable once its counter is above 0, which is what the write in
    // Interrupt brings about.
    pollFds.back() = pollfd{wake, POLLIN, 0};
    error = 0;
    return std::make_unique<AlsaPcmStream>(std::move(pcm), direction, format.channels, std::move(pollFds), wake);
}
