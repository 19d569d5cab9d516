/*
 * Drives the editor's source pool against real publisher processes and checks what it lists,
 * announces, copies and saves. The live fixture sets up a private segment folder, a Mesa renderer
 * and the drawing layer; a test then lets a publisher offer servers, starts the pool and moves it
 * on by hand with Trigger and connection notices. Expectations are therefore tied to a known
 * number of ticks, not to elapsed time. Notices are gathered by a recorder, and textures are
 * judged by drawing them and reading the pixels back. The last groups cover the saved list:
 * restoring it from XML text and writing it while live sources share the pool.
 */
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "AweSome/Textures/TexturePool.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "EngineCopyFixture.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/Renderer/OGL/GLHeaders.h"
#include "Model/Pravion/QoxPravionSource.h"
#include "Model/Pravion/QoxPravionSourceManager.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/Syphon/QoxSyphonManager.h"
#include "Model/Syphon/QoxSyphonSource.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "ZelTest/GPU2Draw.h"
#include "ZelTest/ServerPublisher.h"
#include "ZelTest/TempDir.h"
#include "ZonePublisherProcess.h"

namespace {

using Notice = std::pair<int32_t, uint64_t>;

// Every notice of the pool's source notifier, in order.
class NoticeRecorder : public T_CallbackObserver<NoticeRecorder> {
public:
    // Notices sent before this registration are lost, so where a test creates its recorder decides
    // what it sees: before StartPool to cover the first listing, after it to leave that out.
    explicit NoticeRecorder(QoxSourcePool& pool) { RegisterCallback(pool.GetNotifier(), &NoticeRecorder::Record); }
    void Record(Observable&, ObservableData* data)
    {
        // The cast is unchecked. It holds because the recorder is registered with the pool's
        // source notifier alone.
        const auto* notice = static_cast<SourceManagementNotifier::Data*>(data);
        // The three vectors are parallel: index 1 in each describes the second notice. Clearing
        // only one of them, as a test below does with notices, ends that match.
        notices.emplace_back(notice->kind, notice->sourceId);
        statuses.push_back(notice->status);
        names.push_back(notice->name);
    }
    // Counts by kind whatever the source, over what is in notices now, so clearing that vector
    // starts the count again.
    int Count(int32_t kind) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.first == kind ? 1 : 0;
        return n;
    }
    std::vector<Notice> notices;
    std::vector<int32_t> statuses;
    std::vector<std::wstring> names;
};

using Rgba = std::array<int, 4>;

// A texture as the graph samples it: drawn over a target of its size with
// the drawing layer's identity program, then read back.
class SampledPixels {
public:
    // All the work is done here. A null texture or a failed creation leaves pixels_ empty, and At
    // then answers zeros, so a colour check fails instead of reading out of range.
    SampledPixels(const GPU::RendererPtr& renderer, AweSome::AweSomeRenderer& drawing, GPU::Texture2D* texture)
    {
        if (texture == nullptr)
            return;
        // The target takes the texture's own size, so that each texel lands on one pixel and
        // colours can be compared exactly.
        width_ = texture->GetDesc().width;
        height_ = texture->GetDesc().height;
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = width_;
        desc.height = height_;
        GPU::RenderTarget2D* target = nullptr;
        AweSome::MeshQuad quad;
        // A negative result means failure for both calls. The quad is needed as well as the
        // target, since the texture is drawn rather than copied.
        if (renderer->CreateRenderTarget(desc, &target) < 0 || quad.Create(renderer) < 0)
            return;
        const std::array<GPU::RenderTarget2D*, 1> targets{target};
        renderer->SetRenderTarget(targets, nullptr);
        renderer->SetViewport({0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)});
        // Cleared to transparent black, which equals none of the colour constants below, so a
        // pixel that the quad misses shows up as a mismatch.
        renderer->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        // The program, its parameters and the texture have to be in place before the quad is drawn
        // with them.
        renderer->SetShaderProgram(drawing.shaderProgramPool->shader_ide_textured);
        renderer->ApplyShaderParameters();
        renderer->SetResource(0, texture);
        quad.Render(renderer);
        // OpenGL keeps separate framebuffer bindings for drawing and reading. The read binding is
        // pointed at whatever the renderer bound for drawing, or glReadPixels would read another
        // framebuffer.
        GLint drawn = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
        // Four bytes a pixel: an 8 by 4 texture takes 128 bytes.
        pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
        // Asks for rows without padding, because At computes offsets from width times four bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.data());
        // Only after the read: the pixels come from the bound target, which is released once they
        // are copied out.
        renderer->UnBindRenderTargets();
        target->Release();
    }
    // Row 0 is the picture's top.
    Rgba At(uint32_t x, uint32_t row) const
    {
        // Nothing was read, so the answer is {0, 0, 0, 0}.
        if (pixels_.empty())
            return {};
        // OpenGL returns the bottom row first, so the row is flipped. In an 8 by 4 picture, row 0
        // is stored row 3 and its first pixel starts at byte 3 * 8 * 4 = 96. Both x and row must
        // lie inside the picture.
        const uint8_t* p = pixels_.data() + (static_cast<size_t>(height_ - 1 - row) * width_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

// Compared exactly, alpha included, so the frames in these tests use full-strength colours that
// survive sampling unchanged.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// The pool as the editor starts it, on an OpenGL renderer of Mesa with the
// drawing layer's programs, in a segment folder of the test's own so that
// other programs' servers are not listed.
template <typename Base>
class LiveSourcesFixture : public Base {
protected:
    // The order matters: the segment folder is made private before anything can list servers, and
    // the renderer exists before the two pools that are initialised with it.
    void SetUp() override
    {
        // The skip returns from here, so the test body does not run, yet googletest still calls
        // TearDown. That is why set_ exists.
        if (!ZelTest::PrivateSegmentFolder())
            GTEST_SKIP() << "needs a mount namespace of its own";
        Base::SetUp();
        ASSERT_EQ(GPU2Test::CreateContextRenderer(renderer_), 0);
        drawing_.shaderProgramPool = std::make_unique<AweSome::ShaderProgramPool>();
        ASSERT_EQ(drawing_.shaderProgramPool->init(Renderer(), std::filesystem::path(MIROVANE_SHADER_ARCHIVE_DIR).wstring()),
                  0);
        drawing_.texturePool = std::make_unique<AweSome::TexturePool>();
        drawing_.texturePool->init(Renderer());
        // Set last: a skip or a failed ASSERT above returns early and leaves it false.
        set_ = true;
    }
    void TearDown() override
    {
        // After a skipped or broken set-up there is nothing to take down, and renderer_ may be
        // null.
        if (!set_)
            return;
        Base::TearDown();
        // The source pool and the drawing layer go before the renderer they were given, so that
        // whatever they release is released while it still works.
        Pool().Destroy();
        drawing_.Destroy();
        renderer_->UnBindRenderTargets();
        renderer_->Shutdown();
        renderer_.reset();
    }

    // The derived fixture decides which pool is tested: one of its own, or the one its engine
    // fixture already holds.
    virtual QoxInputSourcePool& Pool() = 0;
    GPU::RendererPtr Renderer() const { return GPU::RendererPtr(renderer_.get()); }
    // The pool's manager only holds the shared-memory link, never uses it:
    // any address stands for it.
    void StartPool()
    {
        // service_ comes from the base, so each base used with this template has to provide one.
        // The this-> is needed because the base depends on a template parameter.
        ASSERT_TRUE(Pool().Init(&this->service_, nullptr, reinterpret_cast<IPCManager*>(&link_), "Pravion"));
    }
    QoxSyphonManager& Syphon() { return *Pool().GetSyphonManager(); }
    QoxPravionSourceManager& Live() { return *Pool().GetPravionSourceManager(); }

    static QOX_IPC_DATA::ConnectionInfo Connection(bool connected, uint64_t pid)
    {
        return ZonePublisherProcess::Connection(connected, pid);
    }
    // Hands out the address of drawing_, so controllers made with these parameters must not
    // outlive the fixture's drawing layer.
    SSourceControllerParams Params() { return {Renderer(), &drawing_}; }

    // The frame-sharing sources by server name.
    QoxSyphonSource* ByName(const std::string& name)
    {
        // Walks the sources in their map order and returns the first whose name matches, or null.
        // The pointer is the pool's own, so ask again after a tick that may have dropped the
        // server.
        for (const auto& [id, source] : Syphon().GetSources())
            if (source->GetServer().serverName == name)
                return source;
        return nullptr;
    }

    boost::intrusive_ptr<GPU2Test::ContextRenderer> renderer_;
    AweSome::AweSomeRenderer drawing_;
    int link_ = 0;
    bool set_ = false;
};

// The plain variant: Mesa, the drawing layer and a pool of its own, without an engine.
class LiveSourcesTest : public LiveSourcesFixture<GPU2Test::MesaTest> {
protected:
    QoxInputSourcePool& Pool() override { return pool_; }
    QoxInputSourcePool pool_;
};

TEST_F(LiveSourcesTest, PublishedServersBecomeSilentSourcesAndTheRevisionMovesOncePerChangedRefresh)
{
    // The publisher is up with all its servers before the pool starts, so the first listing
    // already holds them and the revision can begin at 0.
    Publisher publisher;
    ASSERT_NE(publisher.Pid(), 0U);
    ASSERT_TRUE(publisher.Zone(11));
    ASSERT_TRUE(publisher.Named("Loose.name"));
    ASSERT_TRUE(publisher.Named("_12_x"));
    // Published under another application name. Four servers are offered but three are expected in
    // the list, because this one is left out despite its well-formed name.
    ASSERT_TRUE(publisher.Named("_3_4", "Elsewhere"));
    // Registered before the start, so that the empty record also covers the first listing.
    NoticeRecorder recorder(pool_);
    StartPool();
    const int32_t first = Syphon().GetListRevision();
    EXPECT_EQ(first, 0);
    ASSERT_EQ(Syphon().GetSources().size(), 3U);
    // Silent: in the pool, never announced.
    EXPECT_TRUE(recorder.notices.empty());
    EXPECT_EQ(pool_.GetSourceCount(), 3U);
    // A zone's server is named by process and zone: process 500 and zone 11 give "_500_11".
    std::string zoneName = "_";
    zoneName += std::to_string(publisher.Pid());
    zoneName += "_11";
    QoxSyphonSource* zone = ByName(zoneName);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetServer().processId, publisher.Pid());
    EXPECT_EQ(zone->GetServer().zoneId, 11);
    EXPECT_EQ(zone->GetServer().applicationName, "Pravion");
    EXPECT_EQ(zone->GetType(), ESOURCE_TYPE_FRAME_SHARING);
    EXPECT_FALSE(zone->IsActive());
    for (const char* loose : {"Loose.name", "_12_x"}) {
        ASSERT_NE(ByName(loose), nullptr) << loose;
        // A name that is not fully of that form yields neither number. "_12_x" has a readable
        // process part, yet both values stay 0.
        EXPECT_EQ(ByName(loose)->GetServer().processId, 0U) << loose;
        EXPECT_EQ(ByName(loose)->GetServer().zoneId, 0) << loose;
    }
    QoxSyphonManager::ZoneSources zones;
    Syphon().GetVirtualScreenSyphonSourceWithPID(publisher.Pid(), zones);
    ASSERT_EQ(zones.size(), 1U);
    EXPECT_EQ(zones.at(11), zone);
    // Process 0 matches nothing, although the two loose sources carry 0. The map still holds zone
    // 11 from the call above, so this also shows that the call empties it first.
    Syphon().GetVirtualScreenSyphonSourceWithPID(0, zones);
    EXPECT_TRUE(zones.empty());

    // Unchanged: the revision stays.
    pool_.Trigger();
    // The tick refreshed the list and found it equal, so whoever compares revisions has nothing to
    // rebuild.
    EXPECT_EQ(Syphon().GetListRevision(), first);
    // Gone, then back under a new identifier: a new source each time.
    const uint64_t oldId = zone->GetId();
    ASSERT_TRUE(publisher.Drop("11"));
    pool_.Trigger();
    EXPECT_EQ(Syphon().GetListRevision(), first + 1);
    EXPECT_EQ(ByName(zoneName), nullptr);
    ASSERT_TRUE(publisher.Zone(11));
    // Two servers appear between two ticks, yet the revision moves by one: it counts changed
    // refreshes, not servers.
    ASSERT_TRUE(publisher.Zone(12));
    pool_.Trigger();
    EXPECT_EQ(Syphon().GetListRevision(), first + 2);
    ASSERT_NE(ByName(zoneName), nullptr);
    EXPECT_NE(ByName(zoneName)->GetId(), oldId);
    // A publisher that dies takes its servers with it.
    publisher.Kill();
    pool_.Trigger();
    // Four listed servers vanish together and again count as one change.
    EXPECT_EQ(Syphon().GetListRevision(), first + 3);
    EXPECT_TRUE(Syphon().GetSources().empty());
    EXPECT_EQ(pool_.GetSourceCount(), 0U);
}

// Two programs can claim the same zone of the same process; the lookup must then settle on one of
// them in a predictable way.
TEST_F(LiveSourcesTest, OfTwoServersOfOneZoneTheFirstInServerIdOrderFeedsIt)
{
    Publisher first;
    Publisher second;
    ASSERT_TRUE(first.Zone(9));
    // Another program under the first one's zone name.
    ASSERT_TRUE(second.Named("_" + std::to_string(first.Pid()) + "_9"));
    StartPool();
    // Both stay in the pool as sources. Only the lookup by process chooses between them.
    ASSERT_EQ(Syphon().GetSources().size(), 2U);
    QoxSyphonManager::ZoneSources zones;
    Syphon().GetVirtualScreenSyphonSourceWithPID(first.Pid(), zones);
    ASSERT_EQ(zones.size(), 1U);
    // The first entry of the sources map is the expected winner, so the choice follows the map's
    // order and not who published first.
    EXPECT_EQ(zones.at(9), Syphon().GetSources().begin()->second);
}

TEST_F(LiveSourcesTest, TheControllerCopiesEachNewFrameUprightAndFollowsItsSize)
{
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(5));
    StartPool();
    QoxSyphonSource* source = ByName("_" + std::to_string(publisher.Pid()) + "_5");
    ASSERT_NE(source, nullptr);
    // Kept in a variable because the same parameters serve the second request at the end of the
    // test.
    SSourceControllerParams params = Params();
    QoxSourceController* controller = source->GetSourceController(params);
    ASSERT_NE(controller, nullptr);
    // The controller watches: the publisher sees its client.
    EXPECT_EQ(publisher.Clients("5"), 1);
    // Null is a normal answer here: the controller is connected, but no frame has been published
    // yet.
    EXPECT_EQ(controller->GetTexture(), nullptr);

    // Upper half red, lower half blue: in this 8 by 4 frame rows 0 and 1 are red and rows 2 and 3
    // blue, so a flipped copy would fail the checks.
    ASSERT_TRUE(publisher.Frame("5", 8, 4, "FF0000", "0000FF"));
    GPU::Texture2D* copy = controller->GetTexture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDesc().width, 8U);
    EXPECT_EQ(copy->GetDesc().height, 4U);
    {
        // Upright, as the pictures of image sources are sampled.
        const SampledPixels pixels(Renderer(), drawing_, copy);
        EXPECT_EQ(pixels.At(0, 0), kRed);
        EXPECT_EQ(pixels.At(7, 1), kRed);
        EXPECT_EQ(pixels.At(0, 3), kBlue);
    }
    // No new frame: the same copy.
    EXPECT_EQ(controller->GetTexture(), copy);

    // Wider and lower than the first frame, so the copy cannot keep its old size. The texture
    // pointer is fetched again, as the earlier one may no longer be valid.
    ASSERT_TRUE(publisher.Frame("5", 16, 2, "00FF00", "FFFFFF"));
    copy = controller->GetTexture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDesc().width, 16U);
    EXPECT_EQ(copy->GetDesc().height, 2U);
    const SampledPixels pixels(Renderer(), drawing_, copy);
    // With two rows, row 0 is the green half and row 1 the white one.
    EXPECT_EQ(pixels.At(15, 0), kGreen);
    EXPECT_EQ(pixels.At(0, 1), kWhite);
    // The source keeps its controller: a second request shares it.
    QoxSourceController* again = source->GetSourceController(params);
    EXPECT_EQ(again, controller);
    // Sharing does not save a release: two requests were made, so two are given back.
    again->Release();
    controller->Release();
}

TEST_F(LiveSourcesTest, EachStatusChangeIsAnnouncedOnce)
{
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(7));
    StartPool();
    QoxSyphonSource* source = ByName("_" + std::to_string(publisher.Pid()) + "_7");
    ASSERT_NE(source, nullptr);
    // Holds the source through the test, as its server is about to vanish. The Release at the end
    // matches it.
    source->AddRef();
    NoticeRecorder recorder(pool_);
    // The server goes before the graph asks: not found.
    ASSERT_TRUE(publisher.Drop("7"));
    // The pool has not ticked since the drop, so the source still looks alive. The loss is found
    // only when a controller is asked for.
    SSourceControllerParams params = Params();
    EXPECT_EQ(source->GetSourceController(params), nullptr);
    EXPECT_EQ(source->GetStatus(), QoxSyphonSource::kFailed);
    // The status is announced from the source's Trigger, not at the moment it changes. The second
    // call finds nothing new and stays silent, hence one notice.
    source->Trigger();
    source->Trigger();
    ASSERT_EQ(recorder.notices, (std::vector<Notice>{{SourceManagementNotifier::kStatusChanged, source->GetId()}}));
    // The notice carries a status value of its own: 0x200 goes with kFailed, and 0 goes with
    // kNotConnected further down.
    EXPECT_EQ(recorder.statuses.back(), 0x200);
    // A renderer other than OpenGL's.
    SSourceControllerParams recording{GPU2Test::MakeRecordingRenderer(true), &drawing_};
    // The renderer is valid but of another kind, so the request is refused with a different
    // status, and that change earns the second notice.
    EXPECT_EQ(source->GetSourceController(recording), nullptr);
    EXPECT_EQ(source->GetStatus(), QoxSyphonSource::kNotConnected);
    source->Trigger();
    EXPECT_EQ(recorder.notices.size(), 2U);
    EXPECT_EQ(recorder.statuses.back(), 0);
    source->Release();
}

TEST_F(LiveSourcesTest, TheConnectedMediaServerBecomesTheCurrentSourceWithItsZones)
{
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(21));
    ASSERT_TRUE(publisher.Zone(22));
    ASSERT_TRUE(publisher.Zone(23));
    ASSERT_TRUE(publisher.Zone(24));
    // Started after the four zones are published, so they are already listed when the connection
    // notice arrives.
    StartPool();
    NoticeRecorder recorder(pool_);
    pool_.ipcManagementUpdate(Connection(true, publisher.Pid()));
    // The cast gives null when there is no current source or when it is of another type, so the
    // next check covers both.
    auto* live = dynamic_cast<QoxPravionSource*>(pool_.GetCurrentSource());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->GetPath().GetPath(), L"pravion@" + std::to_wstring(publisher.Pid()));
    EXPECT_EQ(live->GetName(), L"Pravion");
    EXPECT_EQ(live->GetType(), ESOURCE_TYPE_MEDIA_SERVER);
    EXPECT_EQ(live->GetProcessId(), publisher.Pid());
    // Its zones are found as it starts, then it is announced and made current.
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{SourceManagementNotifier::kPictureChanged, live->GetId()},
                                                     {SourceManagementNotifier::kOtherAdded, live->GetId()},
                                                     {SourceManagementNotifier::kSelected, live->GetId()}}));
    // Index 1 is the kOtherAdded notice. It carries the path with the process id, not the shorter
    // name that GetName returns.
    EXPECT_EQ(recorder.names[1], L"pravion@" + std::to_wstring(publisher.Pid()));
    std::vector<int32_t> zones;
    for (auto it = live->GetVirtScreenSourceControllerBegin(); it != live->GetVirtScreenSourceControllerEnd(); ++it)
        zones.push_back(it->first);
    // The zones are walked in ascending order of id.
    EXPECT_EQ(zones, (std::vector<int32_t>{21, 22, 23, 24}));

    // The same media server again: the same source, nothing built.
    pool_.ipcManagementUpdate(Connection(true, publisher.Pid()));
    // The process id identifies the media server, so repeating the notice neither builds a second
    // source nor announces the first again.
    EXPECT_EQ(pool_.GetCurrentSource(), live);
    EXPECT_EQ(recorder.notices.size(), 3U);

    // Three zones go at once: one content notice, at the tick after the
    // frame-sharing list moved.
    recorder.notices.clear();
    ASSERT_TRUE(publisher.Drop("21"));
    ASSERT_TRUE(publisher.Drop("22"));
    ASSERT_TRUE(publisher.Drop("24"));
    // This tick refreshes the frame-sharing list, while the live source still holds its four
    // zones. It compares with the moved list at the next tick and then drops three at once, which
    // gives a single notice.
    pool_.Trigger();
    EXPECT_EQ(live->GetZoneCount(), 4U);
    EXPECT_EQ(recorder.Count(SourceManagementNotifier::kPictureChanged), 0);
    pool_.Trigger();
    EXPECT_EQ(live->GetZoneCount(), 1U);
    EXPECT_EQ(recorder.Count(SourceManagementNotifier::kPictureChanged), 1);
    EXPECT_EQ(recorder.notices.back(), Notice(SourceManagementNotifier::kPictureChanged, live->GetId()));
    // A zone server replaced under the same zone: the entry holds the new source.
    QoxSyphonSource* before = live->GetVirtScreenSourceControllerBegin()->second->GetSource();
    ASSERT_TRUE(publisher.Drop("23"));
    ASSERT_TRUE(publisher.Zone(23));
    // Drop and republish fall between two ticks. The zone count stays at one throughout, so only
    // the changed source behind the entry can cause the notice.
    pool_.Trigger();
    pool_.Trigger();
    ASSERT_EQ(live->GetZoneCount(), 1U);
    EXPECT_NE(live->GetVirtScreenSourceControllerBegin()->second->GetSource(), before);
    EXPECT_EQ(recorder.Count(SourceManagementNotifier::kPictureChanged), 2);

    // Disconnected: dropped. Reconnected: a new source.
    const uint64_t oldId = live->GetId();
    pool_.ipcManagementUpdate(Connection(false, publisher.Pid()));
    EXPECT_TRUE(Live().GetSources().empty());
    // The path must be free again, because the reconnected source uses the same one under a new
    // id.
    EXPECT_EQ(pool_.GetSource(Path(L"pravion@" + std::to_wstring(publisher.Pid()))), nullptr);
    pool_.ipcManagementUpdate(Connection(true, publisher.Pid()));
    ASSERT_EQ(Live().GetSources().size(), 1U);
    EXPECT_NE(Live().GetSources().begin()->second->GetId(), oldId);
    // A connected client without a process id: nothing, and the source goes.
    pool_.ipcManagementUpdate(Connection(true, 0));
    EXPECT_TRUE(Live().GetSources().empty());
    // With the live source gone there is nothing to select, and the call reports that instead of
    // keeping an old one.
    EXPECT_FALSE(pool_.SelectPravionSource());
}

TEST_F(LiveSourcesTest, AZoneEntryWithoutAFrameSharingSourceGivesNoController)
{
    StartPool();
    // Nothing is published under this process id in the private folder, so the media server
    // becomes a source with no zones.
    pool_.ipcManagementUpdate(Connection(true, 4242));
    auto* live = dynamic_cast<QoxPravionSource*>(pool_.GetCurrentSource());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->GetZoneCount(), 0U);
    // Starts out valid, so the check after the call shows that the end iterator resets the id as
    // well as giving null.
    Qoxuid zone(5);
    SSourceControllerParams params = Params();
    EXPECT_EQ(live->GetVirtScreenSourceController(live->GetVirtScreenSourceControllerEnd(), params, zone), nullptr);
    EXPECT_FALSE(zone.IsValid());
    // Default parameters carry neither a renderer nor a drawing layer, and no controller can be
    // built from them.
    SSourceControllerParams none;
    EXPECT_EQ(live->GetSourceController(none), nullptr);
    // After Destroy connection notices do nothing.
    Live().Destroy();
    // Another process id than before, so an answer to this notice would show as a new source in
    // the list.
    pool_.ipcManagementUpdate(Connection(true, 4343));
    EXPECT_TRUE(Live().GetSources().empty());
}

// Each live zone feeds the engine copy's sampling surface of its id.
class LiveZonesEngineTest : public LiveSourcesFixture<EngineCopyFixtureOver<GPU2Test::MesaTest>> {
protected:
    // Uses the pool of the engine copy fixture, so that the glue and these tests observe the same
    // one.
    QoxInputSourcePool& Pool() override { return pool; }
};

TEST_F(LiveZonesEngineTest, TheZonesOfTheConnectedMediaServerFeedTheirSamplingSurfaces)
{
    StartPool();
    EngineCopyFixtureOver::Start(Renderer(), &drawing_);
    // Observed before the connection notice, since the glue has to hear that notice to pass the
    // source on.
    glue->ObservePool(pool);
    const GraphData::SurfaceMap& surfaces = data->GetSamplingById();
    // Three surfaces are needed: two get a picture, and the third shows that a surface without a
    // published zone stays empty.
    ASSERT_GE(surfaces.size(), 3U);
    auto it = surfaces.begin();
    // Ids are copied out while the iterator moves on. A zone is published under a sampling
    // surface's id, and that is how a picture finds its surface.
    const Qoxuid fed = it->first;
    const Qoxuid other = (++it)->first;
    const Qoxuid unpublished = (++it)->first;
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(fed.value));
    ASSERT_TRUE(publisher.Zone(other.value));
    ASSERT_TRUE(publisher.Frame(std::to_string(fed.value), 4, 4, "FF0000", "FF0000"));
    ASSERT_TRUE(publisher.Frame(std::to_string(other.value), 4, 4, "0000FF", "0000FF"));
    // The application's tick, then the connection notice.
    pool.Trigger();
    pool.ipcManagementUpdate(Connection(true, publisher.Pid()));
    // Pool notices reach the engine copy as queued messages, and until the inbox is drained its
    // source is unchanged.
    inbox.Drain();
    EXPECT_TRUE(data->GetSource()->IsConnectToZelkor());
    EXPECT_EQ(data->GetSource()->GetSurfaceControllers().size(), 2U);
    // The sampling textures are looked at only after a frame has been processed with the new
    // controllers.
    data->ProcessFrame(1.0);
    GPU::Texture2D* red = surfaces.at(fed)->GetSamplingTexture();
    GPU::Texture2D* blue = surfaces.at(other)->GetSamplingTexture();
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(surfaces.at(unpublished)->GetSamplingTexture(), nullptr);
    EXPECT_EQ(SampledPixels(Renderer(), drawing_, red).At(1, 1), kRed);
    EXPECT_EQ(SampledPixels(Renderer(), drawing_, blue).At(1, 1), kBlue);
    // The zone goes: at the second tick the content notice makes the engine
    // take its controllers again.
    ASSERT_TRUE(publisher.Drop(std::to_string(other.value)));
    pool.Trigger();
    pool.Trigger();
    inbox.Drain();
    // The surface that kept its zone keeps its controller; only the dropped one goes.
    EXPECT_EQ(data->GetSource()->GetSurfaceControllers().size(), 1U);
    // Disconnected: no source, no controllers.
    pool.ipcManagementUpdate(Connection(false, publisher.Pid()));
    // A disconnection needs no tick, only the drained inbox.
    inbox.Drain();
    EXPECT_FALSE(data->GetSource()->IsConnectToZelkor());
    EXPECT_TRUE(data->GetSource()->GetSurfaceControllers().empty());
}

// The pool saved into and restored from a mapping's element.
class SourceListTest : public testing::Test {
protected:
    // Writes a 4 by 4 picture of one colour and returns its path. A failed write is reported, but
    // the path is returned all the same.
    std::string Picture(const std::string& name, QColor colour)
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(colour);
        const std::string path = (dir_.path() / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    // As the editor reads its document: the pool from the root's "SOURCE_POOL".
    bool Restore(const std::string& text)
    {
        // Each call replaces what the document held before. A text without the element passes null
        // on to the pool.
        EXPECT_EQ(document_.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
        return pool_.Restore(document_.RootElement()->FirstChildElement("SOURCE_POOL"));
    }
    static std::string Image(const std::string& path, const char* selected)
    {
        // A null selected leaves the attribute out altogether, which differs from "false". The
        // path goes in unescaped, so test names must avoid characters that are special in XML.
        return "<IMAGE path=\"" + path + "\"" + (selected ? std::string(" selected=\"") + selected + "\"" : "") + "/>";
    }
    static std::string Mapping(const std::string& images)
    {
        return "<MIROVANE><SOURCE_POOL><SOURCES>" + images + "</SOURCES></SOURCE_POOL></MIROVANE>";
    }
    std::wstring CurrentPath() const
    {
        // An empty string stands for having no current source, so it can be compared with a path
        // directly.
        return pool_.GetCurrentSource() ? pool_.GetCurrentSource()->GetPath().GetPath() : std::wstring();
    }

    ZelTest::TempDir dir_;
    tinyxml2::XMLDocument document_;
    QoxInputSourcePool pool_;
};

TEST_F(SourceListTest, TheRestoreStopsAtAnEntryWithoutItsSelection)
{
    const std::string a = Picture("a.png", Qt::red);
    const std::string b = Picture("b.png", Qt::green);
    const std::string c = Picture("c.png", Qt::blue);
    const std::string before = Picture("before.png", Qt::white);
    // A current source from before the restore, so that a failed restore can be seen to leave the
    // selection alone.
    QoxImageSource* current = pool_.LoadSourceImage(std::filesystem::path(before).wstring());
    ASSERT_NE(current, nullptr);
    pool_.SelectSource(current->GetId());
    EXPECT_FALSE(Restore(Mapping(Image(a, "true") + Image(b, nullptr) + Image(c, "true"))));
    // The earlier picture and the first entry. The second lacks its attribute and ends the
    // reading, so the third is never reached although it is well formed.
    EXPECT_EQ(pool_.GetSourceCount(), 2U);
    EXPECT_NE(pool_.GetSource(Path(std::filesystem::path(a).wstring())), nullptr);
    EXPECT_EQ(pool_.GetSource(Path(std::filesystem::path(c).wstring())), nullptr);
    // The first was loaded and marked, but the restore made nothing current.
    EXPECT_EQ(pool_.GetCurrentSource(), current);
}

TEST_F(SourceListTest, APictureThatIsGoneIsSkippedAndTheSelectedOneIsCurrent)
{
    const std::string a = Picture("a.png", Qt::red);
    const std::string b = Picture("b.png", Qt::green);
    const std::string gone = (dir_.path() / "gone.png").string();
    // The missing file is marked as selected too. It is passed over without failing the restore,
    // and the selection falls to the existing picture marked the same way.
    ASSERT_TRUE(Restore(Mapping(Image(a, "false") + Image(gone, "true") + Image(b, "true"))));
    EXPECT_EQ(pool_.GetSourceCount(), 2U);
    EXPECT_EQ(CurrentPath(), std::filesystem::path(b).wstring());
    // A directory named like a picture is no picture.
    std::filesystem::create_directory(dir_.path() / "folder.png");
    ASSERT_TRUE(Restore(Mapping(Image((dir_.path() / "folder.png").string(), "true"))));
    // Still the two pictures from before: a restore adds to the pool and does not empty it, even
    // when it loads nothing.
    EXPECT_EQ(pool_.GetSourceCount(), 2U);
    EXPECT_EQ(CurrentPath(), std::filesystem::path(b).wstring());
}

TEST_F(SourceListTest, AMissingOrEmptyListFailsAndKeepsThePool)
{
    const std::string a = Picture("a.png", Qt::red);
    ASSERT_TRUE(Restore(Mapping(Image(a, "true"))));
    // One text has no SOURCES element, the other an empty one. Both count as failure, unlike a
    // list whose only entry cannot be loaded.
    for (const char* text : {"<MIROVANE><SOURCE_POOL/></MIROVANE>", "<MIROVANE><SOURCE_POOL><SOURCES/></SOURCE_POOL></MIROVANE>"}) {
        EXPECT_FALSE(Restore(text)) << text;
        EXPECT_EQ(pool_.GetSourceCount(), 1U) << text;
    }
}

// Built on the live fixture because the saved list has to be tested with media-server and
// frame-sharing sources in the same pool.
class SavedSourcesTest : public LiveSourcesTest {};

TEST_F(SavedSourcesTest, OnlyImageSourcesAreSavedEachWithItsSelection)
{
    ZelTest::TempDir dir;
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(3));
    StartPool();
    std::vector<std::string> paths;
    for (const char* name : {"one.png", "two.png"}) {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        paths.push_back((dir.path() / name).string());
        ASSERT_TRUE(image.save(QString::fromStdString(paths.back()), "PNG"));
    }
    QoxImageSource* one = pool_.LoadSourceImage(std::filesystem::path(paths[0]).wstring());
    ASSERT_NE(pool_.LoadSourceImage(std::filesystem::path(paths[1]).wstring()), nullptr);
    ASSERT_NE(one, nullptr);
    // Makes the live source current first, so that selecting the picture afterwards really moves
    // the selection.
    pool_.ipcManagementUpdate(Connection(true, publisher.Pid()));
    ASSERT_NE(dynamic_cast<QoxPravionSource*>(pool_.GetCurrentSource()), nullptr);
    pool_.SelectSource(one->GetId());
    // Shows that a frame-sharing source is in the pool at the time of saving, so its absence from
    // the text means that it was left out.
    ASSERT_EQ(Syphon().GetSources().size(), 1U);

    // As the editor writes its document: the pool into the root.
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
    document.InsertFirstChild(root);
    pool_.Save(root);
    // The second argument asks tinyxml2 for compact output, without line breaks or indentation, so
    // the text can be compared as a whole.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    const std::string saved = printer.CStr();
    // The pictures stand in the order they were loaded, and the unselected one says "false"
    // explicitly, since a restore stops at an entry without the attribute.
    EXPECT_EQ(saved, "<MIROVANE><SOURCE_POOL><SOURCES><IMAGE path=\"" + paths[0] + "\" selected=\"true\"/><IMAGE path=\"" +
                         paths[1] + "\" selected=\"false\"/></SOURCES></SOURCE_POOL></MIROVANE>");
    // Read back into a pool of its own: the same pictures, the same one current.
    QoxInputSourcePool restored;
    tinyxml2::XMLDocument loaded;
    ASSERT_EQ(loaded.Parse(saved.c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_TRUE(restored.Restore(loaded.RootElement()->FirstChildElement("SOURCE_POOL")));
    EXPECT_EQ(restored.GetSourceCount(), 2U);
    ASSERT_NE(restored.GetCurrentSource(), nullptr);
    EXPECT_EQ(restored.GetCurrentSource()->GetPath().GetPath(), std::filesystem::path(paths[0]).wstring());
    // This local pool is not the fixture's, so TearDown does not reach it.
    restored.Destroy();
}

} // namespace
