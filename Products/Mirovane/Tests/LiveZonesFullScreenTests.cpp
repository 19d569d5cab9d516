// The editor as it runs on a show: the engine in the full-screen mode over
// the test's display, the pool with its live media-server source, and the
// glue between them; the media server's publishing end in a process of its
// own.
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Engine/EngineAdapterMessageGlue.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "ZelTest/ServerPublisher.h"
#include "ZonePublisherProcess.h"

// Last: it brings X11, whose macros clash with the names of the headers above.
#include "EngineOnDisplayFixture.h"

namespace {

using Rgb = std::array<int, 3>;

class LiveZonesFullScreenTest : public EngineOnDisplayFixture {
protected:
    void SetUp() override
    {
        // Other programs' servers stay out of the list.
        if (!ZelTest::PrivateSegmentFolder())
            GTEST_SKIP() << "needs a mount namespace of its own";
        EngineOnDisplayFixture::SetUp();
        ASSERT_TRUE(InitPool());
    }
    void TearDown() override
    {
        glue.reset();
        if (adapter)
            adapter->Destroy();
        EngineOnDisplayFixture::TearDown();
    }

    bool ShownInTheMiddle(const Rgb& colour)
    {
        return TickUntil([&] { return Pixel(640, 400) == colour; });
    }

    std::unique_ptr<EngineAdapterMessageGlue> glue;
};

TEST_F(LiveZonesFullScreenTest, TheFullScreenOutputShowsThePublishedZoneOfItsSurface)
{
    EnableDisplay();
    const Qoxuid surface = group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
    const Qoxuid zone = group->GetVirtualScreenOutput(surface)->GetSampling()->GetId();
    Publisher publisher;
    ASSERT_TRUE(publisher.Zone(zone.value));
    ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
    glue = std::make_unique<EngineAdapterMessageGlue>(manager, pool, *adapter);
    glue->Init();
    // Without the editing aids over the surface.
    auto* options = new ThreadMessage_General_Options();
    options->option = ETHM_OPTION_FULLSCREENEDITING;
    options->enabled = false;
    ThreadMessage* message = options;
    ASSERT_FALSE(adapter->PushThreadMessage(message));
    ASSERT_TRUE(Frames(2));
    // The surface sits in the middle of the group, black without a picture.
    EXPECT_EQ(Pixel(640, 400), (Rgb{0, 0, 0}));

    // The application's ticks and the shared memory's connection notice.
    pool.Trigger();
    pool.ipcManagementUpdate(ZonePublisherProcess::Connection(true, publisher.Pid()));
    ASSERT_TRUE(Frames(4));
    // Frames reach the editor once it watches.
    ASSERT_TRUE(publisher.Frame(std::to_string(zone.value), 4, 4, "FF0000", "FF0000"));
    EXPECT_TRUE(ShownInTheMiddle({255, 0, 0}));
    EXPECT_EQ(Pixel(20, 20), (Rgb{0, 0, 0}));
}

} // namespace
