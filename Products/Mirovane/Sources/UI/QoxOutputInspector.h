#pragma once

#include <boost/container/small_vector.hpp>

#include <QStackedWidget>

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"
#include "Model/QoxOutputGroup.h"

class QoxOutputManager;
class Ui_QoxMainWindow;

// The page of the output inspector: fills the resolution, frequency, span and
// arrangement boxes of the form from the observed group and refreshes them
// whenever the group's display settings change. Its boxes' edits are the
// controller's (QoxOutputInspectorController).
class QoxOutputInspector : public QStackedWidget, public T_CallbackObserver<QoxOutputInspector> {
public:
    using Rows = boost::container::small_vector<int, 64>;
    using FrequencyRows = boost::container::small_vector<int, 32>;

    explicit QoxOutputInspector(QWidget* parent = nullptr);

    void Init(Ui_QoxMainWindow* form, QoxOutputManager* manager);

    // The size of the first list entry shown in the row; the outputs stay
    // as they are when the row shows none.
    void GetComboBoxResolution(int row, int& width, int& height) const;

    void UpdateGroupDisplaySettings(Observable& observable, ObservableData* data);
    void UpdateOutputManagementSettings(Observable& observable, ObservableData* data);
    void updateGroupResolution(const QoxOutputGroup& group);
    void UpdateFrequencyComboBox(const OutputGroupDisplayInfo& info, bool prefer60Hz);
    void UpdateDimensionList(Qoxuid groupId, int count);

    // The list entry behind a row of the frequency box; false for none.
    bool GetFrequencyRowEntry(int row, QoxResolution& entry, int& index) const;
    void SetCurrentResolution(int width, int height)
    {
        currentWidth_ = width;
        currentHeight_ = height;
    }
    int GetCurrentWidth() const { return currentWidth_; }
    int GetCurrentHeight() const { return currentHeight_; }
    const OutputGroupDisplayInfo::Resolutions& GetResolutions() const { return resolutions_; }

private:
    void fillResolutionBox(const OutputGroupDisplayInfo& info);
    void updateVisibility(const QoxOutputGroup* group);
    void updateCustomSize(const OutputGroupDisplayInfo& info);
    void updateSpan(const QoxOutputGroup* group, Qoxuid groupId);
    void updateResolutionStates(const OutputGroupDisplayInfo& info);

    OutputGroupDisplayInfo::Resolutions resolutions_;
    // The row of the resolution box for each entry of the list.
    Rows resolutionRows_;
    int currentWidth_ = -1;
    int currentHeight_ = -1;
    // The list entry for each row of the frequency box.
    FrequencyRows frequencyRows_;
    Ui_QoxMainWindow* form_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
};
