#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Model/FixtureEffectLibrarySet.h"
#include "System/T_Singleton.h"

class TiXmlElement;

// The fixture-effect libraries of the fixture personality applied last, for
// the layers, the panels and the show-control server.
//
// The libraries are published whole: Load builds the new set aside and
// swaps it in with one atomic store, so a reader on any thread sees the old
// set or the new one, never a set being built. Whatever a reader got from
// the service keeps its set alive for as long as it holds it. Load and Clear
// are serialised among themselves.
class FixtureEffectLibraryService : public T_Singleton<FixtureEffectLibraryService> {
public:
    ~FixtureEffectLibraryService() override;

    // Created on first use; a first call may race another.
    static FixtureEffectLibraryService* GetInstance();

    // Reads the libraries of a FIXTURE_EFFECT_LIBRARIES element. After a
    // completed load it replaces them; after a failed one it adds to those
    // the failed load kept. A rejected library ends the load with false,
    // logged, keeping the libraries read before it.
    bool Load(const TiXmlElement& libraries);
    void Clear();
    // A Load completed since the last Clear.
    bool IsLoaded() const noexcept { return loaded_.load(std::memory_order_acquire); }

    // The current set (never null).
    std::shared_ptr<const FixtureEffectLibrarySet> GetLibraries() const;
    int32_t GetLibraryCount() const;
    // First match in document order, or null.
    std::shared_ptr<const FixtureEffectLibrary> FindLibrary(int32_t id) const;
    std::shared_ptr<const FixtureEffectPreset> FindPreset(int32_t libraryId, int32_t presetId) const;

protected:
    friend class T_Singleton<FixtureEffectLibraryService>;
    FixtureEffectLibraryService();

private:
    void Publish(std::vector<std::shared_ptr<const FixtureEffectLibrary>> libraries);

    std::atomic<std::shared_ptr<const FixtureEffectLibrarySet>> libraries_;
    std::atomic<bool> loaded_{false};
    std::mutex writerMutex_;
};
