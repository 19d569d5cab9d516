// The output group's element of the mapping document: its outputs, display
// settings, arrangement, soft edges, test screen, drawing order and surfaces.
#include "Model/QoxOutputGroup.h"

#include <algorithm>
#include <cstring>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/QoxOutputManager.h"
#include "Model/VisualSources/QoxSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "Model/VisualSources/Image/QoxImageSource.h"

namespace {

// Far above any real group (the program writes one column per output), low
// enough that a hostile document cannot make a huge arrangement.
constexpr unsigned kMaxArrangementSide = 256;
// Equal to 256 x 256, so a shape within the side limit on both axes also fits here. The two limits
// have to be changed together.
constexpr unsigned kMaxArrangementCells = 65536;

// The second argument is the fallback for a missing attribute or a text that matches none of the
// three names. The comparison is exact, so "grid" in lower case also gives the fallback.
EVIRTSCREENTGEOMTYPE GeometryTypeOf(const char* text, EVIRTSCREENTGEOMTYPE found)
{
    if (text == nullptr) {
        return found;
    }
    if (std::strcmp(text, "Triangle") == 0) {
        return VSGEOM_TRIANGLE;
    }
    if (std::strcmp(text, "RotRectangle") == 0) {
        return VSGEOM_ROTRECTANGLE;
    }
    if (std::strcmp(text, "Grid") == 0) {
        return VSGEOM_GRID;
    }
    return found;
}

// Accepts null because tinyxml2 returns null for an attribute that is not there; a missing
// attribute matches nothing.
bool Is(const char* text, const char* expected) { return text != nullptr && std::strcmp(text, expected) == 0; }

} // namespace

// Outputs are written in the order of the arrangement's cells, not in the id order of the map. A
// cell whose id GetOutput cannot resolve is left out, and so is an output that stands in no cell.
// The element and attribute names used here are the ones restoreContent looks up, so both sides
// have to change together.
void QoxOutputGroup::saveContent(PersistentWriter& writer) const
{
    writer.Attribute("ID", id_.value);
    writer.Attribute("NAME", name_.c_str());
    std::vector<const QoxOutput*> placed;
    for (const Qoxuid cell : arrangement_.cells) {
        if (const QoxOutput* output = GetOutput(cell)) {
            placed.push_back(output);
        }
    }
    for (const QoxOutput* output : placed) {
        output->Save(writer);
    }

    // The list of supported resolutions, the index into it and the aspect ratio are not written.
    // The index is worked out again on load by restoreGroupDisplayInfo.
    const OutputGroupDisplayInfo& info = displayInfo_;
    writer.OpenElement("GROUP_RESOLUTION");
    writer.Attribute("custres_h", info.customWidth);
    writer.Attribute("custres_v", info.customHeight);
    writer.Attribute("custres_hz", info.customRefreshRate);
    writer.Attribute("scmode", info.screenMode);
    writer.Attribute("active", info.active);
    writer.Attribute("draft", draft_);
    writer.Attribute("usecustres", info.useCustomResolution);
    writer.Attribute("res_h", info.currentResolution.width);
    writer.Attribute("res_v", info.currentResolution.height);
    writer.Attribute("res_hz", info.currentResolution.refreshRate);
    writer.Attribute("canvas_x", info.canvasSize.x);
    writer.Attribute("canvas_y", info.canvasSize.y);
    writer.CloseElement();

    writer.OpenElement("SCREEN_ARRANGEMENT");
    writer.Attribute("size_x", arrangement_.columns);
    writer.Attribute("size_y", arrangement_.rows);
    // Cells are saved by the output's unique identifier instead of its numeric id, because
    // restoreScreenArrangement asks the manager for the output by that text.
    for (const QoxOutput* output : placed) {
        writer.OpenElement("ARRANGEMENT");
        writer.Attribute("uid", output->GetUniqueIdentifier().c_str());
        writer.CloseElement();
    }
    writer.CloseElement();

    // The matrix is fetched through GetSEMatrix instead of being read from the member, since a
    // single output spanning several displays keeps the group's soft edges itself.
    QoxSoftEdgeMatrix matrix;
    GetSEMatrix(matrix);
    matrix.Save(writer);

    writer.OpenElement("GROUP_BACKGROUND");
    writer.Attribute("mode", static_cast<int>(testScreenMode_));
    // Without a test source the path is written empty, and restoreContent then loads no image even
    // if the mode is 2.
    WriteFileNameAttribute(writer, "path",
                           testScreenSource_ != nullptr ? testScreenSource_->GetPath().GetPath() : std::wstring());
    writer.CloseElement();

    // The order needs a list of its own: the surfaces below are written in the map's key order,
    // which says nothing about which one is drawn first.
    writer.OpenElement("VIRTUAL_SCREEN_OUTPUT_ZORDER");
    for (const QoxVirtualScreenOutput* output : drawingOrder_) {
        writer.OpenElement("VIRTUAL_SCREEN_OUTPUT");
        writer.Attribute("ID", output->GetId().value);
        writer.CloseElement();
    }
    writer.CloseElement();

    for (const auto& [id, output] : outputSides_) {
        // A surface marked as removed can still be in the map; it is left out of the file. Its id
        // may still appear in the drawing order above, which does no harm on load because
        // restoreDrawingOrder skips ids it cannot find.
        if (output->IsRemoved()) {
            continue;
        }
        writer.OpenElement("VIRTUAL_SCREEN_SET");
        writer.Attribute("MAXIMUM_QUALITY_RENDERING", output->GetUseHighQualityRendering());
        output->Save(writer);
        // A set written without a sampling side is passed over by restoreSurface on load, which
        // needs both sides.
        if (const QoxVirtualScreenSampling* sampling = output->GetSampling()) {
            sampling->Save(writer);
        }
        writer.CloseElement();
    }
}

// The steps build on each other: outputs first, then the display settings, the arrangement that
// refers to those outputs, the soft edges that refer to the arrangement, and the surfaces near the
// end. The first required part that is missing or unreadable ends the load with false and undoes
// nothing. A missing arrangement or soft-edge matrix is no failure.
bool QoxOutputGroup::restoreContent(const tinyxml2::XMLElement* element)
{
    hasDefaultSurface_ = true;
    const char* name = element->Attribute("NAME");
    if (name == nullptr || *name == '\0') {
        ZEL_LOG_INFO("empty name");
        return false;
    }
    SetName(name, true);
    initialSurfaceCreated_ = true;
    displayInfo_.Init();
    if (!HasChildElements(element)) {
        return false;
    }

    ZEL_LOG_INFO("Load group resolution");
    const tinyxml2::XMLElement* resolution = element->FirstChildElement("GROUP_RESOLUTION");
    if (resolution == nullptr) {
        ZEL_LOG_ERROR("Could not find resolution element!");
        return false;
    }
    // Everything is read into locals first, so a missing required attribute returns before any
    // saved display value reaches the group.
    OutputGroupDisplayInfo info;
    bool active = false;
    bool draft = false;
    const char* node = "GROUP_RESOLUTION";
    if (!restoreAttribute(node, resolution, "custres_h", info.customWidth) ||
        !restoreAttribute(node, resolution, "custres_v", info.customHeight) ||
        !restoreAttribute(node, resolution, "custres_hz", info.customRefreshRate) ||
        !restoreAttribute(node, resolution, "scmode", info.screenMode) ||
        !restoreAttribute(node, resolution, "active", active) || !restoreAttribute(node, resolution, "draft", draft) ||
        !restoreAttribute(node, resolution, "usecustres", info.useCustomResolution) ||
        !restoreAttribute(node, resolution, "res_h", info.currentResolution.width) ||
        !restoreAttribute(node, resolution, "res_v", info.currentResolution.height) ||
        !restoreAttribute(node, resolution, "res_hz", info.currentResolution.refreshRate) ||
        !restoreAttribute(node, resolution, "canvas_x", info.canvasSize.x, true) ||
        !restoreAttribute(node, resolution, "canvas_y", info.canvasSize.y, true)) {
        return false;
    }
    // Outputs without a display take the group's resolution as they attach:
    // the saved one, before they are restored with their corrections.
    if (info.currentResolution.width != 0 && info.currentResolution.height != 0) {
        // A saved size with a zero side is not taken here; restoreGroupDisplayInfo deals with that
        // case later by falling back to 800 x 600.
        displayInfo_.currentResolution = info.currentResolution;
    }
    restoreOutputs(element);
    // Outputs moving in rename the group after themselves; the saved name holds.
    if (name_ != name) {
        SetName(name, true);
    }
    // restoreGroupDisplayInfo does not copy the screen mode into the group, so the saved one is
    // kept here until SetGroupScreenMode applies it after the surfaces.
    const int screenMode = info.screenMode;
    restoreGroupDisplayInfo(info);

    ZEL_LOG_INFO("Load screen arrangement");
    if (const tinyxml2::XMLElement* arrangement = element->FirstChildElement("SCREEN_ARRANGEMENT")) {
        unsigned columns = 0;
        unsigned rows = 0;
        if (!restoreAttribute("SCREEN_ARRANGEMENT", arrangement, "size_x", columns) ||
            !restoreAttribute("SCREEN_ARRANGEMENT", arrangement, "size_y", rows)) {
            return false;
        }
        if (columns > kMaxArrangementSide || rows > kMaxArrangementSide ||
            static_cast<uint64_t>(columns) * rows > kMaxArrangementCells) {
            // An oversized arrangement is logged and ignored but does not fail the load. For
            // example, 300 x 1 breaks the side limit, so the group keeps the arrangement it
            // already has. A zero on either side is passed over without a log entry.
            ZEL_LOG_INFO("QoxOutputGroup: screen arrangement of %u x %u ignored", columns, rows);
        } else if (columns != 0 && rows != 0) {
            // Init has to come first, because restoreScreenArrangement fills only as many cells as
            // the arrangement already has.
            arrangement_.Init(static_cast<int>(columns), static_cast<int>(rows));
            restoreScreenArrangement(arrangement);
        }
    }
    updateDefaultScreenArrangement();

    // Three cases: a saved matrix is used as it is; without one, a spanning output sets defaults
    // for its own spans; otherwise defaults are set between the group's outputs. This runs after
    // the arrangement is settled, since an output's edges are found through its place there.
    if (const tinyxml2::XMLElement* saved = element->FirstChildElement("matrix")) {
        QoxSoftEdgeMatrix matrix;
        matrix.Restore(saved);
        SetSEMatrix(matrix, false);
    } else if (QoxOutput* spanning = spanningOutput()) {
        spanning->AssignDefaultSoftedgeValuesForSpans(false);
    } else {
        AssignDefaultSoftedgeValuesForOutputsInGroup(false);
    }

    ZEL_LOG_INFO("Load group source image...");
    const tinyxml2::XMLElement* background = element->FirstChildElement("GROUP_BACKGROUND");
    if (background == nullptr) {
        ZEL_LOG_ERROR("Could not find group background element!");
        return false;
    }
    int mode = 0;
    if (!restoreAttribute("GROUP_BACKGROUND", background, "mode", mode)) {
        return false;
    }
    testScreenMode_ = static_cast<EGROUPTESTPATTERNMODE>(mode);
    const std::wstring path = ReadFileNameAttribute(*background, "path");
    QoxSourcePool* pool = manager_ != nullptr ? manager_->GetSourcePool() : nullptr;
    // The path matters only in mode 2; in any other mode it is ignored. An image that cannot be
    // loaded leaves the test source unset and the load goes on.
    if (mode == 2 && !path.empty() && pool != nullptr) {
        if (QoxSource* source = pool->LoadSourceImage(path)) {
            SetGroupOutputTestScreenSource(source);
        }
    }

    UpdateDefaultResolution(true);
    UpdateGeometryCorrection();

    ZEL_LOG_INFO("Load virtual screen output Z-Order");
    const tinyxml2::XMLElement* order = element->FirstChildElement("VIRTUAL_SCREEN_OUTPUT_ZORDER");
    if (order == nullptr) {
        ZEL_LOG_ERROR("Could not find the drawing order of the surfaces!");
        return false;
    }
    // The ids are only collected here, because the surfaces they name do not exist yet.
    // restoreDrawingOrder resolves them once the sets have been read.
    std::vector<Qoxuid> savedOrder;
    for (const tinyxml2::XMLElement* entry = order->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        unsigned id = 0;
        if (!restoreAttribute(entry->Name(), entry, "ID", id)) {
            return false;
        }
        savedOrder.emplace_back(id);
    }

    // The surfaces are announced once, all together, when read: announcing
    // each as it comes makes every observer go over the set once per surface.
    VSManagementNotifier::Ids outputIds;
    VSManagementNotifier::Ids samplingIds;
    // Turns false at the first set that cannot be restored, which ends the loop but not the
    // method, so the surfaces made until then can still be announced.
    bool read = true;
    for (const tinyxml2::XMLElement* set = element->FirstChildElement("VIRTUAL_SCREEN_SET");
         read && set != nullptr; set = set->NextSiblingElement("VIRTUAL_SCREEN_SET")) {
        read = restoreSurface(set, outputIds, samplingIds);
    }
    if (read) {
        restoreDrawingOrder(savedOrder);
    }
    // Also runs after a failed set: the surfaces were created without a notice, and observers have
    // to learn of those that are now in the group before the method returns false.
    if (!outputIds.empty()) {
        sendSurfaces(VSKind::Added, outputIds, samplingIds);
        regenerateCanvasZones(true);
    }
    if (!read) {
        return false;
    }
    // Sent once for the whole group, even when it has no surfaces, so it carries id 0 for both
    // sides in place of a list.
    sendSurfaces(VSKind::AllRestored, {Qoxuid(0)}, {Qoxuid(0)});
    // A custom resolution in use forces screen mode 1, whatever was saved: with usecustres 1 and
    // scmode 0 the group gets mode 1. With usecustres 0 it gets the saved mode.
    SetGroupScreenMode(displayInfo_.useCustomResolution == 1 ? 1 : screenMode);
    SetEnable(active, false);
    // Set only on success; a load that fails keeps the draft state the group had before.
    draft_ = draft;
    return true;
}

// Each saved output is matched in three steps: one already held under the saved id, then one the
// manager finds by its display identifier and moves here, and last a newly made disconnected one.
// In all three cases Restore runs only once the output is in this group, so the saved values have
// the last word.
void QoxOutputGroup::restoreOutputs(const tinyxml2::XMLElement* element)
{
    if (manager_ == nullptr) {
        return;
    }
    for (const tinyxml2::XMLElement* saved = element->FirstChildElement("OUTPUT"); saved != nullptr;
         saved = saved->NextSiblingElement("OUTPUT")) {
        // An output the group holds under the saved id already stays; only a
        // mapping put back after a failed load meets one.
        unsigned savedId = 0;
        if (saved->QueryUnsignedAttribute("ID", &savedId) == tinyxml2::XML_SUCCESS) {
            if (QoxOutput* held = GetOutput(Qoxuid(savedId))) {
                held->Restore(saved);
                continue;
            }
        }
        const char* adapterId = saved->Attribute("ADAPTER_OUTPUT_ID");
        QoxOutputGroup* owner = nullptr;
        QoxOutput* output = nullptr;
        if (adapterId != nullptr) {
            manager_->GetGroupOwnerOutput(adapterId, &owner, &output);
        }
        if (owner != nullptr && output != nullptr) {
            manager_->OutputChangeGroup(owner->GetId(), output->GetId(), id_);
            output->Restore(saved);
            continue;
        }
        const char* outputName = saved->Attribute("Name");
        // A missing or empty output name falls back to the group's name.
        const std::string name = outputName != nullptr && *outputName != '\0' ? outputName : name_;
        if (QoxOutput* disconnected = manager_->CreateNewDisconnectedOutput(name, adapterId)) {
            // Attached silently and announced only after Restore, so observers first hear of the
            // output when its saved state is in place.
            AttachOutput(disconnected, false);
            disconnected->Restore(saved);
            SendOutputManagement(1, disconnected->GetId());
        }
    }
}

// Relies on restoreOutputs having brought the outputs into this group, and on Init having sized
// the cells.
void QoxOutputGroup::restoreScreenArrangement(const tinyxml2::XMLElement* element)
{
    const auto cells = arrangement_.cells.size();
    size_t placed = 0;
    for (const tinyxml2::XMLElement* entry = element->FirstChildElement("ARRANGEMENT");
         entry != nullptr && placed < cells; entry = entry->NextSiblingElement("ARRANGEMENT")) {
        const char* uid = entry->Attribute("uid");
        QoxOutputGroup* owner = nullptr;
        QoxOutput* output = nullptr;
        if (uid != nullptr) {
            manager_->GetGroupOwnerOutput(uid, &owner, &output);
        }
        // An identifier that is unknown, or that belongs to an output of another group, takes no
        // cell.
        if (owner != this || output == nullptr) {
            continue;
        }
        // The position advances only on a match, so entries close up. With three cells and saved
        // identifiers A, X, B, where X is unknown, A goes to cell 0, B to cell 1, and cell 2 stays
        // as Init left it.
        arrangement_.cells[placed++] = output->GetId();
    }
}

// Copies field by field so that the supported resolutions the group already knows survive, then
// hands the result to SetGroupResolution as either a custom or a listed size.
void QoxOutputGroup::restoreGroupDisplayInfo(OutputGroupDisplayInfo& info)
{
    const bool someConnected = AreSomeOutputsConnectedToDisplays();
    OutputGroupDisplayInfo& mine = displayInfo_;
    mine.currentResolution = info.currentResolution;
    mine.customRefreshRate = info.customRefreshRate;
    mine.customWidth = info.customWidth;
    mine.customHeight = info.customHeight;
    mine.useCustomResolution = info.useCustomResolution;
    mine.canvasSize = info.canvasSize;
    mine.RecalcCurrentResolutionIndex();
    if (mine.useCustomResolution != 0) {
        if (mine.customWidth != 0 && mine.customHeight != 0) {
            // A custom size has no place in the list of supported resolutions, so the index passed
            // is ~0u. If either side is zero, as in 1920 x 0, the size becomes 800 x 600.
            SetGroupResolution(mine.customWidth, mine.customHeight, true, ~0u);
        } else {
            SetGroupResolution(800, 600, true, ~0u);
        }
        return;
    }
    if (mine.currentResolution.width == 0 || mine.currentResolution.height == 0) {
        mine.currentResolution = {800, 600, 60};
    }
    bool custom = false;
    // A negative index means the saved resolution is not in the supported list. With a display
    // connected it is then applied as a custom one; with none connected it is added to the list,
    // so that it can be chosen like any other.
    if (mine.RecalcCurrentResolutionIndex() < 0) {
        if (someConnected) {
            custom = true;
        } else {
            mine.supportedResolutions.push_back(mine.currentResolution);
        }
    }
    const QoxResolution current = mine.currentResolution;
    // The index is worked out again because the resolution may just have been added to the list.
    // If it is still not listed, the negative value turns into a large unsigned one, and custom is
    // true.
    SetGroupResolution(current.width, current.height, custom,
                       static_cast<unsigned>(mine.RecalcCurrentResolutionIndex()));
}

// An invalid id counts as taken, so the caller asks for a new one. Output and sampling sides share
// one set of ids across all groups of the manager; without a manager only this group's own
// surfaces can be checked.
bool QoxOutputGroup::surfaceIdTaken(Qoxuid id) const
{
    if (!id.IsValid()) {
        return true;
    }
    if (manager_ == nullptr) {
        return outputSides_.count(id) != 0 || samplingSides_.count(id) != 0;
    }
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        const QoxOutputGroup* group = it->second;
        if (group->outputSides_.count(id) != 0 || group->samplingSides_.count(id) != 0) {
            return true;
        }
    }
    return false;
}

// False stops the load of the group, while true also covers a set that lacks one of its sides and
// is simply passed over. The two sides are told apart by their TYPE attribute, not by their order,
// and a side of another type is ignored.
bool QoxOutputGroup::restoreSurface(const tinyxml2::XMLElement* set, VSManagementNotifier::Ids& outputIds,
                                    VSManagementNotifier::Ids& samplingIds)
{
    ZEL_LOG_INFO("Load virtual-screen set");
    bool highQuality = false;
    if (set->FirstChildElement() == nullptr ||
        !restoreAttribute("VIRTUAL_SCREEN_SET", set, "MAXIMUM_QUALITY_RENDERING", highQuality)) {
        return false;
    }
    EVIRTSCREENTGEOMTYPE outputType = VSGEOM_GRID;
    EVIRTSCREENTGEOMTYPE samplingType = VSGEOM_GRID;
    Qoxuid outputId(0);
    Qoxuid samplingId(0);
    const tinyxml2::XMLElement* outputElement = nullptr;
    const tinyxml2::XMLElement* samplingElement = nullptr;
    for (const tinyxml2::XMLElement* side = set->FirstChildElement("VIRTUAL_SCREEN"); side != nullptr;
         side = side->NextSiblingElement("VIRTUAL_SCREEN")) {
        const char* type = side->Attribute("TYPE");
        if (Is(type, "Sampling")) {
            samplingType = GeometryTypeOf(side->Attribute("GEOM_TYPE"), samplingType);
            unsigned id = 0;
            // The sampling side must have a readable id or the load fails; the output side below
            // falls back to 0 instead.
            if (!restoreAttribute("VIRTUAL_SCREEN", side, "ID", id)) {
                return false;
            }
            samplingId = Qoxuid(id);
            samplingElement = side;
        } else if (Is(type, "Output")) {
            outputType = GeometryTypeOf(side->Attribute("GEOM_TYPE"), outputType);
            int id = 0;
            // Read as a signed number and converted, so a saved -1 becomes 4294967295.
            outputId = side->QueryIntAttribute("ID", &id) == tinyxml2::XML_SUCCESS ? Qoxuid(static_cast<uint32_t>(id))
                                                                                  : Qoxuid(0);
            outputElement = side;
        }
    }
    if (outputElement == nullptr || samplingElement == nullptr) {
        return true;
    }
    // Two sides under one id would leave one of them unowned.
    if (!(outputId.value == 0 && samplingId.value == 0) &&
        (outputId == samplingId || surfaceIdTaken(outputId) || surfaceIdTaken(samplingId))) {
        ZEL_LOG_INFO("QoxOutputGroup: surface ids %u and %u already taken; new ones drawn", outputId.value,
                     samplingId.value);
        // Both ids are dropped even if only one clashes: with 12 free and 13 in use, createSurface
        // gets 0 for both. A pair that was saved as 0 and 0 skips the check and arrives there the
        // same way.
        outputId = samplingId = Qoxuid(0);
    }
    // The output side's saved name, when it has one, is given to both sides.
    const char* savedName = outputElement->Attribute("NAME");
    const bool named = savedName != nullptr && *savedName != '\0';
    // Created without a notice, because restoreContent announces all surfaces together. A free
    // name is asked for only when the file has none to give.
    const Qoxuid id = createSurface(outputType, samplingType, outputId, samplingId, false, !named);
    QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id);
    QoxVirtualScreenSampling* sampling = output != nullptr ? output->GetSampling() : nullptr;
    // The ids are recorded before the sides are restored, so a surface whose Restore fails is
    // still announced by the caller.
    if (output != nullptr) {
        outputIds.push_back(id);
        samplingIds.push_back(sampling != nullptr ? sampling->GetId() : Qoxuid());
    }
    // The sampling pointer can be set only if the output pointer is, so this one null check covers
    // both. The sampling side is restored first.
    if (sampling == nullptr || !sampling->Restore(samplingElement) || !output->Restore(outputElement)) {
        return false;
    }
    output->SetUseHighQualityRendering(highQuality);
    return true;
}

// The list holds one reference per entry: the old entries are released before the list is cleared,
// and each new entry is counted as it goes in. Ids with no surface in the group and repeats are
// dropped, so 4, 9, 4, 7 with 9 unknown gives 4, 7. A surface that is not named is left out of the
// order.
void QoxOutputGroup::restoreDrawingOrder(const std::vector<Qoxuid>& ids)
{
    for (QoxVirtualScreenOutput* output : drawingOrder_) {
        output->Release();
    }
    drawingOrder_.clear();
    for (const Qoxuid id : ids) {
        QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id);
        // An id listed twice would be drawn twice and outlive its removal.
        if (output == nullptr || std::find(drawingOrder_.begin(), drawingOrder_.end(), output) != drawingOrder_.end()) {
            continue;
        }
        output->AddRef();
        drawingOrder_.push_back(output);
    }
}

void QoxOutputGroup::HoldSurfaces(HeldSurfaces& held)
{
    // The order is noted as ids before anything is detached, so PutBackSurfaces can build it
    // again.
    for (const QoxVirtualScreenOutput* output : drawingOrder_) {
        held.drawingOrder.push_back(output->GetId());
    }
    // The ids are copied first because detaching takes surfaces out of the map this loop walks
    // over.
    std::vector<Qoxuid> ids;
    for (const auto& [id, output] : outputSides_) {
        ids.push_back(id);
    }
    for (const Qoxuid id : ids) {
        QoxVirtualScreenOutput* output = nullptr;
        QoxVirtualScreenSampling* sampling = nullptr;
        // The sampling side is not stored separately, since it stays reachable through the output
        // side's GetSampling.
        DetachVirtualScreen(id, &output, &sampling, false, true);
        if (output != nullptr) {
            held.outputs.push_back(output);
        }
    }
    regenerateCanvasZones(true);
}

void QoxOutputGroup::PutBackSurfaces(HeldSurfaces& held)
{
    // The surfaces have to be back in the group before the order is restored, because
    // restoreDrawingOrder looks each id up there.
    for (QoxVirtualScreenOutput* output : held.outputs) {
        AttachVirtualScreen(output, true);
    }
    // The references now belong to the group again; emptying the list keeps a later
    // DestroyHeldSurfaces from releasing them.
    held.outputs.clear();
    restoreDrawingOrder(held.drawingOrder);
    regenerateCanvasZones(true);
}

void QoxOutputGroup::DestroyHeldSurfaces(HeldSurfaces& held)
{
    for (QoxVirtualScreenOutput* output : held.outputs) {
        // The sampling side is reached through the output side, so it is destroyed and released
        // before the output side goes. Clearing the list afterwards makes a second call do
        // nothing.
        if (QoxVirtualScreenSampling* sampling = output->GetSampling()) {
            sampling->Destroy();
            sampling->Release();
        }
        output->Destroy();
        output->Release();
    }
    held.outputs.clear();
}
