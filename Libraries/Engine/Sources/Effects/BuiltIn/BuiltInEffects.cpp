/*
 * Fills an effect library with one new instance per built-in effect class, handing each over to
 * the library together with its category text.
 */
#include "Effects/BuiltIn/BuiltInEffects.h"

#include "Effects/Contrast/Contrast.h"
#include "Effects/EffectLibrary.h"
#include "Effects/Invert/Invert.h"

namespace {

template <typename EffectClass>
void Add(EffectLibrary& library, const wchar_t* category)
{
    library.AddEffect(std::make_unique<EffectClass>(), category);
}

} // namespace

// The order of the calls is the order of registration, not of category. An effect inserted after
// MotionBlur would move Invert from second to third and shift all those behind it, so a new one
// belongs at the end.
void AddBuiltInEffects(EffectLibrary& library)
{
    Add<MotionBlur>(library, L"Blur");
    Add<Invert>(library, L"Color");
    Add<Strips>(library, L"Artistic");
    Add<RGBCycle>(library, L"Color");
    Add<Stroboscope>(library, L"Artistic");
    Add<Tiling>(library, L"Split");
    Add<TwirlFeedback>(library, L"Artistic");
    Add<RotoZoom>(library, L"3D");
    Add<Kaleido>(library, L"Split");
    Add<SplitScrolling>(library, L"Split");
    Add<Irisation>(library, L"Artistic");
    Add<Mirror>(library, L"Split");
    Add<FishEye>(library, L"Artistic");
    Add<EarthQuake>(library, L"Artistic");
    Add<LarsenSimple>(library, L"Artistic");
    Add<Comic>(library, L"Artistic");
    Add<Contrast>(library, L"Color");
}
