/*
 * Turns sync state, statistics and operation results into the JSON objects clients receive.
 * Records describe one sync, read through its handler's getters; messages put a record or plain
 * values beside a msg_type number that tells the client how to read the rest. Nothing is kept
 * between calls: a caller builds the record first, then passes it to the matching message builder.
 */
#include "Depotry/DepotryMessages.h"

#include <cmath>

#include "Depotry/DepotryVisualSyncHandler.h"

namespace Depotry {

namespace {

// These numbers go out as msg_type, so renumbering one changes what clients read.
enum MessageType : std::int32_t {
    kActiveTransfers = 0,
    kSyncStarted = 1,
    kSyncProgress = 2,
    kSyncFinished = 3,
    kShutdown = 4,
    kStats = 5,
    kLibraryChanged = 6,
    kResult = 7,
};

web::json::value Message(MessageType type)
{
    web::json::value message = web::json::value::object();
    message["msg_type"] = web::json::value::number(static_cast<std::int32_t>(type));
    return message;
}

// Started, progress and finished share the sync key, so only msg_type tells a client whether it
// holds a status or a progress record.
web::json::value SyncMessage(MessageType type, const web::json::value& record)
{
    web::json::value message = Message(type);
    message["sync"] = record;
    return message;
}

} // namespace

std::string IdText(const Id& id)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    // High half first, so byte 0xA7 becomes a7. Hyphens after bytes 3, 5, 7 and 9 split 16 bytes
    // into groups of 8-4-4-4-12 digits, which fills the 36 characters reserved.
    for (std::size_t i = 0; i < id.size(); ++i) {
        text.push_back(kDigits[id[i] >> 4]);
        text.push_back(kDigits[id[i] & 0x0F]);
        if (i == 3 || i == 5 || i == 7 || i == 9) {
            text.push_back('-');
        }
    }
    return text;
}

web::json::value build_sync_status_record(const DepotryVisualSyncHandler& sync)
{
    web::json::value record = web::json::value::object();
    record["STATUS"] = web::json::value::number(static_cast<std::int32_t>(sync.GetState()));
    record["ID"] = web::json::value::string(IdText(sync.GetId()));
    record["SERVER"] = web::json::value::string(sync.GetServer());
    record["FLDIDX"] = web::json::value::number(sync.GetFolder());
    record["VISIDX"] = web::json::value::number(sync.GetSlot());
    // Read once, so the text tested is the text sent; without an error the key is absent.
    const std::string error = sync.GetError();
    if (!error.empty()) {
        record["ERROR"] = web::json::value::string(error);
    }
    return record;
}

web::json::value build_sync_progress_record(const DepotryVisualSyncHandler& sync, std::uint64_t bytes_since_last,
                                            float percentage)
{
    web::json::value record = web::json::value::object();
    record["ID"] = web::json::value::string(IdText(sync.GetId()));
    // NaN, infinity and negative values become 0, since converting them to an unsigned integer is
    // undefined. Rounding down sends 99.7 as 99.
    const float floor = std::isfinite(percentage) && percentage > 0.0f ? std::floor(percentage) : 0.0f;
    record["CPERCENT"] = web::json::value::number(static_cast<std::uint32_t>(floor));
    record["SPEEDBPS"] = web::json::value::number(bytes_since_last);
    record["STATUS"] = web::json::value::number(static_cast<std::int32_t>(sync.GetState()));
    return record;
}

web::json::value build_active_transfers_message(const web::json::value& status_records)
{
    web::json::value message = Message(kActiveTransfers);
    // Anything but an array, such as a null value, becomes an empty array, so the client finds an
    // array in either case.
    message["active_transfers"] = status_records.is_array() ? status_records : web::json::value::array();
    return message;
}

web::json::value build_sync_started_message(const web::json::value& status_record)
{
    return SyncMessage(kSyncStarted, status_record);
}

web::json::value build_sync_progress_message(const web::json::value& progress_record)
{
    return SyncMessage(kSyncProgress, progress_record);
}

web::json::value build_sync_finished_message(const web::json::value& status_record)
{
    return SyncMessage(kSyncFinished, status_record);
}

web::json::value build_shutdown_message()
{
    return Message(kShutdown);
}

web::json::value build_stats_message(const StatsData& stats)
{
    web::json::value message = Message(kStats);
    message["GFPS"] = web::json::value::number(static_cast<double>(stats.graph_rate));
    message["TFPS"] = web::json::value::number(static_cast<double>(stats.engine_rate));
    message["MFPS"] = web::json::value::number(static_cast<double>(stats.display_rate));
    message["FS"] = web::json::value::boolean(stats.full_screen);
    return message;
}

web::json::value build_library_changed_message()
{
    return Message(kLibraryChanged);
}

web::json::value build_result_message(const OperationResult& result)
{
    web::json::value message = Message(kResult);
    message["RESULT"] = web::json::value::number(result.result);
    // RESULT is sent in either case, ERROR only when there is text.
    if (!result.error.empty()) {
        message["ERROR"] = web::json::value::string(result.error);
    }
    return message;
}

} // namespace Depotry
