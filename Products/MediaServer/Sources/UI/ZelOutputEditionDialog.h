#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderZone.h"
#include "System/T_CallbackObserver.h"
#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class Observable;
class ObservableData;
class RenderLayerEngine;
class RenderLayerManager;
class RenderLayerManagerService;
class wxButton;
class wxCheckListBox;
class wxChoice;
class wxCommandEvent;
class wxMenu;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;
class wxStaticText;

// The output presets: groups of video-mapping surfaces that the layers can
// play on, and the address (0 to 255) of every surface and preset. Every
// edit goes to the render-layer service at once and is saved to
// "Outputs.xml"; the lists follow the service's notifications. The opener
// loads "ID_OUTPUT_DIALOG" into it, calls Init and Update, then shows it
// modally.
class ZelOutputEditionDialog : public FixedDPIFontDialog, public T_CallbackObserver<ZelOutputEditionDialog> {
public:
    static constexpr int32_t kRowCount = 256;
    // A row as high as the toolkit draws a button.
    static constexpr int32_t kRowHeight = 38;

    ZelOutputEditionDialog();
    ~ZelOutputEditionDialog() override;

    // Finds the controls and builds the address rows; false when the layout
    // lacks one of them.
    bool Init();
    // Rebuilds the lists and selects the first preset; the first call also
    // starts following the service.
    void Update() override;

    // The row labels of the fixed addresses (0 and 250 to 255) and the "..."
    // buttons of the others (1 to 249), each with its address as window id.
    const std::vector<wxStaticText*>& GetRowLabels() const noexcept { return rowLabels_; }
    const std::vector<wxButton*>& GetRowButtons() const noexcept { return rowButtons_; }
    wxScrolledWindow* GetAddressList() const noexcept { return addressList_; }

private:
    using LayerByAddress = std::map<int32_t, RenderLayerRef>;

    void OnServiceChanged(Observable* source, ObservableData* data);
    void RefreshLists();
    void SelectPreset(int index);
    // The layer at the address of the preset list's item, null when none.
    RenderLayerRef PresetLayer(int index) const;
    // A name no render layer bears, asked again after each refusal; nothing
    // when cancelled.
    std::optional<std::wstring> AskPresetName();
    RenderLayerRef CreatePreset(const std::wstring& name);
    // After a change of a preset's members: tell the engine, assign, save.
    void MembersChanged(const RenderLayerRef& layer);
    void SaveOutputs();
    // Shows the preset in the list when it has an address.
    void ChoosePreset(const RenderLayerRef& layer);

    void OnPresetChosen(wxCommandEvent& event);
    void OnNewPreset(wxCommandEvent& event);
    void OnDuplicatePreset(wxCommandEvent& event);
    void OnDeletePreset(wxCommandEvent& event);
    void OnRenamePreset(wxCommandEvent& event);
    void OnSurfaceToggled(wxCommandEvent& event);
    void OnAddressButton(wxCommandEvent& event);
    void OnAddressMenu(wxCommandEvent& event);

    static RenderLayerManagerService* TheService();
    static RenderLayerManager* Manager();
    static RenderLayerEngine* Engine();

    wxNotebook* notebook_ = nullptr;
    wxChoice* presetList_ = nullptr;
    wxButton* newButton_ = nullptr;
    wxButton* duplicateButton_ = nullptr;
    wxButton* renameButton_ = nullptr;
    wxButton* deleteButton_ = nullptr;
    wxCheckListBox* surfaceList_ = nullptr;
    wxScrolledWindow* addressList_ = nullptr;
    wxPanel* addressPanel_ = nullptr;
    std::vector<wxStaticText*> rowLabels_;
    std::vector<wxButton*> rowButtons_;
    std::unique_ptr<wxMenu> surfaceMenu_;
    std::unique_ptr<wxMenu> presetMenu_;
    LayerByAddress surfacesByAddress_;
    LayerByAddress presetsByAddress_;
    // The surface list's items, in its order.
    std::vector<RenderZoneRef> zones_;
    std::map<int, int32_t> presetIndexToAddress_;
    std::map<int32_t, int> addressToPresetIndex_;
    int32_t popupRow_ = -1;
    bool observerRegistered_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(ZelOutputEditionDialog);
};
