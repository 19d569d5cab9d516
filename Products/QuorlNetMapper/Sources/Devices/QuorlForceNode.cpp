/*
 * Turns a node's reply into groups that can be edited, and the groups back into settings. The
 * reply lists outputs in one flat row; the constructor cuts it into groups and Settings joins them
 * again in the same order.
 */
#include "Devices/QuorlForceNode.h"

#include <algorithm>

// A reported group size of 0 is taken as 1, so each group still covers an output.
QuorlForceNode::QuorlForceNode(const Quorl::QuorlNodeInfo& info)
    : id_(info.reply.deviceId)
    , ip_(info.ip)
    , name_(QString::fromStdString(info.reply.productName))
    , groupSize_(std::max(1u, info.reply.groupSize))
{
    for (const Quorl::NodeFormat& format : info.reply.formats) {
        formats_.push_back({format.id, QString::fromStdString(format.text)});
    }
    for (size_t g = 0; g < info.reply.groups.size(); ++g) {
        QuorlForceNodeGroup group{info.reply.groups[g].format,
                                  QString::fromStdString(info.reply.groups[g].componentOrder),
                                  {}};
        // With a group size of 4 and 6 outputs, group 0 takes outputs 0 to 3 and group 1 only 4
        // and 5.
        for (size_t o = g * groupSize_; o < (g + 1) * groupSize_ && o < info.reply.outputs.size(); ++o) {
            group.outputStates.push_back(info.reply.outputs[o].pixelWidth * info.reply.outputs[o].pixelHeight);
        }
        groups_.push_back(std::move(group));
    }
}

bool QuorlForceNode::HasFormat(unsigned id) const
{
    return std::any_of(formats_.begin(), formats_.end(), [&](const auto& format) { return format.id == id; });
}

Quorl::NodeSettings QuorlForceNode::Settings() const
{
    Quorl::NodeSettings settings;
    for (const QuorlForceNodeGroup& group : groups_) {
        settings.groups.push_back({group.formatId, group.ledComponentOrder.toStdString()});
        // Lengths are appended group by group, so their order must stay that of the node's
        // outputs.
        settings.outputLengths.insert(settings.outputLengths.end(), group.outputStates.begin(), group.outputStates.end());
    }
    return settings;
}
