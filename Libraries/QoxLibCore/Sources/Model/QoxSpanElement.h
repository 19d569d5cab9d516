#pragma once

#include <cstdint>

#include <boost/container/small_vector.hpp>

#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Persistency/Persistent.h"

class QoxGeometricCorrection;
class QoxOutput;
class QoxOutputGroup;

// One boundary between rows or columns of displays.
class QoxSoftEdgeRowColumn : public Persistent {
public:
    QoxSoftEdgeRowColumn() : Persistent("row_colum") {}

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    uint32_t width = 0;
    double centre = 0.5;
    // Blended only when above 0.
    double curve = 1.0;
};

// The boundaries of a grid of displays: r + 1 rows, c + 1 columns, the
// first and last being the outer edges.
class QoxSoftEdgeMatrix : public Persistent {
public:
    using Entries = boost::container::small_vector<QoxSoftEdgeRowColumn, 8>;

    QoxSoftEdgeMatrix() : Persistent("matrix") {}

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    // Entries for columns x rows, inner widths from the display size.
    static QoxSoftEdgeMatrix Default(int columns, int rows, Zel::Vector2D<int> displaySize);
    bool Fits(int columns, int rows) const;
    // The boundary an edge (left, top, right, bottom) of the cell names; null
    // for another edge or one beyond the lists.
    const QoxSoftEdgeRowColumn* Entry(uint8_t edge, size_t row, size_t column) const;
    QoxSoftEdgeRowColumn* Entry(uint8_t edge, size_t row, size_t column);
    // The summed widths of the boundaries between cells.
    static int InnerWidths(const Entries& entries);

    Entries rows;
    Entries columns;
    bool softEdgesEnabled = false;
};

class QoxSpanColorCorrection : public Persistent {
public:
    QoxSpanColorCorrection() : Persistent("COLOR_CORRECTION_ELEMENT") {}

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    bool linkGammas = true;
    double gammaRed = 2.4;
    double gammaGreen = 2.4;
    double gammaBlue = 2.4;
    double brightness = 0.5;
    double contrast = 0.0;
};

// One display of an output's span: its viewport in the signal, the part of
// the output's picture it samples, its colour and geometric corrections.
class QoxSpanElement : public Persistent {
public:
    enum EdgeIndex : uint8_t { EdgeLeft = 0, EdgeTop = 1, EdgeRight = 2, EdgeBottom = 3 };

    // Without a correction id the correction gets a new one.
    QoxSpanElement(Qoxuid id, QoxOutputGroup* group, QoxOutput* output, Zel::Vector2D<float> aspectRatio,
                   Zel::Vector2D<int> viewportOrigin, Zel::Vector2D<int> viewportSize, Zel::Vector2D<int> outputSize,
                   Qoxuid correctionId = Qoxuid());
    // Before a restore.
    QoxSpanElement(QoxOutputGroup* group, QoxOutput* output, Zel::Vector2D<float> aspectRatio);
    ~QoxSpanElement() override;
    QoxSpanElement(const QoxSpanElement&) = delete;
    QoxSpanElement& operator=(const QoxSpanElement&) = delete;

    void saveContent(PersistentWriter& writer) const override;
    bool restoreContent(const tinyxml2::XMLElement* element) override;

    void SetViewport(Zel::Vector2D<int> origin, Zel::Vector2D<int> size);
    void SetSamplingCoords(Zel::Vector2D<float> offset, Zel::Vector2D<float> extent);
    void GetSamplingCoords(Zel::Vector2D<float>& offset, Zel::Vector2D<float>& extent) const;
    void SetAspectRatio(Zel::Vector2D<float> aspect);
    void ModifyOutputGroup(QoxOutputGroup* group);

    uint32_t GetSEWidth(EdgeIndex edge) const;
    void SetSEWidth(EdgeIndex edge, uint32_t width);
    double GetSECurve(EdgeIndex edge) const;
    void SetSECurve(EdgeIndex edge, double curve);
    double GetSECenter(EdgeIndex edge) const;
    void SetSECenter(EdgeIndex edge, double centre);
    uint32_t GetDefaultSEWidth(EdgeIndex edge) const;
    bool IsEdgeEnabled(EdgeIndex edge) const;
    bool IsEdgeActive(EdgeIndex edge) const;
    bool HasEnabledEdges() const;
    bool IsSoftEdgeProcessingEnabled() const;

    static uint32_t GetDefaultSEWidthForSize(int size);

    Qoxuid GetId() const { return id_; }
    QoxSpanColorCorrection& GetColorCorrection() { return colorCorrection_; }
    const QoxSpanColorCorrection& GetColorCorrection() const { return colorCorrection_; }
    QoxGeometricCorrection* GetGeometricCorrection() const { return geometricCorrection_; }
    Zel::Vector2D<int> GetViewportOrigin() const { return viewportOrigin_; }
    Zel::Vector2D<int> GetViewportSize() const { return viewportSize_; }
    bool IsColorTransformEnabled() const { return colorTransformEnabled_; }
    void SetColorTransformEnabled(bool enabled) { colorTransformEnabled_ = enabled; }
    QoxOutput* GetOutput() const { return output_; }

private:
    Qoxuid id_;
    QoxSpanColorCorrection colorCorrection_;
    QoxGeometricCorrection* geometricCorrection_ = nullptr;
    Zel::Vector2D<int> viewportOrigin_;
    Zel::Vector2D<int> viewportSize_;
    Zel::Vector2D<float> samplingOffset_;
    Zel::Vector2D<float> samplingExtent_;
    bool colorTransformEnabled_ = false;
    QoxOutput* output_;
};
