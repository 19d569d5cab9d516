/*
 * Connects the audio service to a beat tracker and publishes what it finds. Blocks arrive through
 * Update and run on a shared copy of the tracker with the mutex released; the resulting tempo and
 * beat flag are then stored under it. Tick takes the same mutex, advances the beat position by the
 * current tempo and moves the pending flag into the one IsBeat reports. Init has to succeed before
 * any block is analysed.
 */
#include "Services/Tempo/BeatDetection.h"

#include "Services/Tempo/BeatTracker.h"
#include "System/AudioService.h"
#include "System/TimeService.h"

namespace {

// The bounds lie a factor of two apart, so doubling or halving brings any positive tempo into the
// range.
constexpr float kSlowestTempo = 90.0f;
constexpr float kFastestTempo = 180.0f;

} // namespace

BeatDetection::~BeatDetection()
{
    Stop();
}

float BeatDetection::GetTempo() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return tempo_.load();
}

bool BeatDetection::IsBeat() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return beat_.load();
}

bool BeatDetection::Tick()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const double now = TimeService::Instance()->GetElapsedSeconds();
    // At 120 BPM, half a second between ticks adds one beat.
    position_.store(position_.load() + tempo_.load() / 60.0 * (now - lastTickTime_.load()));
    lastTickTime_.store(now);
    // The exchange clears the pending flag, so it is reported for one tick only.
    beat_.store(newBeat_.exchange(false));
    return true;
}

std::shared_ptr<BeatTracker> BeatDetection::MakeTracker() const
{
    const AudioService* audio = AudioService::Get();
    if (audio == nullptr) {
        return nullptr;
    }
    auto tracker = std::make_shared<BeatTracker>();
    if (!tracker->Setup(audio->GetSampleRate(), audio->GetBufferFrames())) {
        return nullptr;
    }
    return tracker;
}

bool BeatDetection::Init()
{
    std::shared_ptr<BeatTracker> tracker = MakeTracker();
    if (!tracker) {
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        tracker_ = std::move(tracker);
    }
    // A repeated Init replaces the tracker without adding a second subscription.
    if (!subscribed_) {
        AudioService::Get()->AddObserver(this);
        subscribed_ = true;
    }
    return true;
}

void BeatDetection::Stop()
{
    {
        // Blocks that still arrive find no tracker and are ignored. The mutex is free again during
        // RemoveObserver, so an Update on another thread can finish.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        tracker_.reset();
    }
    if (subscribed_) {
        if (AudioService* audio = AudioService::Get()) {
            audio->RemoveObserver(this);
        }
        subscribed_ = false;
    }
}

void BeatDetection::SetEnabled(bool enabled)
{
    enabled_.store(enabled);
    if (enabled) {
        position_.store(0.0);
        // Keeps the time before enabling out of the beat position.
        lastTickTime_.store(TimeService::Instance()->GetElapsedSeconds());
    }
}

void BeatDetection::Update(Observable* /*source*/, ObservableData* data)
{
    const auto* event = dynamic_cast<const AudioServiceEvent*>(data);
    if (event == nullptr) {
        return;
    }
    if (event->code == AudioServiceEvent::kInputBuffer && event->data != nullptr) {
        // A frame is two 16-bit samples, so 2048 bytes make 512 frames.
        ProcessBlock(static_cast<const int16_t*>(event->data), event->size / 4);
    } else if (event->code == AudioServiceEvent::kBufferFramesChanged) {
        std::shared_ptr<BeatTracker> tracker = MakeTracker();
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // A tracker dropped by Stop stays dropped.
        if (tracker_ && tracker) {
            tracker_ = std::move(tracker);
        }
    }
}

void BeatDetection::ProcessBlock(const int16_t* samples, int frames)
{
    std::shared_ptr<BeatTracker> tracker;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        tracker = tracker_;
    }
    if (!tracker) {
        return;
    }
    const double timeMs = TimeService::Instance()->GetElapsedSeconds() * 1000.0;
    // The left and right samples of each frame are added.
    const int result = tracker->Process(samples, samples + 1, 2, frames, timeMs);
    float tempo = tempo_.load();
    // A period of 0 would make the tempo infinite, and the halving loop would never end.
    if (const int periodMs = result >> 16; result != 0 && periodMs > 0) {
        // Starts at twice the real tempo, which the folding evens out: 500 ms gives 240, then 120;
        // 750 ms gives 160 directly.
        tempo = 120000.0f / static_cast<float>(periodMs);
        while (tempo < kSlowestTempo) {
            tempo *= 2.0f;
        }
        while (tempo >= kFastestTempo) {
            tempo /= 2.0f;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    newBeat_.store((result & 0xFF) != 0);
    tempo_.store(tempo);
}
