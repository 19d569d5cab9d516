#pragma once

#include "Effects/Comic/ComicProcessor.h"
#include "Effects/EarthQuake/EarthQuakeProcessor.h"
#include "Effects/FishEye/FishEyeProcessor.h"
#include "Effects/Irisation/IrisationProcessor.h"
#include "Effects/Kaleido/KaleidoProcessor.h"
#include "Effects/LarsenSimple/LarsenSimpleProcessor.h"
#include "Effects/Mirror/MirrorProcessor.h"
#include "Effects/MotionBlur/MotionBlurProcessor.h"
#include "Effects/RGBCycle/RGBCycleProcessor.h"
#include "Effects/RotoZoom/RotoZoomProcessor.h"
#include "Effects/SplitScrolling/SplitScrollingProcessor.h"
#include "Effects/Stroboscope/StroboscopeProcessor.h"
#include "Effects/Strips/StripsProcessor.h"
#include "Effects/Tiling/TilingProcessor.h"
#include "Effects/TwirlFeedback/TwirlFeedbackProcessor.h"

class EffectLibrary;

// Registers the seventeen built-in effects under their categories, in the
// library order every show file's effect positions count on.
void AddBuiltInEffects(EffectLibrary& library);
