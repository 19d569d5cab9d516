#include "Services/VisualSources/MemoryManagedSourceService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <boost/filesystem/path.hpp>
#include <wx/image.h>

#include "File/ZelFileName.h"
#include "Hash/ZelFileHash.h"
#include "Log/ZelLog.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/Path.h"
#include "System/System.h"
#include "System/WideText.h"

namespace {

bool IsZero(const VisualSource::FileDigest& digest)
{
    return std::all_of(digest.begin(), digest.end(), [](uint8_t b) { return b == 0; });
}

bool IsTimed(VisualSource& source)
{
    const int kind = source.GetKind();
    return kind == VisualSource::kMovie || kind == VisualSource::kFlashMovie;
}

bool IsSharedPath(const std::wstring& path)
{
    return !path.empty() && path.front() == L'#';
}

// Each byte of the code, lowest first, between single quotes.
std::string QuotedCode(uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        text += '\'';
        text += c == '\0' ? '\'' : c;
        text += '\'';
    }
    return text;
}

} // namespace

MemoryManagedSourceService::MemoryManagedSourceService(unsigned maxOpenFiles)
    : maxOpenFiles_(std::min(maxOpenFiles, kMaxOpenFilesLimit))
{
    ZEL_LOG_INFO("Maximum available memory is %d MB, maximum files kept open is %zu",
                 static_cast<int>(kMemoryBudgetMB), static_cast<size_t>(maxOpenFiles_));
}

MemoryManagedSourceService::~MemoryManagedSourceService()
{
    if (outOfMemory_) {
        outOfMemory_->Close();
        outOfMemory_.reset();
    }
    sources_.clear();
}

bool MemoryManagedSourceService::CreateOutOfMemorySource()
{
    VisualSourceService* service = VisualSourceService::Get();
    if (service == nullptr) {
        return false;
    }
    outOfMemory_.reset(service->CreateSource(Path(L"bitmap:OOM.png", true), {}, nullptr));
    return outOfMemory_ != nullptr;
}

void MemoryManagedSourceService::SetMemoryProbe(std::function<int64_t()> probe)
{
    std::lock_guard lock(lock_);
    memoryProbe_ = std::move(probe);
}

size_t MemoryManagedSourceService::GetSourceCount()
{
    std::lock_guard lock(lock_);
    return sources_.size();
}

int64_t MemoryManagedSourceService::MemoryInUse() const
{
    if (memoryProbe_) {
        return memoryProbe_();
    }
    System* system = System::Get();
    return system != nullptr ? static_cast<int64_t>(system->GetApplicationMemory()) : 0;
}

bool MemoryManagedSourceService::MakeRoom()
{
    size_t opened = 0;
    for (const Entry& entry : sources_) {
        opened += entry.source->IsOpened() ? 1 : 0;
    }
    if (opened < maxOpenFiles_ && MemoryInUse() < kMemoryBudgetMB) {
        return true;
    }
    std::vector<VisualSource*> candidates;
    for (const Entry& entry : sources_) {
        VisualSource* source = entry.source.get();
        if (source->IsMemoryManaged() && source->GetUseCount() == 0 && source->IsOpened()) {
            candidates.push_back(source);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](VisualSource* a, VisualSource* b) { return a->GetIdleSince() < b->GetIdleSince(); });
    // The open sources that are not candidates stay open whatever happens.
    const size_t fixed = opened - candidates.size();
    size_t remaining = candidates.size();
    for (VisualSource* source : candidates) {
        if (fixed + remaining < maxOpenFiles_ && MemoryInUse() < kMemoryBudgetMB) {
            return true;
        }
        source->Close();
        --remaining;
    }
    const int64_t inUse = MemoryInUse();
    if (inUse < kMemoryBudgetMB && fixed < maxOpenFiles_) {
        return true;
    }
    ZEL_LOG_ERROR("Failed to get free enough memory (memory %zuMB)", static_cast<size_t>(std::max<int64_t>(inUse, 0)));
    return false;
}

VisualSource* MemoryManagedSourceService::Register(VisualSource* source)
{
    sources_.push_back(Entry{std::unique_ptr<VisualSource>(source), false});
    return source;
}

void MemoryManagedSourceService::DeleteReleased()
{
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                  [](const Entry& entry) {
                                      return entry.released && entry.source->GetUseCount() == 0 &&
                                             !entry.source->IsOpened();
                                  }),
                   sources_.end());
}

VisualSource* MemoryManagedSourceService::CreateWithHandler(const Path& path, const VisualSource::FileDigest& digest,
                                                            uint32_t code)
{
    VisualSourceService* service = VisualSourceService::Get();
    VisualHandler* handler = service != nullptr ? service->FindHandler(code) : nullptr;
    const std::string utf8 = Zel::FileNameBytes(path.GetPath());
    // A stored code is trusted only for a handler that takes the file's kind.
    if (handler == nullptr || !handler->CanHandle(path.GetFileType())) {
        ZEL_LOG_INFO("Can't find handler for FourCC %s (0x%08X) for file %s", QuotedCode(code).c_str(), code,
                     utf8.c_str());
        return nullptr;
    }
    VisualSource* source = handler->CreateSource(path, digest);
    if (source == nullptr) {
        ZEL_LOG_INFO("Can't create source using handler for FourCC %s (0x%08X) for file %s",
                     QuotedCode(code).c_str(), code, utf8.c_str());
        return nullptr;
    }
    source->SetPath(path);
    source->SetStatisticsEnabled(statistics_ != 0);
    return source;
}

VisualSource* MemoryManagedSourceService::OpenSource(const Path& path, const VisualSource::FileDigest& known)
{
    const std::wstring resolved = path.GetPath();
    uint32_t code = 0;
    ThumbnailHelper::Digest digest{};
    bool ignoreAlpha = false;
    if (ThumbnailHelper::ValidateThumbnail(resolved, &code, &digest, &ignoreAlpha)) {
        std::lock_guard lock(lock_);
        DeleteReleased();
        if (!MakeRoom()) {
            return outOfMemory_.get();
        }
        if (VisualSource* source = CreateWithHandler(path, digest, code)) {
            source->SetRenderer(renderer_);
            source->SetIgnoreAlpha(ignoreAlpha);
            return Register(source);
        }
    }
    {
        std::lock_guard lock(lock_);
        DeleteReleased();
        if (!MakeRoom()) {
            return outOfMemory_.get();
        }
    }
    digest = known;
    if (IsZero(digest) && !path.IsInArchive()) {
        digest = Zel::ComputeFileHash(boost::filesystem::path(Zel::FileNameBytes(resolved)));
    }
    VisualSourceService* service = VisualSourceService::Get();
    int handlerCode = 0;
    VisualSource* source = service != nullptr ? service->CreateSource(path, digest, &handlerCode) : nullptr;
    if (source == nullptr) {
        ZEL_LOG_INFO("Can't allocate source %s", Zel::FileNameBytes(resolved).c_str());
        return nullptr;
    }
    source->SetStatisticsEnabled(statistics_ != 0);
    source->SetRenderer(renderer_);
    if (source->CanCacheThumbnail()) {
        const std::wstring text = InformationText(*source);
        wxImage image;
        if (source->GetThumbnail(image)) {
            SourceInfo info;
            FillInfo(*source, info);
            ThumbnailHelper::WriteThumbnail(resolved, image, text, info, static_cast<uint32_t>(handlerCode), digest,
                                            false);
        }
    }
    std::lock_guard lock(lock_);
    return Register(source);
}

VisualSource* MemoryManagedSourceService::OpenUncachedSource(const Path& path)
{
    {
        std::lock_guard lock(lock_);
        if (!MakeRoom()) {
            return outOfMemory_.get();
        }
    }
    VisualSourceService* service = VisualSourceService::Get();
    VisualSource* source = service != nullptr ? service->CreateSource(path, {}, nullptr) : nullptr;
    if (source == nullptr) {
        return outOfMemory_.get();
    }
    source->SetRenderer(renderer_);
    source->GetSnapshot(0.5f);
    std::lock_guard lock(lock_);
    return Register(source);
}

bool MemoryManagedSourceService::PrepareSource(VisualSource* source)
{
    if (source == nullptr) {
        return false;
    }
    std::lock_guard lock(lock_);
    source->MarkIdle();
    if (source->IsOpened()) {
        return true;
    }
    return MakeRoom() && source->Open();
}

bool MemoryManagedSourceService::StartSource(VisualSource* source, bool synchronous)
{
    std::lock_guard lock(lock_);
    return source != nullptr && MakeRoom() && source->Start(synchronous);
}

void MemoryManagedSourceService::StopSource(VisualSource* source)
{
    std::lock_guard lock(lock_);
    if (source != nullptr) {
        source->Stop();
    }
}

bool MemoryManagedSourceService::UseSource(VisualSource* source, bool synchronous)
{
    std::lock_guard lock(lock_);
    if (source == nullptr) {
        return false;
    }
    source->MarkIdle();
    if (source->GetUseCount() == 0 && !MakeRoom()) {
        return false;
    }
    return source->Start(synchronous);
}

void MemoryManagedSourceService::UnuseSource(VisualSource* source)
{
    std::lock_guard lock(lock_);
    if (source == nullptr || source->GetUseCount() == 0) {
        return;
    }
    source->Stop();
    if (source->GetUseCount() == 0 && source->IsOpened()) {
        source->Close();
    }
}

void MemoryManagedSourceService::ReleaseSource(VisualSource** slot)
{
    std::lock_guard lock(lock_);
    if (slot == nullptr || *slot == nullptr || *slot == outOfMemory_.get()) {
        return;
    }
    VisualSource* source = *slot;
    if (source->IsOpened() && source->GetUseCount() == 0) {
        source->Close();
    }
    for (Entry& entry : sources_) {
        if (entry.source.get() == source) {
            entry.released = true;
        }
    }
    *slot = nullptr;
}

void MemoryManagedSourceService::SetStatisticsEnabled(bool enabled)
{
    const int value = enabled ? 1 : 0;
    if (value == statistics_) {
        return;
    }
    statistics_ = value;
    std::lock_guard lock(lock_);
    for (Entry& entry : sources_) {
        entry.source->SetStatisticsEnabled(enabled);
    }
}

void MemoryManagedSourceService::SetRenderer(GPU_OLD::Renderer* renderer)
{
    std::lock_guard lock(lock_);
    renderer_ = renderer;
    for (Entry& entry : sources_) {
        entry.source->SetRenderer(renderer_);
    }
}

bool MemoryManagedSourceService::OpenForQuestion(VisualSource* source)
{
    if (source->IsOpened()) {
        return true;
    }
    if (!MakeRoom()) {
        return false;
    }
    if (!source->Open()) {
        ZEL_LOG_ERROR("Failed to init %s", Zel::FileNameBytes(source->GetPath().GetPath()).c_str());
        return false;
    }
    return true;
}

bool MemoryManagedSourceService::GetThumbnail(VisualSource* source, wxImage& image)
{
    if (source == nullptr) {
        return false;
    }
    if (source->CanCacheThumbnail() &&
        ThumbnailHelper::ReadThumbnail(source->GetPath().GetPath(), &image, nullptr, nullptr)) {
        return true;
    }
    std::lock_guard lock(lock_);
    if (!OpenForQuestion(source)) {
        return false;
    }
    const bool made = source->GetThumbnail(image);
    if (!made) {
        ZEL_LOG_ERROR("Failed to get snapshot %s", Zel::FileNameBytes(source->GetPath().GetPath()).c_str());
    }
    return made;
}

bool MemoryManagedSourceService::GetDescription(VisualSource* source, std::wstring& text)
{
    if (source == nullptr) {
        return false;
    }
    const std::wstring resolved = source->GetPath().GetPath();
    const std::wstring ending = source->GetIgnoreAlpha() ? L"\nignore alpha" : L"";
    std::wstring stored;
    if (source->CanCacheThumbnail() && ThumbnailHelper::ReadThumbnail(resolved, nullptr, &stored, nullptr)) {
        text = L"Visual: " + resolved + L"\n" + stored + ending;
        return true;
    }
    std::lock_guard lock(lock_);
    if (!OpenForQuestion(source)) {
        return false;
    }
    text = L"Visual: " + resolved + L"\n" + InformationText(*source) + ending;
    return true;
}

bool MemoryManagedSourceService::GetThumbnailAndDescription(VisualSource* source, wxImage& image,
                                                            std::wstring& description)
{
    return GetThumbnail(source, image) && GetDescription(source, description);
}

bool MemoryManagedSourceService::GetInfo(VisualSource* source, SourceInfo& info)
{
    if (source == nullptr) {
        return false;
    }
    if (source->CanCacheThumbnail() &&
        ThumbnailHelper::ReadThumbnail(source->GetPath().GetPath(), nullptr, nullptr, &info)) {
        return true;
    }
    std::lock_guard lock(lock_);
    if (!OpenForQuestion(source)) {
        return false;
    }
    FillInfo(*source, info);
    return true;
}

bool MemoryManagedSourceService::StoreIgnoreAlpha(VisualSource* source)
{
    return source != nullptr && source->CanCacheThumbnail() &&
           ThumbnailHelper::StoreIgnoreAlpha(source->GetPath().GetPath(), source->GetIgnoreAlpha());
}

void MemoryManagedSourceService::FillInfo(VisualSource& source, SourceInfo& info)
{
    info.duration = 0;
    info.rate = 0;
    if (IsTimed(source)) {
        if (auto* player = dynamic_cast<MoviePlayer*>(&source)) {
            info.duration = static_cast<int64_t>(player->GetDuration() * 1000.0);
            const double frame = player->GetFrameDuration();
            if (frame > 0.0) {
                info.rate = static_cast<int32_t>(1000.0 / frame);
            }
        }
    }
    info.width = source.GetWidth();
    info.height = source.GetHeight();
    const std::wstring resolved = source.GetPath().GetPath();
    if (IsSharedPath(resolved)) {
        info.time = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    } else {
        int64_t size = 0;
        ThumbnailHelper::FileInfo(resolved, &info.time, &size);
    }
}

std::wstring MemoryManagedSourceService::FormatDuration(double seconds)
{
    const int64_t hundredths = static_cast<int64_t>(std::floor(seconds * 100.0));
    const int64_t whole = hundredths / 100;
    const int hours = static_cast<int>(static_cast<uint8_t>(whole / 3600));
    const int minutes = static_cast<int>((whole / 60) % 60);
    const int secs = static_cast<int>(whole % 60);
    const int tenths = static_cast<int>((hundredths % 100) / 10);
    wchar_t text[64];
    std::swprintf(text, 64, L"%02d:%d'%d\"%d", hours, minutes, secs, tenths);
    return text;
}

std::wstring MemoryManagedSourceService::InformationText(VisualSource& source)
{
    const std::wstring resolved = source.GetPath().GetPath();
    if (!IsSharedPath(resolved)) {
        std::wstring text = std::wstring(source.GetTypeName()) + L" (" + std::to_wstring(source.GetWidth()) + L"x" +
                            std::to_wstring(source.GetHeight()) + L")\nCodec: " + source.GetInfoText();
        if (IsTimed(source)) {
            if (auto* player = dynamic_cast<MoviePlayer*>(&source)) {
                text += L"\nDuration: " + FormatDuration(player->GetDuration());
            }
        }
        return text;
    }
    if (source.GetKind() == VisualSource::kLive) {
        return L"Res: " + std::to_wstring(source.GetWidth()) + L"x" + std::to_wstring(source.GetHeight());
    }
    return {};
}
