#pragma once

#include <QFrame>
#include <QStackedWidget>
#include <QWidget>

#include "AweSome/QtRendererWidget.h"
#include "Model/IDService.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/QoxOutputEditorWidget.h"
#include "UI/QoxOutputInspector.h"
#include "UI/QoxStackedFrame.h"


// The widget classes the main window's form places. Their editing behaviour
// belongs to the editors and inspectors that drive them; here each is the
// widget the form builds, constructed with its parent.

class QoxMaskThumbnailWidget : public QWidget {
public:
    explicit QoxMaskThumbnailWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};

class QoxSegmentInterpolationEditor : public QWidget {
public:
    explicit QoxSegmentInterpolationEditor(QWidget* parent = nullptr) : QWidget(parent) {}
};

class QoxGeometricCorrectionEditorWidget : public AweSome::QtRendererWidget {
public:
    explicit QoxGeometricCorrectionEditorWidget(QWidget* parent = nullptr) : QtRendererWidget(parent) {}
};

class QoxSamplingEditorWidget : public AweSome::QtRendererWidget {
public:
    explicit QoxSamplingEditorWidget(QWidget* parent = nullptr) : QtRendererWidget(parent) {}
};
