/*
 * Tries an ordered list of handlers until one yields a source that opens, and hands that source to
 * the caller. Initialize builds the list, and its order decides which loader gets a file that
 * several accept; CreateSource and FindHandler both walk it from the front. The size adjusters sit
 * in plain slots without a lock, while the observer list has a mutex that NotifyFrameDone holds
 * for the whole round of callbacks.
 */
#include "Services/VisualSources/VisualSourceService.h"

#include <algorithm>
#include <stdexcept>

#include "Log/ZelLog.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/ImageLoaders/ImageLoaders.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieLoader.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMovieLoader.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMovieLoader.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerLoader.h"
#include "Services/VisualSources/VisualSizer.h"
#include "System/Path.h"
#include "System/SetupData.h"

VisualSourceService::VisualSourceService() = default;

VisualSourceService::~VisualSourceService()
{
    snapshotSizer_.reset();
    handlers_.clear();
}

bool VisualSourceService::Initialize(bool option, bool second)
{
    // Emptying the list first lets a repeated call rebuild it; appending the eight handlers below
    // a second time would pass the limit of ten.
    handlers_.clear();
    // The shared camera handler answers "#camera:" paths on its own.
    CameraHandler::Instance();
    // GIF files go to the movie loader first; the still loader takes the
    // ones it cannot open.
    AddHandler(std::make_unique<JPEGLoader>());
    AddHandler(std::make_unique<BMPLoader>());
    AddHandler(std::make_unique<PNGLoader>());
    // The second movie handler takes what the first one cannot open.
    bool avFirst = false;
    // Without setup data avFirst stays false and FFMPEG is tried first; either way exactly one
    // LinuxAVMovieLoader is added.
    if (SetupData* setup = SetupData::GetInstance()) {
        setup->GetBool(L"QTFIRST", avFirst);
    }
    if (avFirst) {
        AddHandler(std::make_unique<LinuxAVMovieLoader>());
    }
    AddHandler(std::make_unique<FFMPEGMovieLoader>(option, second));
    if (!avFirst) {
        AddHandler(std::make_unique<LinuxAVMovieLoader>());
    }
    AddHandler(std::make_unique<GIFLoader>());
    AddHandler(std::make_unique<LinuxFlashMovieLoader>());
    AddHandler(std::make_unique<QuartzComposerLoader>());
    initialized_ = true;
    return true;
}

VisualSource* VisualSourceService::CreateSource(const Path& path, const VisualSource::FileDigest& digest, int* fourCC)
{
    const int kind = path.GetFileType();
    for (const std::unique_ptr<VisualHandler>& handler : handlers_) {
        if (!handler->CanHandle(kind)) {
            continue;
        }
        std::unique_ptr<VisualSource> source(handler->CreateSource(path, digest));
        if (!source) {
            continue;
        }
        source->SetAdjustSize(true);
        if (source->Open()) {
            // Written only on success, so the caller's fourCC is untouched when null comes back.
            if (fourCC != nullptr) {
                *fourCC = static_cast<int>(handler->GetHandlerCode());
            }
            source->SetPath(path);
            return source.release();
        }
        // Shared sources (cameras) belong to their handler.
        const std::wstring own = source->GetPath().GetPath();
        // SetPath below has not run for a source that failed to open, so a leading '#' was set
        // elsewhere; letting go of the pointer keeps unique_ptr from deleting it.
        if (!own.empty() && own.front() == L'#') {
            source.release();
        }
    }
    ZEL_LOG_INFO("No hander for file %ls of type %d found", path.GetPath().c_str(), kind);
    return nullptr;
}

void VisualSourceService::AddHandler(std::unique_ptr<VisualHandler> handler)
{
    if (!handler) {
        return;
    }
    // Throws before the push, so the list stays as it was and the parameter deletes the refused
    // handler.
    if (handlers_.size() >= kMaxHandlers) {
        throw std::length_error("VisualSourceService: more than ten handlers");
    }
    handlers_.push_back(std::move(handler));
}

VisualHandler* VisualSourceService::FindHandler(uint32_t fourCC) const
{
    for (const std::unique_ptr<VisualHandler>& handler : handlers_) {
        if (handler->GetHandlerCode() == fourCC) {
            return handler.get();
        }
    }
    return nullptr;
}

void VisualSourceService::SetSizer(int kind, VisualSizer* sizer)
{
    // The signed test comes before the cast, since -1 as size_t would be a huge index. A null
    // sizer empties the slot.
    if (kind >= 0 && kind < kSizerCount) {
        sizers_[static_cast<size_t>(kind)] = sizer;
    }
}

VisualSizer* VisualSourceService::GetSizer(int kind) const
{
    return kind >= 0 && kind < kSizerCount ? sizers_[static_cast<size_t>(kind)] : nullptr;
}

void VisualSourceService::SetSnapshotSizer(std::unique_ptr<VisualSizer> sizer)
{
    snapshotSizer_ = std::move(sizer);
}

void VisualSourceService::AddObserver(VisualSourceFrameObserver* observer)
{
    std::lock_guard lock(observerLock_);
    // A second registration is dropped, so an observer gets one FrameDone per round.
    if (observer != nullptr && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void VisualSourceService::RemoveObserver(VisualSourceFrameObserver* observer)
{
    // Waits for a running NotifyFrameDone; after the return the observer gets no more calls unless
    // it is added again.
    std::lock_guard lock(observerLock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void VisualSourceService::NotifyFrameDone()
{
    // The mutex is not recursive, so FrameDone must not add or remove observers on this thread.
    std::lock_guard lock(observerLock_);
    changed_ = true;
    for (VisualSourceFrameObserver* observer : observers_) {
        observer->FrameDone();
    }
    changed_ = false;
}
