#pragma once

// The widget classes the main window's form places, each in its own files;
// the generated form includes this one header for all of them.

#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"
#include "UI/QoxMaskThumbnailWidget.h"
#include "UI/QoxOutputEditorWidget.h"
#include "UI/QoxOutputInspector.h"
#include "UI/QoxSamplingEditorWidget.h"
#include "UI/QoxSegmentInterpolationEditor.h"
#include "UI/QoxStackedFrame.h"
