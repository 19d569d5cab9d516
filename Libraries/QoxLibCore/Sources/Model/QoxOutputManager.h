#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "GPU/DisplaySettings.h"
#include "Model/IDService.h"
#include "Model/QoxCanvas.h"

namespace GPU {
class GPUService;
}

class QoxOutputGroup;
class QoxVirtualScreenSampling;

// The root of a mapping: it owns the output groups and keeps the sampling
// sides of all surfaces in one order.
class QoxOutputManager {
public:
    using Groups = std::map<Qoxuid, QoxOutputGroup*>;

    QoxOutputManager() = default;
    ~QoxOutputManager();
    QoxOutputManager(const QoxOutputManager&) = delete;
    QoxOutputManager& operator=(const QoxOutputManager&) = delete;

    // Holds the service and makes the display settings and the canvas.
    bool Init(GPU::GPUService* service);

    QoxCanvas* GetCanvas() const { return canvas_.get(); }
    boost::intrusive_ptr<GPU::DisplaySettings> GetDisplaySettings() const { return displaySettings_; }
    // The walk goes in ascending unsigned id order.
    Groups::const_iterator GetOutputGroupIteratorBegin() const { return groups_.begin(); }
    Groups::const_iterator GetOutputGroupIteratorEnd() const { return groups_.end(); }
    // Gives every group's sampling sides the new canvas aspect.
    void AspectRatioCanvasHasChanged();
    // The surfaces the sampling editor shows now and showed before; none
    // without an editor.
    Qoxuid GetCurrentVirtualScreenSamplingId() const { return Qoxuid(); }
    Qoxuid GetPrevVirtualScreenSamplingId() const { return Qoxuid(); }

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
    GPU::GPUService* service_ = nullptr;
    boost::intrusive_ptr<GPU::DisplaySettings> displaySettings_;
    Groups groups_;
    std::vector<QoxVirtualScreenSampling*> samplingOrder_;
    std::unique_ptr<QoxCanvas> canvas_;
};
