#pragma once

#include <map>
#include <string>
#include <vector>

#include "Model/IDService.h"

class QoxOutputGroup;
class QoxVirtualScreenSampling;

// The root of a mapping: it owns the output groups and keeps the sampling
// sides of all surfaces in one order.
class QoxOutputManager {
public:
    QoxOutputManager() = default;
    ~QoxOutputManager();
    QoxOutputManager(const QoxOutputManager&) = delete;
    QoxOutputManager& operator=(const QoxOutputManager&) = delete;

    // A new group under an id not yet used by another group.
    QoxOutputGroup* CreateOutputGroup(bool draft);
    QoxOutputGroup* GetOutputGroup(Qoxuid id) const;

    void GenerateVirtualScreenName(std::string& out) const;
    void GenerateVirtualScreenNameWithID(const std::string& base, std::string& out) const;
    void GenerateVirtualScreenCopyName(const std::string& source, std::string& out) const;

    void AddVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling);
    void RemoveVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling);
    void RemoveVirtualScreenSamplingZOrderOfGroup(Qoxuid groupId);
    const std::vector<QoxVirtualScreenSampling*>& GetSamplingZOrder() const { return samplingOrder_; }

private:
    std::map<Qoxuid, QoxOutputGroup*> groups_;
    std::vector<QoxVirtualScreenSampling*> samplingOrder_;
};
