#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "Quorl/QuorlServer.h"

// A pixel format a configurable node offers for its output groups.
struct QuorlForceNodeFormat {
    unsigned id = 0;
    QString text;
};

// One group of a configurable node's outputs: its format, the colour order
// of its LEDs and the length in pixels of each of its outputs.
struct QuorlForceNodeGroup {
    unsigned formatId = 0;
    QString ledComponentOrder;
    std::vector<unsigned> outputStates;
};

// A configurable node as the protocol server knows it: outputs in groups of
// getGroupSize(), each group set on its own.
class QuorlForceNode {
public:
    QuorlForceNode() = default;
    explicit QuorlForceNode(const Quorl::QuorlNodeInfo& info);

    unsigned getId() const noexcept { return id_; }
    const std::string& getIp() const noexcept { return ip_; }
    QString getName() const { return name_; }
    const std::vector<QuorlForceNodeGroup>& getGroups() const noexcept { return groups_; }
    std::vector<QuorlForceNodeGroup>& groups() noexcept { return groups_; }
    unsigned getGroupSize() const noexcept { return groupSize_; }
    const std::vector<QuorlForceNodeFormat>& getFormats() const noexcept { return formats_; }
    bool HasFormat(unsigned id) const;
    // The settings that give the node this state.
    Quorl::NodeSettings Settings() const;

private:
    unsigned id_ = 0;
    std::string ip_;
    QString name_;
    unsigned groupSize_ = 1;
    std::vector<QuorlForceNodeGroup> groups_;
    std::vector<QuorlForceNodeFormat> formats_;
};
