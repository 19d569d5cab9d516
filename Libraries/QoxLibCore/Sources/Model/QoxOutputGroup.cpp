/*
 * Joins several video outputs into one picture and keeps the surfaces drawn on it. The outputs are
 * owned by id, the arrangement places those ids in grid cells, and the soft-edge matrix holds the
 * overlap at the grid lines, so a change of outputs has to refit the other two. Surfaces are pairs
 * of an output side and a sampling side, which are created, attached, and later detached or
 * destroyed. Changes of resolution or edges are passed on to outputs, observers and the canvas,
 * whose zones are then regenerated. A group with a single output leaves overlap sizes and
 * placement to that output.
 */
#include "Model/QoxOutputGroup.h"

#include <algorithm>
#include <gsl/narrow>
#include <iterator>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "Model/VisualSources/QoxSource.h"
#include "StringService/ZelUtfTranscode.h"

namespace {

constexpr Qoxuid kNone;

// The list a group starts with until a display's modes replace it. It is in the order of
// CompareQoxResolution and holds the 800 x 600 entry that UpdateDefaultResolution looks for first.
constexpr QoxResolution kDefaultResolutions[] = {
    {640, 480, 60},   {800, 600, 60},   {1024, 768, 60},  {1280, 768, 60},  {1280, 1024, 60},
    {1366, 768, 60},  {1440, 900, 60},  {1600, 900, 60},  {1600, 1200, 60}, {1680, 1050, 60},
    {1920, 1080, 60}, {1920, 1200, 60}, {2048, 1152, 60}, {2560, 1440, 60}, {2560, 1600, 60},
};

} // namespace

// Width decides first, then height, so 1280 x 768 comes before 1280 x 1024. The refresh rate takes
// no part: modes that differ just in rate count as equal, and the stable sort in
// MergeSupportedResolutionLists keeps them in the order the display gave.
bool CompareQoxResolution(const QoxResolution& a, const QoxResolution& b)
{
    return a.width < b.width || (a.width == b.width && a.height < b.height);
}

void OutputGroupDisplayInfo::Init()
{
    // Zero width and height in the current resolution mean that none is chosen yet, which is what
    // UpdateDefaultResolution tests. A canvas size of -1 means that the canvas follows the group's
    // picture.
    customWidth = customHeight = customRefreshRate = 0;
    screenMode = active = useCustomResolution = 0;
    supportedResolutions.assign(std::begin(kDefaultResolutions), std::end(kDefaultResolutions));
    currentIndex = 0;
    currentResolution = {};
    aspectRatio = {0.0f, 0.0f};
    canvasSize = {-1, -1};
}

int32_t OutputGroupDisplayInfo::RecalcCurrentResolutionIndex()
{
    // The first match wins and -1 means no match. With the default list, 800 x 600 at 60 gives 1.
    int32_t index = -1;
    for (size_t i = 0; i < supportedResolutions.size(); ++i) {
        if (supportedResolutions[i] == currentResolution) {
            index = static_cast<int32_t>(i);
            break;
        }
    }
    // A custom resolution leaves currentIndex alone, so the last choice from the list is kept
    // while the custom one is in use. The found index is still returned to the caller.
    if (useCustomResolution == 0) {
        currentIndex = index;
    }
    return index;
}

void ScreenArrangement::Init(int columnCount, int rowCount)
{
    columns = columnCount;
    rows = rowCount;
    // Cells are stored row by row, each with id 0 until an output is put there. A side of zero or
    // less leaves no cells. The sides are widened before multiplying, so the product is not
    // limited to the range of int.
    cells.clear();
    if (columnCount > 0 && rowCount > 0) {
        cells.assign(static_cast<size_t>(columnCount) * static_cast<size_t>(rowCount), Qoxuid(0));
    }
}

bool ScreenArrangement::GetScreenPosition(Qoxuid id, int& column, int& row) const
{
    const auto found = std::find(cells.begin(), cells.end(), id);
    // The column check keeps the divisions below from dividing by zero. On failure column and row
    // stay as the caller set them.
    if (found == cells.end() || columns <= 0) {
        return false;
    }
    // Cells run along a row first. With 3 columns, index 4 is column 1 (4 % 3) and row 1 (4 / 3).
    const auto index = static_cast<int>(found - cells.begin());
    column = index % columns;
    row = index / columns;
    return true;
}

bool ScreenArrangement::SwapOutputs(Qoxuid first, Qoxuid second)
{
    const auto a = std::find(cells.begin(), cells.end(), first);
    const auto b = std::find(cells.begin(), cells.end(), second);
    // Both ids have to be in the grid and in different cells. Otherwise nothing is swapped and the
    // caller learns that no change took place.
    if (a == cells.end() || b == cells.end() || a == b) {
        return false;
    }
    std::iter_swap(a, b);
    return true;
}

bool ScreenArrangement::ChangeSize(int columnCount, int rowCount)
{
    constexpr int kMaxSide = 255;
    // Reshaping only changes how the same cells are read, so the new sides must multiply to the
    // present cell count. Going from 3 x 2 to 2 x 3 is accepted, and the output at index 2 moves
    // from column 2, row 0 to column 0, row 1.
    if (columnCount <= 0 || rowCount <= 0 || columnCount > kMaxSide || rowCount > kMaxSide ||
        static_cast<size_t>(columnCount) * static_cast<size_t>(rowCount) != cells.size()) {
        return false;
    }
    columns = columnCount;
    rows = rowCount;
    return true;
}

std::vector<std::pair<int, int>> ScreenArrangement::GetPossibleDimensions(int count)
{
    std::vector<std::pair<int, int>> shapes;
    // Each divisor of the count gives one shape, columns first: 6 gives 1 x 6, 2 x 3, 3 x 2 and 6
    // x 1. A count of zero or less gives an empty list. The shapes for the current cell count are
    // the ones ChangeSize can accept, up to its side limit.
    for (int columnCount = 1; columnCount <= count; ++columnCount) {
        if (count % columnCount == 0) {
            shapes.emplace_back(columnCount, count / columnCount);
        }
    }
    return shapes;
}

// ---- life cycle

QoxOutputGroup::QoxOutputGroup(QoxOutputManager& manager, Qoxuid id, bool draft)
    : Persistent("OUTPUT_GROUP"), id_(id), draft_(draft), manager_(&manager)
{
}

QoxOutputGroup::~QoxOutputGroup()
{
    // After an earlier explicit Destroy this finds empty containers and a null manager, so no
    // surface or output is let go twice.
    Destroy();
}

void QoxOutputGroup::Destroy()
{
    // The drawing order has a reference of its own, taken in AttachVirtualScreen, besides the one
    // that goes with outputSides_. Each has to be released, here and in the loop below.
    for (QoxVirtualScreenOutput* output : drawingOrder_) {
        output->Release();
    }
    drawingOrder_.clear();
    // The map is emptied before its surfaces are destroyed, so a lookup made from within Destroy
    // finds no half-destroyed surface. The clear is needed because a moved-from container is not
    // promised to be empty. The sampling sides and the outputs are treated the same way.
    auto outputSides = std::move(outputSides_);
    outputSides_.clear();
    for (auto& [id, side] : outputSides) {
        side->Destroy();
        side->Release();
    }
    auto samplingSides = std::move(samplingSides_);
    samplingSides_.clear();
    for (auto& [id, side] : samplingSides) {
        side->Destroy();
        side->Release();
    }
    // This needs both the manager and the group id, so it has to come before manager_ is reset at
    // the end.
    if (manager_ != nullptr) {
        manager_->RemoveVirtualScreenSamplingZOrderOfGroup(id_);
    }
    auto outputs = std::move(outputs_);
    outputs_.clear();
    // Outputs have no reference count. The group owns them until DetachOutput hands one out.
    for (auto& [id, output] : outputs) {
        delete output;
    }
    arrangement_.Init(0, 0);
    surfaceNotifier_.RemoveAllCallbacks();
    descriptionNotifier_.RemoveAllCallbacks();
    propertyNotifier_.RemoveAllCallbacks();
    gridNotifier_.RemoveAllCallbacks();
    if (testScreenSource_ != nullptr) {
        testScreenSource_->Release();
        testScreenSource_ = nullptr;
    }
    // From here GetCanvas returns null, so a late regenerateCanvasZones does nothing.
    manager_ = nullptr;
}

// ---- names

void QoxOutputGroup::SetName(const std::string& name, bool notify)
{
    name_ = name;
    if (notify) {
        QoxOutputGroupDescriptionNotifier::Data data;
        data.name = name_;
        descriptionNotifier_.NotifyObservers(&data);
    }
}

void QoxOutputGroup::Update(bool notify)
{
    // The order matters: UpdateName empties the arrangement, so the default one has to be rebuilt
    // right after it. The resolution comes last and changes only if none is set yet.
    UpdateName(notify);
    updateDefaultScreenArrangement();
    UpdateDefaultResolution(true);
}

void QoxOutputGroup::UpdateName(bool notify)
{
    arrangement_.Init(0, 0);
    if (outputs_.empty()) {
        return;
    }
    if (outputs_.size() == 1) {
        const QoxOutput* output = outputs_.begin()->second;
        if (output->IsConnected() && output->GetGPUAdapterOutput() != nullptr) {
            const auto& wide = output->GetGPUAdapterOutput()->displayName;
            // The name ends at the first NUL, or at the end of the buffer if there is none, so
            // padding after the text does not get into the UTF-8 name.
            const wchar_t* end = std::find(wide.begin(), wide.end(), L'\0');
            std::string name;
            Zel::Utf::Transcode<char>(wide.data(), end, std::back_inserter(name));
            SetName(name, notify);
        } else if (!draft_) {
            SetName(output->GetName(), notify);
        }
        return;
    }
    std::vector<std::string> names;
    for (const auto& [id, output] : outputs_) {
        names.push_back(output->GetGPUName());
    }
    // Sorting makes the name independent of the id order in the map: outputs called B and A give
    // "A B Group". Empty names sort to the front and add no separator, because the joined text is
    // still empty then.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    SetName(joined + " Group", notify);
}

// ---- notifications

void QoxOutputGroup::SendOutputManagement(uint8_t kind, Qoxuid outputId)
{
    // An unknown id is still reported, just with an empty name.
    const QoxOutput* output = GetOutput(outputId);
    const Qoxuid ids[] = {outputId};
    sendOutputManagement(kind, ids, output != nullptr ? output->GetName() : std::string());
}

void QoxOutputGroup::sendOutputManagement(uint8_t kind, gsl::span<const Qoxuid> ids, const std::string& name)
{
    // The kinds sent from this code are 1 for a created output, 5 for an attached one, 6 before
    // and 2 after a detach, 3 for a new arrangement, 4 for changed soft edges and 7 for a
    // connection state. Observers tell the events apart by this number alone, so a new event needs
    // its own.
    OutputManagementNotifier::Data data;
    data.kind = kind;
    data.outputIds.assign(ids.begin(), ids.end());
    data.groupId = id_;
    // Kind 7 goes out without the arrangement, so its observers must not read the empty grid as
    // the group's real one.
    if (kind != 7) {
        data.arrangement = arrangement_;
    }
    data.name = name;
    outputManagementNotifier_.NotifyObservers(&data);
}

void QoxOutputGroup::sendSurfaces(uint8_t kind, const VSManagementNotifier::Ids& outputIds,
                                  const VSManagementNotifier::Ids& samplingIds)
{
    // The two id lists run in parallel: the sampling id at a position belongs to the output id at
    // the same position. Where there is no sampling side to report, kNone fills the place so that
    // the positions still match.
    VSManagementNotifier::Data data;
    data.kind = kind;
    data.groupId = id_;
    data.outputIds = outputIds;
    data.samplingIds = samplingIds;
    surfaceNotifier_.NotifyObservers(&data);
}

void QoxOutputGroup::sendProperty()
{
    QoxOutputGroupPropertyNotifier::Data data;
    data.groupId = id_;
    propertyNotifier_.NotifyObservers(&data);
}

// ---- outputs and arrangement

Qoxuid QoxOutputGroup::CreateNewOutput(const std::string& name, const GPU::DisplaySettingsOutputPtr& settings,
                                       GPU::GPUAdapterOutput* adapterOutput, int index1, int index2,
                                       const std::vector<GPU::GPUAdapterOutput_DisplayMode>* modes)
{
    // Read before AttachOutput, which clears the flag. It later decides whether the resolution may
    // be taken from the display.
    const bool first = firstOutputPending_;
    Qoxuid id = IDService::Instance().GenerateNewID();
    // The id has to be new within this group's map, as AttachOutput deletes an existing output
    // that has the same id.
    while (outputs_.count(id) != 0) {
        id = IDService::Instance().GenerateNewID();
    }
    auto* output = new QoxOutput(manager_, id, id_, name);
    output->SetDisplaySettingsOutput(settings);
    // Attached quietly, because the creation message below covers it. The new output has not been
    // given its display yet; its modes are handled by the merge after SetGPUAdapterOutput.
    AttachOutput(output, false);
    output->SetScreenMode(displayInfo_.screenMode);
    output->SetGPUAdapterOutput(adapterOutput, static_cast<uint32_t>(index1), static_cast<uint32_t>(index2));
    MergeSupportedResolutionLists(modes);
    const Qoxuid ids[] = {id};
    sendOutputManagement(1, ids, name);
    // Has to follow the display and its mode list, since the display's size is looked up in that
    // list. For later outputs it normally returns at once, as the group already has a resolution.
    UpdateDefaultResolution(first);
    return id;
}

void QoxOutputGroup::AttachOutput(QoxOutput* output, bool notify)
{
    const bool first = firstOutputPending_;
    firstOutputPending_ = false;
    auto found = outputs_.find(output->GetId());
    // The group owns its outputs, so a different object under the same id is deleted before it is
    // replaced. Attaching the same object again must not delete it, hence the pointer comparison.
    if (found != outputs_.end() && found->second != output) {
        delete found->second;
        found->second = output;
    } else {
        outputs_[output->GetId()] = output;
    }
    output->SetGroupID(id_);
    output->SetEnable(displayInfo_.active != 0);
    if (output->GetGPUAdapterOutput() != nullptr) {
        MergeSupportedResolutionLists(&output->GetGPUAdapterOutput()->displayModes);
    }
    // The first output starts the grid and gets default edges. A later one takes over the group's
    // current resolution, so that all cells of the grid have the same size.
    if (first) {
        updateDefaultScreenArrangement();
        AssignDefaultSoftedgeValuesForOutputsInGroup(false);
    } else {
        const QoxResolution& r = displayInfo_.currentResolution;
        output->SetResolution(r.width, r.height, r.refreshRate);
        updateDefaultScreenArrangement();
    }
    regenerateCanvasZones(true);
    if (notify) {
        const Qoxuid ids[] = {output->GetId()};
        sendOutputManagement(5, ids, output->GetName());
    }
}

QoxOutput* QoxOutputGroup::DetachOutput(Qoxuid id, bool notify)
{
    const auto found = outputs_.find(id);
    if (found == outputs_.end()) {
        return nullptr;
    }
    // Ownership passes to the caller, who has to delete the output or attach it elsewhere. An
    // unknown id gives null and sends nothing.
    QoxOutput* output = found->second;
    const Qoxuid ids[] = {id};
    // Sent while the output is still in the map and the grid, so observers can look it up. The
    // second message, after the erase, carries the arrangement without it.
    if (notify) {
        sendOutputManagement(6, ids, output->GetName());
    }
    outputs_.erase(found);
    updateDefaultScreenArrangement();
    if (notify) {
        sendOutputManagement(2, ids, output->GetName());
    }
    // The resolution itself stays the same. Setting it again refreshes the sizes, aspect ratios
    // and canvas zones for the outputs that are left.
    SetGroupResolution(displayInfo_.currentResolution);
    return output;
}

void QoxOutputGroup::updateDefaultScreenArrangement()
{
    // An arrangement chosen by the user is kept as long as it holds exactly these outputs. Map ids
    // are unique, so equal counts plus a cell for each id mean one cell per output. Four outputs
    // in 2 x 2 stay as they are; a fifth turns the grid into 5 x 1, in id order.
    const bool fits = arrangement_.cells.size() == outputs_.size() &&
                      std::all_of(outputs_.begin(), outputs_.end(), [this](const auto& entry) {
                          return std::find(arrangement_.cells.begin(), arrangement_.cells.end(), entry.first) !=
                                 arrangement_.cells.end();
                      });
    if (fits) {
        return;
    }
    arrangement_.Init(static_cast<int>(outputs_.size()), 1);
    size_t cell = 0;
    for (const auto& [id, output] : outputs_) {
        arrangement_.cells[cell++] = id;
    }
    // The matrix has entries per grid line, so one made for the old grid may no longer match the
    // new columns and rows.
    keepMatrixFitting();
}

void QoxOutputGroup::SetScreenArrangement(const ScreenArrangement& arrangement)
{
    if (arrangement == arrangement_) {
        return;
    }
    arrangement_ = arrangement;
    // Sent without ids because it concerns the grid as a whole. The edge values that belonged to
    // the old grid are then replaced by defaults, which sends a further message of kind 4.
    sendOutputManagement(3, {}, name_);
    AssignDefaultSoftedgeValuesForOutputsInGroup(false);
}

void QoxOutputGroup::NotifyOutputConnectionState(Qoxuid id)
{
    const Qoxuid ids[] = {id};
    sendOutputManagement(7, ids, std::string());
}

QoxOutput* QoxOutputGroup::GetOutput(Qoxuid id) const
{
    const auto found = outputs_.find(id);
    return found != outputs_.end() ? found->second : nullptr;
}

bool QoxOutputGroup::AreSomeOutputsConnectedToDisplays() const
{
    return std::any_of(outputs_.begin(), outputs_.end(), [](const auto& e) { return e.second->IsConnected(); });
}

bool QoxOutputGroup::AreAllOutputsConnectedToDisplays() const
{
    // The explicit check is needed because all_of is true for an empty range, and an empty group
    // should not count as connected.
    return !outputs_.empty() &&
           std::all_of(outputs_.begin(), outputs_.end(), [](const auto& e) { return e.second->IsConnected(); });
}

int QoxOutputGroup::GetOutputSpanCount() const
{
    int64_t sum = 0;
    for (const auto& [id, output] : outputs_) {
        // Both narrowing calls throw if the value does not fit, rather than cutting it off. A span
        // of at most 16 x 16 gives 256 elements, well inside 16 bits.
        sum += gsl::narrow<uint16_t>(output->GetSpanElements().size());
    }
    return gsl::narrow<int>(sum);
}

// ---- surfaces

bool QoxOutputGroup::isSurfaceIdTaken(Qoxuid id) const
{
    const auto holds = [id](const QoxOutputGroup& group) {
        return group.outputSides_.count(id) != 0 || group.samplingSides_.count(id) != 0;
    };
    // This group is asked first, so its surfaces count even when it has no manager or is not in
    // the manager's list. Output and sampling ids share one number space, which is why both maps
    // are searched.
    if (holds(*this)) {
        return true;
    }
    if (manager_ == nullptr) {
        return false;
    }
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        if (it->second != nullptr && holds(*it->second)) {
            return true;
        }
    }
    return false;
}

void QoxOutputGroup::CreateVirtualScreen(EVIRTSCREENTGEOMTYPE outputType, EVIRTSCREENTGEOMTYPE samplingType,
                                         QoxVirtualScreenOutput** outputSide, QoxVirtualScreenSampling** samplingSide,
                                         Qoxuid outputId, Qoxuid samplingId)
{
    ZEL_LOG_INFO("Creating new Virtual Screens (VsSampling : %u , VsOutput : %u)", samplingId.value, outputId.value);
    // New ids are made only if both are zero. If the caller gives either one, both are used
    // exactly as given, without a check for duplicates.
    if (outputId.value == 0 && samplingId.value == 0) {
        // Unique over every group: the engine keeps surfaces by id across
        // groups, and a merge or a move into another group keeps the ids.
        // Ids of one second share their upper half, so two groups filled in
        // the same second would otherwise meet often.
        do {
            outputId = IDService::Instance().GenerateNewID();
        } while (isSurfaceIdTaken(outputId));
        do {
            // The output side is not in a map yet, so isSurfaceIdTaken cannot see its id. It has
            // to be compared separately.
            samplingId = IDService::Instance().GenerateNewID();
        } while (samplingId == outputId || isSurfaceIdTaken(samplingId));
    }
    // The output side is built first because the sampling side is constructed with a reference to
    // it. It gets the aspect ratio of the overlapped picture, while the sampling side gets that of
    // the canvas. Neither side is in the maps until AttachVirtualScreen is called.
    auto* output =
        new QoxVirtualScreenOutput(this, outputId, outputType, AspectRatiosOf(GetGroupResolutionWithOverlap()),
                                   surfaceNotifier_);
    auto* sampling =
        new QoxVirtualScreenSampling(this, samplingId, samplingType, surfaceNotifier_, *output,
                                     GetGroupCanvasAspectRatio());
    sampling->Create();
    output->Create();
    *outputSide = output;
    *samplingSide = sampling;
}

void QoxOutputGroup::AttachVirtualScreen(QoxVirtualScreenOutput* outputSide, bool notify)
{
    outputSides_.emplace(outputSide->GetId(), outputSide);
    // The creator's reference goes with the map entry and this extra one with the drawing order.
    // DestroyVirtualScreen therefore releases the output side twice but the sampling side once.
    outputSide->AddRef();
    drawingOrder_.push_back(outputSide);
    QoxVirtualScreenSampling* sampling = outputSide->GetSampling();
    if (sampling != nullptr) {
        samplingSides_.emplace(sampling->GetId(), sampling);
        if (manager_ != nullptr) {
            manager_->AddVirtualScreenSamplingZOrder(sampling);
        }
    }
    // True for a surface that comes from another group. Both sides are moved over before their
    // aspect ratios are updated. A surface just made by CreateVirtualScreen was constructed with
    // this group and normally skips this.
    if (outputSide->GetGroupId() != id_) {
        const Zel::Vector2D<float> aspect = AspectRatiosOf(GetGroupResolutionWithOverlap());
        outputSide->ModifyOutputGroup(this);
        if (sampling != nullptr) {
            sampling->ModifyOutputGroup(this);
        }
        outputSide->AspectRatioHasChanged(aspect, false);
        if (sampling != nullptr) {
            sampling->AspectRatioHasChanged(aspect, false);
        }
    }
    if (notify) {
        sendSurfaces(VSKind::Added, {outputSide->GetId()}, {sampling != nullptr ? sampling->GetId() : kNone});
        regenerateCanvasZones(true);
    }
}

Qoxuid QoxOutputGroup::CreateAndInitVirtualScreen(EVIRTSCREENTGEOMTYPE outputType, EVIRTSCREENTGEOMTYPE samplingType,
                                                  bool regenerate, Qoxuid outputId, Qoxuid samplingId)
{
    // Passing false for regenerate lets a caller create several surfaces and regenerate the canvas
    // zones once at the end. The returned id is that of the output side, which most surface
    // methods here take.
    const Qoxuid id = createSurface(outputType, samplingType, outputId, samplingId, true);
    if (regenerate) {
        regenerateCanvasZones(true);
    }
    return id;
}

Qoxuid QoxOutputGroup::createSurface(EVIRTSCREENTGEOMTYPE outputType, EVIRTSCREENTGEOMTYPE samplingType,
                                     Qoxuid outputId, Qoxuid samplingId, bool announce, bool named)
{
    QoxVirtualScreenOutput* output = nullptr;
    QoxVirtualScreenSampling* sampling = nullptr;
    CreateVirtualScreen(outputType, samplingType, &output, &sampling, outputId, samplingId);
    AttachVirtualScreen(output, false);
    if (named) {
        std::string name;
        if (manager_ != nullptr) {
            manager_->GenerateVirtualScreenName(name);
        }
        // Both sides get the same name, set quietly because the Added message below announces the
        // finished surface.
        sampling->SetName(name, false);
        output->SetName(name, false);
    }
    if (announce) {
        sendSurfaces(VSKind::Added, {output->GetId()}, {sampling->GetId()});
    }
    return output->GetId();
}

void QoxOutputGroup::RemoveVirtualScreen(bool removed, Qoxuid id)
{
    QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id);
    Qoxuid samplingId = kNone;
    // Removing only marks the surface. It stays in the maps with its references, so the same call
    // with false brings it back; DestroyVirtualScreen is what ends it. The sampling id is filled
    // in only if the state really changed.
    if (output == nullptr) {
        ZEL_LOG_ERROR("Surface that doesn't exist");
    } else if (output->IsRemoved() != removed) {
        output->Remove(removed);
        regenerateCanvasZones(true);
        if (output->GetSampling() != nullptr) {
            samplingId = output->GetSampling()->GetId();
        }
    }
    sendSurfaces(removed ? VSKind::Removed : VSKind::Added, {id}, {samplingId});
}

void QoxOutputGroup::RemoveVirtualScreens(bool removed, const std::vector<Qoxuid>& ids)
{
    VSManagementNotifier::Ids outputIds;
    VSManagementNotifier::Ids samplingIds;
    // Unlike repeated calls of RemoveVirtualScreen, this sends one message and regenerates the
    // zones once for the whole batch. Unknown ids are left out of both lists, so their positions
    // still match.
    for (const Qoxuid id : ids) {
        QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id);
        if (output == nullptr) {
            ZEL_LOG_ERROR("Surface doesn't exist");
            continue;
        }
        Qoxuid samplingId = kNone;
        if (output->IsRemoved() != removed) {
            output->Remove(removed);
            if (output->GetSampling() != nullptr) {
                samplingId = output->GetSampling()->GetId();
            }
        }
        outputIds.push_back(id);
        samplingIds.push_back(samplingId);
    }
    sendSurfaces(removed ? VSKind::Removed : VSKind::Added, outputIds, samplingIds);
    regenerateCanvasZones(true);
}

void QoxOutputGroup::RemoveAllVirtualScreens(bool removed)
{
    // The ids are copied first, so the map is not being walked while observers are called.
    std::vector<Qoxuid> ids;
    for (const auto& [id, side] : outputSides_) {
        ids.push_back(id);
    }
    for (const Qoxuid id : ids) {
        RemoveVirtualScreen(removed, id);
    }
}

void QoxOutputGroup::DetachVirtualScreen(Qoxuid id, QoxVirtualScreenOutput** outputSide,
                                         QoxVirtualScreenSampling** samplingSide, bool removeFirst, bool notify)
{
    QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id);
    if (output == nullptr) {
        ZEL_LOG_ERROR("Wrong surfaceID in Detach function");
        return;
    }
    // Done while the surface is still in the map, because RemoveVirtualScreen looks it up by id.
    if (removeFirst && !output->IsRemoved()) {
        RemoveVirtualScreen(true, id);
    }
    const auto inOrder = std::find(drawingOrder_.begin(), drawingOrder_.end(), output);
    // Only the drawing order's reference is released. The one that went with the map passes to the
    // caller together with both pointers. For an unknown id the pointers are not written, so
    // callers should set them to null beforehand.
    if (inOrder != drawingOrder_.end()) {
        drawingOrder_.erase(inOrder);
        output->Release();
    }
    QoxVirtualScreenSampling* sampling = output->GetSampling();
    if (sampling != nullptr) {
        if (manager_ != nullptr) {
            manager_->RemoveVirtualScreenSamplingZOrder(sampling);
        }
        samplingSides_.erase(sampling->GetId());
    }
    outputSides_.erase(id);
    *outputSide = output;
    *samplingSide = sampling;
    if (removeFirst) {
        regenerateCanvasZones(notify);
    }
    if (notify) {
        sendSurfaces(VSKind::Detached, {id}, {sampling != nullptr ? sampling->GetId() : kNone});
    }
}

void QoxOutputGroup::DestroyVirtualScreen(Qoxuid id)
{
    // Both sides have to leave the drawing order and the maps before they are destroyed. The
    // sampling id is copied first, because it is still needed for the message after that object
    // has been released.
    Qoxuid samplingId = kNone;
    if (QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id)) {
        const auto inOrder = std::find(drawingOrder_.begin(), drawingOrder_.end(), output);
        if (inOrder != drawingOrder_.end()) {
            drawingOrder_.erase(inOrder);
            output->Release();
        }
        if (QoxVirtualScreenSampling* sampling = output->GetSampling()) {
            samplingId = sampling->GetId();
            if (manager_ != nullptr) {
                manager_->RemoveVirtualScreenSamplingZOrder(sampling);
            }
            samplingSides_.erase(samplingId);
            sampling->Destroy();
            sampling->Release();
        }
        outputSides_.erase(id);
        output->Destroy();
        output->Release();
    }
    sendSurfaces(VSKind::Detached, {id}, {samplingId});
    regenerateCanvasZones(true);
}

void QoxOutputGroup::RemoveAndDestroyAllVirtualScreens()
{
    // DestroyVirtualScreen erases from outputSides_, which would invalidate an iterator of a loop
    // over the map itself. Hence the copy of the ids.
    std::vector<Qoxuid> ids;
    for (const auto& [id, side] : outputSides_) {
        ids.push_back(id);
    }
    for (const Qoxuid id : ids) {
        RemoveVirtualScreen(true, id);
        DestroyVirtualScreen(id);
    }
}

void QoxOutputGroup::CloneVirtualScreenOutput(Qoxuid id, QoxVirtualScreenOutput** outputSide,
                                              QoxVirtualScreenSampling** samplingSide)
{
    QoxVirtualScreenOutput* source = GetVirtualScreenOutput(id);
    // Without both sides nothing is created and the out pointers are not written.
    // CloneAndInitVirtualScreenOutput relies on this and tests for null.
    if (source == nullptr || source->GetSampling() == nullptr) {
        return;
    }
    QoxVirtualScreenSampling* sourceSampling = source->GetSampling();
    // Two zero ids ask CreateVirtualScreen for fresh ones, so the copy does not clash with its
    // source.
    CreateVirtualScreen(source->GetGeometryType(), sourceSampling->GetGeometryType(), outputSide, samplingSide,
                        Qoxuid(0), Qoxuid(0));
    // The state is copied through an XML document in memory: each side saves itself under its own
    // parent element, and the copy restores from the first child found there. What Save leaves out
    // is therefore not cloned.
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* outputData = document.NewElement("VSOUTPUTDATA");
    tinyxml2::XMLElement* samplingData = document.NewElement("VSAMPLINGDATA");
    document.InsertEndChild(outputData);
    document.InsertEndChild(samplingData);
    source->Save(outputData);
    sourceSampling->Save(samplingData);
    if (outputData->FirstChildElement() != nullptr && samplingData->FirstChildElement() != nullptr) {
        // A failed restore is only logged. The caller still gets the new pair, perhaps with part
        // of the source's state.
        if (!(*outputSide)->Restore(outputData->FirstChildElement())) {
            ZEL_LOG_INFO("Failed to clone");
        }
        if (!(*samplingSide)->Restore(samplingData->FirstChildElement())) {
            ZEL_LOG_INFO("Failed to clone");
        }
        // The copy's name is set after the restore, so that a name read from the saved data does
        // not replace it. The clone is not attached here; that is left to the caller.
        std::string name;
        if (manager_ != nullptr) {
            manager_->GenerateVirtualScreenCopyName(source->GetName(), name);
        }
        (*outputSide)->SetName(name, false);
        (*samplingSide)->SetName(name, false);
    }
}

Qoxuid QoxOutputGroup::CloneAndInitVirtualScreenOutput(Qoxuid id)
{
    QoxVirtualScreenOutput* output = nullptr;
    QoxVirtualScreenSampling* sampling = nullptr;
    CloneVirtualScreenOutput(id, &output, &sampling);
    if (output == nullptr) {
        return kNone;
    }
    AttachVirtualScreen(output, false);
    sendSurfaces(VSKind::Added, {output->GetId()}, {sampling->GetId()});
    regenerateCanvasZones(true);
    return output->GetId();
}

QoxVirtualScreenOutput* QoxOutputGroup::GetVirtualScreenOutput(Qoxuid id) const
{
    const auto found = outputSides_.find(id);
    return found != outputSides_.end() ? found->second : nullptr;
}

QoxVirtualScreenSampling* QoxOutputGroup::GetVirtualScreenSampling(Qoxuid id) const
{
    const auto found = samplingSides_.find(id);
    return found != samplingSides_.end() ? found->second : nullptr;
}

QoxVirtualScreen* QoxOutputGroup::GetVirtualScreen(Qoxuid id) const
{
    // Either side can be found by its id. The order of the two lookups makes no difference as long
    // as ids are unique over both maps, which the id generation in CreateVirtualScreen sees to.
    if (QoxVirtualScreenOutput* output = GetVirtualScreenOutput(id)) {
        return output;
    }
    return GetVirtualScreenSampling(id);
}

void QoxOutputGroup::SetVirtualScreensUseHighQualityRendering(Qoxuid id, bool on)
{
    if (QoxVirtualScreen* side = GetVirtualScreen(id)) {
        side->SetUseHighQualityRendering(on);
    }
    regenerateCanvasZones(true);
}

// ---- drawing order

int QoxOutputGroup::GetVirtualScreenOutputZOrderIdx(Qoxuid id) const
{
    for (size_t i = 0; i < drawingOrder_.size(); ++i) {
        if (drawingOrder_[i]->GetId() == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void QoxOutputGroup::MoveVirtualScreenOutputZOrder(Qoxuid id, int newIndex, bool notify)
{
    const int current = GetVirtualScreenOutputZOrderIdx(id);
    if (newIndex < 0 || current < 0 || newIndex == current) {
        return;
    }
    // The index is the place after the move. In A B C D, moving A to 2 first leaves B C D and then
    // gives B C A D. A larger index is limited to the last place, so 9 would put A behind D. The
    // pointer is only moved within the list, so its reference count stays as it is.
    newIndex = std::min(newIndex, static_cast<int>(drawingOrder_.size()) - 1);
    QoxVirtualScreenOutput* moved = drawingOrder_[static_cast<size_t>(current)];
    drawingOrder_.erase(drawingOrder_.begin() + current);
    drawingOrder_.insert(drawingOrder_.begin() + newIndex, moved);
    if (notify) {
        sendSurfaces(VSKind::Reordered, {id}, {kNone});
    }
}

// ---- test screen

void QoxOutputGroup::SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE mode)
{
    if (mode == testScreenMode_) {
        return;
    }
    testScreenMode_ = mode;
    // The revision goes up with each real change of mode or source. Setting the value that is
    // already there returns earlier, without a new revision or message.
    ++testScreenRevision_;
    sendProperty();
}

void QoxOutputGroup::SetGroupOutputTestScreenSource(QoxSource* source)
{
    if (source == testScreenSource_) {
        return;
    }
    // The old source is released before the new one is referenced. That works only because an
    // equal pointer has already returned above; otherwise the last reference could go before it
    // was taken again.
    if (testScreenSource_ != nullptr) {
        testScreenSource_->Release();
    }
    testScreenSource_ = source;
    if (source != nullptr) {
        source->AddRef();
    }
    ++testScreenRevision_;
    sendProperty();
}

void QoxOutputGroup::SetGridDensityGeometricCorrectionOutput(int density)
{
    // Density, animation and pattern share one notification kind, and each message carries all
    // three values, so observers need not know which of them changed.
    gridDensity_ = density;
    sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::GeometricCorrectionOutput);
}

void QoxOutputGroup::SetGeometricCorrectionOutputAnimation(bool animation)
{
    animation_ = animation;
    sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::GeometricCorrectionOutput);
}

void QoxOutputGroup::SetGeometricCorrectionOutputPatternType(ProceduralPattern pattern)
{
    pattern_ = pattern;
    sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::GeometricCorrectionOutput);
}

// ---- resolution

void QoxOutputGroup::SetGroupResolution(unsigned width, unsigned height, bool custom, unsigned index)
{
    OutputGroupDisplayInfo& info = displayInfo_;
    // A custom size takes its refresh rate from customRefreshRate and does not look at the index.
    // A listed one takes the whole entry from the list. The index is checked before anything is
    // written, so a bad one leaves the group unchanged.
    if (custom) {
        info.customWidth = width;
        info.customHeight = height;
        info.currentResolution = {width, height, info.customRefreshRate};
    } else {
        if (index >= info.supportedResolutions.size()) {
            ZEL_LOG_INFO("QoxOutputGroup: resolution index %u outside the list of %zu", index,
                         info.supportedResolutions.size());
            return;
        }
        info.currentIndex = static_cast<int32_t>(index);
        info.currentResolution = info.supportedResolutions[index];
    }
    info.useCustomResolution = custom ? 1 : 0;
    // Must come before the aspect ratio, which has to describe the size after it was limited to
    // what the displays can handle.
    checkForValidCustomResolution(info);
    // A zero side counts as 1 to avoid a division by zero. 1920 x 1080 gives about 1.78 and
    // 0.5625.
    const float w = info.currentResolution.width != 0 ? static_cast<float>(info.currentResolution.width) : 1.0f;
    const float h = info.currentResolution.height != 0 ? static_cast<float>(info.currentResolution.height) : 1.0f;
    info.aspectRatio = {w / h, h / w};
    for (const auto& [id, output] : outputs_) {
        output->SetResolution(width, height, info.currentResolution.refreshRate);
    }
    sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::Resolution);
    // Comes after the loop over the outputs because a group with one output asks that output for
    // its size.
    AspectRatioGroupHasChanged();
    regenerateCanvasZones(true);
}

void QoxOutputGroup::SetGroupResolution(const QoxResolution& resolution)
{
    const auto& list = displayInfo_.supportedResolutions;
    const auto found = std::find(list.begin(), list.end(), resolution);
    if (found != list.end()) {
        SetGroupResolution(resolution.width, resolution.height, false, static_cast<unsigned>(found - list.begin()));
    } else {
        // A resolution that is not in the list is set as a custom one. The list size passed as
        // index only marks it as outside the list; the custom branch does not read it.
        SetGroupResolution(resolution.width, resolution.height, true, static_cast<unsigned>(list.size()));
    }
}

bool QoxOutputGroup::checkForValidCustomResolution(OutputGroupDisplayInfo& info)
{
    bool clamped = false;
    auto clamp = [&clamped](uint32_t& value, int32_t maximum, bool onlyNonZero) {
        const auto max = static_cast<uint32_t>(std::max(maximum, 0));
        if ((!onlyNonZero || value != 0) && value > max) {
            value = max;
            clamped = true;
        }
    };
    // Each display limits the values in turn, so the smallest limit wins: with limits of 16384 and
    // 8192, a width of 10000 becomes 8192. Displays without known capabilities set no limit. The
    // result tells whether anything was lowered.
    for (const auto& [id, output] : outputs_) {
        const GPU::GPUAdapterOutput* display = output->GetGPUAdapterOutput();
        if (display == nullptr || display->adapter == nullptr || !display->adapter->capabilities) {
            continue;
        }
        const GPU::GPUAdapterCapabilities& caps = *display->adapter->capabilities;
        clamp(info.customWidth, caps.maxTextureWidth, true);
        clamp(info.customHeight, caps.maxTextureHeight, true);
        clamp(info.currentResolution.width, caps.maxTextureWidth, false);
        clamp(info.currentResolution.height, caps.maxTextureHeight, false);
    }
    return clamped;
}

void QoxOutputGroup::UpdateDefaultResolution(bool fromAdapter)
{
    OutputGroupDisplayInfo& info = displayInfo_;
    // Only an unset resolution is filled in, so calling this again does not override a choice
    // already made.
    if (info.currentResolution.width != 0 && info.currentResolution.height != 0) {
        return;
    }
    if (fromAdapter && !outputs_.empty()) {
        for (const auto& [id, output] : outputs_) {
            const GPU::GPUAdapterOutput* display = output->GetGPUAdapterOutput();
            if (display == nullptr) {
                continue;
            }
            // Written before the lookup because RecalcCurrentResolutionIndex searches for the
            // current resolution. If the list does not have it, the next display is tried. The
            // first display whose mode is listed decides for the group.
            info.currentResolution = {static_cast<uint32_t>(display->width), static_cast<uint32_t>(display->height),
                                      display->refreshRate};
            const int32_t index = info.RecalcCurrentResolutionIndex();
            if (index >= 0) {
                SetGroupResolution(info.currentResolution.width, info.currentResolution.height,
                                   info.useCustomResolution == 1, static_cast<unsigned>(index));
                return;
            }
        }
    }
    const auto& list = info.supportedResolutions;
    if (list.empty()) {
        return;
    }
    // The fallback is 800 x 600 at 60, or else the first entry. Once the list comes from a display
    // it is sorted, so the first entry is the smallest one.
    const auto found = std::find(list.begin(), list.end(), QoxResolution{800, 600, 60});
    if (found != list.end()) {
        SetGroupResolution(800, 600, false, static_cast<unsigned>(found - list.begin()));
    } else {
        SetGroupResolution(list[0].width, list[0].height, false, 0);
    }
}

void QoxOutputGroup::MergeSupportedResolutionLists(const std::vector<GPU::GPUAdapterOutput_DisplayMode>* modes)
{
    // Without a mode list the present resolutions are kept.
    if (modes == nullptr) {
        ZEL_LOG_ERROR("No supported resolution for display");
        return;
    }
    // Built from the given modes alone and then put in place of the old list, so the group offers
    // the modes of the display handled last. Modes with the same size and rate appear once.
    OutputGroupDisplayInfo::Resolutions list;
    for (const GPU::GPUAdapterOutput_DisplayMode& mode : *modes) {
        const QoxResolution r{static_cast<uint32_t>(mode.width), static_cast<uint32_t>(mode.height),
                              static_cast<uint32_t>(mode.refreshRate)};
        if (std::find(list.begin(), list.end(), r) == list.end()) {
            list.push_back(r);
        }
    }
    std::stable_sort(list.begin(), list.end(), CompareQoxResolution);
    displayInfo_.supportedResolutions = std::move(list);
}

void QoxOutputGroup::SetGroupScreenMode(int mode)
{
    // Kept in the group as well, so that CreateNewOutput can give later outputs the same mode.
    displayInfo_.screenMode = mode;
    for (const auto& [id, output] : outputs_) {
        output->SetScreenMode(mode);
    }
    sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::ScreenMode);
}

void QoxOutputGroup::SetEnable(bool enabled, bool notify)
{
    displayInfo_.active = enabled ? 1 : 0;
    for (const auto& [id, output] : outputs_) {
        output->SetEnable(enabled);
    }
    if (notify) {
        sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::Enable);
    }
}

void QoxOutputGroup::sendGroupDisplaySettingsNotification(const GroupDisplaySettingsUpdate& kind)
{
    GroupDisplaySettingsNotifier::Data data;
    data.kind = kind;
    data.groupId = id_;
    // Points to the group's own data, not to a copy. Observers that need the values later have to
    // copy them during the call.
    data.displayInfo = &displayInfo_;
    for (const auto& [id, output] : outputs_) {
        data.outputs.push_back(output->GetDisplaySettingsOutput());
    }
    data.gridDensity = gridDensity_;
    data.pattern = pattern_;
    data.animation = animation_;
    displaySettingsNotifier_.NotifyObservers(&data);
}

// ---- sizes and aspect ratios

Zel::Vector2D<float> QoxOutputGroup::AspectRatiosOf(Zel::Vector2D<int> size)
{
    const auto w = static_cast<float>(size.x);
    const auto h = static_cast<float>(size.y);
    // Gives width by height and height by width. A side of zero divides by 1 instead, so an empty
    // size gives 0 and 0 rather than infinity or NaN.
    return {w / (size.y > 0 ? h : 1.0f), h / (size.x > 0 ? w : 1.0f)};
}

Zel::Vector2D<int> QoxOutputGroup::GetGroupResolution() const
{
    // The size without overlap: three columns and one row of 1920 x 1080 give 5760 x 1080. An
    // empty arrangement gives zero.
    return {static_cast<int>(displayInfo_.currentResolution.width) * arrangement_.columns,
            static_cast<int>(displayInfo_.currentResolution.height) * arrangement_.rows};
}

Zel::Vector2D<int> QoxOutputGroup::GetGroupOutputResolution() const
{
    if (outputs_.size() == 1) {
        return outputs_.begin()->second->GetSpanResolution();
    }
    return {static_cast<int>(displayInfo_.currentResolution.width),
            static_cast<int>(displayInfo_.currentResolution.height)};
}

Zel::Vector2D<int> QoxOutputGroup::GetGroupResolutionWithOverlap() const
{
    if (outputs_.empty()) {
        return GetGroupResolution();
    }
    if (outputs_.size() == 1) {
        return outputs_.begin()->second->GetOutputResolutionWithOverlap();
    }
    Zel::Vector2D<int> size = GetGroupResolution();
    // Neighbouring outputs show the overlapped strip twice, so each inner overlap is counted off
    // once. Three columns of 1920 with two overlaps of 200 give 5760 - 400 = 5360.
    if (matrix_.softEdgesEnabled) {
        size.x -= QoxSoftEdgeMatrix::InnerWidths(matrix_.columns);
        size.y -= QoxSoftEdgeMatrix::InnerWidths(matrix_.rows);
    }
    // Overlaps wider than the picture still leave a picture.
    return {std::max(size.x, 1), std::max(size.y, 1)};
}

Zel::Vector2D<int> QoxOutputGroup::GetGroupCanvasResolution() const
{
    const Zel::Vector2D<int>& canvas = displayInfo_.canvasSize;
    // A canvas size of its own counts only if both sides are set. With -1 on either side the
    // canvas takes the overlapped picture of the group.
    if (canvas.x != -1 && canvas.y != -1) {
        return canvas;
    }
    return GetGroupResolutionWithOverlap();
}

Zel::Vector2D<float> QoxOutputGroup::GetGroupAspectRatio() const
{
    if (outputs_.size() == 1) {
        const QoxOutput* output = outputs_.begin()->second;
        if (output == nullptr) {
            return AspectRatiosOf({0, 0});
        }
        const Zel::Vector2D<int> span = output->GetSpanResolution();
        const Zel::Vector2D<int> arrangement = output->GetDisplaySpanArrangement();
        return AspectRatiosOf({span.x * arrangement.x, span.y * arrangement.y});
    }
    return AspectRatiosOf(GetGroupResolution());
}

Zel::Vector2D<float> QoxOutputGroup::GetGroupAspectRatioWithOverlap() const
{
    return AspectRatiosOf(GetGroupResolutionWithOverlap());
}

Zel::Vector2D<float> QoxOutputGroup::GetGroupCanvasAspectRatio() const
{
    return AspectRatiosOf(GetGroupCanvasResolution());
}

void QoxOutputGroup::SetCanvasSize(int width, int height)
{
    displayInfo_.canvasSize = {width, height};
    regenerateCanvasZones(true);
}

void QoxOutputGroup::ClearCanvasSize()
{
    displayInfo_.canvasSize = {-1, -1};
    regenerateCanvasZones(true);
}

void QoxOutputGroup::AspectRatioGroupHasChanged()
{
    // Output sides follow the overlapped picture. Sampling sides depend on the canvas ratio and
    // are updated by AspectRatioCanvasHasChanged.
    const Zel::Vector2D<float> aspect = AspectRatiosOf(GetGroupResolutionWithOverlap());
    for (const auto& [id, side] : outputSides_) {
        side->AspectRatioHasChanged(aspect, true);
    }
    for (const auto& [id, output] : outputs_) {
        output->AspectRatioHasChanged();
    }
}

void QoxOutputGroup::AspectRatioCanvasHasChanged()
{
    const Zel::Vector2D<float> aspect = GetGroupCanvasAspectRatio();
    for (const auto& [id, side] : samplingSides_) {
        side->AspectRatioHasChanged(aspect, true);
    }
}

// ---- soft edges

QoxOutput* QoxOutputGroup::spanningOutput() const
{
    // A single output cut into two or more elements has its inner edges in its own matrix. In that
    // case GetSEMatrix and SetSEMatrix pass through to it and the group's matrix is not used.
    if (outputs_.size() == 1 && outputs_.begin()->second->GetSpanElements().size() >= 2) {
        return outputs_.begin()->second;
    }
    return nullptr;
}

void QoxOutputGroup::keepMatrixFitting()
{
    // A group without cells keeps its matrix until there is a grid to compare it with. The default
    // is computed from the size of one output, not of the whole picture.
    if (arrangement_.columns <= 0 || arrangement_.rows <= 0 ||
        matrix_.Fits(arrangement_.columns, arrangement_.rows)) {
        return;
    }
    matrix_ = QoxSoftEdgeMatrix::Default(arrangement_.columns, arrangement_.rows,
                                         {static_cast<int>(displayInfo_.currentResolution.width),
                                          static_cast<int>(displayInfo_.currentResolution.height)});
}

void QoxOutputGroup::GetSEMatrix(QoxSoftEdgeMatrix& out) const
{
    if (QoxOutput* output = spanningOutput()) {
        output->GetSEMatrix(out);
    } else if (!outputs_.empty()) {
        out = matrix_;
    } else {
        out.rows.clear();
        out.columns.clear();
    }
}

void QoxOutputGroup::SetSEMatrix(const QoxSoftEdgeMatrix& matrix, bool notify)
{
    if (QoxOutput* output = spanningOutput()) {
        output->SetSEMatrix(matrix, notify);
        return;
    }
    matrix_ = matrix;
    // Only a given matrix lost is told: a new arrangement just gets its first one.
    if (arrangement_.columns > 0 && arrangement_.rows > 0 && !matrix_.Fits(arrangement_.columns, arrangement_.rows)) {
        ZEL_LOG_INFO("QoxOutputGroup: soft-edge matrix of %zu x %zu entries replaced by the default one",
                     matrix_.columns.size(), matrix_.rows.size());
    }
    // Runs after the log line, which still needs the entry counts of the matrix that was given.
    keepMatrixFitting();
    if (notify) {
        std::vector<Qoxuid> ids;
        for (const auto& [id, output] : outputs_) {
            ids.push_back(id);
        }
        // Asks for new canvas zones too, since other overlap widths change the size of the
        // picture.
        SendSpanSoftEdgeChangeNotification(ids, true);
    }
}

void QoxOutputGroup::AssignDefaultSoftedgeValuesForOutputsInGroup(bool)
{
    SetSEMatrix(QoxSoftEdgeMatrix::Default(arrangement_.columns, arrangement_.rows,
                                           {static_cast<int>(displayInfo_.currentResolution.width),
                                            static_cast<int>(displayInfo_.currentResolution.height)}),
                true);
}

const QoxSoftEdgeRowColumn* QoxOutputGroup::edgeEntry(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    int column = 0;
    int row = 0;
    if (!arrangement_.GetScreenPosition(outputId, column, row)) {
        return nullptr;
    }
    // Row comes before column here, while GetScreenPosition fills column first; both are integers,
    // so a mix-up would compile. Null means that the output has no cell or that the matrix has no
    // such entry.
    return matrix_.Entry(edge, static_cast<size_t>(row), static_cast<size_t>(column));
}

QoxSoftEdgeRowColumn* QoxOutputGroup::edgeEntry(Qoxuid outputId, QoxSpanElement::EdgeIndex edge)
{
    // Dropping const is allowed because this overload runs on a group that is not const. Both
    // overloads thereby share one lookup.
    return const_cast<QoxSoftEdgeRowColumn*>(std::as_const(*this).edgeEntry(outputId, edge));
}

QoxOutputGroup::Ids QoxOutputGroup::cellsSharing(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    Ids ids;
    int column = 0;
    int row = 0;
    if (edge > QoxSpanElement::EdgeBottom || !arrangement_.GetScreenPosition(outputId, column, row)) {
        return ids;
    }
    // An overlap belongs to a whole grid line, so changing it for one output touches others too.
    // In a grid of 3 columns and 2 rows, a top or bottom edge gives the three outputs of that row,
    // and a left or right edge the two outputs of that column.
    const bool sameRow = edge == QoxSpanElement::EdgeTop || edge == QoxSpanElement::EdgeBottom;
    for (int r = 0; r < arrangement_.rows; ++r) {
        for (int c = 0; c < arrangement_.columns; ++c) {
            if ((sameRow && r == row) || (!sameRow && c == column)) {
                ids.push_back(arrangement_.cells[static_cast<size_t>(r * arrangement_.columns + c)]);
            }
        }
    }
    return ids;
}

// One body serves width, curve and centre, with the member pointer choosing the field. An output
// outside the grid is ignored without a message. Otherwise the outputs that share the line are
// reported after the value is written.
template <typename Value>
void QoxOutputGroup::setEdge(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, Value QoxSoftEdgeRowColumn::*field,
                             Value value, bool regenerate)
{
    int column = 0;
    int row = 0;
    if (!arrangement_.GetScreenPosition(outputId, column, row)) {
        return;
    }
    if (QoxSoftEdgeRowColumn* entry = edgeEntry(outputId, edge)) {
        entry->*field = value;
    }
    const Ids ids = cellsSharing(outputId, edge);
    SendSpanSoftEdgeChangeNotification(ids, regenerate);
}

uint32_t QoxOutputGroup::GetSEWidth(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    const QoxSoftEdgeRowColumn* entry = edgeEntry(outputId, edge);
    // A missing entry reads as zero, the same as an edge without overlap.
    return entry != nullptr ? entry->width : 0;
}

double QoxOutputGroup::GetSECurve(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    const QoxSoftEdgeRowColumn* entry = edgeEntry(outputId, edge);
    return entry != nullptr ? entry->curve : 0.0;
}

double QoxOutputGroup::GetSECenter(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    const QoxSoftEdgeRowColumn* entry = edgeEntry(outputId, edge);
    return entry != nullptr ? entry->centre : 0.0;
}

void QoxOutputGroup::SetSEWidth(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, unsigned width)
{
    // The width changes the size of the group's picture, so the canvas zones are regenerated.
    // Curve and centre leave that size alone and pass false.
    setEdge(outputId, edge, &QoxSoftEdgeRowColumn::width, static_cast<uint32_t>(width), true);
}

void QoxOutputGroup::SetSECurve(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, double curve)
{
    setEdge(outputId, edge, &QoxSoftEdgeRowColumn::curve, curve, false);
}

void QoxOutputGroup::SetSECenter(Qoxuid outputId, QoxSpanElement::EdgeIndex edge, double centre)
{
    setEdge(outputId, edge, &QoxSoftEdgeRowColumn::centre, centre, false);
}

uint32_t QoxOutputGroup::GetDefaultSEWidth(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    int column = 0;
    int row = 0;
    if (edge > QoxSpanElement::EdgeBottom || !arrangement_.GetScreenPosition(outputId, column, row)) {
        return 0;
    }
    const bool isColumn = edge == QoxSpanElement::EdgeLeft || edge == QoxSpanElement::EdgeRight;
    size_t index = 0;
    switch (edge) {
    case QoxSpanElement::EdgeLeft:
        if (column == 0) {
            return 0;
        }
        index = static_cast<size_t>(column);
        break;
    case QoxSpanElement::EdgeTop:
        if (row == 0) {
            return 0;
        }
        index = static_cast<size_t>(row);
        break;
    case QoxSpanElement::EdgeRight:
        index = static_cast<size_t>(column) + 1;
        break;
    default:
        index = static_cast<size_t>(row) + 1;
        break;
    }
    const size_t count = isColumn ? matrix_.columns.size() : matrix_.rows.size();
    // The last line is the outer border, where no neighbour overlaps, so its default is 0. With 4
    // entries, index 3 ends here and index 2 goes on. The test for an empty list also keeps count
    // - 1 from wrapping around.
    if (count == 0 || index >= count - 1) {
        return 0;
    }
    // The default depends on the size of one output across the edge: its width for left and right,
    // its height for top and bottom.
    return QoxSpanElement::GetDefaultSEWidthForSize(
        static_cast<int>(isColumn ? displayInfo_.currentResolution.width : displayInfo_.currentResolution.height));
}

bool QoxOutputGroup::IsEdgeEnabled(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    const QoxSoftEdgeRowColumn* entry = edgeEntry(outputId, edge);
    return entry != nullptr && entry->width != 0;
}

bool QoxOutputGroup::IsEdgeActive(Qoxuid outputId, QoxSpanElement::EdgeIndex edge) const
{
    const QoxSoftEdgeRowColumn* entry = edgeEntry(outputId, edge);
    // Stricter than IsEdgeEnabled: an edge that has a width but a curve of zero is enabled yet not
    // active.
    return entry != nullptr && entry->width != 0 && entry->curve > 0.0;
}

bool QoxOutputGroup::HasEnabledEdges(Qoxuid outputId) const
{
    for (auto edge : {QoxSpanElement::EdgeTop, QoxSpanElement::EdgeBottom, QoxSpanElement::EdgeLeft,
                      QoxSpanElement::EdgeRight}) {
        if (IsEdgeEnabled(outputId, edge)) {
            return true;
        }
    }
    return false;
}

bool QoxOutputGroup::IsSoftEdgeProcessingEnabled(Qoxuid) const
{
    // One switch covers the whole matrix, so the answer is the same for each output.
    return matrix_.softEdgesEnabled;
}

void QoxOutputGroup::GetGroupInsideOverlapColumns(Overlaps& out) const
{
    out.clear();
    if (outputs_.empty()) {
        return;
    }
    if (outputs_.size() == 1) {
        outputs_.begin()->second->GetGroupInsideOverlapColumns(out);
        return;
    }
    // The first and last entries are the outer borders and are skipped: widths of 0, 200, 150 and
    // 0 give 200 and 150. Writing i + 1 < size avoids size - 1, which would wrap around for an
    // empty matrix.
    for (size_t i = 1; i + 1 < matrix_.columns.size(); ++i) {
        out.push_back(static_cast<int>(matrix_.columns[i].width));
    }
}

void QoxOutputGroup::GetGroupInsideOverlapRows(Overlaps& out) const
{
    out.clear();
    if (outputs_.empty()) {
        return;
    }
    if (outputs_.size() == 1) {
        outputs_.begin()->second->GetGroupInsideOverlapRows(out);
        return;
    }
    for (size_t i = 1; i + 1 < matrix_.rows.size(); ++i) {
        out.push_back(static_cast<int>(matrix_.rows[i].width));
    }
}

void QoxOutputGroup::SendSpanSoftEdgeChangeNotification(gsl::span<const Qoxuid> ids, bool regenerate)
{
    // Observers are told last, when zones and sampling positions already match the new edges.
    if (regenerate) {
        regenerateCanvasZones(true);
    }
    UpdateGeometryCorrection();
    sendOutputManagement(4, ids, name_);
}

void QoxOutputGroup::SendSpanSoftEdgeChangeNotification(Qoxuid id, bool regenerate)
{
    const Qoxuid ids[] = {id};
    SendSpanSoftEdgeChangeNotification(ids, regenerate);
}

// ---- placement of outputs

void QoxOutputGroup::UpdateGeometryCorrection()
{
    if (outputs_.empty()) {
        return;
    }
    if (outputs_.size() == 1) {
        outputs_.begin()->second->UpdateGeometryCorrection();
        return;
    }
    const Zel::Vector2D<int> size = GetGroupResolutionWithOverlap();
    if (arrangement_.rows <= 0) {
        return;
    }
    const auto RW = static_cast<float>(size.x);
    const auto RH = static_cast<float>(size.y);
    // Positions are fractions of the overlapped picture. Two outputs of 1920 with an overlap of
    // 200 make 3640, so each covers about 0.527. The second starts at 0.527 - 0.055 = 0.473 and
    // ends at 1.
    const float sw = static_cast<float>(displayInfo_.currentResolution.width) / RW;
    const float sh = static_cast<float>(displayInfo_.currentResolution.height) / RH;
    // The matrix is indexed by row and column below without further checks, so it has to fit the
    // grid first.
    const bool soft = matrix_.softEdgesEnabled && matrix_.Fits(arrangement_.columns, arrangement_.rows);
    float y = 0.0f;
    for (int r = 0; r < arrangement_.rows; ++r) {
        bool rowPlaced = false;
        float x = 0.0f;
        for (int c = 0; c < arrangement_.columns; ++c) {
            const size_t cell = static_cast<size_t>(r * arrangement_.columns + c);
            if (cell >= arrangement_.cells.size()) {
                continue;
            }
            const QoxOutput* output = GetOutput(arrangement_.cells[cell]);
            if (output == nullptr || output->GetSpanElements().size() != 1 ||
                output->GetSpanElements()[0]->GetGeometricCorrection() == nullptr) {
                continue;
            }
            // The overlap with the row above is taken off once per row; doing it for each cell
            // would push the row up again and again. The lower limit of 0 keeps a width on the
            // outer border from moving the first row or column out of the picture.
            if (soft && !rowPlaced) {
                y = std::max(y - static_cast<float>(matrix_.rows[static_cast<size_t>(r)].width) / RH, 0.0f);
                rowPlaced = true;
            }
            if (soft) {
                x = std::max(x - static_cast<float>(matrix_.columns[static_cast<size_t>(c)].width) / RW, 0.0f);
            }
            output->GetSpanElements()[0]->SetSamplingCoords({x, y}, {sw, sh});
            x += sw;
        }
        y += sh;
    }
}

QoxGeometricCorrection* QoxOutputGroup::GetGeometricCorrection(Qoxuid outputId, Qoxuid correctionId) const
{
    const QoxOutput* output = GetOutput(outputId);
    return output != nullptr ? output->GetGeometricCorrection(correctionId) : nullptr;
}

bool QoxOutputGroup::UsesSpanId(Qoxuid id) const
{
    return std::any_of(outputs_.begin(), outputs_.end(), [id](const auto& entry) { return entry.second->UsesId(id); });
}

// ---- canvas

QoxCanvas* QoxOutputGroup::GetCanvas() const
{
    return manager_ != nullptr ? manager_->GetCanvas() : nullptr;
}

void QoxOutputGroup::regenerateCanvasZones(bool notify)
{
    // Without a manager or a canvas this does nothing, so the methods above can call it during
    // setup and after Destroy without checking first.
    if (QoxCanvas* canvas = GetCanvas()) {
        canvas->RegenerateCanvasZones(this, notify);
    }
}
