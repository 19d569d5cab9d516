/*
 * Pins down how a Layer keeps its parameters as normalised floats and turns them into modes,
 * indexes, geometry and visuals. Tests store a raw value through Set and check either the
 * converted result or, after a setter, the raw value through Get. Most expectations are written in
 * DMX steps, which Dmx maps to n / 255. Later tests fill the media, effect and transition
 * libraries that the layer looks things up in, then copy whole cells into the layer and watch its
 * change notifications. The layer belongs to the fixture, so each test starts with a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestVisualSource.h"
#include "EffectTestSupport.h"
#include "Services/VisualSources/VisualSource.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
#include "Model/MediaLibrary.h"
#include "Model/SimpleModeCell.h"

namespace {

// Packs four characters with the first in the lowest byte, so "RED_" becomes 0x5F444552. The text
// must hold at least four characters.
FourCharCode Code(const std::string& text)
{
    // Going through unsigned char keeps a character above 127 from spreading its sign into the
    // higher bytes.
    return static_cast<FourCharCode>(static_cast<unsigned char>(text[0])) |
           static_cast<FourCharCode>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<FourCharCode>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<FourCharCode>(static_cast<unsigned char>(text[3])) << 24;
}

// Does not clamp: steps above 255 give values above 1, which the output test relies on.
float Dmx(int value)
{
    return static_cast<float>(value) / 255.0f;
}

class LayerTest : public ShowModelTest {
protected:
    void Set(Layer::Parameter row, float value) { layer_.GetVariable(row).SetValue(value); }
    float Get(Layer::Parameter row) const { return layer_.GetVariable(row).GetValue(); }

    Layer layer_{false};
};

struct TableRow {
    const wchar_t* name;
    const char* code;
};

TEST_F(LayerTest, HoldsTheSixtyEightParametersInTableOrder)
{
    // The position in this table is the numeric value of Layer::Parameter, so inserting or moving
    // a parameter shifts the rows after it.
    const TableRow table[] = {
        {L"TRANSPARENCY", "TRSP"},     {L"COPYMODE", "CPMD"},         {L"TRANSITION", "TRST"},
        {L"EFFECTLIBRARY", "FLIB"},    {L"EFFECT", "EFCT"},           {L"FXPARAM1", "FXP1"},
        {L"FXPARAM2", "FXP2"},         {L"FXPARAM3", "FXP3"},         {L"FXPARAM4", "FXP4"},
        {L"POSITIONX", "POSX"},        {L"POSITIONY", "POSY"},        {L"POSITIONZ", "POSZ"},
        {L"ROTATIONX", "ROTX"},        {L"ROTATIONY", "ROTY"},        {L"ROTATIONZ", "ROTZ"},
        {L"ROTATIONXMODE", "RTMX"},    {L"ROTATIONYMODE", "RTMY"},    {L"ROTATIONZMODE", "RTMZ"},
        {L"SIZEX", "SIZX"},            {L"SIZEY", "SIZY"},            {L"RED", "RED_"},
        {L"GREEN", "GREN"},            {L"BLUE", "BLUE"},             {L"HUE", "HUE_"},
        {L"SATURATION", "SATU"},       {L"VALUE", "VALU"},            {L"BRIGHTNESS", "BRTS"},
        {L"CONTRAST", "CNTT"},         {L"ASPECTRATIO", "ASPR"},      {L"SOUNDVOLUME", "SVOL"},
        {L"SOUNDPAN", "SPAN"},         {L"CROPPINGPOINT1X", "CP1X"},  {L"CROPPINGPOINT1Y", "CP1Y"},
        {L"CROPPINGPOINT2X", "CP2X"},  {L"CROPPINGPOINT2Y", "CP2Y"},  {L"CROPPINGPOINT3X", "CP3X"},
        {L"CROPPINGPOINT3Y", "CP3Y"},  {L"CROPPINGPOINT4X", "CP4X"},  {L"CROPPINGPOINT4Y", "CP4Y"},
        {L"CROPPINGSOFTNESS", "CSOF"}, {L"MASKTYPE", "MSKT"},         {L"MASKCENTER", "MSKC"},
        {L"MASKWIDTH", "MSKW"},        {L"MASKSMOOTH", "MSKS"},       {L"VISUALLIBRARY", "VLIB"},
        {L"VISUALFILE", "VFIl"},       {L"MOVIESPEED", "MSPD"},       {L"MOVIELOOPMODE", "MLPM"},
        {L"MOVIESTARTPOINT", "MSTP"},  {L"MOVIELOOPBEGIN", "MLPB"},   {L"MOVIELOOPEND", "MLPE"},
        {L"MOVIEPLAYPAUSE", "MPPE"},   {L"SHAPE", "SHAP"},            {L"TILING", "TILE"},
        {L"KEYSTONEMODE", "KTMO"},     {L"KEYSTONEX1", "KTX1"},       {L"KEYSTONEX2", "KTX2"},
        {L"KEYSTONEX3", "KTX3"},       {L"KEYSTONEX4", "KTX4"},       {L"KEYSTONEY1", "KTY1"},
        {L"KEYSTONEY2", "KTY2"},       {L"KEYSTONEY3", "KTY3"},       {L"KEYSTONEY4", "KTY4"},
        {L"TEXT", "TEXT"},             {L"OUTPUT", "OUTP"},           {L"LYRICSNEXT", "LPRV"},
        {L"LYRICSPREVIOUS", "LNXT"},   {L"LYRICSRESET", "LRST"},
    };
    // Both counts are asserted first, because the loop indexes the table and the layer with the
    // same 68 rows.
    ASSERT_EQ(std::size(table), 68U);
    ASSERT_EQ(layer_.GetVariableCount(), 68);
    for (int row = 0; row < 68; ++row) {
        const ControlVariable& variable = layer_.GetVariable(static_cast<Layer::Parameter>(row));
        EXPECT_STREQ(variable.GetName(), table[row].name) << row;
        EXPECT_EQ(variable.GetCode(), Code(table[row].code)) << row;
        EXPECT_EQ(variable.GetValue(), 0.0f) << row;
        // Compares addresses, not contents: a code or name used twice would lead one of the two
        // rows to the wrong variable.
        EXPECT_EQ(layer_.FindVariable(Code(table[row].code)), &variable) << row;
        EXPECT_EQ(layer_.FindVariableByName(table[row].name), &variable) << row;
    }
}

TEST_F(LayerTest, LookupsGoByWholeCodeAndWholeName)
{
    EXPECT_STREQ(layer_.FindVariable(Code("LNXT"))->GetName(), L"LYRICSPREVIOUS");
    // The stored code is "VFIl" with a small l, so a difference in case alone makes the lookup
    // fail.
    EXPECT_EQ(layer_.FindVariable(Code("VFIL")), nullptr);
    EXPECT_EQ(layer_.FindVariable(Code("red_")), nullptr);
    EXPECT_EQ(layer_.FindVariableByName(L"TRANSPARENC"), nullptr);
    EXPECT_EQ(layer_.FindVariableByName(L"transparency"), nullptr);
    // The view covers just "TEXT" and an S follows it in memory, so the lookup has to respect the
    // length and not read on to the terminator.
    EXPECT_EQ(layer_.FindVariableByName(std::wstring_view(L"TEXTS", 4)), &layer_.GetVariable(Layer::kText));
}

struct BandCase {
    int low;  // DMX range, inclusive
    int high;
    int mode;
};

// Pairs a getter with the parameter it reads; the member pointer lets one loop drive all getters,
// and the name serves the failure message.
struct BandTable {
    const char* getter;
    Layer::Parameter row;
    int (Layer::*read)() const noexcept;
    std::vector<BandCase> bands;
};

TEST_F(LayerTest, ModesAreReadFromBandsOfDmxSteps)
{
    // The bands of each table cover 0..255 without a gap. Mode numbers do not rise with the DMX
    // value: for the copy mode, step 70 gives 4 and step 100 gives 2. The top band falls back to
    // mode 0, except for the aspect ratio, where it stays 5.
    const BandTable tables[] = {
        {"GetCopyMode", Layer::kCopyMode, &Layer::GetCopyMode,
         {{0, 31, 0}, {32, 63, 3}, {64, 95, 4}, {96, 127, 2}, {128, 159, 12}, {160, 191, 13}, {192, 255, 0}}},
        {"GetAspectRatio", Layer::kAspectRatio, &Layer::GetAspectRatio,
         {{0, 31, 0}, {32, 63, 1}, {64, 95, 2}, {96, 127, 3}, {128, 159, 4}, {160, 255, 5}}},
        {"GetMaskType", Layer::kMaskType, &Layer::GetMaskType,
         {{0, 31, 0}, {32, 63, 1}, {64, 95, 2}, {96, 127, 3}, {128, 159, 4}, {160, 255, 0}}},
        {"GetShape", Layer::kShape, &Layer::GetShape, {{0, 31, 0}, {32, 63, 1}, {64, 95, 2}, {96, 255, 0}}},
        {"GetMovieLoopMode", Layer::kMovieLoopMode, &Layer::GetMovieLoopMode,
         {{0, 31, 0},
          {32, 63, 3},
          {64, 79, 1},
          {80, 95, 2},
          {96, 111, 4},
          {112, 127, 5},
          {128, 159, 6},
          {160, 191, 7},
          {192, 223, 8},
          {224, 227, 9},
          {228, 231, 10},
          {232, 235, 11},
          {236, 255, 0}}},
    };
    for (const BandTable& table : tables) {
        for (const BandCase& band : table.bands) {
            // Trying each step, not just one per band, catches a border that is off by one, such
            // as 95 giving copy mode 4 and 96 giving 2.
            for (int dmx = band.low; dmx <= band.high; ++dmx) {
                Set(table.row, Dmx(dmx));
                EXPECT_EQ((layer_.*table.read)(), band.mode) << table.getter << " at DMX " << dmx;
            }
        }
    }
}

struct SetterCase {
    int mode;
    int storedDmx; // -1: ignored, the value stays
    int readBack;
};

// The stored step is half the band's width above its low end: 32..63 gives 48, 64..79 gives 72 and
// 224..227 gives 226. A value in the middle is far from the borders, so float rounding cannot push
// it into the next band.
TEST_F(LayerTest, ModeSettersStoreTheMiddleOfTheModesBand)
{
    struct SetterTable {
        const char* setter;
        Layer::Parameter row;
        void (Layer::*write)(int32_t);
        int (Layer::*read)() const noexcept;
        std::vector<SetterCase> cases;
    };
    // Some modes are stored but read back as 0, because the getter has no mode of its own in that
    // band: mask type 5 goes to step 176, and shapes 3 to 5 go to 112, 144 and 176.
    const SetterTable tables[] = {
        {"SetCopyMode", Layer::kCopyMode, &Layer::SetCopyMode, &Layer::GetCopyMode,
         {{0, 16, 0}, {3, 48, 3}, {4, 80, 4}, {2, 112, 2}, {12, 144, 12}, {13, 176, 13}, {1, -1, 0}, {5, -1, 0}}},
        {"SetMaskType", Layer::kMaskType, &Layer::SetMaskType, &Layer::GetMaskType,
         {{0, 16, 0}, {1, 48, 1}, {2, 80, 2}, {3, 112, 3}, {4, 144, 4}, {5, 176, 0}, {6, -1, 0}, {-1, -1, 0}}},
        {"SetShape", Layer::kShape, &Layer::SetShape, &Layer::GetShape,
         {{0, 16, 0}, {1, 48, 1}, {2, 80, 2}, {3, 112, 0}, {4, 144, 0}, {5, 176, 0}, {6, -1, 0}}},
        {"SetMovieLoopMode", Layer::kMovieLoopMode, &Layer::SetMovieLoopMode, &Layer::GetMovieLoopMode,
         {{0, 16, 0},
          {1, 72, 1},
          {2, 88, 2},
          {3, 48, 3},
          {4, 104, 4},
          {5, 120, 5},
          {6, 144, 6},
          {7, 176, 7},
          {8, 208, 8},
          {9, 226, 9},
          {10, 230, 10},
          {11, 234, 11},
          {12, -1, 0}}},
    };
    // Step 250 reads as mode 0 in all four tables and is no band's centre, so a setter that
    // ignores its argument can be told from one that stores mode 0 at step 16.
    const float untouched = Dmx(250);
    for (const SetterTable& table : tables) {
        for (const SetterCase& entry : table.cases) {
            Set(table.row, untouched);
            (layer_.*table.write)(entry.mode);
            const float expected = entry.storedDmx < 0 ? untouched : Dmx(entry.storedDmx);
            // Exact comparison: the setter has to produce the same float as n / 255, not merely a
            // value within the band.
            EXPECT_EQ(Get(table.row), expected) << table.setter << " " << entry.mode;
            EXPECT_EQ((layer_.*table.read)(), entry.readBack) << table.setter << " " << entry.mode;
        }
    }
}

TEST_F(LayerTest, StepsOfTheIndexParameters)
{
    struct StepCase {
        Layer::Parameter row;
        int (Layer::*read)() const noexcept;
        float value;
        int step;
    };
    // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 gives 127. Whole steps must still
    // survive the trip through float, so 239 / 255 comes back as 239.
    const StepCase cases[] = {
        {Layer::kVisualFile, &Layer::GetVisualFileIndex, 0.5f, 127},
        {Layer::kVisualFile, &Layer::GetVisualFileIndex, 1.0f, 255},
        {Layer::kVisualFile, &Layer::GetVisualFileIndex, 0.0f, 0},
        {Layer::kVisualFile, &Layer::GetVisualFileIndex, Dmx(12), 12},
        {Layer::kVisualLibrary, &Layer::GetVisualLibraryIndex, Dmx(239), 239},
        {Layer::kEffectLibrary, &Layer::GetEffectLibraryIndex, Dmx(7), 7},
        {Layer::kEffect, &Layer::GetEffectIndex, Dmx(200), 200},
        {Layer::kEffect, &Layer::GetEffectIndex, 0.5f, 127},
        {Layer::kText, &Layer::GetTextIndex, Dmx(42), 42},
        {Layer::kText, &Layer::GetTextIndex, 1.0f, 255},
        // Stubs pass values outside 0..1 on; the text library has 256 entries.
        {Layer::kText, &Layer::GetTextIndex, 1.5f, 255},
        {Layer::kText, &Layer::GetTextIndex, -0.5f, 0},
    };
    for (const StepCase& entry : cases) {
        Set(entry.row, entry.value);
        EXPECT_EQ((layer_.*entry.read)(), entry.step) << entry.row << " " << entry.value;
    }
}

TEST_F(LayerTest, OutputIsTheLowByteOfItsStep)
{
    Set(Layer::kOutput, 1.0f);
    EXPECT_EQ(layer_.GetOutput(), 255);
    layer_.SetOutput(7);
    // The setter stores the plain step 7 / 255, with no band centre as the modes have.
    EXPECT_EQ(Get(Layer::kOutput), Dmx(7));
    EXPECT_EQ(layer_.GetOutput(), 7);
    // Beyond the normalised range the step wraps.
    Set(Layer::kOutput, Dmx(256 + 3));
    // Step 259 keeps its low byte, 259 - 256 = 3, whereas the text index stops at 255.
    EXPECT_EQ(layer_.GetOutput(), 3);
}

TEST_F(LayerTest, GeometryAndMixingConversions)
{
    // X, Y and the rotations map 0..1 to -1..1 as 2 * v - 1, so 0.25 gives -0.5 and 0.75 gives
    // 0.5. Z has the opposite sign: 1 gives -1. The inputs are exact in binary, which is why plain
    // equality works.
    Set(Layer::kPositionX, 1.0f);
    Set(Layer::kPositionY, 0.25f);
    Set(Layer::kPositionZ, 1.0f);
    Set(Layer::kRotationX, 0.0f);
    Set(Layer::kRotationY, 0.5f);
    Set(Layer::kRotationZ, 0.75f);
    EXPECT_EQ(layer_.GetPosition(), (std::array<float, 3>{1.0f, -0.5f, -1.0f}));
    EXPECT_EQ(layer_.GetRotation(), (std::array<float, 3>{-1.0f, 0.0f, 0.5f}));

    // The two kinds of switch treat the middle differently: a rotation mode needs more than 0.5,
    // while the keystone mode is already on at 0.5.
    Set(Layer::kRotationXMode, 0.5f);
    Set(Layer::kRotationYMode, 0.51f);
    EXPECT_FALSE(layer_.GetRotationXMode());
    EXPECT_TRUE(layer_.GetRotationYMode());
    Set(Layer::kKeystoneMode, 0.5f);
    EXPECT_TRUE(layer_.GetKeystoneMode());
    Set(Layer::kKeystoneMode, 0.49f);
    EXPECT_FALSE(layer_.GetKeystoneMode());

    // Volume is doubled, 0.75 giving 1.5, and tiling runs from 1 to 11, so a parameter at 0 still
    // means one tile and never none.
    Set(Layer::kSoundVolume, 0.75f);
    EXPECT_EQ(layer_.GetSoundVolume(), 1.5f);
    Set(Layer::kTiling, 1.0f);
    EXPECT_EQ(layer_.GetTiling(), 11.0f);
    Set(Layer::kTiling, 0.0f);
    EXPECT_EQ(layer_.GetTiling(), 1.0f);
}

TEST_F(LayerTest, MovieSpeedFollowsTimecodeEvenWhilePaused)
{
    // The speed is four times the value, so 0.25 is normal speed. The step is rounded, 63.75 to
    // 64, unlike the index parameters, which cut the fraction off.
    Set(Layer::kMovieSpeed, 0.25f);
    EXPECT_EQ(layer_.GetMovieSpeed(), 1.0f);
    EXPECT_EQ(layer_.GetMovieSpeedStep(), 64);

    Set(Layer::kMoviePlayPause, 1.0f);
    EXPECT_EQ(layer_.GetMovieSpeed(), 0.0f);
    // The pause value is still 1 here; loop mode 11 overrides it and the speed returns from 0 to
    // 1.
    layer_.SetMovieLoopMode(11);
    EXPECT_EQ(layer_.GetMovieSpeed(), 1.0f);

    // Values outside 0..1 are clamped to the steps 0 and 255 and do not wrap as the output does.
    Set(Layer::kMovieSpeed, 1.5f);
    EXPECT_EQ(layer_.GetMovieSpeedStep(), 255);
    Set(Layer::kMovieSpeed, -0.5f);
    EXPECT_EQ(layer_.GetMovieSpeedStep(), 0);
}

TEST_F(LayerTest, MovieStartsAtTheLoopEndOnlyForTheBackwardModes)
{
    // Three different values show which one is returned; the start point of 0.3 is not the answer
    // in any of the twelve modes.
    Set(Layer::kMovieStartPoint, 0.3f);
    Set(Layer::kMovieLoopBegin, 0.1f);
    Set(Layer::kMovieLoopEnd, 0.9f);
    for (int mode = 0; mode <= 11; ++mode) {
        layer_.SetMovieLoopMode(mode);
        // Modes 3, 4, 5, 8 and 10 begin at the loop end, 0.9; the other seven begin at the loop
        // begin, 0.1.
        const bool backward = mode == 3 || mode == 4 || mode == 5 || mode == 8 || mode == 10;
        EXPECT_EQ(layer_.GetMovieStartPosition(), backward ? 0.9f : 0.1f) << mode;
    }
}

class FakeSource : public TestVisualSource {};

// A folder that needs no disk: loading and releasing just report success, and Place gives tests
// access to SetSlot.
class SlotsFolder : public MediaLibraryFolder {
public:
    SlotsFolder()
        : MediaLibraryFolder(L"003_Clips", 0, false)
    {
    }
    bool Load() override { return true; }
    bool ReleaseSources() override { return true; }
    void Place(int32_t slot, VisualSource* source) { SetSlot(slot, source); }
};

// Adds a media library with a placeholder and one folder, number 3, that holds clip_ in slot 12.
class LayerVisualTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        auto noVisual = std::make_unique<FakeSource>();
        // The plain pointer is kept before ownership moves into the library, so tests can
        // recognise the placeholder.
        noVisual_ = noVisual.get();
        Zel::Singleton<MediaLibrary>::Create(std::move(noVisual));
        auto folder = std::make_unique<SlotsFolder>();
        folder->Place(12, &clip_);
        Zel::Singleton<MediaLibrary>::instance_->InstallFolder(3, std::move(folder));
    }
    void TearDown() override
    {
        // The library goes while clip_ still exists, since the folder's slot was given the address
        // of that member.
        Zel::Singleton<MediaLibrary>::instance_.reset();
        LayerTest::TearDown();
    }

    void Select(int folder, int slot, float transparency)
    {
        Set(Layer::kVisualLibrary, Dmx(folder));
        Set(Layer::kVisualFile, Dmx(slot));
        Set(Layer::kTransparency, transparency);
    }

    FakeSource clip_;
    VisualSource* noVisual_ = nullptr;
};

TEST_F(LayerVisualTest, CurrentVisualIsTheSlotsSourceOrThePlaceholder)
{
    Select(3, 12, 0.5f);
    EXPECT_EQ(layer_.GetCurrentVisual(), &clip_);
    // An unfilled slot and an uninstalled folder both give the placeholder, not null, so null
    // keeps its own meaning: nothing to show.
    Select(3, 13, 0.5f); // empty slot
    EXPECT_EQ(layer_.GetCurrentVisual(), noVisual_);
    Select(4, 12, 0.5f); // no such folder
    EXPECT_EQ(layer_.GetCurrentVisual(), noVisual_);
}

TEST_F(LayerVisualTest, TransparentLayerOrSlotZeroShowsNothing)
{
    // Folder 3 and slot 12 are valid, so the null here comes from the transparency alone.
    Select(3, 12, 0.0f);
    EXPECT_EQ(layer_.GetCurrentVisual(), nullptr);
    // Slot 0 means no visual even at full opacity, and it yields null where other empty slots
    // yield the placeholder.
    Select(3, 0, 1.0f);
    EXPECT_EQ(layer_.GetCurrentVisual(), nullptr);
}

TEST_F(LayerTest, TheaterLayerNumbersItsEffectInThousandths)
{
    ProcessorCalls unused;
    // The names are not in alphabetical order, which shows that effects are numbered in the order
    // they were added: "Motion Blur" is 1 although "Invert" sorts before it.
    for (const wchar_t* name : {L"Motion Blur", L"Invert", L"Strips"}) {
        Effects().AddEffect(std::make_unique<FakeEffect>(name, std::vector<std::wstring>{}, &unused), L"Artistic");
    }
    struct EffectCase {
        float value;
        const wchar_t* effect; // null: none
    };
    // The number is the value times 1000 and counts from 1: 0.002 is the second effect. 0.0004
    // falls to 0, meaning none, and 0.004 lies past the three effects, so it gives null and not
    // the last one.
    const EffectCase cases[] = {
        {0.0f, nullptr}, {0.0004f, nullptr}, {0.001f, L"Motion Blur"}, {0.002f, L"Invert"},
        {0.003f, L"Strips"}, {0.004f, nullptr},
    };
    for (const EffectCase& entry : cases) {
        Set(Layer::kEffect, entry.value);
        Effect* effect = layer_.GetEffect();
        if (entry.effect == nullptr) {
            EXPECT_EQ(effect, nullptr) << entry.value;
        } else {
            // An assertion and not an expectation, because the next line uses the pointer.
            ASSERT_NE(effect, nullptr) << entry.value;
            EXPECT_STREQ(effect->GetName(), entry.effect) << entry.value;
        }
    }
    EXPECT_EQ(layer_.GetFixtureEffect(), nullptr);
}

TEST_F(LayerTest, TransitionIsAlwaysTheFirstOne)
{
    // With no transition in the library the result is null, so callers have to allow for that.
    EXPECT_EQ(layer_.GetTransition(), nullptr);
    std::unique_ptr<Transition> fade = std::make_unique<FakeTransition>(L"Linear Fade");
    // Taken while the unique pointer still owns the object, before it is handed to the library.
    Transition* first = fade.get();
    TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
    std::unique_ptr<Transition> other = std::make_unique<FakeTransition>(L"Other");
    TransitionLibrary::GetInstance()->AddTransition(other, L"Fade");

    // A high value would reach the second transition if the parameter were used for the choice.
    Set(Layer::kTransition, 0.9f);
    EXPECT_EQ(layer_.GetTransition(), first);
}

// A cell whose every parameter holds its own distinct value.
void FillCell(SimpleModeCell& cell)
{
    // Index 0 gets 0.01 and index 24 gets 0.25. No value is 0, so a row left at its initial value
    // cannot pass for a copied one.
    for (int index = 0; index < SimpleModeCell::kParameterCount; ++index) {
        cell.SetParameter(index, 0.01f + static_cast<float>(index) / 100.0f);
    }
}

TEST_F(LayerTest, ApplyCellCopiesTheCellsOwnValues)
{
    SimpleModeCell cell(0, 0);
    FillCell(cell);
    using C = SimpleModeCell;
    struct Copy {
        Layer::Parameter row;
        C::Parameter from;
    };
    // These rows take the cell's value unchanged. Transparency and text are converted on the way
    // and checked at the end; the modes have a test of their own.
    const Copy copies[] = {
        {Layer::kEffect, C::kEffectId},           {Layer::kFxParam1, C::kFxParam1},
        {Layer::kFxParam2, C::kFxParam2},         {Layer::kFxParam3, C::kFxParam3},
        {Layer::kFxParam4, C::kFxParam4},         {Layer::kPositionX, C::kPositionX},
        {Layer::kPositionY, C::kPositionY},       {Layer::kPositionZ, C::kPositionZ},
        {Layer::kRotationX, C::kRotationX},       {Layer::kRotationY, C::kRotationY},
        {Layer::kRotationZ, C::kRotationZ},       {Layer::kSizeX, C::kSizeX},
        {Layer::kSizeY, C::kSizeY},               {Layer::kRed, C::kRed},
        {Layer::kGreen, C::kGreen},               {Layer::kBlue, C::kBlue},
        {Layer::kHue, C::kHue},                   {Layer::kSaturation, C::kSaturation},
        {Layer::kValue, C::kValue},               {Layer::kBrightness, C::kBrightness},
        {Layer::kContrast, C::kContrast},         {Layer::kAspectRatio, C::kAspectRatio},
        {Layer::kSoundVolume, C::kSoundVolume},   {Layer::kSoundPan, C::kSoundPan},
        {Layer::kCroppingPoint1X, C::kCroppingPoint1X}, {Layer::kCroppingPoint1Y, C::kCroppingPoint1Y},
        {Layer::kCroppingPoint2X, C::kCroppingPoint2X}, {Layer::kCroppingPoint2Y, C::kCroppingPoint2Y},
        {Layer::kCroppingPoint3X, C::kCroppingPoint3X}, {Layer::kCroppingPoint3Y, C::kCroppingPoint3Y},
        {Layer::kCroppingPoint4X, C::kCroppingPoint4X}, {Layer::kCroppingPoint4Y, C::kCroppingPoint4Y},
        {Layer::kMaskCenter, C::kMaskCenter},     {Layer::kMaskWidth, C::kMaskWidth},
        {Layer::kMaskSmooth, C::kMaskSmooth},     {Layer::kVisualLibrary, C::kVisualLibrary},
        {Layer::kVisualFile, C::kVisualFile},     {Layer::kMovieSpeed, C::kMovieSpeed},
        {Layer::kMovieStartPoint, C::kMovieStartPoint}, {Layer::kMovieLoopBegin, C::kMovieLoopBegin},
        {Layer::kMovieLoopEnd, C::kMovieLoopEnd}, {Layer::kMoviePlayPause, C::kMoviePlayPause},
        {Layer::kTiling, C::kTiling},             {Layer::kOutput, C::kOutput},
        {Layer::kLyricsNext, C::kLyricsNext},     {Layer::kLyricsPrevious, C::kLyricsPrevious},
        {Layer::kLyricsReset, C::kLyricsReset},
    };
    // What the cell does not give keeps its value.
    const Layer::Parameter kept[] = {Layer::kTransition,  Layer::kEffectLibrary, Layer::kCroppingSoftness,
                                     Layer::kKeystoneMode, Layer::kKeystoneX1,   Layer::kKeystoneX2,
                                     Layer::kKeystoneX3,  Layer::kKeystoneX4,    Layer::kKeystoneY1,
                                     Layer::kKeystoneY2,  Layer::kKeystoneY3,    Layer::kKeystoneY4};
    for (Layer::Parameter row : kept) {
        // 0.987 is not a multiple of 0.01, so it cannot have come from the filled cell.
        Set(row, 0.987f);
    }

    layer_.ApplyCell(cell);

    for (const Copy& copy : copies) {
        EXPECT_EQ(Get(copy.row), cell.GetParameter(copy.from)) << layer_.GetVariable(copy.row).GetName();
    }
    for (Layer::Parameter row : kept) {
        EXPECT_EQ(Get(row), 0.987f) << layer_.GetVariable(row).GetName();
    }
    // The cell's maximum scales its transparency: 0.5 with a maximum of 0.5 would reach the layer
    // as 0.25.
    EXPECT_EQ(Get(Layer::kTransparency), cell.GetParameter(C::kTransparency) * cell.GetParameter(C::kTransparencyMax));
    // Text is snapped to a whole step, here by rounding, so the layer never holds a value between
    // two entries.
    EXPECT_EQ(Get(Layer::kText), std::round(cell.GetParameter(C::kText) * 255.0f) / 255.0f);
}

TEST_F(LayerTest, ApplyCellWritesModesAsBandCentresAndRotationModesAsSwitches)
{
    SimpleModeCell cell(0, 0);
    // The mode is decoded from the cell's step and written again through the layer's band: 70 is
    // copy mode 4, whose centre is 80. In the same way 100 becomes 112, 225 becomes 226 and 40
    // becomes 48.
    cell.SetParameter(SimpleModeCell::kCopyMode, Dmx(70));      // subtract
    cell.SetParameter(SimpleModeCell::kMaskType, Dmx(100));     // chroma band reject
    cell.SetParameter(SimpleModeCell::kMovieLoopMode, Dmx(225)); // once forward, freeze
    cell.SetParameter(SimpleModeCell::kShape, Dmx(40));         // cube
    // In a cell any value above 0 turns the rotation mode on. It is written as a full 1.0 because
    // the layer's own test needs more than 0.5, which a copied 0.01 would fail.
    cell.SetParameter(SimpleModeCell::kRotationXMode, 0.01f);
    cell.SetParameter(SimpleModeCell::kRotationYMode, 0.0f);
    cell.SetParameter(SimpleModeCell::kRotationZMode, -0.5f);
    // Slightly off step 9: (9 / 255 + 0.001) * 255 is about 9.26, which rounds back to 9.
    cell.SetParameter(SimpleModeCell::kText, Dmx(9) + 0.001f);

    layer_.ApplyCell(cell);

    EXPECT_EQ(Get(Layer::kCopyMode), Dmx(80));
    EXPECT_EQ(Get(Layer::kMaskType), Dmx(112));
    EXPECT_EQ(Get(Layer::kMovieLoopMode), Dmx(226));
    EXPECT_EQ(Get(Layer::kShape), Dmx(48));
    EXPECT_EQ(Get(Layer::kRotationXMode), 1.0f);
    EXPECT_EQ(Get(Layer::kRotationYMode), 0.0f);
    EXPECT_EQ(Get(Layer::kRotationZMode), 0.0f);
    EXPECT_EQ(Get(Layer::kText), Dmx(9));
    EXPECT_EQ(layer_.GetTextIndex(), 9);
}

TEST_F(LayerTest, ResetCellClearsEffectTransparencyVisualAndText)
{
    SimpleModeCell cell(0, 0);
    // Fills the cell with non-zero values first, so the zeros checked below must come from
    // ResetCell.
    FillCell(cell);
    layer_.ApplyCell(cell);
    const wchar_t* text = L"lyrics";
    layer_.SetTextString(text);
    // Compares the pointers themselves: the layer hands back the address it was given and not a
    // copy, so the string has to live as long as the layer may use it.
    EXPECT_EQ(layer_.GetTextString(), text);

    layer_.ResetCell();

    EXPECT_EQ(Get(Layer::kEffect), 0.0f);
    EXPECT_EQ(Get(Layer::kTransparency), 0.0f);
    EXPECT_EQ(Get(Layer::kVisualFile), 0.0f);
    EXPECT_EQ(layer_.GetTextString(), nullptr);
    // The library choice survives the reset; with the visual file at 0 the layer shows nothing
    // whichever folder is selected.
    EXPECT_EQ(Get(Layer::kVisualLibrary), cell.GetParameter(SimpleModeCell::kVisualLibrary));
}

// Counts the calls and keeps the sender and payload of the latest one, so a test can check both
// how often and with what it was told.
class CountingObserver : public Observer {
public:
    int calls = 0;
    Observable* source = nullptr;
    ObservableData* data = nullptr;

protected:
    void Update(Observable* from, ObservableData* payload) override
    {
        ++calls;
        source = from;
        data = payload;
    }
};

TEST_F(LayerTest, ObserversHearOfManyChangesOncePerTick)
{
    CountingObserver observer;
    layer_.AddObserver(&observer);
    ObservableData payload;

    // Changing a parameter tells nobody by itself; it leaves a mark that the next NotifyObservers
    // turns into a single call, here one for twenty changes.
    for (int change = 0; change < 20; ++change) {
        Set(static_cast<Layer::Parameter>(change), 0.5f);
    }
    EXPECT_EQ(observer.calls, 0);
    layer_.NotifyObservers(&payload);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(observer.source, &layer_);
    EXPECT_EQ(observer.data, &payload);

    // The first call has used up the mark, so without a new change the observer hears nothing.
    layer_.NotifyObservers(&payload);
    EXPECT_EQ(observer.calls, 1);

    // A mode setter marks the layer as changed too: the copy mode goes from 0.5 to 48 / 255. The
    // null payload does not hold the notification back.
    layer_.SetCopyMode(3);
    layer_.NotifyObservers(nullptr);
    EXPECT_EQ(observer.calls, 2);
    // The layer belongs to the fixture and outlives this local observer, so it must not keep its
    // address.
    layer_.RemoveObserver(&observer);
}

} // namespace
