#include "UIBase/Widgets/CuePlayerWidgetManager.h"

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Application/EngineAdapter.h"
#include "Engine/CueList/CueListService.h"
#include "Model/CueAction.h"
#include "Model/CueObservableData.h"
#include "UI/XevApplication.h"
#include "UIBase/Widgets/XevCueControl.h"
#include "UIBase/Widgets/XevCuePlayerViewer.h"
#include "UIBase/Widgets/XevCuePropertiesPanel.h"

CuePlayerWidgetManager::CuePlayerWidgetManager(wxWindow* parent, CueCellSelector* frame)
    : controller_(EngineAdapter::Instance()->GetCuePlayer())
    , parent_(parent)
{
    ReloadCueLists();
    if (set_.GetActiveCueList() == nullptr) {
        set_.AddCueList(CueList(set_.NextCueListName()));
    }
    propertiesPanel_ = new XevCuePropertiesPanel(parent, 10000, wxDefaultPosition, wxSize(272, 180),
                                                 wxTAB_TRAVERSAL); // owned by the window tree
    cueControl_ = new XevCueControl(parent, 12000, wxDefaultPosition, wxSize(400, 300), wxTAB_TRAVERSAL);
    cueControl_->SetMinSize(wxSize(32, 32));
    viewerPanel_ = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxBORDER_NONE, "panel");
    viewerPanel_->SetScrollbar(wxHORIZONTAL, 0, 8, 80);
    viewerPanel_->SetMinSize(wxSize(80, 80));
    auto* box = new wxBoxSizer(wxHORIZONTAL); // owned by the viewer panel
    viewerPanel_->SetSizer(box);
    viewer_ = new XevCuePlayerViewer(&set_); // a child window once created: owned by the viewer panel
    viewer_->Create(viewerPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "XevCuePlayerViewer");
    viewer_->SetMinSize(wxSize(118, 118));
    viewer_->BindScrollEvents(viewerPanel_, frame);
    viewer_->Show();
    box->Add(viewer_, 1, wxEXPAND);
    box->Fit(viewerPanel_);
    for (wxWindow* window : {static_cast<wxWindow*>(propertiesPanel_), static_cast<wxWindow*>(cueControl_),
                             static_cast<wxWindow*>(viewerPanel_), static_cast<wxWindow*>(viewer_)}) {
        window->SetBackgroundColour(XevApplication::GetBackgroundColour());
    }
    sizer_ = new wxGridBagSizer(0, 0); // handed to the frame's sizer
    sizer_->Add(cueControl_, wxGBPosition(0, 0), wxDefaultSpan, wxEXPAND);
    sizer_->Add(viewerPanel_, wxGBPosition(1, 0), wxDefaultSpan, wxEXPAND);
    sizer_->Add(propertiesPanel_, wxGBPosition(0, 1), wxGBSpan(2, 1), wxALIGN_CENTER);
    sizer_->AddGrowableCol(0);

    viewer_->AddObserver(this);
    viewer_->AddObserver(propertiesPanel_);
    cueControl_->AddObserver(this);
    cueControl_->AddObserver(propertiesPanel_);
    cueControl_->AddObserver(viewer_);
    propertiesPanel_->AddObserver(this);
    propertiesPanel_->AddObserver(cueControl_);
    AddObserver(propertiesPanel_);
    AddObserver(cueControl_);
    AddObserver(viewer_);

    NotifySet();
    controller_.AddObserver(this);
    if (CueList* active = set_.GetActiveCueList()) {
        SetChanged();
        NotifyObservers(active);
    }
    controller_.ObserveSwitchVariable();
}

CuePlayerWidgetManager::~CuePlayerWidgetManager()
{
    SaveCueLists();
    RemoveObserver(viewer_);
    RemoveObserver(cueControl_);
    RemoveObserver(propertiesPanel_);
    propertiesPanel_->RemoveObserver(cueControl_);
    propertiesPanel_->RemoveObserver(this);
    cueControl_->RemoveObserver(viewer_);
    cueControl_->RemoveObserver(propertiesPanel_);
    cueControl_->RemoveObserver(this);
    viewer_->RemoveObserver(propertiesPanel_);
    viewer_->RemoveObserver(this);
    controller_.StopObservingSwitchVariable();
    controller_.RemoveObserver(this);
}

void CuePlayerWidgetManager::ReloadCueLists()
{
    set_.Reset(false);
    CueListService::Load(set_);
    NotifySet();
}

void CuePlayerWidgetManager::SaveCueLists()
{
    CueListService::Save(set_);
}

void CuePlayerWidgetManager::NotifySet()
{
    SetChanged();
    NotifyObservers(&set_);
}

void CuePlayerWidgetManager::NotifyAction(int32_t code)
{
    CueAction action;
    action.code = code;
    SetChanged();
    NotifyObservers(&action);
}

void CuePlayerWidgetManager::LoadActive()
{
    if (CueList* active = set_.GetActiveCueList()) {
        controller_.LoadCueList(*active);
    }
}

void CuePlayerWidgetManager::Switch()
{
    NotifySet();
    parent_->Refresh(true);
    if (CueList* active = set_.GetActiveCueList()) {
        controller_.LoadCueListStopped(*active);
    }
}

void CuePlayerWidgetManager::AddCueList(const CueList& list)
{
    if (!set_.AddCueList(list)) {
        return;
    }
    set_.SetActiveCueListIndex(static_cast<uint64_t>(set_.GetCueListCount() - 1));
    Switch();
}

void CuePlayerWidgetManager::RefreshViewer()
{
    viewer_->Refresh(false);
}

void CuePlayerWidgetManager::RefreshCueControl()
{
    cueControl_->Refresh(true);
}

void CuePlayerWidgetManager::Play()
{
    controller_.Play();
}

void CuePlayerWidgetManager::ClearShow()
{
    set_.Reset(true);
    set_.SetActiveCueListIndex(0);
    NotifySet();
    if (CueList* active = set_.GetActiveCueList()) {
        controller_.LoadCueListStopped(*active);
    }
    RefreshCueControl();
}

Cue CuePlayerWidgetManager::MakeCue(int16_t cellIndex, int16_t patchIndex)
{
    const int32_t filter = cueControl_->GetFilter();
    return Cue(L"", set_.AllocateCueId(), cellIndex, patchIndex, CueSyncMode::kFollow, filter >= 4 && filter <= 7);
}

void CuePlayerWidgetManager::Update(Observable*, ObservableData* data)
{
    if (data == nullptr) {
        return;
    }
    CueList* active = set_.GetActiveCueList();
    if (auto* shown = dynamic_cast<CueObservableData*>(data)) {
        if (active != nullptr && active->ReplaceCue(shown->cue)) {
            controller_.LoadCueList(*active);
        }
    } else if (auto* properties = dynamic_cast<CueList*>(data)) {
        if (active == nullptr) {
            return;
        }
        active->SetName(properties->GetName());
        active->SetLooping(properties->IsLooping());
        active->SetTimecodeOffset(properties->GetTimecodeOffset());
        controller_.LoadCueList(*active);
    } else if (auto* action = dynamic_cast<CueAction*>(data)) {
        Carry(*action);
    } else {
        return;
    }
    SaveCueLists();
}

void CuePlayerWidgetManager::Carry(const CueAction& action)
{
    CueList* active = set_.GetActiveCueList();
    switch (action.code) {
    case CueAction::kAddCue: {
        if (active == nullptr) {
            return;
        }
        const Cue cue = MakeCue(-1, -1);
        const int32_t lowest = viewer_->GetLowestSelectedIndex();
        if (lowest >= 0) {
            active->InsertCue(lowest, cue);
            viewer_->RemapSelection();
            LoadActive();
            NotifyAction(CueAction::kCueInserted);
        } else {
            active->AppendCue(cue);
            LoadActive();
            NotifyAction(CueAction::kCueAppended);
        }
        break;
    }
    case CueAction::kDuplicateCues: {
        if (active == nullptr) {
            return;
        }
        for (int32_t id : action.ids) {
            const int32_t index = active->FindCueIndex(id);
            if (index < 0) {
                continue;
            }
            Cue copy = active->GetCue(index);
            copy.SetId(set_.AllocateCueId());
            active->AppendCue(copy);
        }
        viewer_->SelectLast(static_cast<int32_t>(action.ids.size()));
        viewer_->RemapSelection();
        LoadActive();
        NotifyAction(CueAction::kCueInserted);
        NotifyAction(CueAction::kCueAppended);
        break;
    }
    case CueAction::kAddCueList:
        AddCueList(CueList(set_.NextCueListName()));
        break;
    case CueAction::kDuplicateCueList: {
        if (active == nullptr) {
            return;
        }
        CueList copy = *active;
        for (int n = 1;; ++n) {
            const std::wstring name = active->GetName() + L" (" + std::to_wstring(n) + L")";
            if (set_.FindCueList(name) == -1) {
                copy.SetName(name);
                break;
            }
        }
        AddCueList(copy);
        break;
    }
    case CueAction::kSwitchToCueList:
        if (action.value >= 0) {
            set_.SetActiveCueListIndex(static_cast<uint64_t>(action.value));
        }
        Switch();
        break;
    case CueAction::kDeleteCueList: {
        if (!set_.RemoveCueList(action.value)) {
            return;
        }
        if (action.value >= 1) {
            set_.SetActiveCueListIndex(static_cast<uint64_t>(action.value - 1));
        }
        // Another list's removal may leave the index past the end.
        if (set_.GetActiveCueListIndex() >= static_cast<uint64_t>(set_.GetCueListCount())) {
            set_.SetActiveCueListIndex(static_cast<uint64_t>(set_.GetCueListCount() - 1));
        }
        Switch();
        break;
    }
    case CueAction::kClearCueList:
        if (set_.ClearCueList(action.value)) {
            Switch();
        }
        break;
    case CueAction::kAddCueForCell: {
        if (active == nullptr || viewer_->GetLowestSelectedIndex() >= 0) {
            return;
        }
        Cue cue = MakeCue(action.cell_index, action.patch_index);
        if (cue.GetDefaultDuration() != -1) {
            cue.SetDuration(cue.GetDefaultDuration());
        }
        active->AppendCue(cue);
        LoadActive();
        NotifyAction(CueAction::kCueAppended);
        break;
    }
    case CueAction::kShowCueNames:
        set_.SetDisplayNames(action.flag);
        break;
    case CueAction::kMoveCuesToList: {
        CueList* target = set_.GetCueList(action.value);
        if (active == nullptr || target == nullptr || target == active) {
            return;
        }
        for (int32_t id : action.ids) {
            const int32_t index = active->FindCueIndex(id);
            if (index < 0) {
                continue;
            }
            Cue copy = active->GetCue(index);
            copy.SetId(set_.AllocateCueId());
            target->AppendCue(copy);
        }
        controller_.LoadCueList(*target);
        NotifyAction(CueAction::kDeleteSelectedCues);
        break;
    }
    default:
        break;
    }
}
