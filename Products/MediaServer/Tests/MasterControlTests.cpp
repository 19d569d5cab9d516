/*
 * Checks the master control's variable table and what is derived from it: the selected layer,
 * soft-edge setup, mask picture, blackout and keystone corners, and also its part in saved
 * preferences and in deciding whether a visual is in use. Tests mostly set raw values by
 * four-character code and read them back through the derived getters. The fixture takes the
 * singleton in SetUp and deletes it in TearDown, so a test begins with default values. Tests that
 * put a media library into the global singleton have to reset it themselves before their local
 * sources go out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "TestVisualSource.h"
#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Services/VisualSources/VisualSource.h"
#include "Model/MasterControl.h"
#include "Model/MediaLibrary.h"
#include "Model/Layer.h"
#include "Model/MediaLibraryFolder.h"
#include "Pointers/ZelSingleton.h"
#include "ProjectTestFixture.h"
#include "System/Observer.h"

namespace fs = std::filesystem;

namespace {

class CountingObserver : public Observer {
public:
    // Public so that a test can set it back to zero after the notification for the construction's
    // own values.
    int count = 0;

protected:
    void Update(Observable*, ObservableData*) override { ++count; }
};

class MasterControlTest : public ProjectTestBase {
protected:
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        master_ = MasterControl::Instance();
    }
    void TearDown() override
    {
        // master_ must point at the live instance here. A test that replaces the singleton has to
        // store the new one, or this would delete the old object a second time.
        delete master_;
        ProjectTestBase::TearDown();
    }

    float Value(const char (&code)[5]) { return master_->FindVariable(MakeFourCharCode(code))->GetValue(); }
    void Set(const char (&code)[5], float value) { master_->FindVariable(MakeFourCharCode(code))->SetValue(value); }

    MasterControl* master_ = nullptr;
};

struct MasterRow {
    const wchar_t* name;
    const char* code;
    float initial;
};

// The rows stand in the order of MasterControl::Parameter, because the test casts the row index to
// that type. A row moved here without the enum fails the name, code and value checks.
constexpr MasterRow kTable[] = {
    {L"MASK", "MASK", 0.0f},
    {L"KEYSTONEX1", "TOLX", 0.0f},
    {L"KEYSTONEY1", "TOLY", 0.0f},
    {L"KEYSTONEX2", "TORX", 0.0f},
    {L"KEYSTONEY2", "TORY", 0.0f},
    {L"KEYSTONEX3", "BOLX", 0.0f},
    {L"KEYSTONEY3", "BOLY", 0.0f},
    {L"KEYSTONEX4", "BORX", 0.0f},
    {L"KEYSTONEY4", "BORY", 0.0f},
    {L"CONTRAST", "CONT", 0.0f},
    {L"BRIGHTNESS", "BRIG", 0.5f},
    {L"SOFTEDGE_WIDTH", "SEWD", 0.0f},
    {L"SOFTEDGE_CURVE", "SECV", 0.5f},
    {L"SOFTEDGE_SETUP", "SEST", 0.0f},
    {L"MASTER_VOLUME", "MVOL", 0.5f},
    {L"MASTER_BLACKOUT", "MBLK", 0.0f},
    {L"LAYER_SELECT", "LSEL", 0.0f},
    {L"STRANDEL_MODE", "STMM", 0.0f},
    {L"MERGER_INTENSITY", "STMI", 1.0f},
};

TEST_F(MasterControlTest, TableHoldsTheNineteenParametersWithTheirCodesAndDefaults)
{
    ASSERT_EQ(master_->GetVariableCount(), 19);
    for (int row = 0; row < 19; ++row) {
        const MasterRow& expected = kTable[row];
        const ControlVariable* variable = master_->GetVariable(static_cast<MasterControl::Parameter>(row));
        ASSERT_NE(variable, nullptr) << row;
        EXPECT_STREQ(variable->GetName(), expected.name) << row;
        // The code's letters in memory order.
        const FourCharCode code = variable->GetCode();
        // The length of 4 is given because the code has no terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&code), 4), expected.code) << row;
        EXPECT_EQ(variable->GetValue(), expected.initial) << row;
        // Compares pointers: the lookup by name must lead to the same object as the lookup by
        // index, not to an equal copy.
        EXPECT_EQ(master_->FindVariableByName(expected.name), variable) << row;
    }
    // Codes are matched with their case, and names in full: MASTER_VOLUME without its underscore
    // is not found.
    EXPECT_EQ(master_->FindVariable(MakeFourCharCode("mvol")), nullptr);
    EXPECT_EQ(master_->FindVariableByName(L"MASTERVOLUME"), nullptr);
    EXPECT_FLOAT_EQ(master_->GetMasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(master_->GetBrightness(), 0.5f);
    EXPECT_FLOAT_EQ(master_->GetContrast(), 0.0f);
}

TEST_F(MasterControlTest, SelectedLayerIsTheMiddleOfItsBand)
{
    ASSERT_TRUE(Project::Instance()->Initialize(12, true, 0, 0));

    // Stores (5 + 0.5) / 12, about 0.458. Read back, 0.458 x 12 is 5.5 and gives layer 5; the half
    // step keeps the value clear of the band's edges, where a small float error could give the
    // neighbouring layer.
    master_->SelectLayer(5);
    EXPECT_FLOAT_EQ(Value("LSEL"), 5.5f / 12.0f);
    EXPECT_EQ(master_->GetSelectedLayer(), 5);

    // 1.0 x 12 would be layer 12, one past the end, so the result is held at the last index, 11.
    Set("LSEL", 1.0f);
    EXPECT_EQ(master_->GetSelectedLayer(), 11);
    Set("LSEL", 0.0f);
    EXPECT_EQ(master_->GetSelectedLayer(), 0);
    // A value beyond the normal range ends at the last layer as well.
    Set("LSEL", 3.0f);
    EXPECT_EQ(master_->GetSelectedLayer(), 11);
}

TEST_F(MasterControlTest, WithoutLayersNoLayerIsSelected)
{
    // This test does not initialise the project, so there is no layer count to divide by. The
    // selection stays 0, and a stored 0.7 also reads as layer 0.
    master_->SelectLayer(3);
    EXPECT_EQ(Value("LSEL"), 0.0f);
    Set("LSEL", 0.7f);
    EXPECT_EQ(master_->GetSelectedLayer(), 0);
}

TEST_F(MasterControlTest, SoftEdgeSetupCyclesThroughThreeLevelsAndOff)
{
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.softEdgeX = 3;
    record.softEdgeY = 2;
    Preferences::Instance()->SetSettings(record);

    struct Step {
        bool on;
        float value;
        int level;
    };
    // The fourth step wraps round: the value returns to 0, no level is set and the call returns
    // false.
    const Step steps[] = {{true, 0.2f, 1}, {true, 0.4f, 2}, {true, 0.6f, 3}, {false, 0.0f, 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(master_->CycleSoftEdgeSetup(), step.on);
        SoftEdgeSettingsRecord settings;
        // Returns the setup value and fills the record as well. Columns and rows come from the
        // preferences set above, and the curve is the table's default; at most one of the three
        // level flags is set.
        EXPECT_FLOAT_EQ(master_->GetSoftEdgeSettings(settings), step.value);
        EXPECT_EQ(settings.setupLevel1, step.level == 1);
        EXPECT_EQ(settings.setupLevel2, step.level == 2);
        EXPECT_EQ(settings.setupLevel3, step.level == 3);
        EXPECT_EQ(settings.columns, 3);
        EXPECT_EQ(settings.rows, 2);
        EXPECT_FLOAT_EQ(settings.curve, 0.5f);
    }
}

TEST_F(MasterControlTest, MaskStepsAndTheirPictures)
{
    struct Case {
        float value;
        int32_t step;
    };
    // 0.0016 x 255 is about 0.41 and still counts as step 0, while exactly 1/255 must give 1 and
    // not fall to 0 through float error.
    for (const Case& c : {Case{0.0f, 0}, Case{0.0016f, 0}, Case{1.0f / 255.0f, 1}, Case{1.0f, 255}}) {
        Set("MASK", c.value);
        EXPECT_EQ(master_->GetMaskIndex(), c.step) << c.value;
    }

    // Loads and releases nothing, and makes SetSlot callable from the test, so that a slot can be
    // filled without files.
    class MaskFolder : public MediaLibraryFolder {
    public:
        MaskFolder()
            : MediaLibraryFolder(L"Masks", 0, true)
        {
        }
        bool Load() override { return true; }
        bool ReleaseSources() override { return true; }
        using MediaLibraryFolder::SetSlot;
    };
    // Lives on the stack and is declared before the library, so it is still alive when the library
    // that points to it is destroyed.
    TestVisualSource mask;
    VisualSource* source = &mask;

    Set("MASK", 1.0f / 255.0f);
    EXPECT_EQ(master_->GetMaskVisual(), nullptr); // no library
    auto library = std::make_shared<MediaLibrary>(nullptr);
    auto folder = std::make_unique<MaskFolder>();
    // The mask step is the slot number: 1/255 selects slot 1, and 2/255 below finds slot 2 empty.
    folder->SetSlot(1, source);
    library->InstallFolder(MasterControl::kMaskFolder, std::move(folder));
    Zel::Singleton<MediaLibrary>::Init(library);

    EXPECT_EQ(master_->GetMaskVisual(), source);
    Set("MASK", 2.0f / 255.0f);
    EXPECT_EQ(master_->GetMaskVisual(), nullptr); // empty slot
    // Step 0 means no mask, whatever the folder holds.
    Set("MASK", 0.0f);
    EXPECT_EQ(master_->GetMaskVisual(), nullptr);
    // The global pointer would otherwise keep the library, and its pointer to the local source,
    // beyond the end of this test.
    Zel::Singleton<MediaLibrary>::instance_.reset();
}

TEST_F(MasterControlTest, BlackoutOnlyAboveHalf)
{
    Set("MBLK", 0.5f);
    EXPECT_FALSE(master_->IsBlackout());
    Set("MBLK", 0.51f);
    EXPECT_TRUE(master_->IsBlackout());
}

TEST_F(MasterControlTest, KeystoneCornersComeTopLeftBottomLeftBottomRightTopRight)
{
    const FourCharCode codes[] = {MakeFourCharCode("TOLX"), MakeFourCharCode("TOLY"), MakeFourCharCode("TORX"),
                                  MakeFourCharCode("TORY"), MakeFourCharCode("BOLX"), MakeFourCharCode("BOLY"),
                                  MakeFourCharCode("BORX"), MakeFourCharCode("BORY")};
    // The eight values differ, from 0.1 for TOLX to 0.8 for BORY, so two swapped corners show up.
    // The codes run top right before bottom left, which is why topRightX is 0.3 and bottomLeftX
    // 0.5.
    float value = 0.1f;
    for (FourCharCode code : codes) {
        master_->FindVariable(code)->SetValue(value);
        // Repeated adding gathers small rounding errors, so the corners are compared with a float
        // tolerance.
        value += 0.1f;
    }

    MasterControl::KeystoneCorners corners{};
    master_->GetKeystoneCorners(corners);

    EXPECT_FLOAT_EQ(corners.topLeftX, 0.1f);
    EXPECT_FLOAT_EQ(corners.topLeftY, 0.2f);
    EXPECT_FLOAT_EQ(corners.bottomLeftX, 0.5f);
    EXPECT_FLOAT_EQ(corners.bottomLeftY, 0.6f);
    EXPECT_FLOAT_EQ(corners.bottomRightX, 0.7f);
    EXPECT_FLOAT_EQ(corners.bottomRightY, 0.8f);
    EXPECT_FLOAT_EQ(corners.topRightX, 0.3f);
    EXPECT_FLOAT_EQ(corners.topRightY, 0.4f);
}

TEST_F(MasterControlTest, ManyChangesBetweenTwoTicksGiveOneNotification)
{
    CountingObserver observer;
    master_->AddObserver(&observer);
    master_->NotifyObservers(); // the construction's own values
    observer.count = 0;

    Set("MVOL", 0.1f);
    Set("MBLK", 1.0f);
    Set("MVOL", 0.2f);
    master_->NotifyObservers();
    // The first call reports the three changes together; this one finds nothing new and must not
    // call the observer again.
    master_->NotifyObservers();

    EXPECT_EQ(observer.count, 1);
    // The observer is a local, while master_ lives on until TearDown, so it has to be taken off
    // here.
    master_->RemoveObserver(&observer);
}

TEST_F(MasterControlTest, ClearedTableFindsNothingAndReadsZero)
{
    master_->ClearVariables();

    EXPECT_EQ(master_->GetVariableCount(), 0);
    EXPECT_EQ(master_->FindVariable(MakeFourCharCode("MVOL")), nullptr);
    EXPECT_EQ(master_->GetVariable(MasterControl::kMasterVolume), nullptr);
    // With no variable to read, the getter falls back to 0 and the cycling below reports off.
    EXPECT_EQ(master_->GetMasterVolume(), 0.0f);
    EXPECT_FALSE(master_->CycleSoftEdgeSetup());
}

TEST_F(MasterControlTest, PreferencesSaveAndLoadTheProjectorGridFiles)
{
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.softEdgeX = 3;
    record.softEdgeY = 2;
    Preferences::Instance()->SetSettings(record);
    // Differs from the default, so the check after loading shows that the flag really came from
    // the file.
    master_->GetCustomSoftEdgeSettings().SetUseCustomSettings(true);

    ASSERT_TRUE(Preferences::Instance()->Save());
    EXPECT_TRUE(fs::exists(library_ / "GeometricSettings.xml"));
    EXPECT_TRUE(fs::exists(library_ / "CustomSoftEdgeSettings.xml"));
    // One output per projector of the 3 x 2 grid.
    EXPECT_EQ(master_->GetGeometricCorrectionSettings().GetOutputCount(), 6);

    // Fresh preferences and master control read them back.
    delete master_;
    // Both singletons go, so nothing kept in memory can pass for loaded data. master_ is then set
    // again because TearDown deletes through it.
    delete Preferences::Instance();
    master_ = MasterControl::Instance();
    // The new preferences must not know the folder yet, or the check after Load would prove
    // nothing.
    ASSERT_NE(Preferences::Instance()->GetLibraryRootFolder(), library_.wstring());
    Preferences::Instance()->Load();
    ASSERT_EQ(Preferences::Instance()->GetLibraryRootFolder(), library_.wstring());

    EXPECT_EQ(master_->GetGeometricCorrectionSettings().GetOutputCount(), 6);
    EXPECT_EQ(master_->GetCustomSoftEdgeSettings().GetOutputCount(), 6);
    EXPECT_TRUE(master_->GetCustomSoftEdgeSettings().GetUseCustomSettings());
}

} // namespace

namespace {

// A folder of the library that holds what the test puts in it.
class InUseFolder final : public MediaLibraryFolder {
public:
    InUseFolder()
        : MediaLibraryFolder(L"007_Clips", 0, false)
    {
    }
    bool Load() override { return true; }
    bool ReleaseSources() override { return true; }
    using MediaLibraryFolder::SetSlot;
};

TEST_F(MasterControlTest, AVisualIsInUseWhenALayerOrTheMasterMaskSelectsIt)
{
    // Two layers, because the test works with the layer at index 1.
    ASSERT_TRUE(Project::Instance()->Initialize(2, false, 0, 0));
    TestVisualSource clip;
    auto library = std::make_shared<MediaLibrary>(nullptr);
    auto clips = std::make_unique<InUseFolder>();
    clips->SetSlot(3, &clip);
    auto masks = std::make_unique<InUseFolder>();
    // The same source stands in both folders, so the answers below can only depend on the selected
    // folder and slot, not on the source object.
    masks->SetSlot(2, &clip);
    library->InstallFolder(7, std::move(clips));
    library->InstallFolder(MasterControl::kMaskFolder, std::move(masks));
    Zel::Singleton<MediaLibrary>::Init(library);

    Layer* layer = Project::Instance()->GetLayer(1);
    // Folder and slot are stored as 255ths: folder 7 becomes 7/255, about 0.027.
    const auto select = [layer](int folder, int slot) {
        layer->GetVariable(Layer::kVisualLibrary).SetValue(static_cast<float>(folder) / 255.0f);
        layer->GetVariable(Layer::kVisualFile).SetValue(static_cast<float>(slot) / 255.0f);
    };
    layer->SetTransparency(0.0f);
    select(7, 3);
    // Selected by a transparent layer: still in use.
    EXPECT_TRUE(MediaLibrary::IsVisualInUse(7, 3));
    select(7, 4);
    // An empty slot and slot 0 are never in use.
    EXPECT_FALSE(MediaLibrary::IsVisualInUse(7, 4));
    select(7, 0);
    EXPECT_FALSE(MediaLibrary::IsVisualInUse(7, 0));
    // The layer has moved on to slot 0, so the clip it selected before is free again.
    EXPECT_FALSE(MediaLibrary::IsVisualInUse(7, 3));
    EXPECT_FALSE(MediaLibrary::IsVisualInUse(8, 3));

    // Masks follow the master's mask, not the layers.
    select(MasterControl::kMaskFolder, 2);
    // The layer now selects slot 2 of the mask folder, but the master mask stands at 1, so slot 2
    // does not count as in use until the mask moves to 2/255.
    Set("MASK", 1.0f / 255.0f);
    EXPECT_FALSE(MediaLibrary::IsVisualInUse(MasterControl::kMaskFolder, 2));
    Set("MASK", 2.0f / 255.0f);
    EXPECT_TRUE(MediaLibrary::IsVisualInUse(MasterControl::kMaskFolder, 2));
    Zel::Singleton<MediaLibrary>::instance_.reset();
}

} // namespace
