/*
 * Edits the render layers' presets and addresses directly in the engine, without a working copy
 * that could be cancelled. RefreshLists turns the engine's layers and the service's zones into
 * list rows, menu items and lookup maps, and the handlers go back through those maps from a row or
 * menu id to a layer. An edit changes the layer, has the service assign addresses, then saves. The
 * service's notification returns through OnServiceChanged and rebuilds the lists, so a row number
 * taken before an edit may mean another preset after it. Init must have succeeded before Update,
 * since the refresh uses the controls and menus set up there.
 */
#include "UI/ZelOutputEditionDialog.h"

#include <mutex>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Log/ZelLog.h"
#include "Model/RenderLayerManagerService.h"
#include "Model/RenderLayers/RenderLayerEngine.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "UI/XevApplication.h"
#include "UI/XevMessageBoxService.h"
#include "UIBase/LayoutEvents.h"

wxIMPLEMENT_DYNAMIC_CLASS(ZelOutputEditionDialog, FixedDPIFontDialog);

namespace {

using Service = RenderLayerManagerService;

// The three fixed layers. IsEditable turns them down, which keeps them from being renamed, deleted
// or given other members here.
bool IsReserved(const RenderLayer& layer)
{
    const uint32_t id = layer.GetId();
    return id == RenderLayer::kAllOutputsId || id == RenderLayer::kQuorlNetId || id == RenderLayer::kStrandelId;
}

// "All Outputs" and the LED-mapping output are groups of zones too, though
// fixed ones.
bool IsPreset(const RenderLayer& layer)
{
    // The Quorl-Net id is not named here, so that layer counts as a preset only if IsGroup says
    // so.
    return layer.IsGroup() || layer.GetId() == RenderLayer::kAllOutputsId ||
           layer.GetId() == RenderLayer::kStrandelId;
}

// The all-outputs layer passes IsPreset but fails here: it is listed and can be duplicated, yet
// not changed.
bool IsEditable(const RenderLayer& layer)
{
    return IsPreset(layer) && !IsReserved(layer);
}

const wchar_t* FixedRowLabel(int32_t address)
{
    switch (address) {
    case Service::kAllOutputsIndex: return L"All Outputs";
    case Service::kStrandelIndex: return L"Strandel";
    case Service::kQuorlNetIndex: return L"Quorl-Net";
    default: return L"(reserved)";
    }
}

bool HasButton(int32_t address)
{
    // Surfaces and groups are tested as one span, which takes the two ranges to be adjacent; an
    // address between them would get a button too.
    return address >= Service::kFirstSurfaceIndex && address <= Service::kLastGroupIndex;
}

std::wstring VersionTitle()
{
    // Without an application object the message boxes simply get an empty title.
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? application->GetVersionTitle(true) : std::wstring();
}

} // namespace

// The controls need not exist yet: command events travel up from a child window to its parents, so
// binding by id on the dialog is enough.
ZelOutputEditionDialog::ZelOutputEditionDialog()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_CHOICE, &ZelOutputEditionDialog::OnPresetChosen, this, XRCID("ID_OUTPUT_PRESET_LIST"));
    Bind(wxEVT_BUTTON, &ZelOutputEditionDialog::OnNewPreset, this, XRCID("ID_NEW_OUTPUT_PRESET"));
    Bind(wxEVT_BUTTON, &ZelOutputEditionDialog::OnDuplicatePreset, this, XRCID("ID_DUPLICATE_OUTPUT_PRESET"));
    Bind(wxEVT_BUTTON, &ZelOutputEditionDialog::OnDeletePreset, this, XRCID("ID_DELETE_OUTPUT_PRESET"));
    Bind(wxEVT_BUTTON, &ZelOutputEditionDialog::OnRenamePreset, this, XRCID("ID_RENAME_OUTPUT_PRESET"));
    Bind(wxEVT_CHECKLISTBOX, &ZelOutputEditionDialog::OnSurfaceToggled, this, XRCID("ID_SURFACE_LIST"));
}

ZelOutputEditionDialog::~ZelOutputEditionDialog()
{
    // The service is asked for again instead of being remembered, because it may be gone by now;
    // then there is nothing to unregister from.
    if (observerRegistered_) {
        if (RenderLayerManagerService* service = Service::Existing()) {
            UnregisterCallback(service);
        }
    }
    // The buttons are child windows, destroyed by the base class's destructor after this body, so
    // the pointers still hold here.
    for (wxButton* button : rowButtons_) {
        button->Unbind(wxEVT_BUTTON, &ZelOutputEditionDialog::OnAddressButton, this);
    }
}

RenderLayerManagerService* ZelOutputEditionDialog::TheService()
{
    return Service::Existing();
}

RenderLayerManager* ZelOutputEditionDialog::Manager()
{
    const RenderLayerManagerService* service = TheService();
    return service != nullptr ? service->GetManager() : nullptr;
}

RenderLayerEngine* ZelOutputEditionDialog::Engine()
{
    // The engine is handed out by reference from the manager, so this pointer is good only as long
    // as the manager is. Null means that the service or the manager is missing.
    RenderLayerManager* manager = Manager();
    return manager != nullptr ? &manager->GetEngine() : nullptr;
}

bool ZelOutputEditionDialog::Init()
{
    // Menus shown with PopupMenu stay the caller's property, hence the owning pointers.
    // RefreshLists uses both without a null test.
    surfaceMenu_ = std::make_unique<wxMenu>();
    presetMenu_ = std::make_unique<wxMenu>();

    // XRCCTRL looks up a child by its resource name and gives null when there is none, so one test
    // after the last lookup covers them all.
    notebook_ = XRCCTRL(*this, "ID_OUTPUT_NOTEBOOK", wxNotebook);
    presetList_ = XRCCTRL(*this, "ID_OUTPUT_PRESET_LIST", wxChoice);
    newButton_ = XRCCTRL(*this, "ID_NEW_OUTPUT_PRESET", wxButton);
    duplicateButton_ = XRCCTRL(*this, "ID_DUPLICATE_OUTPUT_PRESET", wxButton);
    renameButton_ = XRCCTRL(*this, "ID_RENAME_OUTPUT_PRESET", wxButton);
    deleteButton_ = XRCCTRL(*this, "ID_DELETE_OUTPUT_PRESET", wxButton);
    surfaceList_ = XRCCTRL(*this, "ID_SURFACE_LIST", wxCheckListBox);
    addressList_ = XRCCTRL(*this, "ID_OUTPUT_ADDRESS_LIST", wxScrolledWindow);
    addressPanel_ = XRCCTRL(*this, "ID_ADDRESS_PANEL", wxPanel);
    if (notebook_ == nullptr || presetList_ == nullptr || newButton_ == nullptr || duplicateButton_ == nullptr ||
        renameButton_ == nullptr || deleteButton_ == nullptr || surfaceList_ == nullptr || addressList_ == nullptr ||
        addressPanel_ == nullptr) {
        ZEL_LOG_ERROR("The output dialog's layout lacks a control");
        return false;
    }
    const XevApplication* application = XevApplication::GetInstance();
    if (application != nullptr && application->GetApplicationMode() == 1 && notebook_->GetPageCount() > 1) {
        // The simple mode plays on presets only: the addresses are not its
        // to change. The page stays the notebook's child.
        wxWindow* page = notebook_->GetPage(1);
        // RemovePage detaches the page without destroying it, so controls found on it stay valid
        // and the rows below can still be built.
        notebook_->RemovePage(1);
        page->Hide();
    }

    const int listWidth = addressList_->GetSize().GetWidth();
    // The panel holds all rows at once: 256 rows of 38 pixels make it 9728 pixels high, and the
    // scrolled window shows a part of it.
    addressPanel_->SetSize(listWidth - 24, kRowCount * kRowHeight);
    for (int32_t address = 0; address < kRowCount; ++address) {
        // Row 0 starts at 2, row 1 at 40 and row 255 at 9692. A button is 34 high, which leaves 4
        // pixels before the next row.
        const int y = 2 + kRowHeight * address;
        new wxStaticText(addressPanel_, wxID_ANY, wxString::Format(" %.3d ", address), wxPoint(2, y + 8),
                         wxSize(35, 22));
        if (HasButton(address)) {
            // The window id carries the address: RefreshLists reads it back to label the button
            // and OnAddressButton to learn which row was pressed. The panel owns the control; the
            // vector only points at it.
            auto* button = new wxButton(addressPanel_, address, "...", wxPoint(40, y), wxSize(listWidth - 80, 34));
            button->Bind(wxEVT_BUTTON, &ZelOutputEditionDialog::OnAddressButton, this);
            rowButtons_.push_back(button);
        } else {
            rowLabels_.push_back(new wxStaticText(addressPanel_, address, FixedRowLabel(address),
                                                  wxPoint(40, y + 8), wxSize(listWidth - 80, 22)));
        }
    }
    addressList_->SetVirtualSize(addressPanel_->GetSize());
    // A horizontal rate of 0 turns sideways scrolling off; vertically one step is 10 pixels.
    addressList_->SetScrollRate(0, 10);
    Layout();
    return true;
}

void ZelOutputEditionDialog::Update()
{
    FixedDPIFontDialog::Update();
    // Null until Init has looked up the controls, so an early call does the base class's part
    // only.
    if (presetList_ == nullptr) {
        return;
    }
    RefreshLists();
    // The flag keeps later calls from registering twice and tells the destructor whether there is
    // something to undo. Without a service it stays false, so the next Update tries again.
    if (!observerRegistered_) {
        if (RenderLayerManagerService* service = TheService()) {
            RegisterCallback(service, &ZelOutputEditionDialog::OnServiceChanged);
            observerRegistered_ = true;
        }
    }
    presetList_->SetSelection(0);
    // SetSelection raises no event, so the buttons and check marks must be brought in line by this
    // call.
    SelectPreset(0);
}

void ZelOutputEditionDialog::OnServiceChanged(Observable*, ObservableData*)
{
    // Read before the refresh, which clears the list. What is kept is the row number, not the
    // preset: a layer added or removed further up puts another preset in that row. With row 4 of
    // five selected, a deletion leaves rows 0 to 3, so the selection falls back to 0.
    const int selection = presetList_->GetSelection();
    RefreshLists();
    const int index =
        selection != wxNOT_FOUND && selection < static_cast<int>(presetList_->GetCount()) ? selection : 0;
    presetList_->SetSelection(index);
    SelectPreset(index);
}

// Restores neither the selection nor the check marks, so a caller must select a row and call
// SelectPreset afterwards.
void ZelOutputEditionDialog::RefreshLists()
{
    surfacesByAddress_.clear();
    presetsByAddress_.clear();
    const RenderLayerManagerService* service = TheService();
    const RenderLayerEngine* engine = Engine();
    // A map of its own, not a reference into the engine. Without an engine it is empty, and the
    // loops below leave the menus and the preset list blank.
    const RenderLayerEngine::LayerMap layers = engine != nullptr ? engine->GetLayers() : RenderLayerEngine::LayerMap{};
    // GetLayerForSurface is used here to find a layer's address, which comes back through its
    // second argument. A layer without one is given 0, a fixed row that has no button.
    const auto addressOf = [service](const RenderLayer* layer) {
        int32_t address = 0;
        if (service == nullptr || !service->GetLayerForSurface(layer, address)) {
            address = 0;
        }
        return address;
    };

    const XevApplication* application = XevApplication::GetInstance();
    // In the simple mode the menus and button labels are left alone, and both address maps stay
    // empty.
    if (application == nullptr || application->GetApplicationMode() != 1) {
        for (wxMenu* menu : {surfaceMenu_.get(), presetMenu_.get()}) {
            // Destroy takes the item out and deletes it, so position 0 holds the next one at each
            // turn.
            while (menu->GetMenuItemCount() > 0) {
                menu->Destroy(menu->FindItemByPosition(0));
            }
        }
        for (const auto& [id, layer] : layers) {
            const int32_t address = addressOf(layer.get());
            // The menus offer what can change places; the all-outputs address and those from
            // kStrandelIndex up are fixed.
            if (address == Service::kAllOutputsIndex || address >= Service::kStrandelIndex) {
                continue;
            }
            if (IsPreset(*layer)) {
                // The address doubles as the menu item's id, by which OnAddressMenu finds the
                // layer again.
                presetMenu_->Append(address, wxString(layer->GetName()));
                presetsByAddress_[address] = layer;
            } else {
                surfaceMenu_->Append(address, wxString(layer->GetName()));
                surfacesByAddress_[address] = layer;
            }
        }
        for (wxButton* button : rowButtons_) {
            const int32_t address = button->GetId();
            wxString label;
            if (const auto surface = surfacesByAddress_.find(address); surface != surfacesByAddress_.end()) {
                label = wxString(surface->second->GetName());
            } else if (const auto preset = presetsByAddress_.find(address); preset != presetsByAddress_.end()) {
                label = wxString(preset->second->GetName());
            }
            // An address without an output keeps the label it was made with.
            button->SetLabel(label.empty() ? wxString("...") : label);
        }
    }

    // The list and zones_ must be filled in step: SelectPreset and OnSurfaceToggled take row i to
    // be zones_[i], and would tick or edit the wrong surface otherwise.
    surfaceList_->Clear();
    zones_.clear();
    if (service != nullptr) {
        for (const auto& [id, zone] : service->GetZones()) {
            surfaceList_->Append(wxString(zone->GetName()));
            zones_.push_back(zone);
        }
    }

    presetList_->Clear();
    presetIndexToAddress_.clear();
    addressToPresetIndex_.clear();
    // Counts listed presets, not layers, so that it matches the list's rows. If the layers are a
    // surface, a preset at 200, another surface and a preset at 201, rows 0 and 1 map to 200 and
    // 201 and back. A choice control that sorts its items would break the pairing.
    int index = 0;
    for (const auto& [id, layer] : layers) {
        if (!IsPreset(*layer)) {
            continue;
        }
        const int32_t address = addressOf(layer.get());
        presetList_->Append(wxString(layer->GetName()));
        presetIndexToAddress_[index] = address;
        addressToPresetIndex_[address] = index;
        ++index;
    }
}

// Goes by address, so it returns whatever layer sits there now. An index without a row, such as
// wxNOT_FOUND, is not in the map and gives null, which lets handlers pass the raw selection.
RenderLayerRef ZelOutputEditionDialog::PresetLayer(int index) const
{
    const auto found = presetIndexToAddress_.find(index);
    const RenderLayerManager* manager = Manager();
    if (found == presetIndexToAddress_.end() || manager == nullptr) {
        return nullptr;
    }
    return manager->GetRenderLayer(found->second);
}

void ZelOutputEditionDialog::SelectPreset(int index)
{
    const RenderLayerRef layer = PresetLayer(index);
    // With no layer for that row, the buttons and check marks stay as they were.
    if (!layer) {
        return;
    }
    const bool editable = IsEditable(*layer);
    renameButton_->Enable(editable);
    deleteButton_->Enable(editable);
    surfaceList_->Enable(editable);
    // Creating and duplicating leave the selected preset untouched, so they depend on there being
    // surfaces to group and not on IsEditable.
    const bool surfaces = surfaceList_->GetCount() > 0;
    newButton_->Enable(surfaces);
    duplicateButton_->Enable(surfaces);
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        // Each row is set either way, which also clears the marks of the preset shown before.
        // Check raises no event, so this does not run OnSurfaceToggled.
        surfaceList_->Check(static_cast<unsigned int>(i), layer->HasZone(zones_[i]->GetId()));
    }
}

void ZelOutputEditionDialog::OnPresetChosen(wxCommandEvent&)
{
    SelectPreset(presetList_->GetSelection());
}

std::optional<std::wstring> ZelOutputEditionDialog::AskPresetName()
{
    const RenderLayerEngine* engine = Engine();
    for (;;) {
        // Without a prompt service the question counts as cancelled, which also ends the loop.
        XevMessageBoxService* prompts = XevMessageBoxService::Get();
        std::optional<std::wstring> name =
            prompts != nullptr ? prompts->AskText(L"Enter the name of the preset:", L"Preset name", L"")
                               : std::nullopt;
        if (!name) {
            return std::nullopt;
        }
        // Surfaces are compared as well as presets, and the match is exact, so names that differ
        // in case are distinct. In a rename the preset's own present name counts as used.
        bool used = false;
        if (engine != nullptr) {
            for (const auto& [id, layer] : engine->GetLayers()) {
                used = used || layer->GetName() == *name;
            }
        }
        if (!used) {
            return name;
        }
        XevMessageBoxService::ShowMessage(L"This name is already used.\nPlease input another name.", VersionTitle(),
                                          wxOK | wxICON_EXCLAMATION);
    }
}

RenderLayerRef ZelOutputEditionDialog::CreatePreset(const std::wstring& name)
{
    RenderLayerManagerService* service = TheService();
    RenderLayerEngine* engine = Engine();
    if (service == nullptr || engine == nullptr) {
        return nullptr;
    }
    const uint32_t id = service->NewGroupId();
    if (id == Service::kNoGroupId) {
        ZEL_LOG_ERROR("No render-layer id is free for the preset \"%ls\"", name.c_str());
        return nullptr;
    }
    // Named and measured before AddLayer, while the engine does not know the layer yet, so no lock
    // is needed here as it is in OnRenamePreset.
    RenderLayerRef layer = RenderLayer::Create(id);
    layer->SetName(name);
    layer->RecomputeBounds();
    engine->AddLayer(layer);
    // Gives the preset a free address and tells the observers, this dialog
    // among them.
    service->AssignRenderLayers(false);
    SaveOutputs();
    return layer;
}

// Accepts null, so the result of CreatePreset can be passed straight in. It goes from layer to
// address to row, because the rebuild may have moved the rows; the new preset is found once the
// notification has refreshed the map.
void ZelOutputEditionDialog::ChoosePreset(const RenderLayerRef& layer)
{
    int32_t address = 0;
    const RenderLayerManagerService* service = TheService();
    if (!layer || service == nullptr || !service->GetLayerForSurface(layer.get(), address)) {
        return;
    }
    if (const auto found = addressToPresetIndex_.find(address); found != addressToPresetIndex_.end()) {
        presetList_->SetSelection(found->second);
        SelectPreset(found->second);
    }
}

void ZelOutputEditionDialog::MembersChanged(const RenderLayerRef& layer)
{
    RenderLayerManagerService* service = TheService();
    RenderLayerEngine* engine = Engine();
    if (service == nullptr || engine == nullptr) {
        return;
    }
    {
        // Callers release the engine's mutex before they come here, as it is taken again. It is
        // also released before the calls below, so the notification and the list rebuild do not
        // run under it.
        std::lock_guard lock(engine->GetMutex());
        layer->RecomputeBounds();
    }
    // Put back under its own id: the engine's revision moves, so the render
    // engine takes the new members at its next frame.
    engine->AddLayer(layer);
    service->AssignRenderLayers(false);
    SaveOutputs();
}

// A failed save is reported but nothing is rolled back: the edit stays in the engine, and the next
// edit's save tries again.
void ZelOutputEditionDialog::SaveOutputs()
{
    const RenderLayerManagerService* service = TheService();
    if (service == nullptr) {
        return;
    }
    std::string failure;
    if (!service->Save(&failure)) {
        // Without it the user would take the edit for kept.
        XevMessageBoxService::ShowMessage(L"The outputs could not be saved to \"" + service->GetOutputsFile() +
                                              L"\":\n" + wxString::FromUTF8(failure).ToStdWstring(),
                                          VersionTitle(), wxOK | wxICON_ERROR);
    }
}

void ZelOutputEditionDialog::OnNewPreset(wxCommandEvent&)
{
    const std::optional<std::wstring> name = AskPresetName();
    if (name) {
        ChoosePreset(CreatePreset(*name));
    }
}

void ZelOutputEditionDialog::OnDuplicatePreset(wxCommandEvent&)
{
    const std::optional<std::wstring> name = AskPresetName();
    if (!name) {
        return;
    }
    // Looked up before CreatePreset, whose notification rebuilds the list; afterwards the same row
    // may stand for another preset.
    const RenderLayerRef source = PresetLayer(presetList_->GetSelection());
    RenderLayerEngine* engine = Engine();
    if (!source || engine == nullptr) {
        return;
    }
    const RenderLayerRef copy = CreatePreset(*name);
    if (!copy) {
        return;
    }
    {
        // The copy is already in the engine by now, hence the lock while its members change.
        std::lock_guard lock(engine->GetMutex());
        for (const RenderZoneRef& zone : source->GetZones()) {
            copy->AddZone(zone.get());
        }
    }
    // CreatePreset assigned and saved the copy before it had the source's zones, so both steps run
    // again with them.
    MembersChanged(copy);
    ChoosePreset(copy);
}

void ZelOutputEditionDialog::OnDeletePreset(wxCommandEvent&)
{
    const RenderLayerRef layer = PresetLayer(presetList_->GetSelection());
    RenderLayerManagerService* service = TheService();
    RenderLayerEngine* engine = Engine();
    // The fixed presets are refused here too, whatever sent the command.
    if (!layer || !IsEditable(*layer) || service == nullptr || engine == nullptr) {
        return;
    }
    engine->RemoveLayer(layer->GetId());
    service->AssignRenderLayers(false);
    SaveOutputs();
    // The refresh kept the old row number, which may now stand for a different preset; the first
    // one is selected instead.
    presetList_->SetSelection(0);
    SelectPreset(0);
}

void ZelOutputEditionDialog::OnRenamePreset(wxCommandEvent&)
{
    const int index = presetList_->GetSelection();
    const RenderLayerRef layer = PresetLayer(index);
    if (!layer || !IsEditable(*layer)) {
        return;
    }
    const std::optional<std::wstring> name = AskPresetName();
    // Fetched after the prompt has closed, since it may stay open for a long time.
    RenderLayerManagerService* service = TheService();
    RenderLayerEngine* engine = Engine();
    if (!name || service == nullptr || engine == nullptr) {
        return;
    }
    {
        std::lock_guard lock(engine->GetMutex());
        layer->SetName(*name);
    }
    service->AssignRenderLayers(false);
    SaveOutputs();
    RefreshLists();
    // The refresh emptied the list, so the selection is set anew. A rename does not touch the
    // layer's id, its key in the engine's map, so the preset keeps its row.
    presetList_->SetSelection(index);
    SelectPreset(index);
}

void ZelOutputEditionDialog::OnSurfaceToggled(wxCommandEvent& event)
{
    const int row = event.GetInt();
    const RenderLayerRef layer = PresetLayer(presetList_->GetSelection());
    RenderLayerEngine* engine = Engine();
    // The row comes from the event and indexes zones_, so both ends are tested; the unsigned casts
    // below rely on it.
    if (!layer || engine == nullptr || row < 0 || row >= static_cast<int>(zones_.size())) {
        return;
    }
    // The box has already flipped when the event arrives; SelectPreset sets it back from the
    // layer's real members.
    if (!IsEditable(*layer)) {
        // The fixed presets keep their members: show them again.
        SelectPreset(presetList_->GetSelection());
        return;
    }
    // A reference into zones_, which the notification caused by MembersChanged clears and refills,
    // so it must not be used after that call.
    const RenderZoneRef& zone = zones_[static_cast<std::size_t>(row)];
    {
        std::lock_guard lock(engine->GetMutex());
        if (surfaceList_->IsChecked(static_cast<unsigned int>(row))) {
            layer->AddZone(zone.get());
        } else {
            layer->RemoveZone(zone->GetId());
        }
    }
    MembersChanged(layer);
}

void ZelOutputEditionDialog::OnAddressButton(wxCommandEvent& event)
{
    // Kept in a member because the menu's event brings only the id of the chosen item, not the row
    // it was opened for.
    popupRow_ = event.GetId();
    // The row's range decides, not what sits there: surfaces trade places with surfaces and
    // presets with presets.
    wxMenu* menu = popupRow_ < Service::kFirstGroupIndex ? surfaceMenu_.get() : presetMenu_.get();
    if (menu->GetMenuItemCount() == 0) {
        return;
    }
    Bind(wxEVT_MENU, &ZelOutputEditionDialog::OnAddressMenu, this);
    // Returns once the menu has closed. If OnAddressMenu has run by then it has removed the
    // binding itself, and the Unbind below finds nothing to do.
    PopupMenu(menu);
    // Dismissed without a choice: the binding must not catch later menus.
    Unbind(wxEVT_MENU, &ZelOutputEditionDialog::OnAddressMenu, this);
}

// Puts the chosen layer at the pressed row. Take two surface addresses, with button 5 pressed and
// item 12 picked: popupRow_ is 5 and the event id 12, so the layer from 12 moves to 5 and the one
// from 5 goes to 12.
void ZelOutputEditionDialog::OnAddressMenu(wxCommandEvent& event)
{
    Unbind(wxEVT_MENU, &ZelOutputEditionDialog::OnAddressMenu, this);
    const int32_t row = popupRow_;
    const int32_t chosen = event.GetId();
    // Holds its own reference, as the maps it is taken from are cleared when the assignment below
    // triggers a refresh.
    RenderLayerRef layer;
    if (row >= Service::kFirstSurfaceIndex && row <= Service::kLastSurfaceIndex) {
        if (const auto found = surfacesByAddress_.find(chosen); found != surfacesByAddress_.end()) {
            layer = found->second;
        }
    } else if (row >= Service::kFirstGroupIndex && row <= Service::kLastGroupIndex) {
        if (const auto found = presetsByAddress_.find(chosen); found != presetsByAddress_.end()) {
            layer = found->second;
        }
    }
    RenderLayerManagerService* service = TheService();
    if (!layer || service == nullptr) {
        return;
    }
    // The layer that sat there takes the chosen one's former address.
    service->SetLayerForSurface(layer.get(), row);
    service->AssignRenderLayers(true);
    SaveOutputs();
}
