/*
 * Models one output of a group, split into a grid of displays that each have a viewport, a sampled
 * part of the picture and a warp. A change of span or layout throws the span elements away, builds
 * new ones, resets the soft-edge matrix and recomputes the sampling, in that order. Elements are
 * stored row by row in the logical arrangement, and the matrix lookups and sampling depend on that
 * order. With a single display the soft edges are the group's business and calls are forwarded to
 * it; with more, the output's own matrix answers. Most work needs both a display settings output
 * and a group that the manager can find.
 */
#include "Model/QoxOutput.h"

#include <algorithm>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"

QoxOutput::QoxOutput(QoxOutputManager* manager, Qoxuid id, Qoxuid groupId, const std::string& name)
    : Persistent("OUTPUT"), id_(id), groupId_(groupId), name_(name), manager_(manager)
{
}

QoxOutput::~QoxOutput()
{
    destroySpans();
}

// Looked up by id on each call, so the output holds no reference on its group. Null without a
// manager or when the manager finds no such group; callers have to check.
QoxOutputGroup* QoxOutput::group() const
{
    return manager_ != nullptr ? manager_->GetOutputGroup(groupId_) : nullptr;
}

// The elements are owned through raw pointers, so the list is cleared at once to leave no dangling
// entry behind.
void QoxOutput::destroySpans()
{
    for (QoxSpanElement* element : spanElements_) {
        delete element;
    }
    spanElements_.clear();
}

bool QoxOutput::isValidSpan(Zel::Vector2D<int> span)
{
    // Checked before a span is stored, because its sides later serve as divisors and their product
    // as the element count.
    if (span.x < 1 || span.y < 1 || span.x > kMaxSpan || span.y > kMaxSpan) {
        ZEL_LOG_INFO("QoxOutput: display span %d x %d refused", span.x, span.y);
        return false;
    }
    return true;
}

void QoxOutput::notify(DisplaySettingsNotifier::Kind kind)
{
    DisplaySettingsNotifier::Data data;
    data.kind = kind;
    data.groupId = groupId_;
    data.outputId = id_;
    data.displaySettingsOutput = displaySettingsOutput_;
    data.output = this;
    displaySettingsNotifier_.NotifyObservers(&data);
}

void QoxOutput::SetDisplaySettingsOutput(const GPU::DisplaySettingsOutputPtr& output)
{
    displaySettingsOutput_ = output;
    // Elements are built for the first output only. Giving another one later keeps the existing
    // elements with their ids and viewports.
    if (output && manager_ != nullptr && spanElements_.empty()) {
        createSpans();
    }
}

void QoxOutput::SetGroupID(Qoxuid groupId)
{
    if (groupId == groupId_) {
        return;
    }
    groupId_ = groupId;
    if (!displaySettingsOutput_ || manager_ == nullptr) {
        return;
    }
    if (spanElements_.empty()) {
        // Existing elements are moved to the new group instead of being rebuilt, which preserves
        // their ids and warps. If that group cannot be found, they stay as they are.
        createSpans();
    } else if (QoxOutputGroup* owner = group()) {
        for (QoxSpanElement* element : spanElements_) {
            element->ModifyOutputGroup(owner);
        }
    }
}

void QoxOutput::SetGPUAdapterOutput(GPU::GPUAdapterOutput* display, uint32_t adapterIndex, uint32_t outputIndex)
{
    adapterOutput_ = display;
    adapterIndex_ = adapterIndex;
    outputIndex_ = outputIndex;
    connected_ = display != nullptr;
    const QoxOutputGroup* owner = group();
    // Appended rather than added: GCC 12 takes a literal + string for an
    // overlapping copy when it inlines it at -O3.
    if ((owner != nullptr && owner->IsDraft()) || !connected_) {
        // Each call that ends here takes the next number, so the same output gets a different X
        // name when it is set again.
        gpuName_ = std::string(1, 'X');
        gpuName_ += std::to_string(++disconnected_output_idx_);
    } else {
        // Adapter 0 with output 0 gives A1, adapter 1 with output 2 gives B3.
        gpuName_ = std::string(1, static_cast<char>('A' + adapterIndex));
        gpuName_ += std::to_string(outputIndex + 1);
    }
    notify(DisplaySettingsNotifier::ConnectionState);
}

// Unlike SetGPUAdapterOutput this tells no observers; NotifyConnectionState can be called for
// that.
void QoxOutput::ClearGPUAdapterOutput()
{
    adapterOutput_ = nullptr;
    adapterIndex_ = 0xFFFFFFFFu;
    outputIndex_ = 0xFFFFFFFFu;
    connected_ = false;
    gpuName_.clear();
}

std::string QoxOutput::GetUniqueIdentifier() const
{
    if (!displaySettingsOutput_ || !displaySettingsOutput_->uniqueIdentifier_) {
        return {};
    }
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    displaySettingsOutput_->uniqueIdentifier_->SaveToString(text, length);
    return text ? std::string(text.get()) : std::string();
}

Zel::Vector2D<int> QoxOutput::GetSpanResolution() const
{
    if (!displaySettingsOutput_ || span_.x <= 0 || span_.y <= 0) {
        return {1, 1};
    }
    // Integer division drops the remainder: 1921 pixels over two columns give 960 each, leaving
    // one pixel column unused.
    return {displaySettingsOutput_->width_ / span_.x, displaySettingsOutput_->height_ / span_.y};
}

// The logical grid used for soft edges and sampling, as opposed to the physical one in span_. It
// puts all displays in one line, so a span of 2 x 2 becomes 4 x 1 when horizontal and 1 x 4 when
// vertical. An unsupported layout falls back to the span itself.
Zel::Vector2D<int> QoxOutput::GetDisplaySpanArrangement() const
{
    const int n = span_.x * span_.y;
    switch (spanLayout_) {
    case Horizontal:
        return {n, 1};
    case Vertical:
        return {1, n};
    default:
        ZEL_LOG_ERROR("Unsupported span arrangement");
        return span_;
    }
}

// Turns a logical position into the physical cell whose pixels the display occupies.
Zel::Vector2D<int> QoxOutput::spanArrangementToSpanDisplay(const Zel::Vector2D<int>& a) const
{
    if (GetDisplaySpanArrangement() == span_) {
        return a;
    }
    // The arrangement is a single line here, so one coordinate is 0 and the sum is the running
    // index. For a 2 x 2 span laid out horizontally, (3, 0) gives k = 3 and so cell (3 % 2, 3 / 2)
    // = (1, 1).
    const int k = a.x + a.y;
    if (span_.x == 1) {
        return {0, k};
    }
    if (span_.y == 1) {
        return {k, 0};
    }
    return {k % span_.x, k / span_.x};
}

// Appends one element for each display and does not clear old ones, so callers either destroy them
// first or make sure there are none. Without a group or display settings it leaves the list empty,
// which the edge methods treat as having no context.
void QoxOutput::createSpans()
{
    QoxOutputGroup* owner = group();
    if (owner == nullptr || !displaySettingsOutput_) {
        return;
    }
    const Zel::Vector2D<int> d = GetSpanResolution();
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    spanElements_.reserve(static_cast<size_t>(span_.x * span_.y));
    const Zel::Vector2D<float> aspect{static_cast<float>(d.x) / static_cast<float>(std::max(d.y, 1)),
                                      static_cast<float>(d.y) / static_cast<float>(std::max(d.x, 1))};
    const Zel::Vector2D<int> outputSize{displaySettingsOutput_->width_, displaySettingsOutput_->height_};
    for (int r = 0; r < arrangement.y; ++r) {
        for (int c = 0; c < arrangement.x; ++c) {
            const Zel::Vector2D<int> p = spanArrangementToSpanDisplay({c, r});
            const Qoxuid spanId = freshId(*owner);
            // The new span id belongs to no listed element yet, so it is passed along to keep the
            // warp from getting the same one.
            const Qoxuid correctionId = freshId(*owner, spanId);
            spanElements_.push_back(new QoxSpanElement(spanId, owner, this, aspect, {p.x * d.x, p.y * d.y}, d,
                                                       outputSize, correctionId));
        }
    }
    // The matrix has to match the new arrangement. No notification goes out from here; the span
    // setters send their own once the sampling is up to date.
    AssignDefaultSoftedgeValuesForSpans(false);
}

// Covers the ids of the warps as well as those of the spans, since both are drawn by freshId.
bool QoxOutput::UsesId(Qoxuid id) const
{
    return std::any_of(spanElements_.begin(), spanElements_.end(), [id](const QoxSpanElement* e) {
        return e->GetId() == id ||
               (e->GetGeometricCorrection() != nullptr && e->GetGeometricCorrection()->GetId() == id);
    });
}

Qoxuid QoxOutput::freshId(const QoxOutputGroup& owner, Qoxuid taken) const
{
    Qoxuid id;
    do {
        // Draws again while the id is the one just taken, is used in this output or is used as a
        // span id in the group.
        id = IDService::Instance().GenerateNewID();
    } while (id == taken || UsesId(id) || owner.UsesSpanId(id));
    return id;
}

void QoxOutput::SetResolution(uint32_t width, uint32_t height, uint32_t refreshRate)
{
    if (!displaySettingsOutput_) {
        ZEL_LOG_INFO("**Error in QoxOutput : displaySettingOutput is NULL");
        return;
    }
    // Compared before the new size is stored. A change of refresh rate alone then leaves viewports
    // and soft edges untouched, though observers are still told.
    const bool sizeChanged = displaySettingsOutput_->width_ != static_cast<int32_t>(width) ||
                             displaySettingsOutput_->height_ != static_cast<int32_t>(height);
    displaySettingsOutput_->width_ = static_cast<int32_t>(width);
    displaySettingsOutput_->height_ = static_cast<int32_t>(height);
    displaySettingsOutput_->refreshRate_ = refreshRate;
    if (sizeChanged) {
        const Zel::Vector2D<int> e = GetSpanResolution();
        for (QoxSpanElement* element : spanElements_) {
            const Zel::Vector2D<int> o = element->GetViewportOrigin();
            const Zel::Vector2D<int> s = element->GetViewportSize();
            // The physical cell is recovered from the old viewport. With displays 1920 wide, an
            // origin of 1920 is column 1; if the output shrinks from 3840 to 2560, that display
            // moves to 1280. A viewport of zero size counts as cell 0.
            const int column = s.x != 0 ? o.x / s.x : 0;
            const int row = s.y != 0 ? o.y / s.y : 0;
            element->SetViewport({column * e.x, row * e.y}, e);
        }
        // Default widths depend on the display size, so any widths set before are replaced when
        // the size changes.
        AssignDefaultSoftedgeValuesForSpans(false);
    }
    notify(DisplaySettingsNotifier::Resolution);
}

void QoxOutput::SetScreenMode(int mode)
{
    if (!displaySettingsOutput_) {
        return;
    }
    // Mode 1 selects the desktop mode; every other value means the own mode.
    displaySettingsOutput_->usageType_ = mode == 1 ? GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode
                                                   : GPU::DisplaySettingsOutputUsage::FullscreenOwnMode;
    notify(DisplaySettingsNotifier::ScreenMode);
}

void QoxOutput::SetEnable(bool enabled)
{
    if (!displaySettingsOutput_) {
        return;
    }
    displaySettingsOutput_->enabled_ = enabled;
    notify(DisplaySettingsNotifier::Enabled);
}

void QoxOutput::NotifyConnectionState()
{
    notify(DisplaySettingsNotifier::ConnectionState);
}

void QoxOutput::SetDisplaySpan(Zel::Vector2D<int> span)
{
    QoxOutputGroup* owner = group();
    if (owner == nullptr || !isValidSpan(span)) {
        return;
    }
    span_ = span;
    // Rebuilding gives the displays new ids and new warps, so ids obtained earlier no longer
    // match. The new span must be stored first, because createSpans reads it.
    destroySpans();
    createSpans();
    // Needs the new elements and the matrix that createSpans has just reset, and has to be done
    // before the group is told.
    UpdateGeometryCorrection();
    owner->sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::DisplaySpan);
}

void QoxOutput::SetDisplaySpanLayout(DisplaySpanLayout layout)
{
    QoxOutputGroup* owner = group();
    if (owner == nullptr) {
        return;
    }
    spanLayout_ = layout;
    destroySpans();
    createSpans();
    UpdateGeometryCorrection();
    owner->sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::DisplaySpan);
}

void QoxOutput::AspectRatioHasChanged()
{
    // An element count that differs from the span means the elements are not complete, so they are
    // left alone.
    if (!displaySettingsOutput_ || spanElements_.empty() ||
        spanElements_.size() != static_cast<size_t>(span_.x * span_.y)) {
        return;
    }
    const Zel::Vector2D<int> d = GetSpanResolution();
    const Zel::Vector2D<float> aspect{static_cast<float>(d.x) / static_cast<float>(std::max(d.y, 1)),
                                      static_cast<float>(d.y) / static_cast<float>(std::max(d.x, 1))};
    for (QoxSpanElement* element : spanElements_) {
        element->SetAspectRatio(aspect);
    }
}

// The size of the picture the displays show together, in which pixels shared by two neighbours
// count once. Two displays 1920 wide with an inner overlap of 200 give 3840 - 200 = 3640. The
// logical arrangement is used, so a 2 x 2 span laid out horizontally counts as four displays in
// width.
Zel::Vector2D<int> QoxOutput::GetOutputResolutionWithOverlap() const
{
    if (!displaySettingsOutput_) {
        return {1, 1};
    }
    const Zel::Vector2D<int> d = GetSpanResolution();
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    int w = d.x * arrangement.x;
    int h = d.y * arrangement.y;
    if (matrix_.softEdgesEnabled && spanElements_.size() >= 2) {
        w -= QoxSoftEdgeMatrix::InnerWidths(matrix_.columns);
        h -= QoxSoftEdgeMatrix::InnerWidths(matrix_.rows);
    }
    // Overlaps wider than the picture still leave a picture.
    return {std::max(w, 1), std::max(h, 1)};
}

// Gives every display its start and extent as fractions of the overlapped picture. Two displays
// 1920 wide overlapping by 200 make W 3640 and the extent 0.527; the second starts at 0.527 -
// 0.055 = 0.473 and ends exactly at 1.
void QoxOutput::UpdateGeometryCorrection()
{
    if (spanElements_.empty()) {
        return;
    }
    const Zel::Vector2D<int> size = GetOutputResolutionWithOverlap();
    const auto W = static_cast<float>(size.x);
    const auto H = static_cast<float>(size.y);
    const Zel::Vector2D<int> d = GetSpanResolution();
    const Zel::Vector2D<float> extent{static_cast<float>(d.x) / W, static_cast<float>(d.y) / H};
    if (spanElements_.size() == 1) {
        spanElements_[0]->SetSamplingCoords({0.0f, 0.0f}, extent);
        return;
    }
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    // The widths are read below by row and column, so a matrix that does not fit the arrangement
    // must not be used.
    const bool soft = matrix_.softEdgesEnabled && matrix_.Fits(arrangement.x, arrangement.y);
    float y = 0.0f;
    for (int r = 0; r < arrangement.y; ++r) {
        float x = 0.0f;
        for (int c = 0; c < arrangement.x; ++c) {
            if (soft) {
                // y is shared by the whole row, so its overlap is taken off once, at the first
                // column. The clamp keeps a width on the outer edge from pushing the start below
                // 0.
                if (c == 0) {
                    y = std::max(0.0f, y - static_cast<float>(matrix_.rows[static_cast<size_t>(r)].width) / H);
                }
                x = std::max(0.0f, x - static_cast<float>(matrix_.columns[static_cast<size_t>(c)].width) / W);
            }
            const size_t index = static_cast<size_t>(r * arrangement.x + c);
            if (index < spanElements_.size()) {
                spanElements_[index]->SetSamplingCoords({x, y}, extent);
            }
            x += extent.x;
        }
        y += extent.y;
    }
}

void QoxOutput::GetGroupInsideOverlapRows(Overlaps& out) const
{
    out.clear();
    if (!displaySettingsOutput_ || spanElements_.size() <= 1 || span_.y <= 1) {
        return;
    }
    // The first and last entries are the outer edges and are skipped: four entries for three rows
    // yield two overlaps. With soft edges off the list keeps its length but holds zeros.
    for (size_t i = 1; i + 1 < matrix_.rows.size(); ++i) {
        out.push_back(matrix_.softEdgesEnabled ? static_cast<int>(matrix_.rows[i].width) : 0);
    }
}

void QoxOutput::GetGroupInsideOverlapColumns(Overlaps& out) const
{
    out.clear();
    if (!displaySettingsOutput_ || spanElements_.size() <= 1 || span_.x <= 1) {
        return;
    }
    for (size_t i = 1; i + 1 < matrix_.columns.size(); ++i) {
        out.push_back(matrix_.softEdgesEnabled ? static_cast<int>(matrix_.columns[i].width) : 0);
    }
}

// Keeps the rule that the matrix has entries for every boundary of the current arrangement; a
// matrix that already fits is not changed.
void QoxOutput::keepMatrixFitting()
{
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    if (!matrix_.Fits(arrangement.x, arrangement.y)) {
        matrix_ = QoxSoftEdgeMatrix::Default(arrangement.x, arrangement.y, GetSpanResolution());
    }
}

void QoxOutput::SetSEMatrix(const QoxSoftEdgeMatrix& matrix, bool notify)
{
    if (!displaySettingsOutput_) {
        return;
    }
    matrix_ = matrix;
    // Only a given matrix lost is told: a new span arrangement just gets its first one.
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    if (!matrix_.Fits(arrangement.x, arrangement.y)) {
        ZEL_LOG_INFO("QoxOutput: soft-edge matrix of %zu x %zu entries replaced by the default one",
                     matrix_.columns.size(), matrix_.rows.size());
    }
    keepMatrixFitting();
    if (notify) {
        // The group relays the change, so an output whose group cannot be found stores the matrix
        // silently.
        if (QoxOutputGroup* owner = group()) {
            owner->SendSpanSoftEdgeChangeNotification(id_, true);
        }
    }
}

void QoxOutput::AssignDefaultSoftedgeValuesForSpans(bool notify)
{
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    SetSEMatrix(QoxSoftEdgeMatrix::Default(arrangement.x, arrangement.y, GetSpanResolution()), notify);
}

// Shared precondition of the edge methods; when it fails, getters answer zero or false and setters
// do nothing.
bool QoxOutput::hasEdgeContext() const
{
    return group() != nullptr && !spanElements_.empty();
}

// Decides who answers for the edges. A lone display borders only on other outputs, so its group is
// returned and asked with the output's id instead of the span id; null means the output's own
// matrix is used.
QoxOutputGroup* QoxOutput::edgeOwner() const
{
    return spanElements_.size() == 1 ? group() : nullptr;
}

// Derives the logical row and column from the element's place in the list. In a 4 x 1 arrangement
// the element at index 2 is row 0, column 2; in a 1 x 4 arrangement it is row 2, column 0. For an
// unknown id it returns false and leaves both results as they were.
bool QoxOutput::findSpanMatrixCoords(Qoxuid spanId, uint32_t& row, uint32_t& column) const
{
    const auto found = std::find_if(spanElements_.begin(), spanElements_.end(),
                                    [spanId](const QoxSpanElement* e) { return e->GetId() == spanId; });
    if (found == spanElements_.end()) {
        return false;
    }
    const auto i = static_cast<uint32_t>(found - spanElements_.begin());
    const Zel::Vector2D<int> arrangement = GetDisplaySpanArrangement();
    const auto columns = static_cast<uint32_t>(std::max(arrangement.x, 1));
    if (arrangement.x == 1 && arrangement.y == 1) {
        row = column = 0;
    } else if (arrangement.x == 1) {
        row = i;
        column = 0;
    } else if (arrangement.y == 1) {
        row = 0;
        column = i;
    } else {
        row = i / columns;
        column = i % columns;
    }
    return true;
}

// The entry lives inside matrix_, so the pointer must not be kept across a change of the matrix.
// Null for an unknown span or an edge without an entry.
const QoxSoftEdgeRowColumn* QoxOutput::spanEntry(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    uint32_t row = 0;
    uint32_t column = 0;
    return findSpanMatrixCoords(spanId, row, column) ? matrix_.Entry(edge, row, column) : nullptr;
}

// Common body of the width, curve and centre getters: one member pointer picks the matrix field,
// the other the matching group getter. The two must name the same quantity.
template <typename Value>
Value QoxOutput::getEdge(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, Value QoxSoftEdgeRowColumn::*field,
                         Value (QoxOutputGroup::*fromGroup)(Qoxuid, QoxSpanElement::EdgeIndex) const) const
{
    if (!hasEdgeContext()) {
        return Value{};
    }
    if (const QoxOutputGroup* owner = edgeOwner()) {
        return (owner->*fromGroup)(id_, edge);
    }
    const QoxSoftEdgeRowColumn* entry = spanEntry(spanId, edge);
    return entry != nullptr ? entry->*field : Value{};
}

// Counterpart of getEdge for writing. GroupValue is deduced separately, so the group's setter may
// take its parameter in another form than the field's type. For a lone display the group does all
// the work and no notification is sent from here.
template <typename Value, typename GroupValue>
void QoxOutput::setEdge(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, Value QoxSoftEdgeRowColumn::*field, Value value,
                        bool regenerate, void (QoxOutputGroup::*toGroup)(Qoxuid, QoxSpanElement::EdgeIndex, GroupValue))
{
    if (!hasEdgeContext()) {
        return;
    }
    if (QoxOutputGroup* owner = edgeOwner()) {
        (owner->*toGroup)(id_, edge, value);
        return;
    }
    uint32_t row = 0;
    uint32_t column = 0;
    if (!findSpanMatrixCoords(spanId, row, column)) {
        return;
    }
    // Neighbours share the entry of their common boundary, so setting the right edge of one
    // display also sets the left edge of the next.
    if (QoxSoftEdgeRowColumn* entry = matrix_.Entry(edge, row, column)) {
        entry->*field = value;
    }
    // Also for an edge that names no boundary.
    group()->SendSpanSoftEdgeChangeNotification(id_, regenerate);
}

uint32_t QoxOutput::GetSEWidth(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    return getEdge(spanId, edge, &QoxSoftEdgeRowColumn::width, &QoxOutputGroup::GetSEWidth);
}

void QoxOutput::SetSEWidth(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, uint32_t width)
{
    // Only a width asks for regeneration; the curve and centre setters pass false.
    setEdge(spanId, edge, &QoxSoftEdgeRowColumn::width, width, true, &QoxOutputGroup::SetSEWidth);
}

double QoxOutput::GetSECurve(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    return getEdge(spanId, edge, &QoxSoftEdgeRowColumn::curve, &QoxOutputGroup::GetSECurve);
}

void QoxOutput::SetSECurve(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, double curve)
{
    setEdge(spanId, edge, &QoxSoftEdgeRowColumn::curve, curve, false, &QoxOutputGroup::SetSECurve);
}

double QoxOutput::GetSECenter(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    return getEdge(spanId, edge, &QoxSoftEdgeRowColumn::centre, &QoxOutputGroup::GetSECenter);
}

void QoxOutput::SetSECenter(Qoxuid spanId, QoxSpanElement::EdgeIndex edge, double centre)
{
    setEdge(spanId, edge, &QoxSoftEdgeRowColumn::centre, centre, false, &QoxOutputGroup::SetSECenter);
}

uint32_t QoxOutput::GetDefaultSEWidth(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    if (!hasEdgeContext()) {
        return 0;
    }
    if (QoxOutputGroup* owner = edgeOwner()) {
        return owner->GetDefaultSEWidth(id_, edge);
    }
    uint32_t row = 0;
    uint32_t column = 0;
    if (!findSpanMatrixCoords(spanId, row, column) || edge > QoxSpanElement::EdgeBottom) {
        return 0;
    }
    const bool isColumn = edge == QoxSpanElement::EdgeLeft || edge == QoxSpanElement::EdgeRight;
    // Boundary i lies before display i, so left and top use the display's own index and right and
    // bottom the next one. In three columns with four entries, the right edge of column 0 is
    // boundary 1.
    const size_t index = edge == QoxSpanElement::EdgeLeft    ? column
                         : edge == QoxSpanElement::EdgeTop   ? row
                         : edge == QoxSpanElement::EdgeRight ? column + 1
                                                             : row + 1;
    const size_t count = isColumn ? matrix_.columns.size() : matrix_.rows.size();
    // Outer boundaries have no neighbour within the output to blend with, so their default width
    // is 0.
    if (index == 0 || index + 1 >= count) {
        return 0;
    }
    const Zel::Vector2D<int> d = GetSpanResolution();
    return QoxSpanElement::GetDefaultSEWidthForSize(isColumn ? d.x : d.y);
}

bool QoxOutput::IsEdgeEnabled(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    if (!hasEdgeContext()) {
        return false;
    }
    if (QoxOutputGroup* owner = edgeOwner()) {
        return owner->IsEdgeEnabled(id_, edge);
    }
    const QoxSoftEdgeRowColumn* entry = spanEntry(spanId, edge);
    // Looks at the width alone; whether soft edges are switched on is answered by
    // IsSoftEdgeProcessingEnabled.
    return entry != nullptr && entry->width != 0;
}

bool QoxOutput::IsEdgeActive(Qoxuid spanId, QoxSpanElement::EdgeIndex edge) const
{
    if (!hasEdgeContext()) {
        return false;
    }
    if (QoxOutputGroup* owner = edgeOwner()) {
        return owner->IsEdgeActive(id_, edge);
    }
    const QoxSoftEdgeRowColumn* entry = spanEntry(spanId, edge);
    // Stricter than IsEdgeEnabled: an edge with a width but a curve of 0 is enabled and yet not
    // active.
    return entry != nullptr && entry->width != 0 && entry->curve > 0.0;
}

bool QoxOutput::HasEnabledEdges(Qoxuid spanId) const
{
    if (!hasEdgeContext()) {
        return false;
    }
    if (QoxOutputGroup* owner = edgeOwner()) {
        return owner->HasEnabledEdges(id_);
    }
    for (auto edge : {QoxSpanElement::EdgeLeft, QoxSpanElement::EdgeTop, QoxSpanElement::EdgeRight,
                      QoxSpanElement::EdgeBottom}) {
        const QoxSoftEdgeRowColumn* entry = spanEntry(spanId, edge);
        if (entry != nullptr && entry->width != 0) {
            return true;
        }
    }
    return false;
}

// The span id is not needed, as one switch in the matrix covers all displays of the output.
bool QoxOutput::IsSoftEdgeProcessingEnabled(Qoxuid) const
{
    if (!hasEdgeContext()) {
        return false;
    }
    if (QoxOutputGroup* owner = edgeOwner()) {
        return owner->IsSoftEdgeProcessingEnabled(id_);
    }
    return matrix_.softEdgesEnabled;
}

QoxGeometricCorrection* QoxOutput::GetGeometricCorrection(Qoxuid spanId) const
{
    for (const QoxSpanElement* element : spanElements_) {
        if (element->GetId() == spanId) {
            return element->GetGeometricCorrection();
        }
    }
    return nullptr;
}

void QoxOutput::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("ID", id_.value);
    writer.Attribute("Name", name_.c_str());
    writer.Attribute("GPUName", gpuName_.c_str());
    writer.Attribute("ADAPTER_OUTPUT_ID", GetUniqueIdentifier().c_str());
    writer.OpenElement("SPAN_ELEMENTS");
    writer.Attribute("x", span_.x);
    writer.Attribute("y", span_.y);
    writer.Attribute("layout", static_cast<int>(spanLayout_));
    // Written in list order, which restoreContent takes over as the logical order of the displays.
    for (const QoxSpanElement* span : spanElements_) {
        span->Save(writer);
    }
    writer.CloseElement();
}

// Without saved spans the present ones are kept and the restore succeeds. Otherwise the elements
// are replaced by the saved ones, with their saved state, and it fails on a bad span, a missing
// group or an element that cannot be restored.
bool QoxOutput::restoreContent(const tinyxml2::XMLElement* element)
{
    const tinyxml2::XMLElement* spans = element->FirstChildElement("SPAN_ELEMENTS");
    if (spans == nullptr) {
        return true;
    }
    Zel::Vector2D<int> span;
    if (!restoreAttribute(spans, "x", span.x) || !restoreAttribute(spans, "y", span.y) || !isValidSpan(span)) {
        return false;
    }
    int layout = spanLayout_;
    if (restoreAttribute(spans, "layout", layout)) {
        spanLayout_ = static_cast<DisplaySpanLayout>(layout);
    }
    QoxOutputGroup* owner = group();
    if (owner == nullptr) {
        return false;
    }
    // Has to be stored before GetSpanResolution, which divides the output size by it.
    span_ = span;
    const Zel::Vector2D<int> d = GetSpanResolution();
    const Zel::Vector2D<float> aspect{static_cast<float>(d.x) / static_cast<float>(std::max(d.y, 1)),
                                      static_cast<float>(d.y) / static_cast<float>(std::max(d.x, 1))};
    destroySpans();
    spanElements_.reserve(static_cast<size_t>(span_.x * span_.y));
    for (const tinyxml2::XMLElement* child = spans->FirstChildElement("SPAN_ELEMENT"); child != nullptr;
         child = child->NextSiblingElement("SPAN_ELEMENT")) {
        auto* restored = new QoxSpanElement(owner, this, aspect);
        if (!restored->Restore(child)) {
            // Not in the list yet, so destroySpans would not free it.
            delete restored;
            return false;
        }
        spanElements_.push_back(restored);
    }
    if (spanElements_.size() != static_cast<size_t>(span_.x * span_.y)) {
        // The saved displays do not make the span: all of them get their defaults.
        ZEL_LOG_INFO("QoxOutput: %zu span elements restored for a span of %d x %d; rebuilt",
                     spanElements_.size(), span_.x, span_.y);
        destroySpans();
        createSpans();
    }
    // Elements restored one by one bypass createSpans, so the matrix may still belong to the
    // former arrangement. After a rebuild this changes nothing.
    keepMatrixFitting();
    return true;
}
