#pragma once

#include <QFrame>
#include <QStackedWidget>
#include <QWidget>

#include "AweSome/QtRendererWidget.h"
#include "Model/IDService.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"
#include "UI/QoxOutputEditorWidget.h"
#include "UI/QoxOutputInspector.h"
#include "UI/QoxStackedFrame.h"


// The widget classes the main window's form places. Their editing behaviour
// belongs to the editors and inspectors that drive them; here each is the
// widget the form builds, constructed with its parent.

#include "UI/QoxMaskThumbnailWidget.h"
#include "UI/QoxSegmentInterpolationEditor.h"

class QoxSamplingEditorWidget : public AweSome::QtRendererWidget {
public:
    explicit QoxSamplingEditorWidget(QWidget* parent = nullptr) : QtRendererWidget(parent) {}
};
