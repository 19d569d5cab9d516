/*
 * Turns linear timecode heard in the audio input into a playback position that can be read at any
 * moment. Update passes each input block to Decode, which feeds libltc, converts the frames it
 * reads to seconds and hands new positions to Publish. Publish stores them with their arrival time
 * in a ring, from which GetTime works out the speed and a confirmed position once something new
 * has arrived. The decoder and the ring have separate mutexes; where both are held, the decoder's
 * is taken first.
 */
#include "Services/TimeCode/TimeCode.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>

#include "DebugVariables/ZelDebugVariables.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "System/AudioService.h"
#include "System/TimeService.h"

namespace {

// Audio frames per video frame at the first guess of the rate.
constexpr int kAudioFramesPerFrame = TimeCode::kSampleRate / TimeCode::kInitialFrameRate;
// Decoded frames libltc can hold until Decode reads them.
constexpr int kDecoderQueue = 32;
// Drop-frame material runs at 30000/1001 frames per second.
constexpr double kDropFrameFactor = 1000.0 / 1001.0;

bool DebugOutput()
{
    const auto& variables = Zel::Singleton<Zel::DebugVariables>::instance_;
    return variables && variables->GetBool("timecodedebug", false);
}

// Frames since midnight. Drop-frame labels skip frame numbers 0 and 1 of
// every minute but each tenth, so they are counted at the true drop-frame
// rate; seconds then follow the wall clock.
double CountFrames(const SMPTETimecode& time, bool dropFrame, double rate)
{
    const int hours = time.hours;
    const int minutes = time.mins;
    const int seconds = time.secs;
    const int frame = time.frame;
    if (!dropFrame) {
        return std::trunc((3600.0 * hours + 60.0 * minutes + seconds) * rate + frame);
    }
    // Whole ten-minute blocks are counted at the true rate, the remaining minutes at the rounded
    // one less two labels each. 00:12:05:10 at 29.97 gives 17982 + 125 * 30 + 10 - 4 = 21738
    // frames, about 725.32 seconds.
    const double units = minutes % 10;
    return std::trunc((3600.0 * hours + 600.0 * (minutes / 10)) * rate) +
           (60.0 * units + seconds) * std::round(rate) + frame - 2.0 * units;
}

} // namespace

void TimeCode::DecoderDeleter::operator()(LTCDecoder* decoder) const noexcept
{
    ltc_decoder_free(decoder);
}

TimeCode::TimeCode()
{
    if (const auto& variables = Zel::Singleton<Zel::DebugVariables>::instance_) {
        variables->SetDefaultValue("timecodedebug", false);
    }
}

TimeCode::~TimeCode()
{
    Shutdown();
}

bool TimeCode::Init()
{
    {
        std::lock_guard<std::recursive_mutex> decoderLock(decoderMutex_);
        std::lock_guard<std::recursive_mutex> publicationLock(publicationMutex_);
        frameRate_.store(kInitialFrameRate);
        sampleCounter_ = 0;
        publicationCount_.store(0);
        consumedCount_.store(0);
        ring_.fill(Entry{});
        published_ = Entry{};
        lastDecodedPosition_ = 0.0;
        speed_ = 1.0;
        ringIndex_ = 0;
        decoder_.reset(ltc_decoder_create(kAudioFramesPerFrame, kDecoderQueue));
    }
    AudioService* audio = AudioService::Get();
    if (audio == nullptr) {
        return false;
    }
    // A repeated Init must not register the observer twice.
    if (!observing_) {
        audio->AddObserver(this);
        observing_ = true;
    }
    return true;
}

void TimeCode::Shutdown()
{
    // Detaching comes before the decoder is freed; a Decode that gets the lock afterwards finds no
    // decoder and returns.
    if (observing_) {
        if (AudioService* audio = AudioService::Get()) {
            audio->RemoveObserver(this);
        }
        observing_ = false;
    }
    std::lock_guard<std::recursive_mutex> lock(decoderMutex_);
    decoder_.reset();
}

void TimeCode::Update(Observable* /*source*/, ObservableData* data)
{
    const auto* event = dynamic_cast<const AudioServiceEvent*>(data);
    if (event == nullptr || event->code != AudioServiceEvent::kInputBuffer || event->data == nullptr) {
        return;
    }
    // A stereo frame is two 16-bit samples, 4 bytes, so 4096 bytes make 1024 frames.
    Decode(static_cast<const int16_t*>(event->data), event->size / 4);
}

void TimeCode::Decode(const int16_t* samples, int frames)
{
    if (samples == nullptr || frames <= 0 || frames > kMaxBlockFrames) {
        return;
    }
    for (int i = 0; i < frames; ++i) {
        // The sum of both channels spans -65536 to 65534; dividing by 512 and adding 128 maps it
        // onto 0 to 255, with silence at 128.
        const int sum = samples[2 * i] + samples[2 * i + 1];
        mono_[static_cast<std::size_t>(i)] = static_cast<uint8_t>(sum / 512 + 128);
    }

    std::lock_guard<std::recursive_mutex> lock(decoderMutex_);
    if (!decoder_) {
        return;
    }
    ltc_decoder_write(decoder_.get(), mono_.data(), static_cast<std::size_t>(frames), sampleCounter_);
    sampleCounter_ += frames;
    // Read once per block, so frames decoded from the same block carry the same arrival time.
    const double now = TimeService::Instance()->GetElapsedSeconds();
    const bool debug = DebugOutput();

    LTCFrameExt frame;
    while (ltc_decoder_read(decoder_.get(), &frame) != 0) {
        SMPTETimecode time;
        ltc_frame_to_time(&time, &frame.ltc, LTC_USE_DATE);
        const int number = time.frame;
        int rate = frameRate_.load();
        // Frame numbers start at 0, so number 24 proves a rate of at least 25. A number of 30 or
        // more is ignored, and the estimate does not fall again until Init.
        if (number >= rate && number + 1 <= kMaxFrameRate) {
            rate = number + 1;
            frameRate_.store(rate);
        }
        const bool dropFrame = frame.ltc.dfbit != 0;
        const double countRate = dropFrame ? rate * kDropFrameFactor : rate;
        const double position = CountFrames(time, dropFrame, countRate) / countRate;
        if (debug) {
            ZEL_LOG_INFO("TimeCode %02d:%02d:%02d%c%02d | %8lld %8lld%s", time.hours, time.mins, time.secs,
                         dropFrame ? '.' : ':', number, static_cast<long long>(frame.off_start),
                         static_cast<long long>(frame.off_end), frame.reverse != 0 ? "  R" : "");
            ZEL_LOG_INFO("TimeCode %f, %f, [%f]", position, lastDecodedPosition_, now);
        }
        // The same frame read again (a paused or slowed source).
        if (std::fabs(position - lastDecodedPosition_) < 0.5 / rate) {
            continue;
        }
        // Set only for accepted frames, so small steps below half a frame add up against the last
        // accepted position instead of being lost one by one.
        lastDecodedPosition_ = position;
        Publish(position, now);
    }
}

// Called by Decode with the decoder mutex held. The new entry overwrites the oldest, and the
// raised count tells GetTime to evaluate the ring again.
void TimeCode::Publish(double position, double now)
{
    std::lock_guard<std::recursive_mutex> lock(publicationMutex_);
    ringIndex_ = (ringIndex_ + 1) % kRingSize;
    ring_[static_cast<std::size_t>(ringIndex_)] = Entry{position, now};
    publicationCount_.fetch_add(1);
    lastUpdateTime_.store(now);
}

double TimeCode::GetTime(double& speed)
{
    std::lock_guard<std::recursive_mutex> lock(publicationMutex_);
    speed = speed_;
    const double rate = frameRate_.load();
    const int published = publicationCount_.load();
    if (consumedCount_.load() != published) {
        const auto at = [this](int index) -> const Entry& {
            // Wraps negative indices too: -3 becomes 13.
            return ring_[static_cast<std::size_t>((index % kRingSize + kRingSize) % kRingSize)];
        };
        const Entry& newest = at(ringIndex_);
        double sum = 0.0;
        int count = 0;
        for (int back = 1; back < kRingSize; ++back) {
            const Entry& entry = at(ringIndex_ - back);
            // Entries that arrived together with the newest have no usable time difference and
            // would divide by almost zero.
            if (std::fabs(newest.time - entry.time) > 0.000001) {
                sum += (newest.position - entry.position) / (newest.time - entry.time);
                ++count;
            }
        }
        if (count > 0) {
            // Moves a tenth of the way to the mean slope: from 1.0 towards 1.5 gives 1.05.
            speed_ += 0.1 * (sum / count - speed_);
        }
        // A frame far from its predecessor counts only once the next one
        // confirms it: until then the reader stays on the frame before.
        int candidate = ringIndex_;
        // At 25 frames per second the limit is 0.22 s. With 10.00, 10.04, 50.00 in the ring, 50.00
        // is passed over and 10.04 is kept; once 50.04 follows, it is accepted. The walk ends at
        // the oldest entry at the latest, so it never compares across the ring's seam.
        for (int step = 0; step < kRingSize - 1; ++step) {
            if (std::fabs(at(candidate).position - at(candidate - 1).position) < 5.5 / rate) {
                break;
            }
            --candidate;
        }
        consumedCount_.store(published);
        published_ = at(candidate);
    }
    const double now = TimeService::Instance()->GetElapsedSeconds();
    // The cap makes the position stand still when timecode stops: at 25 frames per second it runs
    // on for 0.2 s at most.
    return published_.position + std::min(5.0 / rate, now - published_.time);
}
