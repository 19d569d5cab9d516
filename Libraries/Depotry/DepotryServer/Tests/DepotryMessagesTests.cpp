#include <gtest/gtest.h>

#include <string>

#include "Depotry/DepotryMessages.h"
#include "Depotry/DepotryVisualSyncHandler.h"

namespace {

using namespace Depotry;

Id SomeId()
{
    Id id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        id[i] = static_cast<std::uint8_t>(0xA0 + i * 3);
    }
    return id;
}

TEST(DepotryMessages, EveryMessageHasItsTypeAndMembers)
{
    DepotryVisualSyncHandler sync(SomeId(), "http://10.0.0.5:4567/depotry/visuals/3/17", 3, 17);
    const web::json::value status = build_sync_status_record(sync);
    EXPECT_EQ(status.serialize(),
              "{\"FLDIDX\":3,\"ID\":\"a0a3a6a9-acaf-b2b5-b8bb-bec1c4c7cacd\",\"SERVER\":\"http://10.0.0.5:4567/depotry/"
              "visuals/3/17\",\"STATUS\":0,\"VISIDX\":17}");
    EXPECT_EQ(status.as_object().size(), 5u);
    sync.SetState(SyncStates::Failed);
    sync.SetError("Peer \"gone\"");
    const web::json::value failed = build_sync_status_record(sync);
    EXPECT_EQ(failed.as_object().size(), 6u);
    EXPECT_EQ(failed.at("ERROR").as_string(), "Peer \"gone\"");
    EXPECT_EQ(failed.at("STATUS").as_integer(), 3);

    struct Case {
        web::json::value message;
        const char* text;
    };
    sync.SetState(SyncStates::Transferring);
    const Case cases[] = {
        {build_active_transfers_message(web::json::value::array()), "{\"active_transfers\":[],\"msg_type\":0}"},
        {build_sync_started_message(web::json::value::object()), "{\"msg_type\":1,\"sync\":{}}"},
        {build_sync_progress_message(build_sync_progress_record(sync, 0, 0.0f)),
         "{\"msg_type\":2,\"sync\":{\"CPERCENT\":0,\"ID\":\"a0a3a6a9-acaf-b2b5-b8bb-bec1c4c7cacd\",\"SPEEDBPS\":0,"
         "\"STATUS\":1}}"},
        {build_sync_progress_message(build_sync_progress_record(sync, 123456789012ULL, 99.99f)),
         "{\"msg_type\":2,\"sync\":{\"CPERCENT\":99,\"ID\":\"a0a3a6a9-acaf-b2b5-b8bb-bec1c4c7cacd\",\"SPEEDBPS\":"
         "123456789012,\"STATUS\":1}}"},
        {build_sync_finished_message(web::json::value::object()), "{\"msg_type\":3,\"sync\":{}}"},
        {build_shutdown_message(), "{\"msg_type\":4}"},
        {build_stats_message(StatsData{}), "{\"FS\":false,\"GFPS\":0,\"MFPS\":0,\"TFPS\":0,\"msg_type\":5}"},
        {build_library_changed_message(), "{\"msg_type\":6}"},
        {build_result_message(OperationResult{0, ""}), "{\"RESULT\":0,\"msg_type\":7}"},
        {build_result_message(OperationResult{3, "Disk full"}), "{\"ERROR\":\"Disk full\",\"RESULT\":3,\"msg_type\":7}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message.serialize(), c.text);
    }
}

TEST(DepotryMessages, StatsCarryTheRatesWidenedToDouble)
{
    const web::json::value stats = build_stats_message(StatsData{59.94f, 120.5f, 60.0f, true});
    EXPECT_EQ(stats.at("GFPS").as_double(), static_cast<double>(59.94f));
    EXPECT_EQ(stats.at("TFPS").as_double(), 120.5);
    EXPECT_EQ(stats.at("MFPS").as_double(), 60.0);
    EXPECT_TRUE(stats.at("FS").as_bool());
    EXPECT_EQ(web::json::value::parse(stats.serialize()).at("GFPS").as_double(), static_cast<double>(59.94f));
}

TEST(DepotryMessages, IdTextIsLowerCaseInFiveGroups)
{
    Id id{};
    id.fill(0xFF);
    EXPECT_EQ(IdText(id), "ffffffff-ffff-ffff-ffff-ffffffffffff");
    EXPECT_EQ(IdText(Id{}), "00000000-0000-0000-0000-000000000000");
}

} // namespace
