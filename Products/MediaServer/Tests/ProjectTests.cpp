/*
 * Follows the project through start-up, ticks and shutdown, and through the ways a start can fail.
 * The tests drive the singleton from ProjectTestBase and look at what it holds afterwards, at what
 * the fake integration library saw, and at the messages, web pages and log lines that came out.
 * Start failures run as one parameterised test over a table, where each row describes how the fake
 * behaves and what the user is told. Fixture files have to be in place before Initialize, which
 * reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Model/FixtureList.h"
#include "Model/Layer.h"
#include "ProjectTestFixture.h"
#include "System/Observer.h"

namespace fs = std::filesystem;

namespace {

// Counts matches that do not overlap. The search moves on by the length of part, so part must not
// be empty.
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Keeps the sources in the order of their notifications, repeats included, so both order and
// number can be compared. The pointers are not owned.
class SourceRecorder : public Observer {
public:
    std::vector<Observable*> sources;

protected:
    void Update(Observable* source, ObservableData*) override { sources.push_back(source); }
};

class ProjectTest : public ProjectTestBase {
protected:
    Project& project() { return *Project::Instance(); }
    // Update takes the time by address, so it needs an object that can be pointed to.
    const double now_ = 12.5;
};

TEST_F(ProjectTest, StartUpHoldsItsLayersInPlaceWithEverythingElseStarted)
{
    // The second argument comes back as UsesFixtureEffects on the layers; the next test passes
    // false and expects the opposite.
    ASSERT_TRUE(project().Initialize(Project::kMaxLayers, true, 10, 20));

    ASSERT_EQ(project().GetLayerCount(), 36);
    Layer* first = project().GetLayer(0);
    for (int32_t i = 0; i < 36; ++i) {
        EXPECT_TRUE(project().GetLayer(i)->UsesFixtureEffects()) << i;
    }
    EXPECT_EQ(project().GetLayer(36), nullptr);
    project().Update(&now_);
    // Callers may hold on to layer pointers: a tick does not replace the objects.
    EXPECT_EQ(project().GetLayer(0), first);

    ASSERT_NE(project().GetMasterFixtures(), nullptr);
    ASSERT_NE(project().GetLayerFixtures(), nullptr);
    EXPECT_TRUE(project().GetMasterFixtures()->GetFixtures().empty());
    EXPECT_TRUE(project().GetLayerFixtures()->GetFixtures().empty());

    ASSERT_NE(project().GetRenderLayerManager(), nullptr);
    const RenderLayer* all = RenderLayerManagerService::Instance()->GetSlot(0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetId(), RenderLayer::kAllOutputsId);

    // The service and the project's link must be the same object, not two connections; the single
    // entry call below confirms it.
    EXPECT_EQ(QoxIntegrationService::Get(), project().GetIntegrationLink().get());
    EXPECT_EQ(FakeQoxIntegration::Seen().entryCalls, 1);
    EXPECT_EQ(FakeQoxIntegration::Seen().resourcePath, Path(L"res:").GetPath());
    EXPECT_TRUE(FakeQoxIntegration::Seen().hadLog);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ProjectTest, EveryTickTellsTheObserversOfChangedLayersOnceInLayerOrder)
{
    ASSERT_TRUE(project().Initialize(4, false, 0, 0));
    SourceRecorder recorder;
    // The array skips layer 1, so its entries 0, 1 and 2 are the project's layers 0, 2 and 3.
    Layer* layers[] = {project().GetLayer(0), project().GetLayer(2), project().GetLayer(3)};
    for (Layer* layer : layers) {
        layer->AddObserver(&recorder);
        EXPECT_FALSE(layer->UsesFixtureEffects());
    }

    // The changes come in the order layer 3, layer 0, layer 3. Update reports layer 0 and then
    // layer 3, once each, so neither the order nor the number of changes shows through.
    layers[2]->SetTransparency(0.25f);
    layers[0]->SetTransparency(0.5f);
    layers[2]->SetTransparency(0.75f);
    project().Update(&now_);
    EXPECT_EQ(recorder.sources, (std::vector<Observable*>{layers[0], layers[2]}));

    // The first tick used up the changes, so a second one adds nothing to the two entries.
    project().Update(&now_);
    EXPECT_EQ(recorder.sources.size(), 2u);

    layers[1]->SetTransparency(1.0f);
    project().Update(&now_);
    EXPECT_EQ(recorder.sources, (std::vector<Observable*>{layers[0], layers[2], layers[1]}));

    // The recorder is a local object and the layers live until TearDown, so it must be removed
    // before it goes out of scope.
    for (Layer* layer : layers) {
        layer->RemoveObserver(&recorder);
    }
}

TEST_F(ProjectTest, UpdateBeforeStartAndShutdownTwiceFindNothing)
{
    project().Update(&now_);
    EXPECT_EQ(project().GetLayerCount(), 0);
    // The integration library is entered by Initialize, not by creating the project or by ticking
    // it.
    EXPECT_EQ(FakeQoxIntegration::Seen().entryCalls, 0);

    ASSERT_TRUE(project().Initialize(2, true, 0, 0));
    project().Shutdown();
    project().Shutdown();

    EXPECT_EQ(project().GetLayerCount(), 0);
    EXPECT_EQ(project().GetMasterFixtures(), nullptr);
    EXPECT_EQ(project().GetLayerFixtures(), nullptr);
    EXPECT_EQ(project().GetRenderLayerManager(), nullptr);
    EXPECT_EQ(project().GetIntegrationLink(), nullptr);
    // After a shutdown, a tick must again cope with a project that holds nothing.
    project().Update(&now_);
}

TEST_F(ProjectTest, ResourceFixturesComeFirstAndBrokenFilesAreLeftOut)
{
    const fs::path data = DataFile("Fixtures");
    fs::create_directories(res_ / "JyrFixtures" / "Layer");
    fs::create_directories(res_ / "JyrFixtures" / "Master");
    fs::create_directories(userres_ / "JyrFixtures" / "Layer");
    fs::copy_file(data / "Builtin" / "layer-full.xml", res_ / "JyrFixtures" / "Layer" / "layer-full.xml");
    fs::copy_file(data / "Builtin" / "master-full.xml", res_ / "JyrFixtures" / "Master" / "master-full.xml");
    fs::copy_file(data / "User" / "my-layer.xml", userres_ / "JyrFixtures" / "Layer" / "my-layer.xml");
    // Two of the three layer files can be read. The broken one must neither take a place in the
    // list nor make Initialize fail.
    fs::copy_file(data / "Builtin" / "broken.xml", userres_ / "JyrFixtures" / "Layer" / "broken.xml");

    ASSERT_TRUE(project().Initialize(1, true, 0, 0));

    const auto& layerFixtures = project().GetLayerFixtures()->GetFixtures();
    ASSERT_EQ(layerFixtures.size(), 2u);
    // The list keeps the files of "res:" ahead of those of "userres:".
    EXPECT_EQ(layerFixtures[0].GetGuid(), L"{11-LAYER}");
    EXPECT_EQ(layerFixtures[1].GetGuid(), L"{USER-LAYER}");
    ASSERT_EQ(project().GetMasterFixtures()->GetFixtures().size(), 1u);
    EXPECT_EQ(project().GetMasterFixtures()->GetFixtures()[0].GetName(), L"Master Full 1.0");
}

TEST_F(ProjectTest, TheThirtySeventhLayerFails)
{
    EXPECT_ANY_THROW(project().Initialize(Project::kMaxLayers + 1, true, 0, 0));
    // The 36 layers made before the exception stay in the project, and TearDown removes them with
    // it.
    EXPECT_EQ(project().GetLayerCount(), 36);
}

// One way for the link to fail. When linked is false the host gets no entry at all, and fatal
// tells whether the two log lines about the failed service are expected.
struct LinkFailure {
    const char* what;
    FakeQoxIntegration::Behaviour behaviour;
    bool linked;
    const wchar_t* message;
    bool opensPage;
    bool fatal;
};

class ProjectLinkFailureTest : public ProjectTest, public testing::WithParamInterface<LinkFailure> {};

TEST_P(ProjectLinkFailureTest, TellsTheUserAndStopsTheStart)
{
    const LinkFailure& failure = GetParam();
    // SetUp has already installed a working fake, so both its behaviour and the host are replaced
    // before the start.
    FakeQoxIntegration::Reset(failure.behaviour);
    UseHost(failure.linked ? FakeQoxIntegration::Entry : nullptr);

    EXPECT_FALSE(project().Initialize(36, true, 0, 0));

    EXPECT_EQ(messages_, std::vector<std::wstring>{failure.message});
    EXPECT_EQ(pages_.size(), failure.opensPage ? 1u : 0u);
    // The link is made before layers, render layers and fixtures, so a failure leaves none of them
    // behind.
    EXPECT_EQ(project().GetLayerCount(), 0);
    EXPECT_EQ(project().GetRenderLayerManager(), nullptr);
    EXPECT_EQ(project().GetMasterFixtures(), nullptr);
    const std::string log = LogText();
    const int fatalLines = failure.fatal ? 1 : 0;
    EXPECT_EQ(CountOf(log, "Project: Failed to initialize Integration Service!"), fatalLines) << log;
    EXPECT_EQ(CountOf(log, "QoxIntegrationService:: FATAL ERROR: Failed to initalize Qox Integration service!"),
              fatalLines)
        << log;
}

constexpr const wchar_t* kFatal = L"Fatal error. Closing the application now";

// The first three rows share the code -201 and are told apart by the flags after it: each
// combination leads to its own message, and only the one with all flags false opens a page. In "no
// service" the code is 0, yet the start still fails as fatal. "not linked" keeps the default
// behaviour, since the fake is not reached.
INSTANTIATE_TEST_SUITE_P(
    Results, ProjectLinkFailureTest,
    testing::Values(
        LinkFailure{"switchable", {-201, true, true, false}, true,
                    L"Invalid graphic driver. Looks like you run on a laptop with switchable graphics and the extra "
                    L"graphic card is not used.",
                    false, false},
        LinkFailure{"driver", {-201, true, false, true}, true,
                    L"Invalid graphic driver. Install proper driver for your system. Closing Pravion now", false,
                    false},
        LinkFailure{"runtime", {-201, false, false, false}, true,
                    L"Invalid DirectX 9. Pravion is opening the webpage for downloading DirectX 9. Closing Pravion "
                    L"now.",
                    true, false},
        LinkFailure{"load", {-200, true, false, false}, true,
                    L"Failed to load DirectX 9. Pravion is opening the webpage for downloading DirectX 9. Closing "
                    L"Pravion now",
                    true, false},
        LinkFailure{"other", {-3, true, false, false}, true, kFatal, false, true},
        LinkFailure{"no service", {0, false, false, false}, true, kFatal, false, true},
        LinkFailure{"not linked", {}, false, kFatal, false, true}),
    [](const testing::TestParamInfo<LinkFailure>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "no service"
        // becomes "no_service". The names must also differ from each other.
        std::string name = info.param.what;
        for (char& c : name) {
            if (c == ' ') {
                c = '_';
            }
        }
        return name;
    });

} // namespace
