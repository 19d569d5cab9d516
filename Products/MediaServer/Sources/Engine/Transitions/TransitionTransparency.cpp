/*
 * Passes a name chosen by the curve to the base class and keeps the curve; any value but 0 is
 * named Fade.
 */
#include "Engine/Transitions/TransitionTransparency.h"

namespace {

const wchar_t* CurveName(int curve)
{
    return curve == 0 ? L"Linear Fade" : L"Fade";
}

} // namespace

TransitionTransparency::TransitionTransparency(int curve)
    : Transition(CurveName(curve))
    , curve_(curve)
{
}
