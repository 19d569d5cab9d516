/*
 * Keeps one editing view's state and tells observers when it changes. The registered view is
 * shared with the display settings list, so a resize alters the listed output as well. Group
 * removals arrive from the manager and are passed to the derived editor, which also decides what a
 * new selection box does to the handles. Destroy ends both links, and the view has to leave the
 * list while the display settings are still held.
 */
#include "Model/QoxEditor.h"

#include <algorithm>

#include "Model/QoxOutputManager.h"

QoxEditor::QoxEditor(const boost::intrusive_ptr<GPU::DisplaySettings>& displaySettings, QoxOutputManager* manager)
    : manager_(manager), displaySettings_(displaySettings), editorId_(IDService::Instance().GenerateNewID())
{
    if (manager_ != nullptr) {
        RegisterCallback(manager_->GetGroupManagementNotifier(), &QoxEditor::GroupManagementChanged);
    }
}

QoxEditor::~QoxEditor()
{
    // A virtual call from here could not reach a derived class, so a derived Destroy has to be run
    // by the derived destructor.
    QoxEditor::Destroy();
}

void QoxEditor::Destroy()
{
    if (manager_ != nullptr) {
        UnregisterCallback(manager_->GetGroupManagementNotifier());
    }
    // A null manager makes a repeated Destroy skip the unregistering; derived destructors cause
    // such a repeat.
    manager_ = nullptr;
    UnRegisterView();
    view_.reset();
    displaySettings_.reset();
}

void QoxEditor::RegisterView(const GPU::DisplaySettingsOutput& view)
{
    if (view_) {
        UnRegisterView();
    }
    view_ = view.clone();
    if (displaySettings_) {
        displaySettings_->outputs_.push_back(view_);
    }
}

void QoxEditor::UnRegisterView()
{
    if (!view_ || !displaySettings_) {
        return;
    }
    view_->enabled_ = false;
    auto& outputs = displaySettings_->outputs_;
    outputs.erase(std::remove(outputs.begin(), outputs.end(), view_), outputs.end());
    view_.reset();
}

void QoxEditor::ResizeView(unsigned width, unsigned height)
{
    if (!view_ || !displaySettings_) {
        return;
    }
    view_->width_ = static_cast<int32_t>(width);
    view_->height_ = static_cast<int32_t>(height);
    QoxOutput::DisplaySettingsNotifier::Data data;
    data.kind = QoxOutput::DisplaySettingsNotifier::Resolution;
    data.outputId = editorId_;
    data.displaySettingsOutput = view_;
    viewNotifier_.NotifyObservers(&data);
}

void QoxEditor::SetEditorSpaceSettings(const QoxEditorSpaceSettings& settings, bool force)
{
    if (!force && settings == spaceSettings_) {
        return;
    }
    spaceSettings_ = settings;
    // Data refers to spaceSettings_ rather than copying it, so an observer that needs these values
    // later must copy them.
    EditorSpaceNotifier::Data data(spaceSettings_);
    spaceNotifier_.NotifyObservers(&data);
}

void QoxEditor::SetRubberBand(const SRubberBand& band)
{
    const bool wasActive = rubberBand_.active;
    rubberBand_ = band;
    // The change from active to inactive is still sent, so observers learn that the band has gone.
    if (!band.active && !wasActive) {
        return;
    }
    RubberBandNotifier::Data data;
    data.band = rubberBand_;
    data.kind = 0;
    rubberBandNotifier_.NotifyObservers(&data);
}

void QoxEditor::SetSelectionAABB(const SRubberBand& box, bool notify)
{
    const bool wasActive = selectionBox_.active;
    selectionBox_ = box;
    if (!box.active && !wasActive) {
        return;
    }
    recalcMultiSelAABBBoxCornerBoxes(selectionBox_);
    if (notify) {
        RubberBandNotifier::Data data;
        data.band = selectionBox_;
        data.kind = 1;
        rubberBandNotifier_.NotifyObservers(&data);
    }
}

std::array<Zel::Vector2D<float>, 4> QoxEditor::cornersOf(const SRubberBand& box)
{
    const Zel::Vector2D<float> c = box.centre;
    const Zel::Vector2D<float> h = box.halfSize;
    return {{{c.x - h.x, c.y - h.y}, {c.x + h.x, c.y - h.y}, {c.x + h.x, c.y + h.y}, {c.x - h.x, c.y + h.y}}};
}

void QoxEditor::setHandles(const std::array<Zel::Vector2D<float>, 4>& corners)
{
    for (size_t i = 0; i < 4; ++i) {
        const Zel::Vector2D<float>& a = corners[i];
        const Zel::Vector2D<float>& b = corners[(i + 1) % 4];
        // Corners take the even slots and edge middles the odd ones; the modulo closes the
        // outline. For corners (-1,-1), (1,-1), (1,1), (-1,1), slot 1 is (0,-1) and slot 7 is
        // (-1,0).
        handles_[i * 2] = a;
        handles_[i * 2 + 1] = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    }
}

void QoxEditor::GroupManagementChanged(Observable&, ObservableData* data)
{
    const auto* record = static_cast<const QoxOutputManager::GroupManagementNotifier::Data*>(data);
    if (record->kind == QoxOutputManager::kGroupRemoved) {
        OutputGroupIsRemoved(record->groupId);
    }
}
