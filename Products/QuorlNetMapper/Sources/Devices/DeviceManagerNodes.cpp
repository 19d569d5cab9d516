// Configurable nodes: the format and colour order of each output group and
// the length of each output, sent to the node as its settings.
#include <algorithm>

#include "Devices/DeviceManager.h"

namespace {

// The output's group and its place in it; false when there is none.
bool Locate(const QuorlForceNode& node, unsigned output, size_t& group, size_t& place)
{
    // With groups of 4, output 6 lies in group 1 at place 2. Both results are written even when
    // the answer is false, so callers test it before indexing.
    group = output / node.getGroupSize();
    place = output % node.getGroupSize();
    return group < node.getGroups().size() && place < node.getGroups()[group].outputStates.size();
}

} // namespace

// Rebuilds the map from the server's list, which invalidates pointers and iterators into nodes_.
// For a repeated device id the first entry stays.
void DeviceManager::SyncNodes()
{
    nodes_.clear();
    for (const Quorl::QuorlNodeInfo& info : server_->Nodes()) {
        nodes_.emplace(info.reply.deviceId, QuorlForceNode(info));
    }
}

// Works on a copy of the node, so a refused change or a failed send leaves nodes_ and the mapping
// as they were. Callers hold the mutex.
bool DeviceManager::ChangeNode(unsigned node, const std::function<bool(QuorlForceNode&)>& change)
{
    const auto found = nodes_.find(node);
    if (!server_ || found == nodes_.end()) {
        return false;
    }
    QuorlForceNode changed = found->second;
    // The change runs before the send, so returning false from it keeps the settings from going
    // out.
    if (!change(changed) || !server_->SendNodeSettings(changed.getIp(), changed.getId(), changed.Settings())) {
        return false;
    }
    // An output in one piece keeps its place with its new number of LEDs.
    Quorl::QuorlMapping mapping = server_->GetMapping();
    const std::vector<uint32_t> lengths = changed.Settings().outputLengths;
    for (uint32_t output = 0; output < lengths.size(); ++output) {
        const auto one = [&](const Quorl::QuorlSamplingWindow& window) {
            return static_cast<unsigned>(window.deviceId) == node && static_cast<uint32_t>(window.output) == output &&
                   window.manufacturerId != Quorl::kDraftManufacturer;
        };
        // A split output has several windows, and one length cannot say how to share the LEDs
        // among them, so those stay as they are.
        if (std::count_if(mapping.windows.begin(), mapping.windows.end(), one) == 1) {
            auto window = std::find_if(mapping.windows.begin(), mapping.windows.end(), one);
            // The map size is untouched, so the cells stretch or shrink: 2560 units over 10 LEDs
            // are 256 each, over 20 LEDs 128.
            window->pixelWidth = static_cast<int32_t>(lengths[output]);
            window->pixelHeight = 1;
        }
    }
    server_->SetMapping(std::move(mapping));
    SyncRows();
    SyncNodes();
    return true;
}

bool DeviceManager::SetQuorlForceNodeOutputLengths(const QModelIndex& index, const std::vector<uint32_t>& lengths)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || !IsQuorlForceNodeOutput(index)) {
        return false;
    }
    // The settings are sent whole, so the copy must start from the server's latest state or old
    // values would go out with the new lengths.
    SyncNodes();
    return ChangeNode(key->deviceId, [&](QuorlForceNode& node) {
        size_t next = 0;
        for (QuorlForceNodeGroup& group : node.groups()) {
            for (unsigned& state : group.outputStates) {
                // Lengths run on across groups: with groups of 2, {10, 20, 30} fills the first
                // group and the first place of the second. Outputs beyond the list keep their
                // length.
                if (next < lengths.size()) {
                    state = lengths[next++];
                }
            }
        }
        // Checking after writing does no harm, as the node is ChangeNode's copy. A list longer
        // than the node's outputs leaves next short of its size and is refused.
        return next == lengths.size() && std::all_of(lengths.begin(), lengths.end(), [](uint32_t length) {
                   return length >= 1 && length <= Quorl::kLargestOutput;
               });
    });
}

// The pointer leads into nodes_ and holds only until the next SyncNodes, so callers use it under
// the mutex.
const QuorlForceNodeGroup* DeviceManager::NodeGroup(unsigned node, unsigned group) const
{
    const auto found = nodes_.find(node);
    return found != nodes_.end() && group < found->second.getGroups().size() ? &found->second.getGroups()[group]
                                                                              : nullptr;
}

unsigned DeviceManager::GetQuorlForceNodeGroupProtocol(unsigned node, unsigned group) const
{
    std::lock_guard lock(mutex_);
    const QuorlForceNodeGroup* found = NodeGroup(node, group);
    return found != nullptr ? found->formatId : 0;
}

void DeviceManager::SetQuorlForceNodeGroupProtocol(unsigned node, unsigned group, unsigned format)
{
    std::lock_guard lock(mutex_);
    ChangeNode(node, [&](QuorlForceNode& changed) {
        // Only a format the node offers.
        if (group >= changed.getGroups().size() || !changed.HasFormat(format)) {
            return false;
        }
        changed.groups()[group].formatId = format;
        return true;
    });
}

QString DeviceManager::GetQuorlForceNodeGroupLEDComponentOrder(unsigned node, unsigned group) const
{
    std::lock_guard lock(mutex_);
    const QuorlForceNodeGroup* found = NodeGroup(node, group);
    return found != nullptr ? found->ledComponentOrder : QString();
}

void DeviceManager::SetQuorlForceNodeGroupLEDComponentOrder(unsigned node, unsigned group, const QString& order)
{
    std::lock_guard lock(mutex_);
    ChangeNode(node, [&](QuorlForceNode& changed) {
        // The order travels as a 32-byte text.
        if (group >= changed.getGroups().size() || order.toUtf8().size() >= static_cast<int>(Quorl::kNameSize)) {
            return false;
        }
        changed.groups()[group].ledComponentOrder = order;
        return true;
    });
}

unsigned DeviceManager::GetQuorlForceNodeOutputLength(unsigned node, unsigned output) const
{
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(node);
    size_t group = 0;
    size_t place = 0;
    // An unknown node or output gives 0, a length the setters here refuse.
    return found != nodes_.end() && Locate(found->second, output, group, place)
               ? found->second.getGroups()[group].outputStates[place]
               : 0;
}

void DeviceManager::SetQuorlForceNodeOutputLength(unsigned node, unsigned output, unsigned length)
{
    std::lock_guard lock(mutex_);
    ChangeNode(node, [&](QuorlForceNode& changed) {
        size_t group = 0;
        size_t place = 0;
        // Locate comes first because the write below relies on the group and place it fills in.
        if (!Locate(changed, output, group, place) || length < 1 || length > Quorl::kLargestOutput) {
            return false;
        }
        changed.groups()[group].outputStates[place] = length;
        return true;
    });
}
