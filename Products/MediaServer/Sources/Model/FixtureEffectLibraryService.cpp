/*
 * Holds the current library set behind one atomic shared pointer. Load and Clear replace it
 * through Publish while holding writerMutex_; the lookups take a snapshot with GetLibraries and
 * search that without the mutex. Two separate calls may therefore see different sets, so a count
 * and the accesses based on it belong on one snapshot. The flag loaded_ also decides whether the
 * next Load starts empty or adds to what is there.
 */
#include "Model/FixtureEffectLibraryService.h"

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Model/FixtureEffectXml.h"

namespace {

// Guards the creation of the service, which the singleton base leaves open.
std::mutex& CreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// An empty set is in place from the start, so readers need no null check before the first Load.
FixtureEffectLibraryService::FixtureEffectLibraryService()
    : libraries_(std::make_shared<const FixtureEffectLibrarySet>())
{
}

FixtureEffectLibraryService::~FixtureEffectLibraryService()
{
    Clear();
}

FixtureEffectLibraryService* FixtureEffectLibraryService::GetInstance()
{
    const std::lock_guard<std::mutex> lock(CreationMutex());
    return Instance();
}

bool FixtureEffectLibraryService::Load(const TiXmlElement& element)
{
    const std::lock_guard<std::mutex> lock(writerMutex_);
    std::vector<std::shared_ptr<const FixtureEffectLibrary>> libraries;
    // Copies the shared pointers, not the libraries. If a failed load kept A and B, a next one
    // that reads C publishes A, B, C; after a completed load it publishes C alone.
    if (!loaded_.load(std::memory_order_acquire)) {
        libraries = GetLibraries()->GetLibraries();
    }

    const bool read = FixtureEffectXml::ReadList(
        element, "FIXTURE_EFFECT_LIBRARY", [&libraries](const TiXmlElement& child, int position) {
            std::unique_ptr<FixtureEffectLibrary> library = FixtureEffectLibrary::Parse(child);
            if (library == nullptr) {
                ZEL_LOG_ERROR("Parsing FIXTURE_EFFECT_LIBRARY number %d", position);
                return false;
            }
            libraries.push_back(std::move(library));
            return true;
        });

    // Published even when the read failed, which is how the libraries before a rejected one stay
    // available. The set goes out before the flag, so a thread that sees the flag true finds this
    // set or a later one.
    Publish(std::move(libraries));
    loaded_.store(read, std::memory_order_release);
    return read;
}

void FixtureEffectLibraryService::Clear()
{
    const std::lock_guard<std::mutex> lock(writerMutex_);
    // Lowered before the empty set goes out, the reverse of Load, so a thread that already got the
    // empty set does not still read true from the earlier load.
    loaded_.store(false, std::memory_order_release);
    Publish({});
}

void FixtureEffectLibraryService::Publish(std::vector<std::shared_ptr<const FixtureEffectLibrary>> libraries)
{
    libraries_.store(std::make_shared<const FixtureEffectLibrarySet>(std::move(libraries)), std::memory_order_release);
}

std::shared_ptr<const FixtureEffectLibrarySet> FixtureEffectLibraryService::GetLibraries() const
{
    return libraries_.load(std::memory_order_acquire);
}

int32_t FixtureEffectLibraryService::GetLibraryCount() const
{
    return GetLibraries()->GetCount();
}

std::shared_ptr<const FixtureEffectLibrary> FixtureEffectLibraryService::FindLibrary(int32_t id) const
{
    std::shared_ptr<const FixtureEffectLibrarySet> set = GetLibraries();
    const FixtureEffectLibrary* library = set->FindLibrary(id);
    if (library == nullptr) {
        return nullptr;
    }
    // Shares ownership of the whole set.
    return std::shared_ptr<const FixtureEffectLibrary>(std::move(set), library);
}

std::shared_ptr<const FixtureEffectPreset> FixtureEffectLibraryService::FindPreset(int32_t libraryId,
                                                                                  int32_t presetId) const
{
    std::shared_ptr<const FixtureEffectLibrarySet> set = GetLibraries();
    const FixtureEffectPreset* preset = set->FindPreset(libraryId, presetId);
    if (preset == nullptr) {
        return nullptr;
    }
    // Points at the preset but owns the set: the library holds its presets by unique_ptr, so only
    // keeping the whole set alive keeps the preset alive.
    return std::shared_ptr<const FixtureEffectPreset>(std::move(set), preset);
}
