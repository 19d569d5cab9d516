#pragma once

// The editors' records that messages carry whole: the model's rubber band
// (SRubberBand) and view space settings (QoxEditorSpaceSettings).
#include "Model/QoxCoordinateConvertor.h"
#include "Model/QoxEditor.h"

static_assert(sizeof(SRubberBand) == 40);
