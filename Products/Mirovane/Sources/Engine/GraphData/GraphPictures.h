#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "Math/ZelVector.h"

// The pictures the engine paints with the toolkit before they are uploaded:
// labels, identifiers and the groups' test patterns.
namespace GraphPictures {

// Registers the compiled-in pictures (":/data/..."); a static library's
// resources are otherwise left out of the program.
void RegisterResources();

// The text as a filled path: as wide as its advance, as high as the font
// (each at least one pixel), on transparent.
QImage PaintLabel(const QString& text, const QFont& font, const QColor& pen, const QColor& brush);
// The same text in two looks; the text's outline is made once.
std::pair<QImage, QImage> PaintLabels(const QString& text, const QFont& font, const QColor& pen1,
                                      const QColor& brush1, const QColor& pen2, const QColor& brush2);

// A display's identifier: its adapter letter and output digit, its size and
// name, and a circle, on transparent; sides clamped to 1..5000.
QImage PaintIdentifier(int width, int height, int adapterIndex, int outputIndex, const QString& adapterOutputName,
                       bool hasDisplay, bool hasAdapterOutput);

// Where a group's outputs lie in its picture.
struct PatternLayout {
    Zel::Vector2D<int> size;
    Zel::Vector2D<int> outputSize;
    std::vector<int32_t> rows;
    std::vector<int32_t> columns;
    int32_t density = 1;
    int refreshRate = 0;
};

QImage PaintGeometricCorrectionPattern(const PatternLayout& layout);
QImage PaintColorMatchingPattern(const PatternLayout& layout);
// The colours of the colour-matching pattern for a density.
std::vector<QColor> ColorMatchingColors(int density);

} // namespace GraphPictures
