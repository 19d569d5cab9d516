#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "Depotry/DepotryRecords.h"

namespace Depotry {

// One pull of a visual from another server into a slot. So far it holds what
// the status messages report; the transfer itself joins it with the sync
// between servers.
class DepotryVisualSyncHandler {
public:
    DepotryVisualSyncHandler(const Id& id, std::string server, std::int32_t folder, std::int32_t slot)
        : id_(id)
        , server_(std::move(server))
        , folder_(folder)
        , slot_(slot)
    {
    }
    virtual ~DepotryVisualSyncHandler() = default;

    DepotryVisualSyncHandler(const DepotryVisualSyncHandler&) = delete;
    DepotryVisualSyncHandler& operator=(const DepotryVisualSyncHandler&) = delete;

    SyncStates GetState() const
    {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void SetState(SyncStates state)
    {
        std::lock_guard lock(mutex_);
        state_ = state;
    }
    std::string GetError() const
    {
        std::lock_guard lock(mutex_);
        return error_;
    }
    void SetError(std::string error)
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
    }
    const Id& GetId() const noexcept { return id_; }
    // The full address the visual is fetched from.
    const std::string& GetServer() const noexcept { return server_; }
    std::int32_t GetFolder() const noexcept { return folder_; }
    std::int32_t GetSlot() const noexcept { return slot_; }

private:
    mutable std::mutex mutex_;
    SyncStates state_ = SyncStates::Queued;
    std::string error_;
    const Id id_;
    const std::string server_;
    const std::int32_t folder_;
    const std::int32_t slot_;
};

} // namespace Depotry
