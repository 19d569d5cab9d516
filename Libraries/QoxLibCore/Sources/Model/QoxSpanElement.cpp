/*
 * Saves, restores and computes the soft edges, colour correction and viewport of the spans of an
 * output. A matrix holds one entry per edge line, so n columns have n + 1 entries and neighbours
 * share the one between them. A span owns its geometric correction and passes sampling, aspect and
 * group changes on to it, but asks its output for edge values by id. Restoring needs a span built
 * with a group, since otherwise there is no correction to restore into.
 */
#include "Model/QoxSpanElement.h"

#include <tinyxml2.h>
#include <utility>

#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"

// ---- QoxSoftEdgeRowColumn

void QoxSoftEdgeRowColumn::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("width", width);
    writer.Attribute("curve", curve);
    writer.Attribute("center", centre);
}

bool QoxSoftEdgeRowColumn::restoreContent(const tinyxml2::XMLElement* element)
{
    unsigned w = width;
    if (restoreAttribute(element, "width", w)) {
        width = w;
    }
    restoreAttribute(element, "curve", curve);
    restoreAttribute(element, "center", centre);
    return true;
}

// ---- QoxSoftEdgeMatrix

namespace {

void SaveEntries(PersistentWriter& writer, const char* name, const QoxSoftEdgeMatrix::Entries& entries)
{
    writer.OpenElement(name);
    for (const QoxSoftEdgeRowColumn& entry : entries) {
        entry.Save(writer);
    }
    writer.CloseElement();
}

// A missing list leaves the entries untouched. Document order becomes entry order, which matters
// because an entry's index decides which edge it describes.
void RestoreEntries(const tinyxml2::XMLElement* parent, const char* name, QoxSoftEdgeMatrix::Entries& entries)
{
    const tinyxml2::XMLElement* list = parent->FirstChildElement(name);
    if (list == nullptr) {
        return;
    }
    for (const tinyxml2::XMLElement* child = list->FirstChildElement("row_colum"); child != nullptr;
         child = child->NextSiblingElement("row_colum")) {
        QoxSoftEdgeRowColumn entry;
        entry.Restore(child);
        entries.push_back(entry);
    }
}

} // namespace

void QoxSoftEdgeMatrix::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("enable_se", softEdgesEnabled);
    SaveEntries(writer, "rows", rows);
    SaveEntries(writer, "columns", columns);
}

bool QoxSoftEdgeMatrix::restoreContent(const tinyxml2::XMLElement* element)
{
    RestoreEntries(element, "rows", rows);
    RestoreEntries(element, "columns", columns);
    restoreAttribute(element, "enable_se", softEdgesEnabled);
    return true;
}

// Only inner edges get a computed width; the first and last entry stay as constructed. Three
// columns on a display 1920 wide give four entries, of which 1 and 2 get 400. Counts below zero
// are taken as zero, which leaves a single entry.
QoxSoftEdgeMatrix QoxSoftEdgeMatrix::Default(int columnCount, int rowCount, Zel::Vector2D<int> displaySize)
{
    QoxSoftEdgeMatrix matrix;
    matrix.columns.resize(static_cast<size_t>(std::max(columnCount, 0) + 1));
    matrix.rows.resize(static_cast<size_t>(std::max(rowCount, 0) + 1));
    for (size_t c = 1; c + 1 < matrix.columns.size(); ++c) {
        matrix.columns[c].width = QoxSpanElement::GetDefaultSEWidthForSize(displaySize.x);
    }
    for (size_t r = 1; r + 1 < matrix.rows.size(); ++r) {
        matrix.rows[r].width = QoxSpanElement::GetDefaultSEWidthForSize(displaySize.y);
    }
    return matrix;
}

// Negative counts are refused before the cast: -1 would become the largest size_t, wrap to 0 on
// adding one and match an empty list.
bool QoxSoftEdgeMatrix::Fits(int columnCount, int rowCount) const
{
    return columnCount >= 0 && rowCount >= 0 && columns.size() == static_cast<size_t>(columnCount) + 1 &&
           rows.size() == static_cast<size_t>(rowCount) + 1;
}

// Column c lies between entries c and c + 1, so the right edge of column 0 and the left edge of
// column 1 are both entry 1, and a change to one is a change to the other. Rows work alike from
// top to bottom. An unknown edge or an index past the list gives null.
const QoxSoftEdgeRowColumn* QoxSoftEdgeMatrix::Entry(uint8_t edge, size_t row, size_t column) const
{
    const bool isColumn = edge == QoxSpanElement::EdgeLeft || edge == QoxSpanElement::EdgeRight;
    const Entries& list = isColumn ? columns : rows;
    size_t index = 0;
    switch (edge) {
    case QoxSpanElement::EdgeLeft:
        index = column;
        break;
    case QoxSpanElement::EdgeTop:
        index = row;
        break;
    case QoxSpanElement::EdgeRight:
        index = column + 1;
        break;
    case QoxSpanElement::EdgeBottom:
        index = row + 1;
        break;
    default:
        return nullptr;
    }
    return index < list.size() ? &list[index] : nullptr;
}

QoxSoftEdgeRowColumn* QoxSoftEdgeMatrix::Entry(uint8_t edge, size_t row, size_t column)
{
    // as_const selects the const overload; without it this function would call itself endlessly.
    return const_cast<QoxSoftEdgeRowColumn*>(std::as_const(*this).Entry(edge, row, column));
}

int QoxSoftEdgeMatrix::InnerWidths(const Entries& entries)
{
    int sum = 0;
    // Comparing i + 1 with the size, not i with size() - 1, keeps an empty list from wrapping to a
    // huge bound. Widths 0, 400, 400, 0 add up to 800.
    for (size_t i = 1; i + 1 < entries.size(); ++i) {
        sum += static_cast<int>(entries[i].width);
    }
    return sum;
}

// ---- QoxSpanColorCorrection

void QoxSpanColorCorrection::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("link_gammas", linkGammas);
    writer.Attribute("gamma_red", gammaRed);
    writer.Attribute("gamma_green", gammaGreen);
    writer.Attribute("gamma_blue", gammaBlue);
    writer.Attribute("brightness", brightness);
    writer.Attribute("contrast", contrast);
}

// Starts from a fresh object, so an attribute missing from the element ends up at its default and
// not at the value held before.
bool QoxSpanColorCorrection::restoreContent(const tinyxml2::XMLElement* element)
{
    *this = QoxSpanColorCorrection();
    restoreAttribute(element, "link_gammas", linkGammas);
    restoreAttribute(element, "gamma_red", gammaRed);
    restoreAttribute(element, "gamma_green", gammaGreen);
    restoreAttribute(element, "gamma_blue", gammaBlue);
    restoreAttribute(element, "brightness", brightness);
    restoreAttribute(element, "contrast", contrast);
    return true;
}

// ---- QoxSpanElement

QoxSpanElement::QoxSpanElement(Qoxuid id, QoxOutputGroup* group, QoxOutput* output, Zel::Vector2D<float> aspectRatio,
                               Zel::Vector2D<int> viewportOrigin, Zel::Vector2D<int> viewportSize,
                               Zel::Vector2D<int> outputSize, Qoxuid correctionId)
    : Persistent("SPAN_ELEMENT"), id_(id), viewportOrigin_(viewportOrigin), viewportSize_(viewportSize), output_(output)
{
    // Without a group there is no correction: calls that forward to it do nothing, and
    // restoreContent fails.
    if (group == nullptr) {
        return;
    }
    geometricCorrection_ = new QoxGeometricCorrection(
        group, correctionId.IsValid() ? correctionId : IDService::Instance().GenerateNewID(), aspectRatio);
    geometricCorrection_->Create();
    // Turns the viewport into fractions of the output; an empty output is skipped because it would
    // divide by zero. A viewport of 960 by 1080 at 960, 0 on a 1920 by 1080 output gives offset
    // 0.5, 0 and extent 0.5, 1.
    if (outputSize.x > 0 && outputSize.y > 0) {
        const auto w = static_cast<float>(outputSize.x);
        const auto h = static_cast<float>(outputSize.y);
        geometricCorrection_->UpdateTextureCoords(
            {static_cast<float>(viewportOrigin.x) / w, static_cast<float>(viewportOrigin.y) / h},
            {static_cast<float>(viewportSize.x) / w, static_cast<float>(viewportSize.y) / h}, false);
    }
}

// The id and viewport are blanks for restoreContent to fill, and the zero output size skips the
// texture coordinates.
QoxSpanElement::QoxSpanElement(QoxOutputGroup* group, QoxOutput* output, Zel::Vector2D<float> aspectRatio)
    : QoxSpanElement(Qoxuid(), group, output, aspectRatio, {0, 0}, {0, 0}, {0, 0})
{
}

QoxSpanElement::~QoxSpanElement()
{
    if (geometricCorrection_ != nullptr) {
        geometricCorrection_->Release();
    }
}

// Takes a fifth of the size, rounded to the nearest hundred from 405 on, to the nearest ten from
// 45 on, and not at all below. So 1920 gives 384 and then 400, 404 gives 80, and 44 gives 8.
uint32_t QoxSpanElement::GetDefaultSEWidthForSize(int size)
{
    int w = size / 5;
    if (size >= 405) {
        w = ((w + 50) / 100) * 100;
    } else if (size >= 45) {
        w = ((w + 5) / 10) * 10;
    }
    return static_cast<uint32_t>(w);
}

void QoxSpanElement::SetViewport(Zel::Vector2D<int> origin, Zel::Vector2D<int> size)
{
    viewportOrigin_ = origin;
    viewportSize_ = size;
}

void QoxSpanElement::SetSamplingCoords(Zel::Vector2D<float> offset, Zel::Vector2D<float> extent)
{
    samplingOffset_ = offset;
    samplingExtent_ = extent;
    if (geometricCorrection_ != nullptr) {
        geometricCorrection_->UpdateTextureCoords(offset, extent, true);
    }
}

// Returns what SetSamplingCoords last stored; the fractions computed in the constructor go to the
// correction only.
void QoxSpanElement::GetSamplingCoords(Zel::Vector2D<float>& offset, Zel::Vector2D<float>& extent) const
{
    offset = samplingOffset_;
    extent = samplingExtent_;
}

void QoxSpanElement::SetAspectRatio(Zel::Vector2D<float> aspect)
{
    if (geometricCorrection_ != nullptr) {
        geometricCorrection_->AspectRatioHasChanged(aspect, true);
    }
}

void QoxSpanElement::ModifyOutputGroup(QoxOutputGroup* group)
{
    if (geometricCorrection_ != nullptr && group != nullptr && geometricCorrection_->GetGroupId() != group->GetId()) {
        geometricCorrection_->ModifyOutputGroup(group);
    }
}

// Without an output, this getter and the edge queries below give 0 or false, and the setters do
// nothing.
uint32_t QoxSpanElement::GetSEWidth(EdgeIndex edge) const
{
    return output_ != nullptr ? output_->GetSEWidth(id_, edge) : 0;
}

void QoxSpanElement::SetSEWidth(EdgeIndex edge, uint32_t width)
{
    if (output_ != nullptr) {
        output_->SetSEWidth(id_, edge, width);
    }
}

double QoxSpanElement::GetSECurve(EdgeIndex edge) const
{
    return output_ != nullptr ? output_->GetSECurve(id_, edge) : 0.0;
}

void QoxSpanElement::SetSECurve(EdgeIndex edge, double curve)
{
    if (output_ != nullptr) {
        output_->SetSECurve(id_, edge, curve);
    }
}

double QoxSpanElement::GetSECenter(EdgeIndex edge) const
{
    return output_ != nullptr ? output_->GetSECenter(id_, edge) : 0.0;
}

void QoxSpanElement::SetSECenter(EdgeIndex edge, double centre)
{
    if (output_ != nullptr) {
        output_->SetSECenter(id_, edge, centre);
    }
}

uint32_t QoxSpanElement::GetDefaultSEWidth(EdgeIndex edge) const
{
    return output_ != nullptr ? output_->GetDefaultSEWidth(id_, edge) : 0;
}

bool QoxSpanElement::IsEdgeEnabled(EdgeIndex edge) const
{
    return output_ != nullptr && output_->IsEdgeEnabled(id_, edge);
}

bool QoxSpanElement::IsEdgeActive(EdgeIndex edge) const
{
    return output_ != nullptr && output_->IsEdgeActive(id_, edge);
}

bool QoxSpanElement::HasEnabledEdges() const
{
    return output_ != nullptr && output_->HasEnabledEdges(id_);
}

bool QoxSpanElement::IsSoftEdgeProcessingEnabled() const
{
    return output_ != nullptr && output_->IsSoftEdgeProcessingEnabled(id_);
}

void QoxSpanElement::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("ID", id_.value);
    writer.Attribute("vo_x", viewportOrigin_.x);
    writer.Attribute("vo_y", viewportOrigin_.y);
    writer.Attribute("vs_x", viewportSize_.x);
    writer.Attribute("vs_y", viewportSize_.y);
    writer.Attribute("enable_ct", colorTransformEnabled_);
    colorCorrection_.Save(writer);
    if (geometricCorrection_ != nullptr) {
        geometricCorrection_->Save(writer);
    }
}

bool QoxSpanElement::restoreContent(const tinyxml2::XMLElement* element)
{
    if (geometricCorrection_ == nullptr) {
        return false;
    }
    unsigned id = 0;
    if (!restoreAttribute(element, "ID", id)) {
        return false;
    }
    id_ = Qoxuid(id);
    // Read into locals so that the viewport changes only when all four numbers are there. The id
    // has been replaced by then, so a false result does not mean an unchanged span.
    Zel::Vector2D<int> origin;
    Zel::Vector2D<int> size;
    if (!restoreAttribute(element, "vo_x", origin.x) || !restoreAttribute(element, "vo_y", origin.y) ||
        !restoreAttribute(element, "vs_x", size.x) || !restoreAttribute(element, "vs_y", size.y)) {
        return false;
    }
    viewportOrigin_ = origin;
    viewportSize_ = size;
    restoreAttribute(element, "enable_ct", colorTransformEnabled_);
    // The colour element may be absent, but one that is there must restore.
    if (const tinyxml2::XMLElement* colour = element->FirstChildElement("COLOR_CORRECTION_ELEMENT")) {
        if (!colorCorrection_.Restore(colour)) {
            return false;
        }
    }
    // The geometric correction is required: without its element the load fails, although the
    // values before it have been applied.
    const tinyxml2::XMLElement* correction = element->FirstChildElement("GEOMETRY_CORRECTION");
    return correction != nullptr && geometricCorrection_->Restore(correction);
}
