#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Framework/Observable.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "QoxRenderZoneInfo.h"

class QoxOutputManager;
class QoxOutputGroup;
class QoxVirtualScreenSampling;
struct SQoxVirtualScreenSamplingRenderZoneInfo;

// The picture the media server renders for the mapping: its resolution and,
// for every shown surface, the part of the render that surface samples.
class QoxCanvas {
public:
    class CanvasNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            uint32_t kind = 0;
            Zel::Vector2D<int32_t> groupCanvasResolution;
            Zel::Vector2D<int32_t> canvasResolution;
            Qoxuid samplingId;
        };
    };
    enum : uint32_t { kResolutionChanged = 0, kZonesRegenerated = 1, kZoneNameChanged = 2 };

    explicit QoxCanvas(QoxOutputManager& manager);
    QoxCanvas(const QoxCanvas&) = delete;
    QoxCanvas& operator=(const QoxCanvas&) = delete;
    ~QoxCanvas();

    // Rebuilds the zones of every group; group (or null) names the group
    // whose canvas resolution becomes the group canvas resolution.
    void RegenerateCanvasZones(QoxOutputGroup* group, bool notify);
    void VirtualScreenNameChanged(Qoxuid samplingId, const std::string& name);

    const std::vector<QOX_IPC_DATA::RenderZoneInfo>& GetZones() const { return zones_; }
    Zel::Vector2D<int> GetCanvasResolution() const { return canvasResolution_; }
    Zel::Vector2D<int> GetGroupCanvasResolution() const { return groupCanvasResolution_; }
    Zel::Vector2D<float> GetAspectRatio() const { return aspectRatio_; }
    int32_t GetZoneRevision() const { return zoneRevision_; }
    CanvasNotifier& GetNotifier() { return notifier_; }

    // Steps of the regeneration.
    void setCanvasResolution(Zel::Vector2D<int> canvasResolution, Zel::Vector2D<int> groupCanvasResolution,
                             bool force);
    void calcCurrentAspectRatio(Zel::Vector2D<int> resolution);
    void getMaximumCanvasResolution(Zel::Vector2D<int>& out) const;
    // The size at which the source is rendered so that the sampled area has
    // as many pixels as the surface shows; limited to the group canvas.
    Zel::Vector2D<int> calculateRenderSourceSize(const QoxVirtualScreenSampling& sampling,
                                                 Zel::Vector2D<int> outputPixels, Zel::Vector2D<int> groupCanvas,
                                                 Zel::Vector2D<int> current) const;
    static void calculateCropZoneInfo(const QoxVirtualScreenSampling& sampling,
                                      SQoxVirtualScreenSamplingRenderZoneInfo& record);
    static void fillIpcRenderZoneInfo(const QoxVirtualScreenSampling& sampling,
                                      const SQoxVirtualScreenSamplingRenderZoneInfo& record, bool edited,
                                      QOX_IPC_DATA::RenderZoneInfo& out);

private:
    void send(uint32_t kind, Qoxuid samplingId = Qoxuid());
    void regenerateZone(QoxVirtualScreenSampling& sampling, Zel::Vector2D<int> groupCanvas, bool edited);

    int32_t zoneRevision_ = 0;
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones_;
    Zel::Vector2D<int> canvasResolution_{800, 600};
    Zel::Vector2D<int> groupCanvasResolution_{800, 600};
    Zel::Vector2D<float> aspectRatio_{0.0f, 0.0f};
    QoxOutputManager* manager_;
    CanvasNotifier notifier_;
};
