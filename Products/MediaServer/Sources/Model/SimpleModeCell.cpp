/*
 * Holds one cell of a patch as atomic floats, one per row of the parameter table, with its binding
 * slots and three preset names. Names, codes and indexes are converted through that table, and
 * setters by any of them end in SetParameter, which marks the cell when a value changes. The
 * fader's level is kept apart: UpdateFader copies it into the transparency parameter and adds the
 * cell to the dispatcher or removes it. BuildControlMappings turns the slots and the show settings
 * into keyboard, MIDI and DMX bindings.
 */
#include "Model/SimpleModeCell.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <tinyxml.h>

#include "Application/SimpleModePresets.h"
#include "Effects/EffectLibrary.h"
#include "Log/ZelLog.h"
#include "Model/ControlMappings.h"
#include "Model/LayerDispatcher.h"
#include "Model/ShowFile.h"
#include "Model/SimpleModeShowSettings.h"
#include "System/WideText.h"

namespace {

// A row's position in the table is its parameter index, so a row added or moved here needs the
// same change in the Parameter enumeration. The name is what patch files and control mappings use.
struct CellParameterRow {
    const wchar_t* name;
    FourCharCode code;
    float defaultValue; // NaN: no default, the value is left as it is
};

// NaN is unequal even to itself, so a row without a default is found with std::isnan, not with ==.
constexpr float kNoDefault = std::numeric_limits<float>::quiet_NaN();

// In the order of SimpleModeCell::Parameter.
const CellParameterRow kCellParameters[SimpleModeCell::kParameterCount] = {
    {L"PRIORITY", MakeFourCharCode("PRIO"), 1.0f},
    {L"FADETIME", MakeFourCharCode("TSPM"), 0.001f},
    {L"TRANSPARENCY", MakeFourCharCode("TRSP"), 0.0f},
    {L"TRANSPARENCYMAX", MakeFourCharCode("FTPM"), 1.0f},
    {L"COPYMODE", MakeFourCharCode("CPMD"), 0.0f},
    {L"TRANSITION", MakeFourCharCode("TRST"), 0.4f},
    {L"EFFECTID", MakeFourCharCode("EFCT"), kNoDefault},
    {L"FXPARAM1", MakeFourCharCode("FXP1"), 0.5f},
    {L"FXPARAM2", MakeFourCharCode("FXP2"), 0.5f},
    {L"FXPARAM3", MakeFourCharCode("FXP3"), 0.5f},
    {L"FXPARAM4", MakeFourCharCode("FXP4"), 0.5f},
    {L"POSITIONX", MakeFourCharCode("POSX"), 0.5f},
    {L"POSITIONY", MakeFourCharCode("POSY"), 0.5f},
    {L"POSITIONZ", MakeFourCharCode("POSZ"), 0.5f},
    {L"ROTATIONX", MakeFourCharCode("ROTX"), 0.5f},
    {L"ROTATIONY", MakeFourCharCode("ROTY"), 0.5f},
    {L"ROTATIONZ", MakeFourCharCode("ROTZ"), 0.5f},
    {L"ROTATIONXMODE", MakeFourCharCode("RTMX"), 0.0f},
    {L"ROTATIONYMODE", MakeFourCharCode("RTMY"), 0.0f},
    {L"ROTATIONZMODE", MakeFourCharCode("RTMZ"), 0.0f},
    {L"SIZEX", MakeFourCharCode("SIZX"), 1.0f},
    {L"SIZEY", MakeFourCharCode("SIZY"), 1.0f},
    {L"RED", MakeFourCharCode("RED_"), 1.0f},
    {L"GREEN", MakeFourCharCode("GREN"), 1.0f},
    {L"BLUE", MakeFourCharCode("BLUE"), 1.0f},
    {L"HUE", MakeFourCharCode("HUE_"), 0.0f},
    {L"SATURATION", MakeFourCharCode("SATU"), 0.5f},
    {L"VALUE", MakeFourCharCode("VALU"), 0.5f},
    {L"BRIGHTNESS", MakeFourCharCode("BRTS"), 0.5f},
    {L"CONTRAST", MakeFourCharCode("CNTT"), 0.0f},
    {L"ASPECTRATIO", MakeFourCharCode("ASPR"), 0.0f},
    {L"SOUNDVOLUME", MakeFourCharCode("SVOL"), 0.5f},
    {L"SOUNDPAN", MakeFourCharCode("SPAN"), 0.5f},
    {L"CROPPINGPOINT1X", MakeFourCharCode("CP1X"), 0.5f},
    {L"CROPPINGPOINT1Y", MakeFourCharCode("CP1Y"), 0.5f},
    {L"CROPPINGPOINT2X", MakeFourCharCode("CP2X"), 0.5f},
    {L"CROPPINGPOINT2Y", MakeFourCharCode("CP2Y"), 0.5f},
    {L"CROPPINGPOINT3X", MakeFourCharCode("CP3X"), 0.5f},
    {L"CROPPINGPOINT3Y", MakeFourCharCode("CP3Y"), 0.5f},
    {L"CROPPINGPOINT4X", MakeFourCharCode("CP4X"), 0.5f},
    {L"CROPPINGPOINT4Y", MakeFourCharCode("CP4Y"), 0.5f},
    {L"CROPPINGSOFTNESS", MakeFourCharCode("CSOF"), 0.0f},
    {L"MASKTYPE", MakeFourCharCode("MSKT"), 0.0f},
    {L"MASKCENTER", MakeFourCharCode("MSKC"), 0.5f},
    {L"MASKWIDTH", MakeFourCharCode("MSKW"), 0.2f},
    {L"MASKSMOOTH", MakeFourCharCode("MSKS"), 0.1f},
    {L"VISUALLIBRARY", MakeFourCharCode("VLIB"), 0.0f},
    {L"VISUALFILE", MakeFourCharCode("VFIl"), 0.0f},
    {L"MOVIESPEED", MakeFourCharCode("MSPD"), 0.25f},
    {L"MOVIELOOPMODE", MakeFourCharCode("MLPM"), 0.0f},
    {L"MOVIESTARTPOINT", MakeFourCharCode("MSTP"), 0.0f},
    {L"MOVIELOOPBEGIN", MakeFourCharCode("MLPB"), 0.0f},
    {L"MOVIELOOPEND", MakeFourCharCode("MLPE"), 1.0f},
    {L"MOVIEPLAYPAUSE", MakeFourCharCode("MPPE"), kNoDefault},
    {L"SHAPE", MakeFourCharCode("SHAP"), 0.0f},
    {L"TILING", MakeFourCharCode("TILE"), 0.0f},
    {L"KEYSTONEMODE", MakeFourCharCode("KTMO"), 0.0f},
    {L"KEYSTONEX1", MakeFourCharCode("KTX1"), 0.0f},
    {L"KEYSTONEX2", MakeFourCharCode("KTX2"), 0.0f},
    {L"KEYSTONEX3", MakeFourCharCode("KTX3"), 0.0f},
    {L"KEYSTONEX4", MakeFourCharCode("KTX4"), 0.0f},
    {L"KEYSTONEY1", MakeFourCharCode("KTY1"), 0.0f},
    {L"KEYSTONEY2", MakeFourCharCode("KTY2"), 0.0f},
    {L"KEYSTONEY3", MakeFourCharCode("KTY3"), 0.0f},
    {L"KEYSTONEY4", MakeFourCharCode("KTY4"), 0.0f},
    {L"TEXT", MakeFourCharCode("TEXT"), 0.0f},
    {L"LOCALLATCH", MakeFourCharCode("LLAC"), 0.0f},
    {L"OUTPUT", MakeFourCharCode("OUTP"), kNoDefault},
    // The lyrics codes are crossed, as in the layer's table.
    {L"LYRICSNEXT", MakeFourCharCode("LPRV"), kNoDefault},
    {L"LYRICSPREVIOUS", MakeFourCharCode("LNXT"), kNoDefault},
    {L"LYRICSRESET", MakeFourCharCode("LRST"), kNoDefault},
};

// The parameters a controller can drive, with their long and short labels.
const SimpleModeCell::ParameterDescriptor kDisplayNames[] = {
    {MakeFourCharCode("VFIl"), L"Visual", L"Visual"},
    {MakeFourCharCode("MSPD"), L"Movie Speed", L"Movie Speed"},
    {MakeFourCharCode("MSTP"), L"Movie Start Point", L"Start Point"},
    {MakeFourCharCode("MLPB"), L"Movie Loop Begin", L"Loop Begin"},
    {MakeFourCharCode("MLPE"), L"Movie Loop End", L"Loop End"},
    {MakeFourCharCode("FXP1"), L"Effect Param. 1", L"Param. 1"},
    {MakeFourCharCode("FXP2"), L"Effect Param. 2", L"Param. 2"},
    {MakeFourCharCode("FXP3"), L"Effect Param. 3", L"Param. 3"},
    {MakeFourCharCode("FXP4"), L"Effect Param. 4", L"Param. 4"},
    {MakeFourCharCode("POSX"), L"X Position", L"X Position"},
    {MakeFourCharCode("POSY"), L"Y Position", L"Y Position"},
    {MakeFourCharCode("POSZ"), L"Z Position", L"Z Position"},
    {MakeFourCharCode("SIZX"), L"Image Width", L"Width"},
    {MakeFourCharCode("SIZY"), L"Image Height", L"Height"},
    {MakeFourCharCode("ROTX"), L"X Axis Rotation", L"X Rotation"},
    {MakeFourCharCode("ROTY"), L"Y Axis Rotation", L"Y Rotation"},
    {MakeFourCharCode("ROTZ"), L"Z Axis Rotation", L"Z Rotation"},
    {MakeFourCharCode("RED_"), L"Red", L"Red"},
    {MakeFourCharCode("GREN"), L"Green", L"Green"},
    {MakeFourCharCode("BLUE"), L"Blue", L"Blue"},
    {MakeFourCharCode("HUE_"), L"Hue", L"Hue"},
    {MakeFourCharCode("SATU"), L"Saturation", L"Saturation"},
    {MakeFourCharCode("VALU"), L"Value", L"Value"},
    {MakeFourCharCode("BRTS"), L"Brightness", L"Brightness"},
    {MakeFourCharCode("CNTT"), L"Contrast", L"Contrast"},
    {MakeFourCharCode("ASPR"), L"Aspect ratio", L"Aspect"},
    {MakeFourCharCode("SVOL"), L"Sound volume", L"Volume"},
    {MakeFourCharCode("SPAN"), L"Sound pan", L"Pan"},
    {MakeFourCharCode("MSKC"), L"Mask Center", L"Mask Center"},
    {MakeFourCharCode("MSKW"), L"Mask Width", L"Mask Width"},
    {MakeFourCharCode("TILE"), L"Tiling", L"Tiling"},
    {MakeFourCharCode("LPRV"), L"Lyrics Next", L"Next"},
    {MakeFourCharCode("LNXT"), L"Lyrics Previous", L"Previous"},
    {MakeFourCharCode("LRST"), L"Lyrics Reset", L"Reset"},
};

// The parameters a patch file keeps; the others come back from the defaults
// and the presets.
const SimpleModeCell::Parameter kSavedParameters[] = {
    SimpleModeCell::kVisualLibrary,  SimpleModeCell::kVisualFile,    SimpleModeCell::kText,
    SimpleModeCell::kMovieSpeed,     SimpleModeCell::kMovieLoopMode, SimpleModeCell::kMovieStartPoint,
    SimpleModeCell::kMovieLoopBegin, SimpleModeCell::kMovieLoopEnd,  SimpleModeCell::kAspectRatio,
    SimpleModeCell::kSoundVolume,    SimpleModeCell::kSoundPan,      SimpleModeCell::kRed,
    SimpleModeCell::kGreen,          SimpleModeCell::kBlue,          SimpleModeCell::kHue,
    SimpleModeCell::kSaturation,     SimpleModeCell::kValue,         SimpleModeCell::kBrightness,
    SimpleModeCell::kContrast,
};

// round(v x 255), halves away from zero.
int32_t Step(float value) noexcept
{
    // Turns a 0 to 1 parameter into a step of 0 to 255: 0.5 gives 127.5, hence 128. A value stored
    // as step / 255 comes back as the same step, on which the mode and output setters rely.
    return static_cast<int32_t>(std::lround(value * 255.0f));
}

// Centre steps of the six bands of mask types and shapes.
constexpr int32_t kSixBandSteps[] = {16, 48, 80, 112, 144, 176};

std::string FormatInteger(int32_t value)
{
    return std::to_string(value);
}

// The integer prefix of an attribute, as the C library reads it.
bool IntegerAttribute(const TiXmlElement& element, const char* name, int32_t& value)
{
    // An absent attribute leaves value as the caller set it and gives false. Text without a
    // leading number counts as present and reads as 0.
    const char* text = element.Attribute(name);
    if (text == nullptr) {
        return false;
    }
    value = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    return true;
}

// InsertEndChild puts a copy of the element into the cell, so the local one may go out of scope.
void AppendParameter(TiXmlElement& cell, std::wstring_view name, float value)
{
    TiXmlElement parameter("PARAMETER");
    parameter.SetAttribute("name", WideToUtf8(name));
    parameter.SetAttribute("value", ShowFile::FormatReal(value));
    cell.InsertEndChild(parameter);
}

void AppendPreset(TiXmlElement& cell, const char* element, const std::wstring& name)
{
    TiXmlElement preset(element);
    preset.SetAttribute("name", WideToUtf8(name));
    cell.InsertEndChild(preset);
}

// The callers pass first plus the cell index. The top is the lower of the range's end and 127, the
// highest MIDI number: with first 120 and count 20, cell 7 gets 127 and cell 8 gets none.
bool InMidiRange(int32_t number, int32_t first, int32_t count)
{
    return number >= 0 && number < first + count && number <= 127;
}

} // namespace

// Sets the default values and the default preset names, but does not apply the presets; that takes
// ApplyPresets, as Reset and CopyFrom call it.
SimpleModeCell::SimpleModeCell(int32_t patchId, int32_t cellIndex)
    : patchId_(patchId)
    , cellIndex_(cellIndex)
{
    ApplyDefaults();
}

// Atomics cannot be copied, so the values go through CopyFrom one at a time. The base is built
// afresh and the fader is not taken over, so the copy starts with its own of both.
SimpleModeCell::SimpleModeCell(const SimpleModeCell& other)
    : ThreadSafeObservableBase()
    , patchId_(other.patchId_)
    , cellIndex_(other.cellIndex_)
{
    CopyFrom(other, other.patchId_, other.cellIndex_);
}

// Takes the other cell's contents under a new patch and cell number. The presets are applied last,
// so the parameters they set replace the values just copied. The fader keeps its own state.
void SimpleModeCell::CopyFrom(const SimpleModeCell& other, int32_t patchId, int32_t cellIndex)
{
    patchId_ = patchId;
    cellIndex_ = cellIndex;
    for (int32_t index = 0; index < kParameterCount; ++index) {
        SetParameter(index, other.GetParameter(index));
    }
    bindingSlots_ = other.bindingSlots_;
    effectPresetName_ = other.effectPresetName_;
    mixingPresetName_ = other.mixingPresetName_;
    positionPresetName_ = other.positionPresetName_;
    ApplyPresets();
}

// Empties the binding slots before restoring defaults and presets. A parameter without a default
// keeps its value unless a preset sets it; the patch and cell numbers and the fader stay as they
// are.
void SimpleModeCell::Reset()
{
    bindingSlots_.fill(BindingSlot{});
    ApplyDefaults();
    ApplyPresets();
}

// Skips the rows without a default, so a caller that needs those cleared must do it first, as Load
// does. Only the preset names change here, not the values the presets would set.
void SimpleModeCell::ApplyDefaults()
{
    for (int32_t index = 0; index < kParameterCount; ++index) {
        const float value = kCellParameters[index].defaultValue;
        if (!std::isnan(value)) {
            SetParameter(index, value);
        }
    }
    effectPresetName_ = SimpleModePresetManager::GetDefaultPresetName(SimpleModePresetKind::kEffect);
    positionPresetName_ = SimpleModePresetManager::GetDefaultPresetName(SimpleModePresetKind::kPosition);
    mixingPresetName_ = SimpleModePresetManager::GetDefaultPresetName(SimpleModePresetKind::kMixing);
}

// The order counts: where two presets set the same parameter, mixing wins over position and
// position over effect. A name that is not found changes nothing, and the name itself is kept.
void SimpleModeCell::ApplyPresets()
{
    if (const SimpleModePreset* preset = SimpleModePresetManager::GetEffectPresets().Find(effectPresetName_)) {
        preset->ApplyTo(*this);
    }
    if (const SimpleModePreset* preset = SimpleModePresetManager::GetPositionPresets().Find(positionPresetName_)) {
        preset->ApplyTo(*this);
    }
    if (const SimpleModePreset* preset = SimpleModePresetManager::GetMixingPresets().Find(mixingPresetName_)) {
        preset->ApplyTo(*this);
    }
}

// An unknown code gives kParameterCount, one past the last index. SetParameter ignores that index
// and GetParameter answers 0 for it, so callers can pass the result on unchecked.
int32_t SimpleModeCell::IndexFromCode(FourCharCode code) noexcept
{
    for (int32_t index = 0; index < kParameterCount; ++index) {
        if (kCellParameters[index].code == code) {
            return index;
        }
    }
    return kParameterCount;
}

// 0 is no parameter's code; it stands for an index out of range here and for an empty binding slot
// elsewhere.
FourCharCode SimpleModeCell::CodeAt(int32_t index) noexcept
{
    return index >= 0 && index < kParameterCount ? kCellParameters[index].code : 0;
}

std::wstring_view SimpleModeCell::GetParameterName(FourCharCode code) noexcept
{
    const int32_t index = IndexFromCode(code);
    return index < kParameterCount ? std::wstring_view(kCellParameters[index].name) : std::wstring_view();
}

// The match is exact, case included. An unknown name gives 0, which leaves a binding slot empty
// and makes SetParameterByName do nothing.
FourCharCode SimpleModeCell::CodeFromName(std::wstring_view name) noexcept
{
    for (const CellParameterRow& row : kCellParameters) {
        if (name == row.name) {
            return row.code;
        }
    }
    return 0;
}

std::span<const SimpleModeCell::ParameterDescriptor> SimpleModeCell::GetParameterDescriptors() noexcept
{
    return kDisplayNames;
}

// Looks only among the parameters a controller can drive, so "TRSP", though a valid parameter,
// gives "--", as does the 0 of an empty slot.
std::wstring_view SimpleModeCell::GetDisplayName(FourCharCode code) noexcept
{
    for (const ParameterDescriptor& row : kDisplayNames) {
        if (row.code == code) {
            return row.shortName;
        }
    }
    return L"--";
}

// The exchange returns the very value it replaced, so the comparison holds even when another
// thread writes at the same time. Writing an equal value does not mark the cell, which keeps it
// idle for UpdateFadeTime.
void SimpleModeCell::SetParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount) {
        return;
    }
    const float previous = parameters_[static_cast<std::size_t>(index)].exchange(value, std::memory_order_acq_rel);
    if (previous != value) {
        SetChanged();
    }
}

float SimpleModeCell::GetParameter(int32_t index) const noexcept
{
    if (index < 0 || index >= kParameterCount) {
        return 0.0f;
    }
    return parameters_[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
}

void SimpleModeCell::SetParameterByCode(FourCharCode code, float value)
{
    SetParameter(IndexFromCode(code), value);
}

float SimpleModeCell::GetParameterByCode(FourCharCode code) const noexcept
{
    return GetParameter(IndexFromCode(code));
}

// Chains name to code to index; an unknown name ends as an index SetParameter refuses. A patch
// file with a parameter this table lacks therefore still loads, without that value.
void SimpleModeCell::SetParameterByName(std::wstring_view name, float value)
{
    SetParameterByCode(CodeFromName(name), value);
}

// The test is a negated range so that NaN fails it too; converting such values to an integer would
// be undefined. The rest is cut toward zero and reduced to a byte: 2.9 gives 2, -0.5 gives 0 and
// -1 gives 255.
int32_t SimpleModeCell::GetPriority() const noexcept
{
    const float value = GetParameter(kPriority);
    // Out-of-range values give 255: no placement rule takes them.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return 255;
    }
    return static_cast<int32_t>(static_cast<uint8_t>(static_cast<int32_t>(value)));
}

void SimpleModeCell::SetPriority(int32_t priority)
{
    SetParameter(kPriority, static_cast<float>(priority));
}

int32_t SimpleModeCell::GetVisualFile() const noexcept
{
    return Step(GetParameter(kVisualFile));
}

int32_t SimpleModeCell::GetVisualLibrary() const noexcept
{
    return Step(GetParameter(kVisualLibrary));
}

uint8_t SimpleModeCell::GetOutput() const noexcept
{
    return static_cast<uint8_t>(Step(GetParameter(kOutput)));
}

// Dividing by 255 is the inverse of Step: output 250 is stored as about 0.98039, and GetOutput
// rounds it back to 250.
void SimpleModeCell::SetOutput(uint8_t step)
{
    SetParameter(kOutput, static_cast<float>(step) / 255.0f);
}

// The parameter holds the effect's library position plus one, in thousandths, and 0 means no
// effect. The 0.4 makes up for float error before the cut: position 11 is stored as 0.012, and a
// product of 11.99999 still gives 12, hence position 11.
Effect* SimpleModeCell::GetEffect() const
{
    const auto n = static_cast<int32_t>(static_cast<double>(GetParameter(kEffectId) * 1000.0f) + 0.4);
    if (n == 0) {
        return nullptr;
    }
    return EffectLibrary::GetInstance()->GetEffectAt(n - 1);
}

// A name the library does not know clears the effect, as 0 is the stored form of none. The plus
// one keeps position 0 apart from it.
void SimpleModeCell::SetEffectByName(std::wstring_view name)
{
    int32_t position = -1;
    const Effect* effect = EffectLibrary::GetInstance()->FindEffect(name, &position);
    SetParameter(kEffectId, effect != nullptr ? static_cast<float>(position + 1) / 1000.0f : 0.0f);
}

// The first factor is the level UpdateFader writes, the second its ceiling: a level of 0.5 under a
// maximum of 0.8 gives 0.4. Despite the name, a higher value is a cell further faded in.
float SimpleModeCell::GetEffectiveTransparency() const noexcept
{
    return GetParameter(kTransparency) * GetParameter(kTransparencyMax);
}

// Bands of 32 steps, whose modes are not in numeric order: step 50 gives 3, step 100 gives 2. From
// 192 on, the answer is 0 again. SetCopyMode writes the centre of each band, so the two must
// change together.
int32_t SimpleModeCell::GetCopyMode() const noexcept
{
    const int32_t step = Step(GetParameter(kCopyMode));
    if (step < 32) {
        return 0;
    }
    if (step < 64) {
        return 3;
    }
    if (step < 96) {
        return 4;
    }
    if (step < 128) {
        return 2;
    }
    if (step < 160) {
        return 12;
    }
    if (step < 192) {
        return 13;
    }
    return 0;
}

// Bands of 32 steps in numeric order: step 100 gives 3. A step outside 0 to 159 reads as type 0.
int32_t SimpleModeCell::GetMaskType() const noexcept
{
    const int32_t step = Step(GetParameter(kMaskType));
    if (step < 0 || step >= 160) {
        return 0;
    }
    return step / 32;
}

int32_t SimpleModeCell::GetShape() const noexcept
{
    const int32_t step = Step(GetParameter(kShape));
    if (step < 0 || step >= 96) {
        return 0;
    }
    return step / 32;
}

// The bands are listed by rising upper bound and the first one above the step wins, so their order
// must be kept. Step 70 passes 32 and 64 and stops at 80, which is mode 1; 236 and above give 0.
int32_t SimpleModeCell::GetMovieLoopMode() const noexcept
{
    struct Band {
        int32_t below;
        int32_t mode;
    };
    static constexpr Band kBands[] = {{32, 0},   {64, 3},   {80, 1},   {96, 2},   {112, 4},  {128, 5}, {160, 6},
                                      {192, 7},  {224, 8},  {228, 9},  {232, 10}, {236, 11}};
    const int32_t step = Step(GetParameter(kMovieLoopMode));
    for (const Band& band : kBands) {
        if (step < band.below) {
            return band.mode;
        }
    }
    return 0;
}

// Each step is the middle of the mode's band in GetCopyMode: mode 12 writes 144, which lies
// between 128 and 160. A mode not listed leaves the parameter alone.
void SimpleModeCell::SetCopyMode(int32_t mode)
{
    int32_t step = 0;
    switch (mode) {
    case 0: step = 16; break;
    case 3: step = 48; break;
    case 4: step = 80; break;
    case 2: step = 112; break;
    case 12: step = 144; break;
    case 13: step = 176; break;
    default: return;
    }
    SetParameter(kCopyMode, static_cast<float>(step) / 255.0f);
}

// Centre steps keep a small rounding error from slipping into the next band: mode 2 writes 80 /
// 255, read back as 80 / 32 = 2. Modes outside 0 to 5 are ignored.
void SimpleModeCell::SetMaskType(int32_t mode)
{
    if (mode < 0 || mode > 5) {
        return;
    }
    SetParameter(kMaskType, static_cast<float>(kSixBandSteps[mode]) / 255.0f);
}

void SimpleModeCell::SetShape(int32_t mode)
{
    if (mode < 0 || mode > 5) {
        return;
    }
    SetParameter(kShape, static_cast<float>(kSixBandSteps[mode]) / 255.0f);
}

// Indexed by mode, while the bands of GetMovieLoopMode are ordered by step, hence the jumps: mode
// 1 writes 72, in the band from 64 to 79, and mode 3 writes 48, in the band from 32 to 63. The
// last three bands are four steps wide, so 226, 230 and 234 lie close together.
void SimpleModeCell::SetMovieLoopMode(int32_t mode)
{
    static constexpr int32_t kSteps[] = {16, 72, 88, 48, 104, 120, 144, 176, 208, 226, 230, 234};
    if (mode < 0 || mode > 11) {
        return;
    }
    SetParameter(kMovieLoopMode, static_cast<float>(kSteps[mode]) / 255.0f);
}

// Each component is a separate atomic read, here and in the getters below, so a write from another
// thread in between can give one old and one new component.
std::array<float, 2> SimpleModeCell::GetSize() const noexcept
{
    return {GetParameter(kSizeX), GetParameter(kSizeY)};
}

std::array<float, 3> SimpleModeCell::GetColour() const noexcept
{
    return {GetParameter(kRed), GetParameter(kGreen), GetParameter(kBlue)};
}

std::array<float, 3> SimpleModeCell::GetHsv() const noexcept
{
    return {GetParameter(kHue), GetParameter(kSaturation), GetParameter(kValue)};
}

std::array<float, 2> SimpleModeCell::GetBrightnessContrast() const noexcept
{
    return {GetParameter(kBrightness), GetParameter(kContrast)};
}

// Points count from 1. The arithmetic relies on the enumeration holding the eight coordinates in a
// row, x before y: point 3 starts 4 after kCroppingPoint1X. Another number gives the origin.
std::array<float, 2> SimpleModeCell::GetCroppingPoint(int point) const noexcept
{
    if (point < 1 || point > 4) {
        return {0.0f, 0.0f};
    }
    const int32_t x = kCroppingPoint1X + (point - 1) * 2;
    return {GetParameter(x), GetParameter(x + 1)};
}

// Only the fader is told. The transparency parameter and the dispatcher follow at the next
// UpdateFader, so nothing is placed on a layer from here.
void SimpleModeCell::SetIntensity(bool fade, float value)
{
    if (fade) {
        fader_.SetTarget(value);
    } else {
        fader_.SetValue(value);
    }
}

void SimpleModeCell::UpdateFadeTime()
{
    // Every change of a parameter marks the cell, so an unmarked cell's fader
    // has its fade time: the heartbeat passes the thousands of idle cells by.
    // The mark is taken before the time is read: a change made meanwhile
    // marks the cell again for the next tick.
    if (!HasChanged()) {
        return;
    }
    NotifyIfChanged();
    // The fader's time is the parameter times 100: the default 0.001 gives 0.1, and 1.0 gives 100.
    fader_.SetFadeTime(GetParameter(kFadeTime) * 100.0f);
}

// Advances the fader to now and compares its level with the transparency parameter, which still
// holds the level of the previous call. That difference tells a rise from a fall, so the parameter
// is written last.
void SimpleModeCell::UpdateFader(LayerDispatcher& dispatcher, double now)
{
    fader_.Update(now);
    const float value = fader_.GetValue();
    const bool dispatched = IsDispatched();
    // A dispatched cell with neither visual nor effect has nothing to show and leaves its layer at
    // once, whatever its level. The parameter is not written here, so a later call, with the cell
    // off its layer, brings it up to the fader.
    if (dispatched && GetVisualFile() == 0 && GetEffect() == nullptr) {
        dispatcher.Remove(this);
        return;
    }
    const float transparency = GetParameter(kTransparency);
    // A fader at rest ends here, so the dispatching below happens only while the level moves.
    if (value == transparency) {
        return;
    }
    // Only a rising level takes a layer. A level that falls but is still above the threshold
    // matches neither branch, so the cell keeps its layer through the fade-out until it drops
    // below.
    if (value > kDispatchThreshold && value > transparency) {
        if (!dispatched && (GetVisualFile() != 0 || GetEffect() != nullptr)) {
            dispatcher.Add(this);
        }
    } else if (value < kDispatchThreshold && dispatched) {
        dispatcher.Remove(this);
    }
    // The write marks the cell as changed, so a running fade reaches the observers through
    // UpdateFadeTime.
    SetParameter(kTransparency, value);
}

// A slot number out of range gives an empty slot here and is ignored by SetBindingSlot, so neither
// reaches past the array.
SimpleModeCell::BindingSlot SimpleModeCell::GetBindingSlot(int32_t slot) const
{
    if (slot < 0 || slot >= kBindingSlotCount) {
        return {};
    }
    return bindingSlots_[static_cast<std::size_t>(slot)];
}

void SimpleModeCell::SetBindingSlot(int32_t slot, const BindingSlot& value)
{
    if (slot >= 0 && slot < kBindingSlotCount) {
        bindingSlots_[static_cast<std::size_t>(slot)] = value;
    }
}

// Lays the file over the defaults, element by element, and always answers true: odd or missing
// elements are passed over. The preset names are only read; their values come in when the caller
// runs ApplyPresets.
bool SimpleModeCell::Load(const TiXmlElement& cell)
{
    // ApplyDefaults leaves the parameters without a default alone, so without this the effect, the
    // output and the like would survive from the cell's earlier contents.
    for (std::atomic<float>& parameter : parameters_) {
        parameter.store(0.0f, std::memory_order_release);
    }
    ApplyDefaults();

    for (const TiXmlElement* child = cell.FirstChildElement("PARAMETER"); child != nullptr;
         child = child->NextSiblingElement("PARAMETER")) {
        const std::wstring name = Utf8ToWide(ShowFile::AttributeOr(*child, "name", ""));
        SetParameterByName(name, static_cast<float>(std::strtod(ShowFile::AttributeOr(*child, "value", "0"), nullptr)));
    }
    for (const TiXmlElement* child = cell.FirstChildElement("CONTROL_PARAMETER"); child != nullptr;
         child = child->NextSiblingElement("CONTROL_PARAMETER")) {
        int32_t index = -1;
        // The index is the slot to fill, so an element without one, or with one out of range, is
        // skipped; the test also guards the array access below.
        if (!IntegerAttribute(*child, "paramindex", index) || index < 0 || index >= kBindingSlotCount) {
            continue;
        }
        BindingSlot& slot = bindingSlots_[static_cast<std::size_t>(index)];
        slot.code = CodeFromName(Utf8ToWide(ShowFile::AttributeOr(*child, "name", "")));
        // When an offset attribute is absent, the slot keeps the offset it had; the code and the
        // key are replaced in any case.
        IntegerAttribute(*child, "dmxoffschannel", slot.dmxOffset);
        IntegerAttribute(*child, "midioffschannel", slot.midiOffset);
        slot.key = Utf8ToWide(ShowFile::AttributeOr(*child, "key", ""));
    }
    if (const TiXmlElement* preset = cell.FirstChildElement("EFFECT_PRESET")) {
        effectPresetName_ = Utf8ToWide(ShowFile::AttributeOr(*preset, "name", ""));
    }
    if (const TiXmlElement* preset = cell.FirstChildElement("POSITION_PRESET")) {
        positionPresetName_ = Utf8ToWide(ShowFile::AttributeOr(*preset, "name", ""));
    }
    if (const TiXmlElement* preset = cell.FirstChildElement("MIXING_PRESET")) {
        mixingPresetName_ = Utf8ToWide(ShowFile::AttributeOr(*preset, "name", ""));
    }
    // The output is stored as a whole step, not as a real number. The mask keeps it within a byte:
    // 250 becomes 250 / 255, and 256 becomes 0. An element without a value selects 0.
    if (const TiXmlElement* output = cell.FirstChildElement("OUTPUT_PRESET")) {
        int32_t value = 0;
        IntegerAttribute(*output, "value", value);
        SetParameter(kOutput, static_cast<float>(value & 0xff) / 255.0f);
    }
    // Done after the parameters are read, so a level given in the file cannot stand: the cell
    // starts faded out and only its fader raises it.
    SetParameter(kTransparency, 0.0f);
    const float priority = GetParameter(kPriority);
    // The limits match the cut toward zero in GetPriority: -0.5 counts as 0 and 2.9 as 2, so both
    // pass. NaN fails the test and is logged too.
    if (!(priority > -1.0f && priority < 3.0f)) {
        // No placement rule takes such a cell: it never plays.
        ZEL_LOG_INFO("Cell %d of patch %d has the priority %g, outside 0 to 2: it takes no layer", cellIndex_,
                     patchId_, static_cast<double>(priority));
    }
    return true;
}

// Writes values for the parameters kept as such, and for the presets only their names; a cell read
// back therefore needs ApplyPresets after Load. Load finds elements by tag and attribute, so their
// order in the file is free.
bool SimpleModeCell::Save(TiXmlElement& cell) const
{
    for (const Parameter parameter : kSavedParameters) {
        AppendParameter(cell, kCellParameters[parameter].name, GetParameter(parameter));
    }
    // Empty slots are written as well: code 0 has no name, and Load turns that missing name back
    // into 0. Every slot in the file thus replaces the one in the cell that is loaded into.
    for (int32_t index = 0; index < kBindingSlotCount; ++index) {
        const BindingSlot& slot = bindingSlots_[static_cast<std::size_t>(index)];
        TiXmlElement control("CONTROL_PARAMETER");
        control.SetAttribute("paramindex", FormatInteger(index));
        control.SetAttribute("name", WideToUtf8(GetParameterName(slot.code)));
        control.SetAttribute("dmxoffschannel", FormatInteger(slot.dmxOffset));
        control.SetAttribute("midioffschannel", FormatInteger(slot.midiOffset));
        control.SetAttribute("key", WideToUtf8(slot.key));
        cell.InsertEndChild(control);
    }
    // These two stand apart from the saved list but use the same element, so Load reads them in
    // the same loop.
    AppendParameter(cell, kCellParameters[kPriority].name, GetParameter(kPriority));
    AppendParameter(cell, kCellParameters[kLocalLatch].name, GetParameter(kLocalLatch));
    AppendPreset(cell, "EFFECT_PRESET", effectPresetName_);
    AppendPreset(cell, "POSITION_PRESET", positionPresetName_);
    AppendPreset(cell, "MIXING_PRESET", mixingPresetName_);
    TiXmlElement output("OUTPUT_PRESET");
    output.SetAttribute("value", FormatInteger(GetOutput()));
    cell.InsertEndChild(output);
    return true;
}

// Takes the parameter of each slot from the control mappings. The codes are gathered first,
// starting from 0, so a slot without a mapping is emptied. Offsets and keys are left alone, and
// true tells the caller that at least one code differs.
bool SimpleModeCell::SyncBindingCodes(const ControlMappings& mappings)
{
    std::array<FourCharCode, kBindingSlotCount> codes{};
    for (const CellParameterMapping& mapping : mappings.GetPatchCellParameterMappings(patchId_, cellIndex_)) {
        // Keeps an index beyond the slots from writing past the array. If two mappings name the
        // same slot, the later one wins.
        if (mapping.GetIndex() < kBindingSlotCount && mapping.GetEntry().HasTarget()) {
            codes[mapping.GetIndex()] = CodeFromName(Utf8ToWide(mapping.GetEntry().GetTarget()));
        }
    }
    bool changed = false;
    for (std::size_t slot = 0; slot < codes.size(); ++slot) {
        if (bindingSlots_[slot].code != codes[slot]) {
            bindingSlots_[slot].code = codes[slot];
            changed = true;
        }
    }
    return changed;
}

// The reverse of SyncBindingCodes, with addresses added: one binding for the cell's intensity,
// found by adding the cell index to the show's trigger ranges, then one for each slot in use,
// found by adding the slot's offsets to the control ranges. The cell itself is not changed.
void SimpleModeCell::BuildControlMappings(ControlMappings& mappings, const SimpleModeShowSettings& settings) const
{
    using S = SimpleModeShowSettings;
    const int32_t i = cellIndex_;
    ControlMappingEntry intensity;
    intensity.target = "INTENSITY";
    if (i >= 0 && i < static_cast<int32_t>(settings.triggerKeys.size()) &&
        !settings.triggerKeys[static_cast<std::size_t>(i)].empty()) {
        intensity.keyboard.key = WideToUtf8(settings.triggerKeys[static_cast<std::size_t>(i)]);
    }
    const int32_t ccFirst = settings.midi[S::kMidiTriggerFirstChannel];
    const int32_t noteFirst = settings.midi[S::kMidiTriggerNoteFirstChannel];
    // An entry has one MIDI address, so the controller range goes first and the note range is
    // tried only when the cell lies outside it. With controllers from 20, count 10, cell 4 gets
    // controller 24, while cell 12 falls through to the notes.
    if (InMidiRange(ccFirst + i, ccFirst, settings.midi[S::kMidiTriggerChannelCount])) {
        intensity.midi.SetType("cc");
        intensity.midi.SetNumber(ccFirst + i);
        intensity.midi.SetChannel(S::MidiChannelOf(settings.midi[S::kMidiTriggerMidiChannel]));
        // The enable switch sets only the active flag; the address is filled in either way, and a
        // disabled controller range still keeps the cell from getting a note.
        intensity.midi.active = settings.IsMidiEnabled(S::kMidiTriggerEnabled);
    } else if (InMidiRange(noteFirst + i, noteFirst, settings.midi[S::kMidiTriggerNoteChannelCount])) {
        intensity.midi.SetType("note");
        intensity.midi.SetNumber(noteFirst + i);
        intensity.midi.SetChannel(S::MidiChannelOf(settings.midi[S::kMidiTriggerNoteMidiChannel]));
        intensity.midi.active = settings.IsMidiEnabled(S::kMidiNotesEnabled);
    }
    const int32_t dmxFirst = settings.dmx[S::kDmxTriggerFirstChannel];
    const int32_t dmxChannel = dmxFirst + i;
    // DMX channels count from 1, so 0 and below give no binding. With first channel 10 and count
    // 24, cell 5 gets channel 15 and the last cell served is 23, at channel 33.
    if (dmxChannel > 0 && dmxChannel < dmxFirst + settings.dmx[S::kDmxTriggerChannelCount] &&
        dmxChannel <= DmxMapping::kLastChannel) {
        intensity.dmx.SetChannel(dmxChannel);
        intensity.dmx.active = settings.IsDmxEnabled(S::kDmxTriggerEnabled);
    }
    // Handed over even when no key, MIDI or DMX address was found, so the intensity target is
    // always given to the mappings.
    mappings.SetCellTargetBinding(patchId_, cellIndex_, "INTENSITY", intensity);

    for (int32_t index = 0; index < kBindingSlotCount; ++index) {
        const BindingSlot& slot = bindingSlots_[static_cast<std::size_t>(index)];
        if (slot.code == 0) {
            continue;
        }
        ControlMappingEntry entry;
        entry.target = WideToUtf8(GetParameterName(slot.code));
        if (!slot.key.empty()) {
            entry.keyboard.key = WideToUtf8(slot.key);
        }
        const int32_t controlFirst = settings.dmx[S::kDmxControlFirstChannel];
        // A negative offset means no DMX address. The first channel stands on both sides, so the
        // test comes down to offset < count: with first 100 and count 8, offset 3 gives channel
        // 103 and offset 8 gives none.
        if (slot.dmxOffset >= 0 && controlFirst + slot.dmxOffset < controlFirst + settings.dmx[S::kDmxControlChannelCount]) {
            entry.dmx.SetChannel(controlFirst + slot.dmxOffset);
            entry.dmx.active = settings.IsDmxEnabled(S::kDmxParameterEnabled);
        }
        // Slots use controllers only, not notes. The offset is tested against the count alone, and
        // the first controller number is added afterwards.
        if (slot.midiOffset >= 0 && slot.midiOffset < settings.midi[S::kMidiControlChannelCount]) {
            entry.midi.SetType("cc");
            entry.midi.SetNumber(settings.midi[S::kMidiControlFirstChannel] + slot.midiOffset);
            entry.midi.SetChannel(S::MidiChannelOf(settings.midi[S::kMidiControlMidiChannel]));
            entry.midi.active = settings.IsMidiEnabled(S::kMidiParameterEnabled);
        }
        // The slot number travels as the mapping's index, which is how SyncBindingCodes finds the
        // slot again.
        mappings.SetCellParameterBinding(patchId_, cellIndex_, static_cast<uint8_t>(index), entry);
    }
}
