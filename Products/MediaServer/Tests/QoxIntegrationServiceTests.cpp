#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Engine/QoxIntegrationService.h"
#include "FakeQoxIntegration.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"
#include "System/Observer.h"

namespace fs = std::filesystem;

namespace {

class KindRecorder : public Observer {
public:
    std::vector<int32_t> kinds;

protected:
    void Update(Observable*, ObservableData* data) override
    {
        kinds.push_back(static_cast<QoxIntegrationService::ZoneNotifier::Data*>(data)->GetKind());
    }
};

class QoxIntegrationServiceTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        fs::create_directories(library_ / "Mirovane");
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = library_.wstring();
        record.displayOutputMode = 1;
        Preferences::Instance()->SetSettings(record);
        FakeQoxIntegration::Reset();
    }
    void TearDown() override
    {
        link_.reset();
        delete Preferences::Instance();
        EXPECT_EQ(FakeQoxIntegration::Seen().liveObjects, 0);
        ModelServicesTest::TearDown();
    }

    int16_t Start()
    {
        bool flags[3] = {};
        return link_->Init(Zel::Singleton<Zel::Log>::instance_, Zel::Singleton<Zel::StringService>::instance_,
                           nullptr, nullptr, 640, 480, &flags[0], &flags[1], &flags[2]);
    }

    fs::path library_ = dir_.path() / "Library";
    fs::path mapping_ = library_ / "Mirovane" / "Mapping.xml";
    std::unique_ptr<QoxIntegrationJyrService> link_ =
        std::make_unique<QoxIntegrationJyrService>(FakeQoxIntegration::Entry);
};

TEST_F(QoxIntegrationServiceTest, VideoMappingModeLoadsTheMappingOnceUntilTheFileChanges)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(mapping_, "<Mapping/>"));
    KindRecorder recorder;
    link_->GetZoneNotifier().AddObserver(&recorder);

    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(link_->GetMode(), 1);
    EXPECT_TRUE(link_->HasMapping());
    EXPECT_EQ(link_->GetLinkState(), QoxIntegrationService::kLinkFile);
    EXPECT_EQ(FakeQoxIntegration::Seen().lastMappingPath, mapping_.string());
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{2, 1}));

    EXPECT_TRUE(link_->LoadMapping());
    EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 1);
    EXPECT_EQ(recorder.kinds.size(), 2u);

    fs::last_write_time(mapping_, fs::last_write_time(mapping_) + std::chrono::seconds(5));
    EXPECT_TRUE(link_->LoadMapping());
    EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 2);
    EXPECT_EQ(recorder.kinds.size(), 4u);

    // Leaving video-mapping mode lets go of the mapping.
    link_->SetMode(0);
    EXPECT_FALSE(link_->HasMapping());
    link_->GetZoneNotifier().RemoveObserver(&recorder);
}

TEST_F(QoxIntegrationServiceTest, AMappingTheLibraryRefusesIsLoggedAndSendsNothing)
{
    FakeQoxIntegration::Reset({.mappingResult = -5});
    KindRecorder recorder;
    link_->GetZoneNotifier().AddObserver(&recorder);

    ASSERT_EQ(Start(), 0);

    EXPECT_FALSE(link_->HasMapping());
    EXPECT_TRUE(recorder.kinds.empty());
    EXPECT_NE(LogText().find("QoxIntegrationService:: Failed to load Qox Mapping file: " + mapping_.string()),
              std::string::npos);
    link_->GetZoneNotifier().RemoveObserver(&recorder);
}

TEST_F(QoxIntegrationServiceTest, GraphicsFailuresPassThroughWithoutTheFatalLine)
{
    for (const int32_t result : {-201, -200}) {
        FakeQoxIntegration::Reset({.result = result});
        EXPECT_EQ(Start(), result);
        EXPECT_FALSE(link_->HasService());
    }
    EXPECT_EQ(LogText().find("FATAL ERROR"), std::string::npos);
}

} // namespace
