// Element libraries (GELI / ELIn) and element information (GEIn / MEIn, EEIn).
#include <algorithm>
#include <memory>
#include <type_traits>

#include "Application/MSEX/CITPServer.h"
#include "Application/MSEX/MSEXLibraryPackets.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"
#include "Model/FixtureEffectLibrary.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/MediaLibrary.h"
#include "Model/ParameterMapping.h"
#include "Pointers/ZelSingleton.h"

namespace {

constexpr uint8_t kMediaLibraries = 1;
constexpr uint8_t kEffectLibraries = 2;
constexpr int32_t kSubtitlesFolder = 249;

const MediaLibraryFolder* FindFolder(const std::shared_ptr<MediaLibrary>& library, int32_t number)
{
    return library != nullptr ? library->GetFolder(number) : nullptr;
}

// The entry of slot s, when it holds a visual whose information can be read.
bool MakeMediaEntry(const MediaLibraryFolder& folder, int32_t slot, MediaInformation& entry)
{
    VisualSource* visual = folder.GetFile(slot);
    MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
    SourceInfo info;
    if (visual == nullptr || sources == nullptr || !sources->GetInfo(visual, info)) {
        return false;
    }
    entry.number = entry.dmxRangeMin = entry.dmxRangeMax = static_cast<uint8_t>(slot);
    entry.mediaName = visual->GetPath().GetName();
    entry.mediaVersionTimestamp = static_cast<uint64_t>(info.time);
    entry.mediaWidth = static_cast<uint16_t>(info.width);
    entry.mediaHeight = static_cast<uint16_t>(info.height);
    entry.mediaLength =
        info.rate != 0 ? static_cast<uint32_t>(info.duration * info.rate / 1000000) : 0;
    entry.mediaFPS = static_cast<uint8_t>(info.rate / 1000);
    return true;
}

MediaInformation PreviousLayerEntry()
{
    MediaInformation entry;
    entry.mediaName = L"Prev. Layer";
    return entry;
}

// Every element of a folder: "Prev. Layer", then the slots that qualify.
void AllMediaEntries(const MediaLibraryFolder& folder, std::vector<MediaInformation>& entries)
{
    entries.push_back(PreviousLayerEntry());
    for (int32_t slot = 1; slot <= 255 && entries.size() < 255; ++slot) {
        MediaInformation entry;
        if (MakeMediaEntry(folder, slot, entry)) {
            entries.push_back(entry);
        }
    }
}

bool MakeEffectEntry(const FixtureEffectLibrary& library, uint8_t number, EffectInformation& entry)
{
    const FixtureEffectPreset* preset = library.FindPreset(number);
    if (preset == nullptr) {
        return false;
    }
    entry.elementNumber = entry.dmxRangeMin = entry.dmxRangeMax = number;
    entry.effectName = preset->GetName();
    for (int32_t i = 0; i < preset->GetParameterMappingCount() && i < 255; ++i) {
        entry.parameterNames.push_back(preset->GetParameterMapping(i).GetName());
    }
    return true;
}

struct LibraryEntry {
    uint8_t number;
    std::wstring name;
    uint8_t elementCount;
};

void Fill(ElementLibraryInformation_1_0& record, const LibraryEntry& entry)
{
    record.number = record.dmxRangeMin = record.dmxRangeMax = entry.number;
    record.name = entry.name;
    record.elementCount = entry.elementCount;
}

void Fill(ElementLibraryInformation_1_1& record, const LibraryEntry& entry)
{
    record.id = MSEXLibraryId::OfNumber(entry.number);
    record.dmxRangeMin = record.dmxRangeMax = entry.number;
    record.name = entry.name;
    record.libraryCount = 0;
    record.elementCount = entry.elementCount;
}

} // namespace

int32_t CITPServer::CountMediaElements(int32_t number)
{
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    const MediaLibraryFolder* folder = FindFolder(library, number);
    if (folder == nullptr) {
        return 1;
    }
    int32_t count = 1;
    for (int32_t slot = 1; slot <= 255 && count < 255; ++slot) {
        MediaInformation entry;
        if (MakeMediaEntry(*folder, slot, entry)) {
            ++count;
        }
    }
    return count;
}

template <typename Request>
void CITPServer::AnswerGELI(CITPConnection* client, const Request& request)
{
    request.Dump(true);
    constexpr bool kVersion11 = std::is_same_v<Request, MSEX_GELI_1_1>;
    using Answer = std::conditional_t<kVersion11, MSEX_ELIn_1_1, MSEX_ELIn_1_0>;
    Answer answer;
    answer.libraryType = request.libraryType;
    if constexpr (kVersion11) {
        if (request.parentId.level != 0) {
            SendPacket(client, answer);
            return;
        }
    }
    std::vector<LibraryEntry> entries;
    if (request.libraryType == kEffectLibraries) {
        FixtureEffectLibraryService* service = FixtureEffectLibraryService::GetInstance();
        const auto libraries = service->GetLibraries();
        auto entryOf = [&](int32_t n, bool keepMissing) {
            const FixtureEffectLibrary* found = libraries->FindLibrary(n);
            if (found != nullptr) {
                entries.push_back({static_cast<uint8_t>(n), found->GetName(),
                                   static_cast<uint8_t>(std::min(found->GetPresetCount(), 255))});
            } else if (keepMissing) {
                entries.push_back({static_cast<uint8_t>(n), L"Empty", 0});
            }
        };
        if (request.libraryNumbers.empty()) {
            const int32_t count = libraries->GetCount() % 256;
            for (int32_t n = 0; n < count; ++n) {
                entryOf(n, true);
            }
        } else {
            for (const uint8_t n : request.libraryNumbers) {
                entryOf(n, false);
            }
        }
    } else if (request.libraryType == kMediaLibraries) {
        const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
        auto entryOf = [&](int32_t n) {
            const MediaLibraryFolder* folder = FindFolder(library, n);
            entries.push_back({static_cast<uint8_t>(n), folder != nullptr ? std::wstring(folder->GetName()) : L"Empty",
                               static_cast<uint8_t>(CountMediaElements(n))});
        };
        if (request.libraryNumbers.empty()) {
            for (int32_t n = 0; n <= 255; ++n) {
                if (n != kSubtitlesFolder) {
                    entryOf(n);
                }
            }
        } else {
            for (const uint8_t n : request.libraryNumbers) {
                entryOf(n);
            }
        }
    } else {
        return;
    }
    answer.libraries.resize(std::min<size_t>(entries.size(), 255));
    for (size_t i = 0; i < answer.libraries.size(); ++i) {
        Fill(answer.libraries[i], entries[i]);
    }
    SendPacket(client, answer);
}

template <typename Request>
void CITPServer::AnswerGEIn(CITPConnection* client, const Request& request)
{
    request.Dump(true);
    constexpr bool kVersion11 = std::is_same_v<Request, MSEX_GEIn_1_1>;
    if (request.libraryType == kMediaLibraries) {
        const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
        std::vector<MediaInformation> entries;
        if constexpr (kVersion11) {
            MSEX_MEIn_1_1 answer;
            answer.libraryId = request.libraryId;
            const MediaLibraryFolder* folder =
                request.libraryId.level == 1 ? FindFolder(library, request.libraryId.level1) : nullptr;
            if (folder != nullptr) {
                if (request.elementNumbers.empty()) {
                    AllMediaEntries(*folder, entries);
                } else {
                    for (const uint8_t s : request.elementNumbers) {
                        MediaInformation entry;
                        if (MakeMediaEntry(*folder, s, entry)) {
                            entries.push_back(entry);
                        }
                    }
                }
            }
            answer.elements = std::move(entries);
            SendPacket(client, answer);
        } else {
            const MediaLibraryFolder* folder = FindFolder(library, request.libraryNumber);
            if (folder == nullptr) {
                return;
            }
            MSEX_MEIn_1_0 answer;
            answer.libraryNumber = request.libraryNumber;
            if (request.elementNumbers.empty()) {
                AllMediaEntries(*folder, entries);
            } else {
                for (const uint8_t s : request.elementNumbers) {
                    MediaInformation entry;
                    if (s == 0) {
                        entries.push_back(PreviousLayerEntry());
                    } else if (MakeMediaEntry(*folder, s, entry)) {
                        entries.push_back(entry);
                    }
                }
            }
            answer.elements = std::move(entries);
            SendPacket(client, answer);
        }
    } else if (request.libraryType == kEffectLibraries) {
        const auto libraries = FixtureEffectLibraryService::GetInstance()->GetLibraries();
        std::vector<EffectInformation> effects;
        auto entriesOf = [&](const FixtureEffectLibrary* found) {
            for (const uint8_t e : request.elementNumbers) {
                EffectInformation entry;
                if (found != nullptr && MakeEffectEntry(*found, e, entry)) {
                    effects.push_back(entry);
                }
            }
        };
        if constexpr (kVersion11) {
            MSEX_EEIn_1_1 answer;
            answer.libraryId = request.libraryId;
            if (request.libraryId.level == 1) {
                entriesOf(libraries->FindLibrary(request.libraryId.level1));
            }
            answer.effects = std::move(effects);
            SendPacket(client, answer);
        } else {
            const FixtureEffectLibrary* found = libraries->FindLibrary(request.libraryNumber);
            if (found == nullptr) {
                return;
            }
            MSEX_EEIn_1_0 answer;
            answer.libraryNumber = request.libraryNumber;
            entriesOf(found);
            answer.effects = std::move(effects);
            SendPacket(client, answer);
        }
    }
}

template void CITPServer::AnswerGELI(CITPConnection*, const MSEX_GELI_1_0&);
template void CITPServer::AnswerGELI(CITPConnection*, const MSEX_GELI_1_1&);
template void CITPServer::AnswerGEIn(CITPConnection*, const MSEX_GEIn_1_0&);
template void CITPServer::AnswerGEIn(CITPConnection*, const MSEX_GEIn_1_1&);
