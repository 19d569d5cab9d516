/*
 * Implements the surfaces of a virtual screen: an output, which is where the picture is shown,
 * paired with a sampling, which says what part of the canvas it takes. Each surface owns one
 * geometry that fills its vertices, and a change runs through the geometry first, then the
 * bounding box, then the notifier. Sampling changes are also pushed to the output, which refreshes
 * its texture coordinates from them; name, visibility, lock and removal pass the other way. The
 * two hold counted references to each other, so neither is freed by counting alone until Destroy
 * on one side, or an explicit detach, breaks the cycle.
 */
#include "Model/VirtualScreen/QoxVirtualScreen.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <tinyxml2.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputGroup.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VisualSources/QoxSource.h"

namespace {

// Fills the output or sampling id of a notification when that side is not concerned or not
// attached.
constexpr Qoxuid kNone;

// Types without a name of their own give empty text. A plain rectangle does not reach this after
// replaceGeometry, which has turned it into a rotated one, so it is saved as "RotRectangle".
const char* GeometryTypeText(EVIRTSCREENTGEOMTYPE type)
{
    switch (type) {
    case VSGEOM_TRIANGLE:
        return "Triangle";
    case VSGEOM_ROTRECTANGLE:
        return "RotRectangle";
    case VSGEOM_GRID:
        return "Grid";
    default:
        return "";
    }
}

// Next, Up, Down, Left, Right for the current index.
constexpr int kTriangleMoves[4][5] = {{2, 2, 1, 2, 1}, {0, 0, 3, 0, 3}, {3, 3, 0, 3, 0}, {1, 1, 2, 1, 2}};
// The first column forms a single ring through all nine boxes: 0, 7, 6, 5, 8, 4, 3, 2, 1 and back
// to 0. The triangle table does the same with 0, 2, 3, 1. Keep the rings closed when editing, or
// some boxes can no longer be reached with Next.
constexpr int kBoxMoves[9][5] = {{7, 7, 6, 2, 1}, {0, 5, 8, 0, 2}, {1, 3, 4, 1, 0}, {2, 4, 2, 7, 7}, {3, 2, 3, 5, 6},
                                 {8, 8, 1, 6, 4}, {5, 0, 7, 4, 5}, {6, 6, 0, 3, 3}, {4, 1, 5, 6, 4}};
// The values are column numbers of the two tables above, so their order must match.
enum Move { Next = 0, Up, Down, Left, Right };

// With nothing selected (-1), a move starts at box 2 for a triangle and at box 6 for the other
// types. For those other types an index outside the table also goes to 6, except that Right leaves
// it alone: from 9, Left gives 6 and Right gives 9.
int NextCornerBox(EVIRTSCREENTGEOMTYPE type, int current, Move move)
{
    if (type == VSGEOM_TRIANGLE) {
        return current >= 0 && current <= 3 ? kTriangleMoves[current][move] : 2;
    }
    if (current >= 0 && current <= 8) {
        return kBoxMoves[current][move];
    }
    if (move == Right && current != -1) {
        return current;
    }
    return 6;
}

} // namespace

// ---- QoxVirtualScreen

QoxVirtualScreen::QoxVirtualScreen(QoxOutputGroup* group, Qoxuid id, EGRAPHVIRTSCREENTYPE type,
                                   EVIRTSCREENTGEOMTYPE geometryType, Zel::Vector2D<float> aspect,
                                   VSManagementNotifier& notifier, std::string nodeName)
    : Persistent(std::move(nodeName)),
      id_(id),
      groupId_(group != nullptr ? group->GetId() : Qoxuid()),
      type_(type),
      geometryType_(geometryType),
      notifier_(&notifier),
      group_(group),
      aspect_(aspect)
{
}

QoxVirtualScreen::~QoxVirtualScreen() = default;

// Limits a name to kMaxNameLength bytes, not characters, without splitting a UTF-8 character. If
// the limit falls on the second byte of a two-byte character, end moves back by one and the whole
// character is dropped. Reading name[end] is within bounds because the name is longer than the
// limit here.
std::string QoxVirtualScreen::CutName(const std::string& name)
{
    if (name.size() <= static_cast<size_t>(kMaxNameLength)) {
        return name;
    }
    size_t end = kMaxNameLength;
    // Back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    return name.substr(0, end);
}

// Returns true only if the stored name really changed, which is what callers use to decide on
// notifying. An empty name is refused and the old one stays.
bool QoxVirtualScreen::storeName(const std::string& name)
{
    if (name.empty() || name == name_) {
        return false;
    }
    const std::string cut = CutName(name);
    // A long name may differ from the stored one only past the cut, and that is no change either.
    if (cut == name_) {
        return false;
    }
    name_ = cut;
    ++revision_;
    return true;
}

void QoxVirtualScreen::notify(uint8_t kind, Qoxuid outputId, Qoxuid samplingId) const
{
    notifier_->Notify(kind, groupId_, outputId, samplingId);
}

void QoxVirtualScreen::Create()
{
    RecalcAABB();
}

void QoxVirtualScreen::Destroy()
{
    geometry_.reset();
}

// The group must not be null, as it is used at once. A grid also reports through its group's
// notifier, so it has to be pointed at the new group along with the surface.
void QoxVirtualScreen::ModifyOutputGroup(QoxOutputGroup* group)
{
    group_ = group;
    groupId_ = group->GetId();
    if (auto* grid = dynamic_cast<QoxGeometryGrid*>(geometry_.get())) {
        grid->SetOutputGroup(groupId_, &group->GetGridNotifier());
    }
    notifier_ = &group->GetVSManagementNotifier();
}

void QoxVirtualScreen::AspectRatioHasChanged(Zel::Vector2D<float> aspect, bool notify)
{
    aspect_ = aspect;
    // Only a rotated rectangle is rebuilt for a new aspect; for the other types the value is just
    // stored.
    if (geometryType_ == VSGEOM_ROTRECTANGLE) {
        Reconstruct(notify);
    }
}

// Swaps the geometry for a new one of the given type. When makeGeometry has none for it, the
// result is false and the surface is left with no geometry, not with its old one. The bounding box
// is not refreshed here, so it is out of date until Create or Reconstruct runs.
bool QoxVirtualScreen::replaceGeometry(EVIRTSCREENTGEOMTYPE type)
{
    // Released first because old and new geometry are built on the same vertices_.
    geometry_.reset();
    // The drop-made rectangle has no sampling geometry of its own and needs
    // four sampling vertices on the output side: it is a rotated rectangle.
    geometryType_ = type == VSGEOM_RECTANGLE ? VSGEOM_ROTRECTANGLE : type;
    geometry_ = makeGeometry(geometryType_);
    return geometry_ != nullptr;
}

void QoxVirtualScreen::SetSelectedCornerBox(int index, bool notify)
{
    if (index == selectedCornerBox_) {
        return;
    }
    selectedCornerBox_ = index;
    if (notify) {
        sendSelectedCornerBoxUpdate();
    }
}

void QoxVirtualScreen::sendSelectedCornerBoxUpdate()
{
    if (type_ == VSTYPE_OUTPUT) {
        notify(VSKind::OutputCornerBox, id_, kNone);
    } else {
        notify(VSKind::SamplingCornerBox, kNone, id_);
    }
}

// Unlike SetSelectedCornerBox, these moves notify even when the table leads back to the same
// index.
#define ZEL_CORNER_BOX_MOVE(function, move)                                                                           \
    void QoxVirtualScreen::function(bool notify)                                                                      \
    {                                                                                                                 \
        selectedCornerBox_ = NextCornerBox(geometryType_, selectedCornerBox_, move);                                  \
        if (notify) {                                                                                                 \
            sendSelectedCornerBoxUpdate();                                                                            \
        }                                                                                                             \
    }
ZEL_CORNER_BOX_MOVE(SelectNextCornerBox, Next)
ZEL_CORNER_BOX_MOVE(SelectNextCornerBoxUp, Up)
ZEL_CORNER_BOX_MOVE(SelectNextCornerBoxDown, Down)
ZEL_CORNER_BOX_MOVE(SelectNextCornerBoxLeft, Left)
ZEL_CORNER_BOX_MOVE(SelectNextCornerBoxRight, Right)
#undef ZEL_CORNER_BOX_MOVE

void QoxVirtualScreen::RecalcAABB()
{
    // Without a geometry the last box is kept, not emptied.
    if (geometry_) {
        geometry_->RecalcAABB(boundingBox_);
    }
}

// The margin widens the box on each side and the border counts as inside. With centre 0, half size
// 1 and margin 0.1, a point at 1.05 is in and one at 1.2 is out. The absolute value lets a box
// with negative half sizes, as from a mirrored resize, work the same way.
bool QoxVirtualScreen::IsInAABB(Zel::Vector2D<float> point, Zel::Vector2D<float> margin) const
{
    return std::abs(boundingBox_.centre.x - point.x) <= std::abs(boundingBox_.half.x) + margin.x &&
           std::abs(boundingBox_.centre.y - point.y) <= std::abs(boundingBox_.half.y) + margin.y;
}

// True when r lies wholly within this surface's box, shared edges included. With half sizes 2 for
// the surface and 1 for r, the centres may be up to 1 apart on that axis.
bool QoxVirtualScreen::IsAABBContainedIn(const Zel::Rectangle& r) const
{
    return std::abs(boundingBox_.half.x) - std::abs(r.half.x) >= std::abs(boundingBox_.centre.x - r.centre.x) &&
           std::abs(boundingBox_.half.y) - std::abs(r.half.y) >= std::abs(boundingBox_.centre.y - r.centre.y);
}

bool QoxVirtualScreen::IsInVSPolygon(Zel::Vector2D<float> point) const
{
    return geometry_ && geometry_->IsInVSPolygon(point);
}

bool QoxVirtualScreen::SnapToOuterEdge(Zel::Vector3D<float>& point, Zel::Vector2D<float> distance, float aspect,
                                       float& outDistance, Zel::Vector3D<float>& snapped) const
{
    // The box test is a cheap way out before the geometry is asked. When it fails, point,
    // outDistance and snapped are left as they were.
    if (!geometry_ || std::abs(boundingBox_.centre.x - point.x) > std::abs(boundingBox_.half.x) + distance.x ||
        std::abs(boundingBox_.centre.y - point.y) > std::abs(boundingBox_.half.y) + distance.y) {
        return false;
    }
    return geometry_->SnapToOuterEdge(point, distance, aspect, outDistance, snapped);
}

void QoxVirtualScreen::SetUseHighQualityRendering(bool on)
{
    // A surface without common parameters, such as a correction or a detached sampling, ignores
    // the call, and the getter then answers false.
    if (QoxVirtualScreenCommonParameters* parameters = GetCommonParameters()) {
        parameters->useHighQualityRendering = on;
    }
}

bool QoxVirtualScreen::GetUseHighQualityRendering()
{
    const QoxVirtualScreenCommonParameters* parameters = GetCommonParameters();
    return parameters != nullptr && parameters->useHighQualityRendering;
}

void QoxVirtualScreen::saveContent(PersistentWriter& writer) const
{
    saveLeadingAttributes(writer);
    writer.Attribute("ID", id_.value);
    writer.Attribute("GEOM_TYPE", GeometryTypeText(geometryType_));
    writer.Attribute("NAME", name_.c_str());
    writer.Attribute("LOCK", locked_ ? "true" : "false");
    writer.Attribute("VISIBLE", visible_ ? "true" : "false");
    saveLeadingChildren(writer);
    if (geometry_) {
        geometry_->Save(writer);
    }
}

// Reads the shared attributes and then the geometry. The setters and Reconstruct are virtual, so
// each derived surface applies the values in its own way and notifies. Values read before a
// failure stay applied.
bool QoxVirtualScreen::restoreContent(const tinyxml2::XMLElement* element)
{
    if (const char* name = element->Attribute("NAME")) {
        SetName(name, true);
    }
    bool lock = false;
    bool visible = true;
    if (!restoreAttribute(element, "LOCK", lock, true) || !restoreAttribute(element, "VISIBLE", visible, true)) {
        return false;
    }
    SetLocked(lock, true);
    SetVisible(visible, true);
    const tinyxml2::XMLElement* geometry = element->FirstChildElement("GEOMETRY");
    if (geometry == nullptr) {
        ZEL_LOG_INFO("empty node");
        return false;
    }
    // GEOM_TYPE is not read here: the surface must already have been created with the matching
    // geometry, which then only takes in its saved data.
    if (!geometry_ || !geometry_->Restore(geometry)) {
        return false;
    }
    Reconstruct(true);
    return true;
}

// ---- QoxVirtualScreenOutput

QoxVirtualScreenOutput::QoxVirtualScreenOutput(QoxOutputGroup* group, Qoxuid id, EVIRTSCREENTGEOMTYPE geometryType,
                                               Zel::Vector2D<float> aspect, VSManagementNotifier& notifier)
    : QoxVirtualScreen(group, id, VSTYPE_OUTPUT, geometryType, aspect, notifier)
{
    // Done here and not in the base constructor, where the virtual makeGeometry would not yet
    // reach this class. The notification goes out before commonParameters_ exists, so observers
    // get null for the parameters at this point.
    ChangeGeometryModifier(geometryType, true);
    commonParameters_ = std::make_unique<QoxVirtualScreenCommonParameters>();
}

QoxVirtualScreenOutput::~QoxVirtualScreenOutput()
{
    // Marks the pair as removed, including the sampling, while the link to it still stands;
    // Destroy cuts that link.
    if (!removed_) {
        Remove(true);
    }
    QoxVirtualScreenOutput::Destroy();
}

std::unique_ptr<QoxGeometry> QoxVirtualScreenOutput::makeGeometry(EVIRTSCREENTGEOMTYPE type)
{
    switch (type) {
    case VSGEOM_TRIANGLE:
        return std::make_unique<QoxGeometryTriangleOutput>(aspect_, vertices_);
    case VSGEOM_ROTRECTANGLE:
        return std::make_unique<QoxGeometryRotRectangleOutput>(aspect_, vertices_);
    case VSGEOM_GRID:
        return std::make_unique<QoxGeometryGridOutput>(aspect_, vertices_, groupId_, id_,
                                                       group_ != nullptr ? &group_->GetGridNotifier() : nullptr);
    default:
        return nullptr;
    }
}

void QoxVirtualScreenOutput::Create()
{
    // An output is built from its sampling's geometry, so the sampling has to be attached before
    // Create. Otherwise only the bounding box is computed.
    if (sampling_ != nullptr && geometry_) {
        geometry_->Reconstruct(sampling_->GetGeometry());
    }
    QoxVirtualScreen::Create();
}

// Each pointer is cleared once it is let go, so an explicit call followed by the one from the
// destructor does no harm.
void QoxVirtualScreenOutput::Destroy()
{
    QoxVirtualScreen::Destroy();
    if (sampling_ != nullptr) {
        // The sampling gives up its parent first. If the release further down is its last, its own
        // Destroy then finds no parent and does not call back into this object.
        sampling_->SetVSOutputParent(nullptr);
    }
    if (maskSource_ != nullptr) {
        maskSource_->Release();
        maskSource_ = nullptr;
    }
    RemoveSamplingVirtualScreen();
    commonParameters_.reset();
}

// Only flags the pair, and false takes the mark back. Nothing is freed here.
void QoxVirtualScreenOutput::Remove(bool removed)
{
    removed_ = removed;
    if (sampling_ != nullptr) {
        sampling_->Remove(removed);
    }
}

void QoxVirtualScreenOutput::SetName(const std::string& name, bool notify)
{
    if (!storeName(name)) {
        return;
    }
    if (sampling_ != nullptr) {
        // The sampling gets the cut name and stays silent, as the notification below names both
        // surfaces.
        sampling_->SetName(name_, false);
    }
    if (notify) {
        this->notify(VSKind::Name, id_, sampling_ != nullptr ? sampling_->GetId() : kNone);
        // The canvas gets the name as asked, so one too long for a zone leaves the zone alone.
        if (sampling_ != nullptr && group_ != nullptr && group_->GetCanvas() != nullptr) {
            group_->GetCanvas()->VirtualScreenNameChanged(sampling_->GetId(), name);
        }
    }
}

void QoxVirtualScreenOutput::ModifyOutputGroup(QoxOutputGroup* group)
{
    QoxVirtualScreen::ModifyOutputGroup(group);
    const Zel::Vector2D<int> resolution = group->GetGroupResolution();
    // Only the value is replaced. The vertices still match the old group's aspect until
    // Reconstruct is called.
    aspect_ = QoxOutputGroup::AspectRatiosOf(resolution);
}

void QoxVirtualScreenOutput::SetVisible(bool visible, bool notify)
{
    visible_ = visible;
    if (sampling_ != nullptr) {
        sampling_->SetVisible(visible, false);
    }
    if (notify) {
        this->notify(VSKind::OutputVisibility, id_, sampling_ != nullptr ? sampling_->GetId() : kNone);
    }
}

void QoxVirtualScreenOutput::SetLocked(bool locked, bool notify)
{
    locked_ = locked;
    if (sampling_ != nullptr) {
        sampling_->SetLocked(locked, false);
    }
    if (notify) {
        this->notify(VSKind::OutputLock, id_, sampling_ != nullptr ? sampling_->GetId() : kNone);
    }
}

void QoxVirtualScreenOutput::Reconstruct(bool notify)
{
    // With no sampling attached the vertices stay as they are, yet the box is refreshed and
    // observers are still told.
    if (geometry_ && sampling_ != nullptr) {
        geometry_->Reconstruct(sampling_->GetGeometry());
    }
    RecalcAABB();
    if (notify) {
        this->notify(VSKind::OutputGeometry, id_, kNone);
    }
}

void QoxVirtualScreenOutput::Move(Zel::Vector2D<float> delta, bool notify)
{
    if (geometry_) {
        geometry_->Move(delta);
    }
    RecalcAABB();
    if (notify) {
        this->notify(VSKind::OutputGeometry, id_, kNone);
    }
}

void QoxVirtualScreenOutput::Resize(const Zel::Rectangle& box, bool notify)
{
    if (geometry_) {
        // The current bounding box serves as the old box that the geometry scales from, so it must
        // be up to date before the call. Afterwards it is measured again from the geometry instead
        // of being set to the requested box.
        geometry_->Resize(boundingBox_, box);
    }
    RecalcAABB();
    if (notify) {
        this->notify(VSKind::OutputGeometry, id_, kNone);
    }
}

bool QoxVirtualScreenOutput::ChangeGeometryModifier(const EVIRTSCREENTGEOMTYPE& type, bool notify)
{
    if (!replaceGeometry(type)) {
        return false;
    }
    if (notify) {
        this->notify(VSKind::GeometryType, id_, kNone);
    }
    return true;
}

void QoxVirtualScreenOutput::AddSamplingVirtualScreen(QoxVirtualScreenSampling& sampling)
{
    // Attaching the same sampling again must not take a second reference, since only one is
    // released later.
    if (sampling_ == &sampling) {
        return;
    }
    RemoveSamplingVirtualScreen();
    sampling.AddRef();
    sampling_ = &sampling;
}

void QoxVirtualScreenOutput::RemoveSamplingVirtualScreen()
{
    if (sampling_ != nullptr) {
        // Cleared first: the last release may come back here.
        QoxVirtualScreenSampling* sampling = sampling_;
        sampling_ = nullptr;
        sampling->Release();
    }
}

// Called by the sampling after it was rebuilt, moved or resized. Only texture coordinates are
// refreshed; the output's shape and bounding box stay.
void QoxVirtualScreenOutput::VirtualScreenSamplingHasBeenUpdated()
{
    if (sampling_ != nullptr && geometry_) {
        geometry_->UpdateTextureCoords(sampling_->GetGeometry());
    }
}

// The revision goes up before observers are called, so one that compares revisions already sees
// the new number.
void QoxVirtualScreenOutput::maskChanged()
{
    ++maskRevision_;
    notify(VSKind::Mask, id_, kNone);
}

void QoxVirtualScreenOutput::SetMaskEnabled(const bool& enabled)
{
    if (enabled != maskEnabled_) {
        maskEnabled_ = enabled;
        maskChanged();
    }
}

void QoxVirtualScreenOutput::SetMaskMode(const EVSMASKMODE& mode)
{
    if (mode != maskMode_) {
        maskMode_ = mode;
        maskChanged();
    }
}

void QoxVirtualScreenOutput::SetMaskInverted(const bool& inverted)
{
    if (inverted != maskInverted_) {
        maskInverted_ = inverted;
        maskChanged();
    }
}

void QoxVirtualScreenOutput::SetMaskSource(QoxSource* source)
{
    if (source == maskSource_) {
        return;
    }
    if (maskSource_ != nullptr) {
        maskSource_->Release();
    }
    maskSource_ = source;
    // The path is kept beside the source because it is what gets saved. Passing null clears both,
    // while MaskUnload drops only the source.
    if (source != nullptr) {
        source->AddRef();
        maskPath_ = source->GetPath();
    } else {
        maskPath_ = Path();
    }
    maskChanged();
}

// Lets go of the source but keeps maskPath_, so the mask can still be saved or loaded again. It
// neither raises the revision nor notifies.
void QoxVirtualScreenOutput::MaskUnload(bool)
{
    if (maskSource_ != nullptr) {
        maskSource_->Release();
        maskSource_ = nullptr;
    }
}

void QoxVirtualScreenOutput::SetRenderZoneInfo(const SQoxVirtualScreenOutputRenderZoneInfo& info, bool count)
{
    // Compares raw bytes, so the struct has to stay plain data. Differing padding counts as a
    // change, which costs no more than an extra store and revision step.
    if (std::memcmp(&info, &renderZone_, sizeof(info)) == 0) {
        return;
    }
    renderZone_ = info;
    // With count false the new values are stored without marking them as a change.
    if (count) {
        ++renderZoneRevision_;
    }
}

void QoxVirtualScreenOutput::saveLeadingAttributes(PersistentWriter& writer) const { writer.Attribute("TYPE", "Output"); }

void QoxVirtualScreenOutput::saveLeadingChildren(PersistentWriter& writer) const
{
    writer.OpenElement("MASK");
    writer.Attribute("enabled", maskEnabled_);
    writer.Attribute("mode", static_cast<int>(maskMode_));
    writer.Attribute("invert", maskInverted_);
    // The name's own bytes, also those outside UTF-8, so the mask is found again.
    WriteFileNameAttribute(writer, "path", maskPath_.GetPath());
    writer.CloseElement();
}

bool QoxVirtualScreenOutput::restoreContent(const tinyxml2::XMLElement* element)
{
    if (const tinyxml2::XMLElement* mask = element->FirstChildElement("MASK")) {
        bool enabled = false;
        int mode = 0;
        bool inverted = false;
        // All three values go into locals first, so a bad attribute leaves the present mask
        // settings untouched. A missing MASK node is accepted and also changes nothing.
        if (!restoreAttribute("MASK", mask, "enabled", enabled) || !restoreAttribute("MASK", mask, "mode", mode) ||
            !restoreAttribute("MASK", mask, "invert", inverted)) {
            return false;
        }
        maskEnabled_ = enabled;
        // Any number other than 0 is read as black, so a saved 2 also gives VSMASKMODE_BLACK.
        maskMode_ = mode != 0 ? VSMASKMODE_BLACK : VSMASKMODE_TRANSPARENT;
        maskInverted_ = inverted;
        const std::wstring path = ReadFileNameAttribute(*mask, "path");
        maskPath_ = !path.empty() ? Path(path) : Path();
        // The loaded source belongs to the previous path. It is dropped here and the new one is
        // not loaded; only the path and the raised revision tell that there is another mask.
        MaskUnload(false);
        ++maskRevision_;
    }
    return QoxVirtualScreen::restoreContent(element);
}

// ---- QoxVirtualScreenSampling

QoxVirtualScreenSampling::QoxVirtualScreenSampling(QoxOutputGroup* group, Qoxuid id,
                                                   EVIRTSCREENTGEOMTYPE geometryType, VSManagementNotifier& notifier,
                                                   QoxVirtualScreenOutput& output, Zel::Vector2D<float> aspect)
    : QoxVirtualScreen(group, id, VSTYPE_SAMPLING, geometryType, aspect, notifier), parent_(&output)
{
    // Pays for the parent_ pointer set above; it is given back in Destroy or when
    // SetVSOutputParent replaces the parent.
    output.AddRef();
    if (group != nullptr) {
        const Zel::Vector2D<int> canvas = group->GetGroupCanvasResolution();
        // Source and zone both start as the full canvas: one of 1920 by 1080 gives 1920 by 1080
        // for each. Without a group the defaults remain.
        renderZone_.sourceSize[0] = renderZone_.zoneSize[0] = canvas.x;
        renderZone_.sourceSize[1] = renderZone_.zoneSize[1] = canvas.y;
    }
    // Any sampling the output had before is released by this call. From here on the output holds a
    // reference to this object.
    output.AddSamplingVirtualScreen(*this);
    ChangeGeometryModifier(geometryType, true);
}

QoxVirtualScreenSampling::~QoxVirtualScreenSampling()
{
    QoxVirtualScreenSampling::Destroy();
}

Qoxuid QoxVirtualScreenSampling::parentId() const
{
    return parent_ != nullptr ? parent_->GetId() : kNone;
}

std::unique_ptr<QoxGeometry> QoxVirtualScreenSampling::makeGeometry(EVIRTSCREENTGEOMTYPE type)
{
    switch (type) {
    case VSGEOM_TRIANGLE:
        return std::make_unique<QoxGeometryTriangleSampling>(aspect_, vertices_);
    case VSGEOM_ROTRECTANGLE:
        return std::make_unique<QoxGeometryRotRectangleSampling>(aspect_, vertices_);
    case VSGEOM_GRID:
        return std::make_unique<QoxGeometryGridSampling>(aspect_, vertices_, groupId_, id_,
                                                         group_ != nullptr ? &group_->GetGridNotifier() : nullptr);
    default:
        return nullptr;
    }
}

void QoxVirtualScreenSampling::Create()
{
    if (geometry_) {
        // A sampling needs no partner to build its vertices, so it can be created before its
        // output, which reads from it.
        geometry_->Reconstruct(nullptr);
    }
    QoxVirtualScreen::Create();
}

void QoxVirtualScreenSampling::Destroy()
{
    QoxVirtualScreen::Destroy();
    if (parent_ != nullptr) {
        // parent_ is cleared before the calls because RemoveSamplingVirtualScreen releases this
        // object and may lead back here. The parent's own release comes last, since the output may
        // be gone after it.
        QoxVirtualScreenOutput* parent = parent_;
        parent_ = nullptr;
        parent->RemoveSamplingVirtualScreen();
        parent->Release();
    }
}

void QoxVirtualScreenSampling::Remove(bool removed)
{
    removed_ = removed;
}

// The notify flag is ignored: a name change is announced by the output, which passes the name on
// to its sampling.
void QoxVirtualScreenSampling::SetName(const std::string& name, bool)
{
    storeName(name);
}

void QoxVirtualScreenSampling::SetVisible(bool visible, bool notify)
{
    visible_ = visible;
    if (notify) {
        this->notify(VSKind::SamplingVisibility, parentId(), id_);
    }
}

void QoxVirtualScreenSampling::SetLocked(bool locked, bool notify)
{
    locked_ = locked;
    if (notify) {
        this->notify(VSKind::SamplingLock, parentId(), id_);
    }
}

void QoxVirtualScreenSampling::Reconstruct(bool notify)
{
    if (geometry_) {
        geometry_->Reconstruct(nullptr);
    }
    // Must follow the rebuild above, as the output copies its texture coordinates from this
    // geometry. Done earlier, it would pick up the old shape.
    if (parent_ != nullptr) {
        parent_->VirtualScreenSamplingHasBeenUpdated();
    }
    RecalcAABB();
    if (notify) {
        this->notify(VSKind::SamplingGeometry, parentId(), id_);
    }
}

void QoxVirtualScreenSampling::Move(Zel::Vector2D<float> delta, bool notify)
{
    if (geometry_) {
        geometry_->Move(delta);
    }
    RecalcAABB();
    if (parent_ != nullptr) {
        parent_->VirtualScreenSamplingHasBeenUpdated();
    }
    if (notify) {
        this->notify(VSKind::SamplingGeometry, parentId(), id_);
    }
}

void QoxVirtualScreenSampling::Resize(const Zel::Rectangle& box, bool notify)
{
    if (geometry_) {
        geometry_->Resize(boundingBox_, box);
    }
    RecalcAABB();
    if (parent_ != nullptr) {
        // The output is refreshed before observers are notified, so they find both surfaces in
        // step.
        parent_->VirtualScreenSamplingHasBeenUpdated();
    }
    if (notify) {
        this->notify(VSKind::SamplingGeometry, parentId(), id_);
    }
}

// Neither the output's geometry type nor its texture coordinates change with this call; both
// surfaces have to be switched separately and then rebuilt.
bool QoxVirtualScreenSampling::ChangeGeometryModifier(const EVIRTSCREENTGEOMTYPE& type, bool notify)
{
    if (!replaceGeometry(type)) {
        return false;
    }
    if (notify) {
        this->notify(VSKind::GeometryType, kNone, id_);
    }
    return true;
}

// The parameters belong to the output and are shared, so setting them through the sampling changes
// them for both. A detached sampling has none.
QoxVirtualScreenCommonParameters* QoxVirtualScreenSampling::GetCommonParameters()
{
    return parent_ != nullptr ? parent_->GetCommonParameters() : nullptr;
}

void QoxVirtualScreenSampling::SetVSOutputParent(QoxVirtualScreenOutput* parent)
{
    // The new reference is taken before the old one is released, so passing the current parent
    // cannot drop its count to zero. parent_ is also switched before the release, which may
    // destroy the previous output.
    if (parent != nullptr) {
        parent->AddRef();
    }
    QoxVirtualScreenOutput* previous = parent_;
    parent_ = parent;
    if (previous != nullptr) {
        previous->Release();
    }
}

void QoxVirtualScreenSampling::SetRenderZoneInfo(const SQoxVirtualScreenSamplingRenderZoneInfo& info, bool count)
{
    // Byte comparison as for the output's zone, so an unchanged zone does not raise the revision.
    if (std::memcmp(&info, &renderZone_, sizeof(info)) == 0) {
        return;
    }
    renderZone_ = info;
    if (count) {
        ++renderZoneRevision_;
    }
}

void QoxVirtualScreenSampling::saveLeadingAttributes(PersistentWriter& writer) const
{
    writer.Attribute("TYPE", "Sampling");
}

bool QoxVirtualScreenSampling::restoreContent(const tinyxml2::XMLElement* element)
{
    // Nothing beyond the shared content is read. The Reconstruct at the end of the base version
    // also hands the restored shape to the output.
    return QoxVirtualScreen::restoreContent(element);
}
