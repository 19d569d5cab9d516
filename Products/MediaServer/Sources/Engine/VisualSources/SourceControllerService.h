#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/VisualSources/SourceController.h"

// The source controllers of one engine run, one per visual, counted by the
// layers that use them. A released controller stays until the purge after
// the frame, so a visual moving between layers keeps its time.
class SourceControllerService {
public:
    static constexpr size_t kCapacity = 72;

    SourceControllerService(GPU_OLD::Renderer* renderer, RenderTargetPool* pool);

    SourceControllerService(const SourceControllerService&) = delete;
    SourceControllerService& operator=(const SourceControllerService&) = delete;

    // Made on the first request (existing false) or found (existing true);
    // one more use either way. Null when the table is full.
    SourceController* GetController(VisualSource* visual, bool& existing);
    SourceController* FindController(const VisualSource* visual) const noexcept;
    void ReleaseController(SourceController* controller) noexcept;
    // Deletes the controllers nobody uses.
    void PurgeUnused();

    int32_t GetUseCount(const SourceController* controller) const noexcept;
    size_t GetCount() const noexcept { return entries_.size(); }

private:
    struct Entry {
        VisualSource* visual;
        std::unique_ptr<SourceController> controller;
        int32_t uses;
    };

    GPU_OLD::Renderer* renderer_;
    RenderTargetPool* pool_;
    std::vector<Entry> entries_;
};
