/*
 * Mirrors a Link session into atomics that the getters read. Init installs the callbacks before
 * enabling Link; they deliver tempo and peer count, while Tick samples the beat position.
 */
#include "Services/Tempo/AbletonLinkSource.h"

#include <ableton/Link.hpp>

#include <cmath>

namespace {

// Beats counted one by one.
constexpr double kQuantum = 1.0;

} // namespace

AbletonLinkSource::AbletonLinkSource()
    : link_(std::make_unique<ableton::Link>(kDefaultTempo))
{
}

AbletonLinkSource::~AbletonLinkSource()
{
    link_->enable(false);
    link_.reset();
}

bool AbletonLinkSource::Init()
{
    link_->setTempoCallback([this](double bpm) { tempo_.store(bpm); });
    link_->setNumPeersCallback([this](std::size_t peers) {
        peerCount_.store(peers);
        connected_.store(peers != 0);
    });
    link_->enable(true);
    beat_.store(false);
    return true;
}

void AbletonLinkSource::Stop()
{
    link_->enable(false);
}

bool AbletonLinkSource::Tick()
{
    const ableton::Link::SessionState state = link_->captureAppSessionState();
    const double beat = state.beatAtTime(link_->clock().micros(), kQuantum);
    // Must precede the position update, as it needs the previous one: 3.9 to 4.1 is a beat, 4.1 to
    // 4.8 is not.
    beat_.store(std::trunc(beat) > std::trunc(position_.load()));
    position_.store(beat);
    return true;
}
