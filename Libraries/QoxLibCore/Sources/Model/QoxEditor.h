#pragma once

#include <array>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Framework/Observable.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/DisplaySettings.h"
#include "Math/ZelVector.h"
#include "Model/IDService.h"
#include "Model/QoxCoordinateConvertor.h"
#include "Model/QoxOutput.h"

class QoxOutputManager;

// A rectangle of an editing view, in the view's identity space.
struct SRubberBand {
    bool active = false;
    Zel::Vector2D<float> centre{0.0f, 0.0f};
    Zel::Vector2D<float> halfSize{1.0f, 1.0f};
    float angle = 0.0f;
    Zel::Vector2D<float> pivot{0.0f, 0.0f};
    float spareValue = 0.0f;
    int32_t spareId = -1;
};

// The model side of one editing view: the view the renderer draws into, its
// zoom and pan, the rubber band and the selection box with its handles.
class QoxEditor : public T_CallbackObserver<QoxEditor> {
public:
    using Handles = std::array<Zel::Vector2D<float>, 8>;

    class RubberBandNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            SRubberBand band;
            uint32_t kind = 0;
        };
    };
    class EditorSpaceNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            explicit Data(const QoxEditorSpaceSettings& s) : settings(s) {}
            const QoxEditorSpaceSettings& settings;
        };
    };

    QoxEditor(const boost::intrusive_ptr<GPU::DisplaySettings>& displaySettings, QoxOutputManager* manager);
    ~QoxEditor() override;
    QoxEditor(const QoxEditor&) = delete;
    QoxEditor& operator=(const QoxEditor&) = delete;

    virtual void Destroy();

    // The view becomes a clone of the output, listed in the display settings.
    void RegisterView(const GPU::DisplaySettingsOutput& view);
    void UnRegisterView();
    void ResizeView(unsigned width, unsigned height);
    const GPU::DisplaySettingsOutputPtr& GetView() const { return view_; }

    void SetEditorSpaceSettings(const QoxEditorSpaceSettings& settings, bool force);
    const QoxEditorSpaceSettings& GetEditorSpaceSettings() const { return spaceSettings_; }
    void SetRubberBand(const SRubberBand& band);
    const SRubberBand& GetRubberBand() const { return rubberBand_; }
    void SetSelectionAABB(const SRubberBand& box, bool notify);
    const SRubberBand& GetSelectionAABB() const { return selectionBox_; }
    const Handles& GetSelectionHandles() const { return handles_; }

    Qoxuid GetEditorId() const { return editorId_; }
    QoxOutput::DisplaySettingsNotifier& GetViewNotifier() { return viewNotifier_; }
    RubberBandNotifier& GetRubberBandNotifier() { return rubberBandNotifier_; }
    EditorSpaceNotifier& GetEditorSpaceNotifier() { return spaceNotifier_; }

protected:
    virtual void recalcMultiSelAABBBoxCornerBoxes(const SRubberBand& box) = 0;
    virtual void OutputGroupIsRemoved(Qoxuid id) = 0;
    // The handles of an unrotated box: corners from the left bottom one
    // anticlockwise, each followed by the middle of the next edge.
    void setHandles(const std::array<Zel::Vector2D<float>, 4>& corners);
    static std::array<Zel::Vector2D<float>, 4> cornersOf(const SRubberBand& box);
    // References on groups and surfaces: taken (null passes) and dropped.
    template <typename T>
    static T* Hold(T* object)
    {
        if (object != nullptr) {
            object->AddRef();
        }
        return object;
    }
    template <typename T>
    static void Drop(T*& held)
    {
        if (held != nullptr) {
            held->Release();
            held = nullptr;
        }
    }

    QoxOutputManager* manager_;
    Handles handles_{};

private:
    void GroupManagementChanged(Observable& observable, ObservableData* data);

    GPU::DisplaySettingsOutputPtr view_;
    boost::intrusive_ptr<GPU::DisplaySettings> displaySettings_;
    Qoxuid editorId_;
    QoxEditorSpaceSettings spaceSettings_;
    SRubberBand rubberBand_;
    SRubberBand selectionBox_;
    QoxOutput::DisplaySettingsNotifier viewNotifier_;
    RubberBandNotifier rubberBandNotifier_;
    EditorSpaceNotifier spaceNotifier_;
};
