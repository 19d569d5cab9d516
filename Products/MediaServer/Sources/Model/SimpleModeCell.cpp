#include "Model/SimpleModeCell.h"

#include <cmath>
#include <limits>

namespace {

struct CellParameterRow {
    const wchar_t* name;
    FourCharCode code;
    float defaultValue; // NaN: no default, the value is left as it is
};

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

// round(v x 255), halves away from zero.
int32_t Step(float value) noexcept
{
    return static_cast<int32_t>(std::lround(value * 255.0f));
}

} // namespace

SimpleModeCell::SimpleModeCell(int32_t patchId, int32_t cellIndex)
    : patchId_(patchId)
    , cellIndex_(cellIndex)
{
    ApplyDefaults();
}

void SimpleModeCell::ApplyDefaults()
{
    for (int32_t index = 0; index < kParameterCount; ++index) {
        const float value = kCellParameters[index].defaultValue;
        if (!std::isnan(value)) {
            SetParameter(index, value);
        }
    }
}

int32_t SimpleModeCell::IndexFromCode(FourCharCode code) noexcept
{
    for (int32_t index = 0; index < kParameterCount; ++index) {
        if (kCellParameters[index].code == code) {
            return index;
        }
    }
    return kParameterCount;
}

FourCharCode SimpleModeCell::CodeAt(int32_t index) noexcept
{
    return index >= 0 && index < kParameterCount ? kCellParameters[index].code : 0;
}

std::wstring_view SimpleModeCell::GetParameterName(FourCharCode code) noexcept
{
    const int32_t index = IndexFromCode(code);
    return index < kParameterCount ? std::wstring_view(kCellParameters[index].name) : std::wstring_view();
}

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

float SimpleModeCell::GetEffectiveTransparency() const noexcept
{
    return GetParameter(kTransparency) * GetParameter(kTransparencyMax);
}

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

std::array<float, 2> SimpleModeCell::GetCroppingPoint(int point) const noexcept
{
    if (point < 1 || point > 4) {
        return {0.0f, 0.0f};
    }
    const int32_t x = kCroppingPoint1X + (point - 1) * 2;
    return {GetParameter(x), GetParameter(x + 1)};
}
