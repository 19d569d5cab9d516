#pragma once

#include <cstdint>

#include <cpprest/json.h>

#include "Depotry/DepotryRecords.h"

namespace Depotry {

class DepotryVisualSyncHandler;

// The messages of the media hub protocol, each one JSON object with a
// "msg_type". Plain functions of their inputs, callable from any thread.
web::json::value build_sync_status_record(const DepotryVisualSyncHandler& sync);
web::json::value build_sync_progress_record(const DepotryVisualSyncHandler& sync, std::uint64_t bytes_since_last,
                                            float percentage);
web::json::value build_active_transfers_message(const web::json::value& status_records);
web::json::value build_sync_started_message(const web::json::value& status_record);
web::json::value build_sync_progress_message(const web::json::value& progress_record);
web::json::value build_sync_finished_message(const web::json::value& status_record);
web::json::value build_shutdown_message();
web::json::value build_stats_message(const StatsData& stats);
web::json::value build_library_changed_message();
web::json::value build_result_message(const OperationResult& result);

} // namespace Depotry
