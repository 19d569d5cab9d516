/*
 * Keeps the set of output groups, matches them to the displays the GPU service reports, and tells
 * observers when groups, layouts or general options change. Groups live in groups_ by id, with
 * groupOrder_ giving their sequence, and surfaces and outputs are mostly reached by looking up the
 * group and handing it the work. Init must run before layouts are generated, since it supplies the
 * service and the display settings that RegenerateGPULayout uses. Loading a mapping creates new
 * groups beside the existing ones, then either prunes what is left empty or puts the former state
 * back. Groups and samplings are reference counted by hand, so an entry leaving its list goes with
 * a Release.
 */
#include "Model/QoxOutputManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <sstream>

#include <gsl/narrow>
#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "GPU/GPUService.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxSamplingEditor.h"
#include "StringService/ZelUtfTranscode.h"

QoxOutputManager::QoxOutputManager() : Persistent("OUTPUTMANAGER") {}

QoxOutputManager::~QoxOutputManager()
{
    // The editors let go of the groups and surfaces they hold first.
    samplingEditor_.reset();
    outputEditor_.reset();
    correctionEditor_.reset();
    // Groups going away must not regenerate zones over a half-emptied map.
    canvas_.reset();
    // These are the references taken in AddVirtualScreenSamplingZOrder, one for each entry in the
    // list.
    for (QoxVirtualScreenSampling* sampling : samplingOrder_) {
        sampling->Release();
    }
    samplingOrder_.clear();
    // Destroy comes before Release, because Release may give up the last reference and the pointer
    // must not be used afterwards.
    for (auto& [id, group] : groups_) {
        group->Destroy();
        group->Release();
    }
    groups_.clear();
    groupOrder_.clear();
    service_ = nullptr;
}

// The service is kept as a plain pointer and is not released here, so it has to stay valid while
// this manager uses it. The display settings are created before the editors because all three are
// handed the same object.
bool QoxOutputManager::Init(GPU::GPUService* service)
{
    service_ = service;
    displaySettings_.reset(new GPU::DisplaySettings());
    canvas_ = std::make_unique<QoxCanvas>(*this);
    samplingEditor_ = std::make_unique<QoxSamplingEditor>(displaySettings_, this);
    outputEditor_ = std::make_unique<QoxOutputEditor>(displaySettings_, this);
    correctionEditor_ = std::make_unique<QoxGeometricCorrectionEditor>(displaySettings_, this);
    return true;
}

void QoxOutputManager::Trigger()
{
    if (samplingEditor_) {
        samplingEditor_->Trigger();
    }
}

// Before Init there is no sampling editor to ask, so the answer is a default Qoxuid. The other
// calls that pass through to this editor tolerate its absence in the same way.
Qoxuid QoxOutputManager::GetCurrentVirtualScreenSamplingId() const
{
    return samplingEditor_ ? samplingEditor_->GetCurrentVirtualScreenSamplingId() : Qoxuid();
}

Qoxuid QoxOutputManager::GetPrevVirtualScreenSamplingId() const
{
    return samplingEditor_ ? samplingEditor_->GetPrevVirtualScreenSamplingId() : Qoxuid();
}

bool QoxOutputManager::IsSamplingEditingCropModeEnabled() const
{
    return samplingEditor_ && samplingEditor_->IsCropModeEnabled();
}

void QoxOutputManager::SetSamplingEditingCropMode(bool on)
{
    if (samplingEditor_) {
        samplingEditor_->SetCropMode(on);
    }
}

// ---- displays

void QoxOutputManager::DisplayHasReconfigured()
{
    // The regeneration is not forced, so a notification that brings an identical layout leaves the
    // outputs and observers untouched.
    ZEL_LOG_INFO("********** Work Area has changed!! *************");
    RegenerateGPULayout(false);
}

// Asks the service for a fresh layout and rebinds every output to it when there is none yet, when
// forced, or when it differs from the current one. Outputs are matched through their display
// settings object, which outlives the change of layout, and displays that no output holds get a
// new group.
void QoxOutputManager::RegenerateGPULayout(bool force)
{
    GPU::GPULayoutPtr layout;
    // A negative result or an empty layout counts as failure. The current layout and its bindings
    // then stay in use, and observers hear nothing.
    if (service_ == nullptr || service_->CreateGPULayout(layout) < 0 || !layout) {
        ZEL_LOG_INFO("OutputManager:: Failure to generate new GPU Layout");
        return;
    }
    const bool regenerate = !layout_ || force || !layout_->HasTheSameNumberOfAdaptersAndOutputs(*layout) ||
                            !layout_->IsExactlyTheSame(*layout);
    if (!regenerate) {
        return;
    }
    // Kind 0 opens the change and kind 1 closes it at the end of this method. Both early returns
    // lie before this point, so an opening notification is followed by its closing one.
    GPULayoutNotifier::Data begins;
    begins.kind = 0;
    layoutNotifier_.NotifyObservers(&begins);
    ZEL_LOG_INFO("OutputManager:: Regenerating GPULayout...");
    // Outputs are bound to raw pointers into the layout, obtained from layoutDisplay. They are
    // cleared before layout_ is replaced, since dropping the old layout can free the displays they
    // point to.
    for (auto& [id, group] : groups_) {
        for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it) {
            it->second->ClearGPUAdapterOutput();
        }
    }
    layout_ = layout;
    // Missing display modes are logged but do not stop the rebinding; NewOutputDetected passes a
    // null mode list for a display that has none.
    if (service_->GenerateAvailableDisplayModes(layout_) < 0) {
        ZEL_LOG_INFO("OutputManager:: Failure to generate GPU Layout display modes!");
    }
    // The resync has to come before the loop below, which reads the settings list to decide which
    // displays are known and which are new.
    displaySettings_->ResyncWithGPULayout(*layout_);
    QoxOutput::ResetDisconnectedOutputIndex();
    // A copy: a new display's group may not add to the list, but stay safe if it does.
    const std::vector<GPU::DisplaySettingsOutputPtr> settingsList = displaySettings_->outputs_;
    for (const GPU::DisplaySettingsOutputPtr& settings : settingsList) {
        if (!settings || !settings->uniqueIdentifier_ ||
            settings->uniqueIdentifier_->GetKind() != GPU::DispSet_UniqueIdentifier::kKindAdapterOutput) {
            continue;
        }
        bool held = false;
        // Searches for the output that holds this very settings object. The comparison is by
        // pointer, not by identifier text, and the search ends at the first output found.
        for (auto gi = groups_.begin(); gi != groups_.end() && !held; ++gi) {
            QoxOutputGroup* group = gi->second;
            for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it) {
                QoxOutput* output = it->second;
                if (output->GetDisplaySettingsOutput() != settings) {
                    continue;
                }
                int adapterIndex = 0;
                int outputIndex = 0;
                const GPU::GPUAdapterOutput* display =
                    GPU::DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *settings, &adapterIndex,
                                                                           &outputIndex);
                // A held output whose display is absent from the new layout stays in its group but
                // is left unbound, so its configuration survives an unplugged display. The group
                // is told of the connection state in both cases.
                if (display != nullptr) {
                    output->SetGPUAdapterOutput(layoutDisplay(adapterIndex, outputIndex),
                                                static_cast<uint32_t>(adapterIndex),
                                                static_cast<uint32_t>(outputIndex));
                } else {
                    output->SetGPUAdapterOutput(nullptr, 0, 0);
                }
                group->NotifyOutputConnectionState(output->GetId());
                held = true;
                break;
            }
        }
        // No group holds these settings, so the display is new to this manager and gets a group of
        // its own.
        if (!held) {
            NewOutputDetected(settings);
        }
    }
    GPULayoutNotifier::Data ended;
    ended.kind = 1;
    layoutNotifier_.NotifyObservers(&ended);
}

// Returns a pointer that the layout owns, valid until layout_ is replaced. There is no bounds
// check: the indices must come from a successful GetCorrespondingGPUAdapterOutput on the same
// layout. That lookup yields a const display, and this gives the mutable one that outputs are
// bound to.
GPU::GPUAdapterOutput* QoxOutputManager::layoutDisplay(int adapterIndex, int outputIndex) const
{
    return layout_->adapters[static_cast<size_t>(adapterIndex)]->outputs[static_cast<size_t>(outputIndex)].get();
}

void QoxOutputManager::NewOutputDetected(const GPU::DisplaySettingsOutputPtr& settings)
{
    if (!layout_ || !settings) {
        return;
    }
    int adapterIndex = 0;
    int outputIndex = 0;
    const GPU::GPUAdapterOutput* display =
        GPU::DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout_, *settings, &adapterIndex, &outputIndex);
    // Settings without a display in the current layout create nothing, so no empty group is left
    // behind.
    if (display == nullptr) {
        return;
    }
    QoxOutputGroup* group = GetOutputGroup(CreateNewOutputGroup(false, false));
    const auto& wide = display->displayName;
    std::string name;
    // The wide name is converted up to its first null character, or over the whole array if it
    // holds none.
    Zel::Utf::Transcode<char>(wide.data(), std::find(wide.begin(), wide.end(), L'\0'), std::back_inserter(name));
    group->SetName(name, true);
    group->CreateNewOutput(name, settings, layoutDisplay(adapterIndex, outputIndex), adapterIndex, outputIndex,
                           display->displayModesGenerated != 0 ? &display->displayModes : nullptr);
}

// Builds an output that is bound to no display and belongs to no group yet. The caller has to
// attach it to a group, as CreateDraftOutput does, or it has no owner. Returns null before a
// layout exists or when no identifier text is given.
QoxOutput* QoxOutputManager::CreateNewDisconnectedOutput(const std::string& name, const char* identifierText)
{
    if (!layout_ || !displaySettings_ || identifierText == nullptr) {
        return nullptr;
    }
    GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
    settings->uniqueIdentifier_ = GPU::GPULayout::GenerateEmptyGPUAdapterUniqueIdentifier();
    settings->uniqueIdentifier_->LoadFromString(identifierText, static_cast<uint32_t>(std::strlen(identifierText)));
    auto* output = new QoxOutput(this, IDService::Instance().GenerateNewID(), Qoxuid(), name);
    output->SetDisplaySettingsOutput(settings);
    output->SetGPUAdapterOutput(nullptr, 0, 0);
    // The settings join the shared list that RegenerateGPULayout walks, besides being held by the
    // output itself.
    displaySettings_->outputs_.push_back(settings);
    return output;
}

// Finds the output whose identifier, saved as text, equals the given text byte for byte. When
// nothing matches, both out parameters keep the values they came with, so callers should set them
// to null first.
void QoxOutputManager::GetGroupOwnerOutput(const char* identifierText, QoxOutputGroup** group,
                                           QoxOutput** output) const
{
    if (identifierText == nullptr) {
        return;
    }
    const size_t length = std::strlen(identifierText);
    for (const auto& [id, each] : groups_) {
        for (auto it = each->GetOutputIteratorBegin(); it != each->GetOutputIteratorEnd(); ++it) {
            const GPU::DisplaySettingsOutputPtr& settings = it->second->GetDisplaySettingsOutput();
            if (!settings || !settings->uniqueIdentifier_) {
                continue;
            }
            std::unique_ptr<char[]> text;
            uint32_t textLength = 0;
            settings->uniqueIdentifier_->SaveToString(text, textLength);
            // Both lengths come from strlen, so the two texts are compared up to their
            // terminators. An identifier that saves to no text counts as length 0.
            const size_t saved = text ? std::strlen(text.get()) : 0;
            if (saved == length && std::memcmp(text.get(), identifierText, length) == 0) {
                *group = each;
                *output = it->second;
                return;
            }
        }
    }
}

// Creates a draft group with a generated name and puts one disconnected output in it. The group's
// id is returned even when the output could not be made, for instance before the first layout, so
// the caller may get a group without outputs.
Qoxuid QoxOutputManager::CreateDraftOutput()
{
    const Qoxuid id = CreateNewOutputGroup(true, true);
    QoxOutputGroup* group = GetOutputGroup(id);
    if (group == nullptr) {
        return id;
    }
    // A freshly generated id serves as identifier text, which keeps one draft's identifier
    // distinct from another's.
    const std::string text = std::to_string(IDService::Instance().GenerateNewID().value);
    QoxOutput* output = CreateNewDisconnectedOutput("Draft OutPut", text.c_str());
    if (output == nullptr) {
        return id;
    }
    group->AttachOutput(output, false);
    // No display stands behind a draft, so there is nothing to take a resolution from and a fixed
    // one is set.
    QoxResolution resolution;
    resolution.width = 800;
    resolution.height = 600;
    resolution.refreshRate = 60;
    group->SetGroupResolution(resolution);
    group->Update(false);
    for (const GroupDisplaySettingsUpdate kind : {GroupDisplaySettingsUpdate::Resolution,
                                                  GroupDisplaySettingsUpdate::ScreenMode,
                                                  GroupDisplaySettingsUpdate::DisplaySpan}) {
        group->sendGroupDisplaySettingsNotification(kind);
    }
    for (const uint8_t kind : {1, 5, 3}) {
        group->SendOutputManagement(kind, output->GetId());
    }
    return id;
}

void QoxOutputManager::AspectRatioCanvasHasChanged()
{
    for (auto& [id, group] : groups_) {
        group->AspectRatioCanvasHasChanged();
    }
}

QoxOutputGroup* QoxOutputManager::CreateOutputGroup(bool draft)
{
    return GetOutputGroup(CreateNewOutputGroup(false, draft));
}

Qoxuid QoxOutputManager::CreateNewOutputGroup(bool generateName, bool draft)
{
    Qoxuid id = IDService::Instance().GenerateNewID();
    // A clash would lose the group already there: draw again.
    while (groups_.count(id) != 0) {
        ZEL_LOG_ERROR("ID already exists");
        id = IDService::Instance().GenerateNewID();
    }
    // The map holds the group as a raw pointer. DestroyGroup, DestroyAllGroups and the destructor
    // are where it gets its Destroy and Release.
    auto* group = new QoxOutputGroup(*this, id, draft);
    groups_.emplace(id, group);
    groupOrder_.push_back(id);
    // Sent after the group is in the map, so an observer can already look it up by id. It has no
    // name from this method at that moment, because naming follows below.
    sendGroup(kGroupCreated, id);
    if (generateName) {
        std::string name;
        GenerateEmptyGroupName(name);
        group->SetName(name, true);
    }
    return id;
}

// Finds the lowest free number, counting from 1. With "Draft Display 1" and "Draft Display 3"
// present the result is "Draft Display 2". Groups marked as removed still occupy their names,
// since they may come back.
void QoxOutputManager::GenerateEmptyGroupName(std::string& out) const
{
    for (int n = 1;; ++n) {
        const std::string name = "Draft Display " + std::to_string(n);
        const bool taken = std::any_of(groups_.begin(), groups_.end(),
                                       [&](const auto& entry) { return entry.second->GetName() == name; });
        if (!taken) {
            out = name;
            return;
        }
    }
}

// Marks a group as removed or brings it back; the group stays in groups_ either way, so this can
// be undone. Bringing it back is announced with the same kind as a new group. DestroyGroup is what
// really ends it.
void QoxOutputManager::RemoveGroup(bool removed, Qoxuid id)
{
    QoxOutputGroup* group = GetOutputGroup(id);
    if (group == nullptr) {
        return;
    }
    group->SetRemoved(removed);
    sendGroup(removed ? kGroupRemoved : kGroupCreated, id);
}

// Goes by groupOrder_ rather than by the map, so the result follows creation order as rearranged
// by a load. Removed groups are passed over.
QoxOutputGroup* QoxOutputManager::GetFirstOutputGroup() const
{
    for (const Qoxuid id : groupOrder_) {
        QoxOutputGroup* group = GetOutputGroup(id);
        if (group != nullptr && !group->IsRemoved()) {
            return group;
        }
    }
    return nullptr;
}

void QoxOutputManager::DestroyGroup(Qoxuid id)
{
    const auto found = groups_.find(id);
    if (found == groups_.end()) {
        ZEL_LOG_ERROR("Group doesn't exist");
        return;
    }
    QoxOutputGroup* group = found->second;
    // The group leaves the map and the order list before it is torn down, so a lookup made during
    // Destroy no longer finds it.
    groups_.erase(found);
    std::erase(groupOrder_, id);
    group->Destroy();
    group->Release();
}

void QoxOutputManager::DestroyAllGroups()
{
    for (auto& [id, group] : groups_) {
        group->RemoveAllVirtualScreens(true);
    }
    // The removals are announced while the groups are still in the map, because RemoveGroup looks
    // each one up by id.
    for (auto& [id, group] : groups_) {
        RemoveGroup(true, id);
    }
    // The map is moved aside so that code reached from Destroy sees a manager without groups. A
    // moved-from map has no guaranteed content, hence the explicit clear.
    Groups groups = std::move(groups_);
    groups_.clear();
    groupOrder_.clear();
    for (auto& [id, group] : groups) {
        group->Destroy();
        group->Release();
    }
}

void QoxOutputManager::SetOutputGroupName(Qoxuid id, const std::string& name)
{
    if (QoxOutputGroup* group = GetOutputGroup(id)) {
        group->SetName(name, true);
    } else {
        ZEL_LOG_ERROR("Group doesn't exist \"%s\"", name.c_str());
    }
}

void QoxOutputManager::SetOutputGroupResolution(Qoxuid id, int width, int height, bool custom,
                                                unsigned resolutionIndex)
{
    if (QoxOutputGroup* group = GetOutputGroup(id)) {
        group->SetGroupResolution(static_cast<unsigned>(width), static_cast<unsigned>(height), custom,
                                  resolutionIndex);
    } else {
        ZEL_LOG_ERROR("Group doesn't exist");
    }
}

void QoxOutputManager::SetOutputGroupScreenMode(Qoxuid id, int mode)
{
    if (QoxOutputGroup* group = GetOutputGroup(id)) {
        group->SetGroupScreenMode(mode);
    } else {
        ZEL_LOG_ERROR("Group doesn't exist");
    }
}

void QoxOutputManager::SetOutputGroupEnable(Qoxuid id, bool enabled)
{
    if (QoxOutputGroup* group = GetOutputGroup(id)) {
        group->SetEnable(enabled, true);
    } else {
        ZEL_LOG_ERROR("Group doesn't exist");
    }
}

void QoxOutputManager::SetScreenArrangement(Qoxuid id, const ScreenArrangement& arrangement)
{
    if (QoxOutputGroup* group = GetOutputGroup(id)) {
        group->SetScreenArrangement(arrangement);
        group->AspectRatioGroupHasChanged();
    }
}

// ---- moving outputs and surfaces

void QoxOutputManager::OutputChangeGroup(Qoxuid source, Qoxuid output, Qoxuid destination)
{
    QoxOutputGroup* from = GetOutputGroup(source);
    QoxOutputGroup* to = GetOutputGroup(destination);
    if (from == nullptr || to == nullptr) {
        return;
    }
    // The source group gives null when it does not hold this output, and then neither group is
    // changed.
    QoxOutput* moved = from->DetachOutput(output, true);
    if (moved == nullptr) {
        return;
    }
    to->AttachOutput(moved, true);
    from->Update(true);
    to->Update(true);
    GroupManagementNotifier::Data data;
    data.kind = kOutputMoved;
    data.groupId = destination;
    data.secondGroupId = source;
    data.outputId = output;
    groupNotifier_.NotifyObservers(&data);
    moved->NotifyConnectionState();
}

// Moves all surfaces and then all outputs from source to destination, and leaves the source group
// in existence, though emptied. The two lists are overwritten with the ids involved; pass them
// unchanged to UnMergeGroups, with the same source and destination, to take the merge back.
void QoxOutputManager::MergeGroups(Qoxuid source, Qoxuid destination, IdList& movedSurfaces, IdList& movedOutputs)
{
    movedSurfaces.clear();
    movedOutputs.clear();
    QoxOutputGroup* from = GetOutputGroup(source);
    QoxOutputGroup* to = GetOutputGroup(destination);
    if (from == nullptr || to == nullptr) {
        return;
    }
    // The ids are gathered before anything moves, since detaching changes the container being
    // walked. The outputs below are copied first for the same reason.
    for (const auto& [id, side] : from->GetVirtualScreenOutputs()) {
        movedSurfaces.push_back(id);
    }
    VirtualScreenChangeGroup(source, movedSurfaces, destination, 0);
    std::vector<Qoxuid> outputs;
    for (auto it = from->GetOutputIteratorBegin(); it != from->GetOutputIteratorEnd(); ++it) {
        outputs.push_back(it->first);
    }
    for (const Qoxuid id : outputs) {
        movedOutputs.push_back(id);
        moveOutput(*from, *to, id, true);
    }
}

// Takes the groups in the same roles as MergeGroups, so source is the group that gets its contents
// back. The ids listed are moved, while whatever destination held before the merge stays there.
void QoxOutputManager::UnMergeGroups(Qoxuid source, Qoxuid destination, IdList& movedSurfaces, IdList& movedOutputs)
{
    QoxOutputGroup* from = GetOutputGroup(source);
    QoxOutputGroup* to = GetOutputGroup(destination);
    if (from == nullptr || to == nullptr) {
        return;
    }
    for (const Qoxuid id : movedOutputs) {
        moveOutput(*to, *from, id, false);
    }
    VirtualScreenChangeGroup(destination, movedSurfaces, source, 0);
}

// Moves one output and announces it; both groups are updated before observers are told, so they
// see the finished state. An id that from does not hold is ignored. The aspect flag is set when
// merging and left off when undoing.
void QoxOutputManager::moveOutput(QoxOutputGroup& from, QoxOutputGroup& to, Qoxuid id, bool aspect)
{
    QoxOutput* output = from.DetachOutput(id, true);
    if (output == nullptr) {
        return;
    }
    to.AttachOutput(output, true);
    output->NotifyConnectionState();
    from.Update(true);
    to.Update(true);
    if (aspect) {
        to.AspectRatioGroupHasChanged();
    }
    GroupManagementNotifier::Data data;
    data.kind = kOutputMoved;
    data.groupId = to.GetId();
    data.secondGroupId = from.GetId();
    data.outputId = id;
    groupNotifier_.NotifyObservers(&data);
}

Qoxuid QoxOutputManager::CreateNewVirtualScreen(Qoxuid group, EVIRTSCREENTGEOMTYPE type)
{
    QoxOutputGroup* found = GetOutputGroup(group);
    if (found == nullptr) {
        ZEL_LOG_INFO("Invalid Output Group!");
        return Qoxuid();
    }
    return found->CreateAndInitVirtualScreen(type, type, true, Qoxuid(0), Qoxuid(0));
}

void QoxOutputManager::DestroyVirtualScreen(Qoxuid group, Qoxuid surface)
{
    if (QoxOutputGroup* found = GetOutputGroup(group)) {
        found->DestroyVirtualScreen(surface);
    }
}

void QoxOutputManager::RemoveVirtualScreen(bool removed, Qoxuid group, Qoxuid surface)
{
    if (QoxOutputGroup* found = GetOutputGroup(group)) {
        found->RemoveVirtualScreen(removed, surface);
    }
}

void QoxOutputManager::RemoveVirtualScreens(bool removed, const std::map<Qoxuid, std::vector<Qoxuid>>& surfacesByGroup)
{
    for (const auto& [group, surfaces] : surfacesByGroup) {
        if (QoxOutputGroup* found = GetOutputGroup(group)) {
            found->RemoveVirtualScreens(removed, surfaces);
        }
    }
}

// Moves surfaces between groups and gives them consecutive places in the destination's z order.
// With firstIndex 2 and three surfaces they land at 2, 3 and 4; if the second is not found it is
// skipped and the third still goes to 4.
void QoxOutputManager::VirtualScreenChangeGroup(Qoxuid source, gsl::span<const Qoxuid> surfaces, Qoxuid destination,
                                                size_t firstIndex)
{
    QoxOutputGroup* from = GetOutputGroup(source);
    QoxOutputGroup* to = GetOutputGroup(destination);
    if (from != nullptr && to != nullptr) {
        for (size_t i = 0; i < surfaces.size(); ++i) {
            QoxVirtualScreenOutput* output = nullptr;
            QoxVirtualScreenSampling* sampling = nullptr;
            from->DetachVirtualScreen(surfaces[i], &output, &sampling, false, false);
            if (output == nullptr) {
                continue;
            }
            to->AttachVirtualScreen(output, false);
            // gsl::narrow throws if the index does not fit an int, instead of silently wrapping.
            to->MoveVirtualScreenOutputZOrder(output->GetId(), gsl::narrow<int>(firstIndex + i), false);
        }
    }
    // One notification covers the whole batch, and it goes out whether or not a surface actually
    // moved.
    SendGroupModificationNotification(destination, source);
}

void QoxOutputManager::SendGroupModificationNotification(Qoxuid destination, Qoxuid source)
{
    GroupManagementNotifier::Data data;
    data.kind = kSurfacesMoved;
    data.groupId = destination;
    data.secondGroupId = source;
    groupNotifier_.NotifyObservers(&data);
}

// ---- general options

void QoxOutputManager::sendGroup(uint8_t kind, Qoxuid groupId)
{
    GroupManagementNotifier::Data data;
    data.kind = kind;
    data.groupId = groupId;
    groupNotifier_.NotifyObservers(&data);
}

void QoxOutputManager::sendOption(uint8_t kind, bool value, float overlay)
{
    GeneralOptionsNotifier::Data data;
    data.kind = kind;
    data.value = value;
    data.overlayValue = overlay;
    optionsNotifier_.NotifyObservers(&data);
}

// Stores a flag and notifies observers when the value differs from the present one. The result
// tells the caller whether anything changed, which SetFullScreenMouse uses to leave the output
// editor alone on a repeated value.
bool QoxOutputManager::setOption(bool& field, bool value, uint8_t kind)
{
    if (field == value) {
        return false;
    }
    field = value;
    sendOption(kind, value);
    return true;
}

void QoxOutputManager::SetForceToBlack(bool on) { setOption(forceToBlack_, on, 0); }
void QoxOutputManager::SetScreenIdentifiers(bool on) { setOption(screenIdentifiers_, on, 1); }

// The switch and its value share one notification kind. Both setters send the pair, so an observer
// gets the complete overlay state whichever of them changed.
void QoxOutputManager::SetCheckerOverlay(bool on)
{
    if (checkerOverlay_ != on) {
        checkerOverlay_ = on;
        sendOption(2, on, checkerOverlayValue_);
    }
}

void QoxOutputManager::SetCheckerOverlayValue(float value)
{
    // A NaN never compares equal, so it always counts as a change.
    if (checkerOverlayValue_ != value) {
        checkerOverlayValue_ = value;
        sendOption(2, checkerOverlay_, value);
    }
}

void QoxOutputManager::SetWireFrame(bool on) { setOption(wireframe_, on, 3); }
void QoxOutputManager::SetMultiSampled(bool on) { setOption(multisampled_, on, 4); }
void QoxOutputManager::ShowVirtualScreenNames(bool on) { setOption(showNames_, on, 5); }
void QoxOutputManager::SetFullScreenEditing(bool on) { setOption(fullScreenEditing_, on, 6); }
void QoxOutputManager::SetFullScreenSelection(bool on) { setOption(fullScreenSelection_, on, 7); }
void QoxOutputManager::SetFullScreenMouse(bool on)
{
    if (setOption(fullScreenMouse_, on, 8) && outputEditor_) {
        outputEditor_->EnableFullScreenMouse(on);
    }
}
void QoxOutputManager::SetAnimationsEnabled(bool on) { setOption(animations_, on, 10); }

// Unlike the other options this one notifies on every call, even when the value stays the same.
void QoxOutputManager::SetEnableGCTestPatternOutput(bool on)
{
    gcTestPattern_ = on;
    sendOption(12, on);
}

// ---- persistence

void QoxOutputManager::saveContent(PersistentWriter& writer) const
{
    // The version must stay below the limit that restoreContent checks, or saved mappings could
    // not be read back.
    writer.Attribute("VERSION", 2);
    writer.OpenElement("MAPPING");
    for (const auto& [id, group] : groups_) {
        // Removed groups, and groups with neither outputs nor surfaces, are left out of the saved
        // mapping.
        if (!group->IsRemoved() && (group->GetOutputCount() > 0 || !group->GetVirtualScreenOutputs().empty())) {
            group->Save(writer);
        }
    }
    writer.CloseElement();
}

// Loads a mapping as all or nothing. The present state is recorded, the saved groups are created
// as new groups, and one failure sends everything through putBack. On success the old surfaces are
// destroyed and groups left without purpose are pruned.
bool QoxOutputManager::restoreContent(const tinyxml2::XMLElement* element)
{
    // Nothing is touched before the version is known to be readable.
    int version = 0;
    if (!restoreAttribute(element, "VERSION", version, true)) {
        return false;
    }
    if (version >= 3) {
        ZEL_LOG_INFO("file format too new");
        return false;
    }
    // The mapping in hand, kept to be put back when a saved group fails: the
    // surfaces as they are, the rest of each group as its element.
    tinyxml2::XMLDocument snapshot;
    tinyxml2::XMLElement* held = snapshot.NewElement("MAPPING");
    snapshot.InsertEndChild(held);
    Held existing;
    // Each group adds one entry to existing and its element to held in the same pass. putBack
    // pairs the two by position, so this loop must not skip a group in one of them.
    for (const auto& [id, group] : groups_) {
        existing.push_back({id, {}});
        group->HoldSurfaces(existing.back().second);
        group->Save(held);
        // Restoring a saved group can take outputs away from existing groups, so the group each
        // output came from is noted here for putBack.
        for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it) {
            homes_.emplace_back(it->first, id);
        }
    }
    // The editors drop their current selection first, because the groups and surfaces they point
    // at are about to change or go away.
    if (samplingEditor_) {
        samplingEditor_->SetCurrentVirtualScreenSampling(Qoxuid(), Qoxuid());
    }
    if (outputEditor_) {
        outputEditor_->SetCurrentOutputGroup(Qoxuid());
    }
    std::vector<Qoxuid> restored;
    for (const tinyxml2::XMLElement* mapping = element->FirstChildElement("MAPPING"); mapping != nullptr;
         mapping = mapping->NextSiblingElement("MAPPING")) {
        for (const tinyxml2::XMLElement* saved = mapping->FirstChildElement("OUTPUT_GROUP"); saved != nullptr;
             saved = saved->NextSiblingElement("OUTPUT_GROUP")) {
            const Qoxuid id = CreateNewOutputGroup(false, false);
            // Recorded before Restore runs, so that a group failing halfway is also among those
            // putBack clears away.
            restored.push_back(id);
            if (!GetOutputGroup(id)->Restore(saved)) {
                putBack(existing, held, restored);
                homes_.clear();
                return false;
            }
        }
    }
    homes_.clear();
    // The old surfaces are destroyed only now that no saved group can fail any more; until here
    // they were needed for putBack.
    for (auto& [id, surfaces] : existing) {
        QoxOutputGroup::DestroyHeldSurfaces(surfaces);
    }
    // The document's groups lead, in its order, before the displays' own.
    std::stable_partition(groupOrder_.begin(), groupOrder_.end(), [&restored](Qoxuid id) {
        return std::find(restored.begin(), restored.end(), id) != restored.end();
    });
    // Old groups whose outputs were taken over by the document's groups are typically caught here.
    // The canvas zones are rebuilt afterwards, over the groups that remain.
    pruneGroups();
    if (canvas_) {
        canvas_->RegenerateCanvasZones(nullptr, true);
    }
    for (auto& [id, group] : groups_) {
        group->sendGroupDisplaySettingsNotification(GroupDisplaySettingsUpdate::Enable);
    }
    return true;
}

// Undoes a failed load in a fixed order: new surfaces go, outputs return to their former groups,
// those groups are restored from the snapshot, and the new groups are destroyed last. Destroying
// them earlier would take along outputs that still have to go home.
void QoxOutputManager::putBack(Held& existing, const tinyxml2::XMLElement* held, const std::vector<Qoxuid>& restored)
{
    for (const Qoxuid id : restored) {
        GetOutputGroup(id)->RemoveAndDestroyAllVirtualScreens();
    }
    for (const auto& [output, home] : homes_) {
        for (const auto& [id, group] : groups_) {
            // An output sits in one group at a time, so the search stops once it is found, moved
            // or not. Stopping also matters because the move has changed the groups.
            if (group->GetOutput(output) != nullptr) {
                if (id != home) {
                    OutputChangeGroup(id, output, home);
                }
                break;
            }
        }
    }
    // Back home, each output is restored from its own saved element.
    const tinyxml2::XMLElement* saved = held->FirstChildElement("OUTPUT_GROUP");
    // Walks the held entries and the snapshot's elements in step. A group that cannot be restored
    // is logged and the rest carry on, so one failure does not cost the others their state.
    for (auto& [id, surfaces] : existing) {
        QoxOutputGroup* group = GetOutputGroup(id);
        if (saved == nullptr || group == nullptr || !group->Restore(saved)) {
            ZEL_LOG_ERROR("QoxOutputManager: the mapping held before the load could not be put back");
        }
        // The held surfaces are handed over exactly once: back to their group, or destroyed if
        // that group no longer exists.
        if (group != nullptr) {
            group->PutBackSurfaces(surfaces);
        } else {
            QoxOutputGroup::DestroyHeldSurfaces(surfaces);
        }
        saved = saved != nullptr ? saved->NextSiblingElement("OUTPUT_GROUP") : nullptr;
    }
    destroyGroups(restored);
    if (canvas_) {
        canvas_->RegenerateCanvasZones(nullptr, true);
    }
}

// DestroyGroup sends no notification of its own, so the group is first marked as removed, which
// tells observers while it can still be looked up.
void QoxOutputManager::destroyGroups(const std::vector<Qoxuid>& ids)
{
    for (const Qoxuid id : ids) {
        RemoveGroup(true, id);
        DestroyGroup(id);
    }
}

// Drops groups that hold nothing worth keeping. A group without outputs goes unless it is a draft,
// even if it has surfaces. A group with no connected output goes if it also has no surfaces, and
// this applies to drafts too. One unplugged output with two surfaces therefore keeps its group.
void QoxOutputManager::pruneGroups()
{
    // Collected first and destroyed afterwards, since DestroyGroup erases from the map being
    // walked.
    std::vector<Qoxuid> pruned;
    for (const auto& [id, group] : groups_) {
        const bool noOutput = group->GetOutputCount() == 0 && !group->IsDraft();
        const bool unboundAndEmpty =
            !group->AreSomeOutputsConnectedToDisplays() && group->GetVirtualScreenOutputs().empty();
        if (noOutput || unboundAndEmpty) {
            pruned.push_back(id);
        }
    }
    destroyGroups(pruned);
}

QoxOutputGroup* QoxOutputManager::GetOutputGroup(Qoxuid id) const
{
    const auto found = groups_.find(id);
    return found != groups_.end() ? found->second : nullptr;
}

void QoxOutputManager::GenerateVirtualScreenName(std::string& out) const
{
    GenerateVirtualScreenNameWithID("Surface", out);
}

namespace {

// std::isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes,
// hence the cast.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

size_t SkipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    return at;
}

// Whether name reads as base, white space, then the number n, anything after
// it ignored. White space in the base, like the one before the number,
// matches any run of white space, none included; every other byte of the
// base must be there as it stands, so a "%" in it is just a character.
bool NameTakes(const std::string& base, const std::string& name, int n)
{
    size_t at = 0;
    for (const char c : base) {
        if (IsSpace(c)) {
            at = SkipSpace(name, at);
        } else if (at < name.size() && name[at] == c) {
            ++at;
        } else {
            return false;
        }
    }
    at = SkipSpace(name, at);
    // std::from_chars does not accept a leading plus sign, so it is stepped over here. A digit
    // must follow, which keeps "+-3" from being read as -3.
    if (at < name.size() && name[at] == '+') {
        ++at;
        if (at >= name.size() || std::isdigit(static_cast<unsigned char>(name[at])) == 0) {
            return false;
        }
    }
    int value = 0;
    const char* begin = name.data() + at;
    const auto [end, error] = std::from_chars(begin, name.data() + name.size(), value);
    // The whole run of digits is read before comparing, so "Surface 12" takes 12 and not 1, while
    // "Surface 007" takes 7. A number too large for an int gives an error and takes nothing.
    return error == std::errc() && end != begin && value == n;
}

} // namespace

// Appends the lowest number not taken by a sampling in the z order, ignoring those marked as
// removed. With "Surface 1" and "Surface 3" in use the result is "Surface 2".
void QoxOutputManager::GenerateVirtualScreenNameWithID(const std::string& base, std::string& out) const
{
    int n = 1;
    // Numbers 1 to 255 are looked up. If all are taken the loop ends with n at 256, and that
    // number is used without a lookup.
    for (bool taken = true; taken && n <= 255;) {
        taken = std::any_of(samplingOrder_.begin(), samplingOrder_.end(), [&](const QoxVirtualScreenSampling* s) {
            return !s->IsRemoved() && NameTakes(base, s->GetName(), n);
        });
        if (taken) {
            ++n;
        }
    }
    out = base + " " + std::to_string(n);
}

// Builds the base name for a copy and leaves the numbering to GenerateVirtualScreenNameWithID, so
// copying a copy does not pile up the word. "Wall", "Wall copy" and "Wall copy 2" all lead to the
// base "Wall copy", giving "Wall copy 1" if that is free.
void QoxOutputManager::GenerateVirtualScreenCopyName(const std::string& source, std::string& out) const
{
    std::istringstream stream(source);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    std::string base;
    const bool nextToLastIsCopy =
        (words.size() == 1 && words[0] == "copy") || (words.size() >= 2 && words[words.size() - 2] == "copy");
    if (nextToLastIsCopy) {
        // Keeps the source up to the end of its first "copy" and drops what follows, such as the
        // old number.
        base = source.substr(0, source.find("copy") + 4);
    } else if (!words.empty() && words.back() == "copy") {
        // Joining the words with single spaces removes leading, trailing and repeated white space
        // from the base.
        for (const std::string& word : words) {
            base += (base.empty() ? "" : " ") + word;
        }
    } else {
        base = source + " copy";
    }
    GenerateVirtualScreenNameWithID(base, out);
}

// The list keeps its own reference on the sampling. Duplicates are not filtered: adding the same
// one twice gives two entries and two references.
void QoxOutputManager::AddVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling)
{
    if (sampling != nullptr) {
        sampling->AddRef();
        samplingOrder_.push_back(sampling);
    }
}

void QoxOutputManager::RemoveVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling)
{
    const auto found = std::find(samplingOrder_.begin(), samplingOrder_.end(), sampling);
    if (sampling == nullptr || found == samplingOrder_.end()) {
        return;
    }
    // The entry is erased before the reference is dropped, so the list never holds a pointer that
    // Release may have freed. One call removes one entry.
    samplingOrder_.erase(found);
    sampling->Release();
}

// Drops the references of the group's samplings and rebuilds the list from the others, which keep
// their relative order.
void QoxOutputManager::RemoveVirtualScreenSamplingZOrderOfGroup(Qoxuid groupId)
{
    std::vector<QoxVirtualScreenSampling*> kept;
    for (QoxVirtualScreenSampling* sampling : samplingOrder_) {
        if (sampling->GetGroupId() == groupId) {
            sampling->Release();
        } else {
            kept.push_back(sampling);
        }
    }
    samplingOrder_ = std::move(kept);
}
