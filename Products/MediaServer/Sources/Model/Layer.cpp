/*
 * Turns normalised control variables into the modes, steps and ranges that playback reads, and
 * writes a cell's settings back into them. The constructor builds one variable per table row and
 * observes it; a change arrives in Update, which only marks the layer until NotifyObservers passes
 * it on. Mode getters look a value up in ascending bands, and mode setters store the centre of a
 * band. ApplyCell goes through those setters or copies raw values, while ResetCell clears just
 * enough to blank the layer.
 */
#include "Model/Layer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Controllers/ControlRoom.h"
#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Transitions/TransitionLibrary.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/MediaLibrary.h"
#include "Model/SimpleModeCell.h"
#include "Pointers/ZelSingleton.h"

namespace {

// Name and code of one variable. The row's position is its identity, since GetVariable indexes by
// the enum: a row inserted or moved without the same change in Layer::Parameter shifts the meaning
// of those after it, and a row left out still compiles, leaving a null name at the end.
struct LayerParameterRow {
    const wchar_t* name;
    FourCharCode code;
};

// In the order of Layer::Parameter.
const LayerParameterRow kLayerParameters[Layer::kParameterCount] = {
    {L"TRANSPARENCY", MakeFourCharCode("TRSP")},
    {L"COPYMODE", MakeFourCharCode("CPMD")},
    {L"TRANSITION", MakeFourCharCode("TRST")},
    {L"EFFECTLIBRARY", MakeFourCharCode("FLIB")},
    {L"EFFECT", MakeFourCharCode("EFCT")},
    {L"FXPARAM1", MakeFourCharCode("FXP1")},
    {L"FXPARAM2", MakeFourCharCode("FXP2")},
    {L"FXPARAM3", MakeFourCharCode("FXP3")},
    {L"FXPARAM4", MakeFourCharCode("FXP4")},
    {L"POSITIONX", MakeFourCharCode("POSX")},
    {L"POSITIONY", MakeFourCharCode("POSY")},
    {L"POSITIONZ", MakeFourCharCode("POSZ")},
    {L"ROTATIONX", MakeFourCharCode("ROTX")},
    {L"ROTATIONY", MakeFourCharCode("ROTY")},
    {L"ROTATIONZ", MakeFourCharCode("ROTZ")},
    {L"ROTATIONXMODE", MakeFourCharCode("RTMX")},
    {L"ROTATIONYMODE", MakeFourCharCode("RTMY")},
    {L"ROTATIONZMODE", MakeFourCharCode("RTMZ")},
    {L"SIZEX", MakeFourCharCode("SIZX")},
    {L"SIZEY", MakeFourCharCode("SIZY")},
    {L"RED", MakeFourCharCode("RED_")},
    {L"GREEN", MakeFourCharCode("GREN")},
    {L"BLUE", MakeFourCharCode("BLUE")},
    {L"HUE", MakeFourCharCode("HUE_")},
    {L"SATURATION", MakeFourCharCode("SATU")},
    {L"VALUE", MakeFourCharCode("VALU")},
    {L"BRIGHTNESS", MakeFourCharCode("BRTS")},
    {L"CONTRAST", MakeFourCharCode("CNTT")},
    {L"ASPECTRATIO", MakeFourCharCode("ASPR")},
    {L"SOUNDVOLUME", MakeFourCharCode("SVOL")},
    {L"SOUNDPAN", MakeFourCharCode("SPAN")},
    {L"CROPPINGPOINT1X", MakeFourCharCode("CP1X")},
    {L"CROPPINGPOINT1Y", MakeFourCharCode("CP1Y")},
    {L"CROPPINGPOINT2X", MakeFourCharCode("CP2X")},
    {L"CROPPINGPOINT2Y", MakeFourCharCode("CP2Y")},
    {L"CROPPINGPOINT3X", MakeFourCharCode("CP3X")},
    {L"CROPPINGPOINT3Y", MakeFourCharCode("CP3Y")},
    {L"CROPPINGPOINT4X", MakeFourCharCode("CP4X")},
    {L"CROPPINGPOINT4Y", MakeFourCharCode("CP4Y")},
    {L"CROPPINGSOFTNESS", MakeFourCharCode("CSOF")},
    {L"MASKTYPE", MakeFourCharCode("MSKT")},
    {L"MASKCENTER", MakeFourCharCode("MSKC")},
    {L"MASKWIDTH", MakeFourCharCode("MSKW")},
    {L"MASKSMOOTH", MakeFourCharCode("MSKS")},
    {L"VISUALLIBRARY", MakeFourCharCode("VLIB")},
    {L"VISUALFILE", MakeFourCharCode("VFIl")},
    {L"MOVIESPEED", MakeFourCharCode("MSPD")},
    {L"MOVIELOOPMODE", MakeFourCharCode("MLPM")},
    {L"MOVIESTARTPOINT", MakeFourCharCode("MSTP")},
    {L"MOVIELOOPBEGIN", MakeFourCharCode("MLPB")},
    {L"MOVIELOOPEND", MakeFourCharCode("MLPE")},
    {L"MOVIEPLAYPAUSE", MakeFourCharCode("MPPE")},
    {L"SHAPE", MakeFourCharCode("SHAP")},
    {L"TILING", MakeFourCharCode("TILE")},
    {L"KEYSTONEMODE", MakeFourCharCode("KTMO")},
    {L"KEYSTONEX1", MakeFourCharCode("KTX1")},
    {L"KEYSTONEX2", MakeFourCharCode("KTX2")},
    {L"KEYSTONEX3", MakeFourCharCode("KTX3")},
    {L"KEYSTONEX4", MakeFourCharCode("KTX4")},
    {L"KEYSTONEY1", MakeFourCharCode("KTY1")},
    {L"KEYSTONEY2", MakeFourCharCode("KTY2")},
    {L"KEYSTONEY3", MakeFourCharCode("KTY3")},
    {L"KEYSTONEY4", MakeFourCharCode("KTY4")},
    {L"TEXT", MakeFourCharCode("TEXT")},
    {L"OUTPUT", MakeFourCharCode("OUTP")},
    // Crossed on purpose: the simple-mode cell pairs the names and codes the
    // same way, and both sides go by code.
    {L"LYRICSNEXT", MakeFourCharCode("LPRV")},
    {L"LYRICSPREVIOUS", MakeFourCharCode("LNXT")},
    {L"LYRICSRESET", MakeFourCharCode("LRST")},
};

// One band of a mode getter: values below below/255 (and above the band
// before) read as mode.
struct Band {
    // Upper edge in DMX steps, exclusive. Edges must ascend within a table because the first match
    // wins.
    int32_t below;
    int32_t mode;
};

// Modes are not in numeric order here: steps 32 to 63 give 3, and 96 to 127 give 2. Steps from 192
// up lie past the last band and take the fallback that the getter passes.
constexpr Band kCopyModeBands[] = {{32, 0}, {64, 3}, {96, 4}, {128, 2}, {160, 12}, {192, 13}};
constexpr Band kAspectRatioBands[] = {{32, 0}, {64, 1}, {96, 2}, {128, 3}, {160, 4}};
constexpr Band kMaskTypeBands[] = {{32, 0}, {64, 1}, {96, 2}, {128, 3}, {160, 4}};
constexpr Band kShapeBands[] = {{32, 0}, {64, 1}, {96, 2}};
// The bands narrow from 32 steps to 16 and then to 4: steps 224 to 227 give 9, 228 to 231 give 10
// and 232 to 235 give 11. From 236 up the getter falls back to 0.
constexpr Band kLoopModeBands[] = {{32, 0},  {64, 3},  {80, 1},  {96, 2},   {112, 4},  {128, 5},
                                   {160, 6}, {192, 7}, {224, 8}, {228, 9},  {232, 10}, {236, 11}};

// Compared in single precision, as the panels and the engine read them.
template <std::size_t N>
int32_t ModeOf(float value, const Band (&bands)[N], int32_t above) noexcept
{
    for (const Band& band : bands) {
        // A value exactly on an edge belongs to the next band: 32/255 is not below 32/255. FromDmx
        // forms the same single-precision quotient, so stored steps and edges compare exactly.
        if (value < static_cast<float>(band.below) / 255.0f) {
            return band.mode;
        }
    }
    return above;
}

// The DMX value a setter stores, as k / 255, for the centre of each mode's band.
constexpr int32_t kCopyModeCentres[][2] = {{0, 16}, {3, 48}, {4, 80}, {2, 112}, {12, 144}, {13, 176}};
// Indexed by mode and shared by mask type and shape. Mask type has bands for the first five
// entries and shape for the first three; the centres beyond them read back as the fallback 0.
constexpr int32_t kMaskShapeCentres[] = {16, 48, 80, 112, 144, 176};
// Indexed by mode, hence not ascending: mode 1 is stored as 72 and mode 3 as 48, each inside its
// band above.
constexpr int32_t kLoopModeCentres[] = {16, 72, 88, 48, 104, 120, 144, 176, 208, 226, 230, 234};

constexpr float FromDmx(int32_t k) noexcept
{
    return static_cast<float>(k) / 255.0f;
}

// floor(v x 255 + e) in double precision.
int32_t Step(float value, double epsilon) noexcept
{
    // The epsilon lifts a value that rounding left just under a step. If value x 255 is 9.9995,
    // the effect tolerance gives 9.9996 and step 9, while the wider visual tolerance gives 10.0005
    // and step 10.
    return static_cast<int32_t>(std::floor(static_cast<double>(value) * 255.0 + epsilon));
}

constexpr double kEffectEpsilon = 0.0001;
constexpr double kVisualEpsilon = 0.001;
// Loop modes that start at the loop begin: 0, 1, 2, 6, 7, 9 and 11.
constexpr uint32_t kStartsAtLoopBegin = 0xAC7;

bool IsTheaterEdition()
{
    return ControlRoom::Instance()->GetApplicationMode(0) == 1;
}

} // namespace

// Each variable is observed only once it sits in its final place in variables_. The vector's
// capacity is fixed at kParameterCount, so later insertions do not move it.
Layer::Layer(bool fixtureEffects)
    : fixtureEffects_(fixtureEffects)
{
    for (const LayerParameterRow& row : kLayerParameters) {
        ControlVariable& variable = variables_.emplace_back(ControlVariable(row.name, row.code));
        variable.AddObserver(this);
    }
}

// Unregisters while the variables still exist; they are members and are destroyed only after this
// body.
Layer::~Layer()
{
    for (ControlVariable& variable : variables_) {
        variable.RemoveObserver(this);
    }
}

// Goes by code alone, which matters for the crossed lyrics rows: "LPRV" finds the variable named
// LYRICSNEXT, whereas FindVariableByName reaches the same variable through its name.
ControlVariable* Layer::FindVariable(FourCharCode code) noexcept
{
    for (ControlVariable& variable : variables_) {
        if (variable.GetCode() == code) {
            return &variable;
        }
    }
    return nullptr;
}

const ControlVariable* Layer::FindVariable(FourCharCode code) const noexcept
{
    // The shared search changes nothing, and the result becomes const again on return.
    return const_cast<Layer*>(this)->FindVariable(code);
}

ControlVariable* Layer::FindVariableByName(std::wstring_view name) noexcept
{
    for (ControlVariable& variable : variables_) {
        if (name == variable.GetName()) {
            return &variable;
        }
    }
    return nullptr;
}

const ControlVariable* Layer::FindVariableByName(std::wstring_view name) const noexcept
{
    return const_cast<Layer*>(this)->FindVariableByName(name);
}

// A value of 150/255 passes the edges up to 128, falls below 160 and reads as mode 12; from
// 192/255 up the result is 0, the same as the lowest band.
int32_t Layer::GetCopyMode() const noexcept
{
    return ModeOf(Value(kCopyMode), kCopyModeBands, 0);
}

void Layer::SetCopyMode(int32_t mode)
{
    // Searched rather than indexed because the mode numbers have gaps. Mode 12 stores 144/255, the
    // middle of its band from 128 to 160; an unlisted mode leaves the variable untouched.
    for (const auto& [copyMode, centre] : kCopyModeCentres) {
        if (copyMode == mode) {
            Set(kCopyMode, FromDmx(centre));
            return;
        }
    }
}

int32_t Layer::GetEffectLibraryIndex() const noexcept
{
    return Step(Value(kEffectLibrary), kEffectEpsilon);
}

int32_t Layer::GetEffectIndex() const noexcept
{
    return Step(Value(kEffect), kEffectEpsilon);
}

Effect* Layer::GetEffect() const
{
    if (fixtureEffects_) {
        const std::shared_ptr<const FixtureEffectPreset> preset = GetFixtureEffect();
        return preset != nullptr ? preset->GetEffect() : nullptr;
    }
    // The product in single precision, the sum in double precision.
    const float thousandths = Value(kEffect) * 1000.0f;
    // Adding 0.4 before truncation absorbs rounding in the stored thousandths: 0.007 becomes about
    // 7.4 and so number 7, which is entry 6 of the library. Number 0 means no effect, so numbers
    // run one ahead of positions.
    const auto number = static_cast<int32_t>(static_cast<double>(thousandths) + 0.4);
    if (number == 0) {
        return nullptr;
    }
    return EffectLibrary::GetInstance()->GetEffectAt(number - 1);
}

std::shared_ptr<const FixtureEffectPreset> Layer::GetFixtureEffect() const
{
    return FixtureEffectLibraryService::GetInstance()->FindPreset(GetEffectLibraryIndex(), GetEffectIndex());
}

std::array<float, 4> Layer::GetFxParams() const noexcept
{
    return {Value(kFxParam1), Value(kFxParam2), Value(kFxParam3), Value(kFxParam4)};
}

std::array<float, 3> Layer::GetPosition() const noexcept
{
    // 0.5 is the centre on each axis. A parameter of 0.75 gives 0.5 for x and y but -0.5 for z,
    // where the subtraction is reversed.
    return {(Value(kPositionX) - 0.5f) * 2.0f, (Value(kPositionY) - 0.5f) * 2.0f,
            (0.5f - Value(kPositionZ)) * 2.0f};
}

// Same mapping as the position's x and y; here z is not reversed.
std::array<float, 3> Layer::GetRotation() const noexcept
{
    return {(Value(kRotationX) - 0.5f) * 2.0f, (Value(kRotationY) - 0.5f) * 2.0f,
            (Value(kRotationZ) - 0.5f) * 2.0f};
}

int32_t Layer::GetAspectRatio() const noexcept
{
    // The fallback is a mode of its own here, not 0: steps from 160 up read as 5.
    return ModeOf(Value(kAspectRatio), kAspectRatioBands, 5);
}

int32_t Layer::GetMaskType() const noexcept
{
    return ModeOf(Value(kMaskType), kMaskTypeBands, 0);
}

void Layer::SetMaskType(int32_t mode)
{
    // The bounds check keeps a negative or too large mode from indexing outside the table; the
    // variable then keeps its value.
    if (mode >= 0 && mode < static_cast<int32_t>(std::size(kMaskShapeCentres))) {
        Set(kMaskType, FromDmx(kMaskShapeCentres[mode]));
    }
}

int32_t Layer::GetVisualLibraryIndex() const noexcept
{
    return Step(Value(kVisualLibrary), kVisualEpsilon);
}

int32_t Layer::GetVisualFileIndex() const noexcept
{
    return Step(Value(kVisualFile), kVisualEpsilon);
}

VisualSource* Layer::GetCurrentVisual() const
{
    const int32_t slot = GetVisualFileIndex();
    // The negated comparison also rejects a value that is not a number. Both tests come first, so
    // a hidden layer or slot 0 never touches the library.
    if (!(GetTransparency() > 0.0f) || slot == 0) {
        return nullptr;
    }
    // Held for the lookup, so a library being replaced stays whole meanwhile.
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    if (library == nullptr) {
        return nullptr;
    }
    const MediaLibraryFolder* folder = library->GetFolder(GetVisualLibraryIndex());
    VisualSource* source = folder != nullptr ? folder->GetFile(slot) : nullptr;
    // A missing folder and an empty slot end alike in the library's no-visual source; null is left
    // for a hidden layer, slot 0 or an absent library.
    return source != nullptr ? source : library->GetNoVisualSource();
}

float Layer::GetMovieSpeed() const noexcept
{
    // Tested before the pause, so a layer following timecode reports 1 even when MOVIEPLAYPAUSE is
    // set.
    if (GetMovieLoopMode() == 11) {
        return 1.0f;
    }
    if (Value(kMoviePlayPause) > 0.5f) {
        return 0.0f;
    }
    return Value(kMovieSpeed) * 4.0f;
}

int32_t Layer::GetMovieSpeedStep() const noexcept
{
    // Rounds to the nearest step, unlike Step, which floors: 0.25 gives 63.75, then 64.25 and step
    // 64. It is the raw setting, regardless of pause or loop mode.
    const auto step = static_cast<int32_t>(Value(kMovieSpeed) * 255.0f + 0.5f);
    return std::clamp(step, 0, 255);
}

int32_t Layer::GetMovieLoopMode() const noexcept
{
    return ModeOf(Value(kMovieLoopMode), kLoopModeBands, 0);
}

void Layer::SetMovieLoopMode(int32_t mode)
{
    if (mode >= 0 && mode < static_cast<int32_t>(std::size(kLoopModeCentres))) {
        Set(kMovieLoopMode, FromDmx(kLoopModeCentres[mode]));
    }
}

float Layer::GetMovieStartPosition() const
{
    // Either condition makes the explicit start point win, whatever the loop mode.
    if (ControlRoom::Instance()->IsMovieStartPointRouted() || IsTheaterEdition()) {
        return Value(kMovieStartPoint);
    }
    const int32_t mode = GetMovieLoopMode();
    // Mode 6 shifts the mask to an odd number and takes the loop begin; mode 3 shifts it to an
    // even one and takes the loop end. GetMovieLoopMode yields only 0 to 11, so the shift stays
    // within the 32 bits.
    return (kStartsAtLoopBegin >> mode) & 1U ? Value(kMovieLoopBegin) : Value(kMovieLoopEnd);
}

int32_t Layer::GetShape() const noexcept
{
    return ModeOf(Value(kShape), kShapeBands, 0);
}

void Layer::SetShape(int32_t mode)
{
    // Accepts as many modes as the shared table has entries. Mode 1 stores 48/255 and reads back
    // as 1; mode 4 stores 112/255, past the last shape band, and reads back as 0.
    if (mode >= 0 && mode < static_cast<int32_t>(std::size(kMaskShapeCentres))) {
        Set(kShape, FromDmx(kMaskShapeCentres[mode]));
    }
}

int32_t Layer::GetTextIndex() const noexcept
{
    // A stub may hold values beyond 0..1; the text library has 256 entries.
    const float step = std::floor(Value(kText) * 255.0f + 0.001f);
    // Clamped while still a float, because converting a float outside the integer's range is
    // undefined. A negative value or one that is not a number fails the comparison and gives entry
    // 0.
    return step >= 0.0f ? static_cast<int32_t>(std::min(step, 255.0f)) : 0;
}

uint8_t Layer::GetOutput() const noexcept
{
    const auto step = static_cast<int64_t>(static_cast<double>(Value(kOutput)) * 255.0 + 0.001);
    // Wraps rather than clamps: a stored 2.0 gives step 510, whose low byte is 254. Within 0 to 1
    // the mask changes nothing.
    return static_cast<uint8_t>(step & 0xFF);
}

void Layer::SetOutput(uint8_t step)
{
    Set(kOutput, FromDmx(step));
}

// The TRANSITION variable is not consulted.
Transition* Layer::GetTransition() const
{
    return TransitionLibrary::GetInstance()->GetTransitionAt(0);
}

// Writes a cell into the layer by pairing the two enums name by name, so their orders need not
// agree. TRANSITION, EFFECTLIBRARY, CROPPINGSOFTNESS and the keystone rows are not written and
// keep their values. Rows change one at a time with no lock around the whole, so a getter on
// another thread may meet a mixture of the old and new cell.
void Layer::ApplyCell(const SimpleModeCell& cell)
{
    using Cell = SimpleModeCell;
    const auto copy = [this, &cell](Parameter row, Cell::Parameter from) { Set(row, cell.GetParameter(from)); };
    const auto mode = [this, &cell](Parameter row, Cell::Parameter from) {
        // Stored as a full 0 or 1 because the layer's getters test against 0.5: a cell value of
        // 0.2 counts as on here but would read as off if copied raw.
        Set(row, cell.GetParameter(from) > 0.0f ? 1.0f : 0.0f);
    };

    Set(kTransparency, cell.GetEffectiveTransparency());
    // Copy mode, mask type, loop mode and shape pass as mode numbers and are re-encoded, so the
    // layer holds its own band centres whatever raw value the cell had. A number the setter
    // ignores leaves the previous mode in place.
    SetCopyMode(cell.GetCopyMode());
    copy(kEffect, Cell::kEffectId);
    copy(kFxParam1, Cell::kFxParam1);
    copy(kFxParam2, Cell::kFxParam2);
    copy(kFxParam3, Cell::kFxParam3);
    copy(kFxParam4, Cell::kFxParam4);
    copy(kPositionX, Cell::kPositionX);
    copy(kPositionY, Cell::kPositionY);
    copy(kPositionZ, Cell::kPositionZ);
    copy(kRotationX, Cell::kRotationX);
    copy(kRotationY, Cell::kRotationY);
    copy(kRotationZ, Cell::kRotationZ);
    mode(kRotationXMode, Cell::kRotationXMode);
    mode(kRotationYMode, Cell::kRotationYMode);
    mode(kRotationZMode, Cell::kRotationZMode);
    copy(kSizeX, Cell::kSizeX);
    copy(kSizeY, Cell::kSizeY);
    copy(kRed, Cell::kRed);
    copy(kGreen, Cell::kGreen);
    copy(kBlue, Cell::kBlue);
    copy(kHue, Cell::kHue);
    copy(kSaturation, Cell::kSaturation);
    copy(kValue, Cell::kValue);
    copy(kBrightness, Cell::kBrightness);
    copy(kContrast, Cell::kContrast);
    copy(kAspectRatio, Cell::kAspectRatio);
    copy(kSoundVolume, Cell::kSoundVolume);
    copy(kSoundPan, Cell::kSoundPan);
    copy(kCroppingPoint1X, Cell::kCroppingPoint1X);
    copy(kCroppingPoint1Y, Cell::kCroppingPoint1Y);
    copy(kCroppingPoint2X, Cell::kCroppingPoint2X);
    copy(kCroppingPoint2Y, Cell::kCroppingPoint2Y);
    copy(kCroppingPoint3X, Cell::kCroppingPoint3X);
    copy(kCroppingPoint3Y, Cell::kCroppingPoint3Y);
    copy(kCroppingPoint4X, Cell::kCroppingPoint4X);
    copy(kCroppingPoint4Y, Cell::kCroppingPoint4Y);
    SetMaskType(cell.GetMaskType());
    copy(kMaskCenter, Cell::kMaskCenter);
    copy(kMaskWidth, Cell::kMaskWidth);
    copy(kMaskSmooth, Cell::kMaskSmooth);
    copy(kVisualLibrary, Cell::kVisualLibrary);
    copy(kVisualFile, Cell::kVisualFile);
    copy(kMovieSpeed, Cell::kMovieSpeed);
    SetMovieLoopMode(cell.GetMovieLoopMode());
    copy(kMovieStartPoint, Cell::kMovieStartPoint);
    copy(kMovieLoopBegin, Cell::kMovieLoopBegin);
    copy(kMovieLoopEnd, Cell::kMovieLoopEnd);
    copy(kMoviePlayPause, Cell::kMoviePlayPause);
    SetShape(cell.GetShape());
    copy(kTiling, Cell::kTiling);
    // Snapped to the nearest step because GetTextIndex floors: 0.25 is 63.75 steps and is stored
    // as 64/255, giving entry 64 where the raw value would give 63.
    Set(kText, std::round(cell.GetParameter(Cell::kText) * 255.0f) / 255.0f);
    copy(kOutput, Cell::kOutput);
    copy(kLyricsNext, Cell::kLyricsNext);
    copy(kLyricsPrevious, Cell::kLyricsPrevious);
    copy(kLyricsReset, Cell::kLyricsReset);
}

// Zero transparency and slot 0 each suffice to make GetCurrentVisual return null. Position, colour
// and the other rows keep the last cell's values until ApplyCell writes them again.
void Layer::ResetCell()
{
    Set(kEffect, 0.0f);
    Set(kTransparency, 0.0f);
    Set(kVisualFile, 0.0f);
    // The text and the slot belong to the dispatcher, so the layer drops its pointers along with
    // the cell.
    SetTextString(nullptr);
    SetCellEffectSlot(nullptr);
}

void Layer::NotifyObservers(ObservableData* payload)
{
    NotifyIfChanged(payload);
}

// Source and data are ignored: several variable changes between two notifications merge into one
// mark, and observers are not told which row changed.
void Layer::Update(Observable* /*source*/, ObservableData* /*data*/)
{
    SetChanged();
}
