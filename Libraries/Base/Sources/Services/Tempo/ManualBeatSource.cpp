/*
 * Derives beats and a running beat position from the clock and a set tempo. Each Tick advances the
 * position by the time since the previous one, then checks separately whether a beat period has
 * passed.
 */
#include "Services/Tempo/ManualBeatSource.h"

#include <cmath>

#include "Log/ZelLog.h"
#include "System/TimeService.h"

void ManualBeatSource::SetTempo(int bpm)
{
    if (bpm < 0) {
        ZEL_LOG_ERROR("ManualBeatSource::SetTempo refused %d BPM, keeping %.2f", bpm, tempo_.load());
        return;
    }
    tempo_.store(bpm);
}

bool ManualBeatSource::Tick()
{
    const double now = TimeService::Instance()->GetElapsedSeconds();
    const double tempo = tempo_.load();
    position_.store(position_.load() + tempo / 60.0 * (now - lastTickTime_.load()));
    lastTickTime_.store(now);
    if (tempo <= 0.0) {
        // An infinite period: no beat ever falls.
        beat_.store(false);
        return true;
    }
    const double period = 60.0 / tempo;
    const double since = now - lastBeatTime_;
    // At 120 BPM, 1.7 s since the last beat moves it on by three periods, leaving 0.2 s, so late
    // ticks do not shift the beat grid.
    if (since > period) {
        // Whole periods, leaving the last beat within one period before now.
        lastBeatTime_ += (std::ceil(since / period) - 1.0) * period;
        beat_.store(true);
    } else {
        beat_.store(false);
    }
    return true;
}

void ManualBeatSource::SetEnabled(bool enabled)
{
    enabled_.store(enabled);
    if (enabled) {
        position_.store(0.0);
        lastTickTime_.store(TimeService::Instance()->GetElapsedSeconds());
    }
}
