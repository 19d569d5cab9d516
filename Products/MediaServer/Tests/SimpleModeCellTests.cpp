#include <gtest/gtest.h>

#include "Model/FourCharCode.h"
#include "Model/SimpleModeCell.h"
#include "System/Observer.h"

namespace {

float Dmx(int value)
{
    return static_cast<float>(value) / 255.0f;
}

TEST(SimpleModeCell, StartsWithTheDefaultsOfItsTable)
{
    const SimpleModeCell cell(4, 17);
    EXPECT_EQ(cell.GetPatchId(), 4);
    EXPECT_EQ(cell.GetCellIndex(), 17);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("PRIO")), 1.0f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("TSPM")), 0.001f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MSKW")), 0.2f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MSPD")), 0.25f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("MLPE")), 1.0f);
    // No default: left at zero.
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("EFCT")), 0.0f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("OUTP")), 0.0f);
}

TEST(SimpleModeCell, CodesAddressTheTableAndOthersReadZero)
{
    SimpleModeCell cell(0, 0);
    EXPECT_EQ(SimpleModeCell::IndexFromCode(MakeFourCharCode("VFIl")), SimpleModeCell::kVisualFile);
    EXPECT_EQ(SimpleModeCell::IndexFromCode(MakeFourCharCode("LPRV")), SimpleModeCell::kLyricsNext);
    EXPECT_EQ(SimpleModeCell::GetParameterName(MakeFourCharCode("LNXT")), L"LYRICSPREVIOUS");
    EXPECT_EQ(SimpleModeCell::IndexFromCode(MakeFourCharCode("VFIL")), SimpleModeCell::kParameterCount);

    cell.SetParameterByCode(MakeFourCharCode("XXXX"), 0.7f);
    EXPECT_EQ(cell.GetParameterByCode(MakeFourCharCode("XXXX")), 0.0f);
    cell.SetParameterByCode(MakeFourCharCode("TRSP"), 0.5f);
    cell.SetParameterByCode(MakeFourCharCode("FTPM"), 0.5f);
    EXPECT_EQ(cell.GetEffectiveTransparency(), 0.25f);
}

class CountingObserver : public Observer {
public:
    int calls = 0;

protected:
    void Update(Observable* /*source*/, ObservableData* /*data*/) override { ++calls; }
};

TEST(SimpleModeCell, OnlyADifferentValueMarksTheCell)
{
    SimpleModeCell cell(0, 0);
    CountingObserver observer;
    cell.AddObserver(&observer);
    cell.NotifyIfChanged();
    const int afterDefaults = observer.calls;

    cell.SetParameter(SimpleModeCell::kSizeX, cell.GetParameter(SimpleModeCell::kSizeX));
    cell.NotifyIfChanged();
    EXPECT_EQ(observer.calls, afterDefaults);

    cell.SetParameter(SimpleModeCell::kSizeX, 0.3f);
    cell.NotifyIfChanged();
    EXPECT_EQ(observer.calls, afterDefaults + 1);
    cell.RemoveObserver(&observer);
}

TEST(SimpleModeCell, ModesComeFromTheRoundedStep)
{
    struct ModeCase {
        SimpleModeCell::Parameter parameter;
        float value;
        int mode;
    };
    const ModeCase cases[] = {
        {SimpleModeCell::kCopyMode, Dmx(31), 0},      {SimpleModeCell::kCopyMode, Dmx(32), 3},
        // 31.6 rounds to step 32.
        {SimpleModeCell::kCopyMode, 31.6f / 255.0f, 3}, {SimpleModeCell::kCopyMode, Dmx(191), 13},
        {SimpleModeCell::kCopyMode, Dmx(192), 0},     {SimpleModeCell::kMaskType, Dmx(176), 0},
        {SimpleModeCell::kMaskType, Dmx(144), 4},     {SimpleModeCell::kShape, Dmx(80), 2},
        {SimpleModeCell::kShape, Dmx(112), 0},        {SimpleModeCell::kMovieLoopMode, Dmx(226), 9},
        {SimpleModeCell::kMovieLoopMode, Dmx(72), 1}, {SimpleModeCell::kMovieLoopMode, Dmx(236), 0},
    };
    SimpleModeCell cell(0, 0);
    for (const ModeCase& entry : cases) {
        cell.SetParameter(entry.parameter, entry.value);
        int mode = -1;
        switch (entry.parameter) {
        case SimpleModeCell::kCopyMode:
            mode = cell.GetCopyMode();
            break;
        case SimpleModeCell::kMaskType:
            mode = cell.GetMaskType();
            break;
        case SimpleModeCell::kShape:
            mode = cell.GetShape();
            break;
        default:
            mode = cell.GetMovieLoopMode();
            break;
        }
        EXPECT_EQ(mode, entry.mode) << entry.parameter << " " << entry.value * 255.0f;
    }
}

} // namespace
