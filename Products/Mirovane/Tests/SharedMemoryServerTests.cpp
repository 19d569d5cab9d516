#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InterProcess/IPCManager.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "SharedMemoryTestSupport.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/StandInEditor.h"
#include "ZelTest/TextSearch.h"

namespace {

using Notice = IPCManager::IPCManagerNotifier::Data;
constexpr const char* kSegmentFile = "/dev/shm/Mirovane_SharedMemory";

// The server's notices, in order.
class NoticeRecorder : public T_CallbackObserver<NoticeRecorder> {
public:
    explicit NoticeRecorder(IPCManager& manager) { RegisterCallback(manager.GetNotifier(), &NoticeRecorder::OnNotice); }
    std::vector<Notice> notices;

private:
    void OnNotice(Observable&, ObservableData* data) { notices.push_back(*static_cast<Notice*>(data)); }
};

// The editor's server over a mapping of two surfaces (two render zones), and
// a media server started as a second process with its own client; each test
// runs alone with a memory disk of its own over /dev/shm.
class SharedMemoryServerTest : public ::testing::Test {
protected:
    void Build()
    {
        // No displays: the canvas and the editors alone.
        ASSERT_TRUE(manager.Init(nullptr));
        group = manager.CreateOutputGroup(false);
        for (int i = 0; i < 2; ++i)
            group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
        manager.GetCanvas()->RegenerateCanvasZones(group, false);
        server = std::make_unique<IPCManager>();
        recorder = std::make_unique<NoticeRecorder>(*server);
        server->Init(&application);
        server->RegisterOutputManager(&manager);
        server->SyncSharedMemWithCanvasVariables();
    }
    void TearDown() override
    {
        client.reset();
        recorder.reset();
        if (server)
            server->UnregisterOutputManager();
        server.reset();
    }

    std::unique_ptr<ZelTest::StandInEditor> StartClient()
    {
        auto started = std::make_unique<ZelTest::StandInEditor>(MIROVANE_STAND_IN_MEDIA_SERVER);
        EXPECT_TRUE(started->Started());
        EXPECT_EQ(started->Send("connect"), "ok 1");
        return started;
    }
    // One editor tick, then one media server heartbeat.
    void Tick()
    {
        server->Trigger();
        if (client)
            client->Send("poll");
    }
    template <typename Predicate>
    bool TickUntil(Predicate done, int ticks = 50)
    {
        for (int i = 0; i < ticks && !done(); ++i)
            Tick();
        return done();
    }
    std::string ClientZones() { return client->Send("zones"); }
    // A media server registered, that has taken every message and whose
    // notices are read.
    void ConnectIdleClient()
    {
        client = StartClient();
        ASSERT_TRUE(TickUntil([&] { return server->GetConnectionInfo().clientConnected != 0; }));
        ASSERT_TRUE(TickUntil([&] { return server->GetQueue()->IsEmpty(); }));
        client->Send("notices");
    }

    QoxOutputManager manager;
    QoxOutputGroup* group = nullptr;
    TestApplication application;
    std::unique_ptr<IPCManager> server;
    std::unique_ptr<NoticeRecorder> recorder;
    std::unique_ptr<ZelTest::StandInEditor> client;
};

std::string ZoneList(const QoxOutputManager& manager)
{
    std::string list = "zones ";
    list += std::to_string(manager.GetCanvas()->GetZones().size());
    for (const auto& zone : manager.GetCanvas()->GetZones()) {
        const std::wstring name(zone.name);
        list += ' ';
        list += std::to_string(zone.zoneId);
        list += '=';
        list += std::string(name.begin(), name.end());
    }
    return list;
}

TEST_F(SharedMemoryServerTest, AClientConnectsAndTakesTheZonesAndCanvasPublishedDirectly)
{
    ZEL_SHARED_MEMORY_TEST();
    Build();
    ASSERT_TRUE(server->IsSharedMemoryReady());
    struct stat segment {};
    ASSERT_EQ(::stat(kSegmentFile, &segment), 0);
    EXPECT_EQ(segment.st_mode & 0777, 0644u);

    client = StartClient();
    const std::string expected = ZoneList(manager);
    ASSERT_EQ(manager.GetCanvas()->GetZones().size(), 2u);
    EXPECT_TRUE(TickUntil([&] { return ClientZones() == expected; })) << ClientZones() << " / " << expected;
    const auto size = manager.GetCanvas()->GetCanvasResolution();
    EXPECT_EQ(client->Send("canvas"), "canvas " + std::to_string(size.x) + " " + std::to_string(size.y) + " 0");

    // Its registration: first its mailbox message, then one connection change.
    ASSERT_TRUE(TickUntil([&] { return server->GetConnectionInfo().clientConnected != 0; }));
    ASSERT_GE(recorder->notices.size(), 2u);
    ASSERT_TRUE(recorder->notices[0].clientUpdate);
    EXPECT_EQ(recorder->notices[0].clientUpdate->kind, QOX_IPC_DATA::kClientConnected);
    EXPECT_FALSE(recorder->notices[1].clientUpdate);
    EXPECT_EQ(recorder->notices[1].changeCode, 0u);
    EXPECT_EQ(server->GetConnectionInfo().clientPid, uint64_t(client->Pid()));
}

TEST_F(SharedMemoryServerTest, QueuedChangesAreMergedAndARenameArrivesBeforeTheRegeneration)
{
    ZEL_SHARED_MEMORY_TEST();
    Build();
    ConnectIdleClient();

    // Each regeneration also resizes the canvas (before its zones): one
    // rename, then one canvas and one zones message, each the newest, wait.
    QoxCanvas& canvas = *manager.GetCanvas();
    canvas.VirtualScreenNameChanged(Qoxuid(canvas.GetZones().at(0).zoneId), "Renamed");
    for (int i = 0; i < 3; ++i)
        canvas.RegenerateCanvasZones(group, true);
    std::vector<uint32_t> kinds;
    for (const auto& message : server->GetQueue()->GetMessages())
        kinds.push_back(message->kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{QOX_IPC_DATA::kZoneRenamed, QOX_IPC_DATA::kCanvasChanged,
                                            QOX_IPC_DATA::kZonesChanged}));
    // The rename reaches the media server's zones before the regeneration
    // replaces them.
    Tick();
    EXPECT_EQ(ZelTest::CountOccurrences(ClientZones(), "=Renamed"), 1) << ClientZones();
    ASSERT_TRUE(TickUntil([&] { return server->GetQueue()->IsEmpty(); }));
    client->Send("poll");
    client->Send("poll");
    EXPECT_EQ(client->Send("notices"), "notices 3 2 1");
}

TEST_F(SharedMemoryServerTest, AMappingLoadSendsTheNewMappingFirstAndCanvasNoticesDuringItAreIgnored)
{
    ZEL_SHARED_MEMORY_TEST();
    Build();
    ConnectIdleClient();

    application.MappingLoading();
    server->blockCanvasChanges = true;
    manager.GetCanvas()->RegenerateCanvasZones(group, true);
    server->blockCanvasChanges = false;
    server->SyncSharedMemWithCanvasVariables();
    std::vector<uint32_t> kinds;
    for (const auto& message : server->GetQueue()->GetMessages())
        kinds.push_back(message->kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{QOX_IPC_DATA::kNewMapping, QOX_IPC_DATA::kZonesChanged,
                                            QOX_IPC_DATA::kCanvasChanged}));
    ASSERT_TRUE(TickUntil([&] { return server->GetQueue()->IsEmpty(); }));
    client->Send("poll");
    client->Send("poll");
    EXPECT_EQ(client->Send("notices"), "notices 4 1 2");
}

TEST_F(SharedMemoryServerTest, TheMediaServersBlackRequestReachesTheObserversOnce)
{
    ZEL_SHARED_MEMORY_TEST();
    Build();
    client = StartClient();
    ASSERT_TRUE(TickUntil([&] { return server->GetConnectionInfo().clientConnected != 0; }));
    recorder->notices.clear();
    EXPECT_EQ(client->Send("black 1"), "ok");
    server->Trigger();
    server->Trigger();
    ASSERT_EQ(recorder->notices.size(), 1u);
    ASSERT_TRUE(recorder->notices[0].clientUpdate);
    EXPECT_EQ(recorder->notices[0].clientUpdate->kind, QOX_IPC_DATA::kClientBlackout);
    EXPECT_EQ(recorder->notices[0].clientUpdate->value & 0xFF, 1u);
}

TEST_F(SharedMemoryServerTest, AKilledClientIsCleanedUpWithOneConnectionNotice)
{
    ZEL_SHARED_MEMORY_TEST();
    ZelTest::CapturedLog log;
    Build();
    client = StartClient();
    ASSERT_TRUE(TickUntil([&] { return server->GetConnectionInfo().clientConnected != 0; }));
    recorder->notices.clear();
    client->Kill();
    server->Trigger();
    server->Trigger();
    EXPECT_EQ(server->GetConnectionInfo().clientConnected, 0);
    EXPECT_EQ(server->GetConnectionInfo().clientPid, 0u);
    ASSERT_EQ(recorder->notices.size(), 1u);
    EXPECT_FALSE(recorder->notices[0].clientUpdate);
    EXPECT_EQ(ZelTest::CountOccurrences(log.Text(), "Client was not closed properly -> cleanup"), 1);
}

TEST_F(SharedMemoryServerTest, ASegmentLeftBehindIsRemovedAndMadeAnew)
{
    ZEL_SHARED_MEMORY_TEST();
    const int stale = ::shm_open("/Mirovane_SharedMemory", O_RDWR | O_CREAT, 0666);
    ASSERT_GE(stale, 0);
    ASSERT_EQ(::ftruncate(stale, 524288), 0);
    struct stat before {};
    ASSERT_EQ(::fstat(stale, &before), 0);
    ::close(stale);

    Build();
    ASSERT_TRUE(server->IsSharedMemoryReady());
    struct stat after {};
    ASSERT_EQ(::stat(kSegmentFile, &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
    server.reset();
    EXPECT_NE(::stat(kSegmentFile, &after), 0);
}

TEST_F(SharedMemoryServerTest, TheExchangeNeverWaitsWhileTheMediaServerHoldsTheMutex)
{
    ZEL_SHARED_MEMORY_TEST();
    Build();
    ConnectIdleClient();
    manager.GetCanvas()->RegenerateCanvasZones(group, true);
    ASSERT_EQ(client->Send("hold"), "ok held");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        server->Trigger();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The zones and the canvas of the regeneration still wait.
    EXPECT_EQ(server->GetQueue()->GetCount(), 2u);
    ASSERT_EQ(client->Send("release"), "ok");
    server->Trigger();
    EXPECT_EQ(server->GetQueue()->GetCount(), 1u);
}

} // namespace
