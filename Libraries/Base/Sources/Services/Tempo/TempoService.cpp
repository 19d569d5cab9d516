/*
 * Builds the tempo sources into fixed slots, starts them and forwards the clock calls to the
 * active one. Tick, GetTempo and IsBeat each fetch that source through Active, which holds the
 * mutex just long enough to copy the pointer. The source's own method then runs without the
 * service's lock.
 */
#include "Services/Tempo/TempoService.h"

#include "Services/Tempo/AbletonLinkSource.h"
#include "Services/Tempo/BeatDetection.h"
#include "Services/Tempo/ManualBeatSource.h"

TempoService::TempoService(bool networkTempo)
    : networkTempo_(networkTempo)
{
    sources_[kManualSlot] = std::make_shared<ManualBeatSource>();
    sources_[kBeatDetectionSlot] = std::make_shared<BeatDetection>();
    if (networkTempo) {
        sources_[kNetworkSlot] = std::make_shared<AbletonLinkSource>();
    }
    // A source that cannot start stays and answers all the same.
    for (const auto& source : sources_) {
        // The network slot stays null when network tempo was not asked for.
        if (source) {
            source->Init();
        }
    }
}

TempoService::~TempoService()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& source : sources_) {
        if (source) {
            source->Stop();
        }
    }
    sources_[kManualSlot].reset();
    sources_[kBeatDetectionSlot].reset();
    sources_[kNetworkSlot].reset();
}

// The returned copy shares ownership, so the source stays alive while the caller uses it after the
// lock is released.
std::shared_ptr<TempoSource> TempoService::Active() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_[active_];
}

void TempoService::Tick()
{
    if (const std::shared_ptr<TempoSource> source = Active()) {
        source->Tick();
    }
}

float TempoService::GetTempo() const
{
    const std::shared_ptr<TempoSource> source = Active();
    return source ? source->GetTempo() : kDefaultTempo;
}

bool TempoService::IsBeat() const
{
    const std::shared_ptr<TempoSource> source = Active();
    return source && source->IsBeat();
}

std::shared_ptr<TempoSource> TempoService::GetSource(int slot) const
{
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_[static_cast<std::size_t>(slot)];
}
