#pragma once

#include "EffectGLFixture.h"
#include "EffectTestSupport.h"

// The effects' GL fixture over the show model's singletons.
using EffectGLTest = EffectGLTestOf<ShowModelTest>;
