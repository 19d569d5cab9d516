#pragma once

#include "Model/QoxEditor.h"

class QoxOutputGroup;
class QoxVirtualScreenSampling;

class SamplingEditorNotifier : public Observable {
public:
    enum : uint8_t { kCurrentChanged = 0, kShowAll = 1 };
    class Data : public ObservableData {
    public:
        uint8_t kind = kCurrentChanged;
        Qoxuid groupId;
        Qoxuid samplingId;
        Qoxuid outputId;
        bool showAll = false;
    };
};

// The surfaces' sampling side on the canvas. The surface shown before stays
// alive for a while after the selection moves on, so the engine can still
// finish drawing it.
class QoxSamplingEditor final : public QoxEditor {
public:
    static constexpr int32_t kKeepPrevious = 35;

    using QoxEditor::QoxEditor;
    ~QoxSamplingEditor() override;

    void Destroy() override;

    void SetCurrentVirtualScreenSampling(Qoxuid groupId, Qoxuid surfaceId);
    void Trigger();
    Zel::Vector2D<float> GetPixelDimensions() const;

    QoxVirtualScreenSampling* GetCurrentVirtualScreenSampling() const { return surface_; }
    QoxOutputGroup* GetCurrentVirtualScreenSamplingGroup() const { return group_; }
    Qoxuid GetCurrentVirtualScreenSamplingId() const;
    Qoxuid GetCurrentVirtualScreenSamplingGroupId() const;
    Qoxuid GetCurrentVirtualScreenOutputId() const;
    Qoxuid GetPrevVirtualScreenSamplingId() const;
    QoxVirtualScreenSampling* GetPrevVirtualScreenSampling() const { return previousSurface_; }

    bool IsCropModeEnabled() const { return cropMode_; }
    void SetCropMode(bool on);
    void ShowAllVirtualScreens(bool show);

    SamplingEditorNotifier& GetSamplingEditorNotifier() { return notifier_; }

protected:
    void recalcMultiSelAABBBoxCornerBoxes(const SRubberBand& box) override { setHandles(cornersOf(box)); }
    void OutputGroupIsRemoved(Qoxuid) override {}

private:
    void notify(uint8_t kind, bool showAll);
    void dropPrevious();
    void regenerateZones(QoxOutputGroup* group);

    QoxOutputGroup* group_ = nullptr;
    // Referenced like the previous one: a surface destroyed while shown must
    // not leave this pointing at freed memory.
    QoxVirtualScreenSampling* surface_ = nullptr;
    QoxOutputGroup* previousGroup_ = nullptr;
    QoxVirtualScreenSampling* previousSurface_ = nullptr;
    int32_t countdown_ = 0;
    bool cropMode_ = true;
    SamplingEditorNotifier notifier_;
};
