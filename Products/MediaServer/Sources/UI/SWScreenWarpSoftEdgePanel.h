#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/panel.h>

class CustomSoftEdgeSettings;
class SWScreenWarpDialog;
class wxCheckBox;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;
class wxWindow;
struct SoftEdgeFade;
struct SoftEdgeScreenOutput;

// Stores the value in the record's field for the soft-edge parameter (0
// width, 1 fade curve, 2 centre luminance, 3 to 5 gamma red, green, blue);
// another number changes nothing.
void SetFadeParameter(SoftEdgeFade& record, int32_t parameter, float value);

// The soft-edge page of the screen-warp dialog: for the chosen output one
// row of controls per edge (left, top, right, bottom), for the overall
// output one row that edits every edge of every output at once. It keeps no
// values: each edit goes straight into the custom soft-edge records under
// the settings' lock, so the running outputs blend with it while a slider
// is dragged. Slider and text writes of its own raise no events.
class SWScreenWarpSoftEdgePanel : public wxPanel {
public:
    enum Row : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3, kOverall = 4, kRowCount = 5 };
    enum Parameter : int32_t { kWidth = 0, kCurve = 1, kCentre = 2, kGammaRed = 3 };
    static constexpr int kCoarseScale = 500;

    SWScreenWarpSoftEdgePanel();
    ~SWScreenWarpSoftEdgePanel() override = default;

    void Init(SWScreenWarpDialog* dialog);
    void SetOverallRecord(SoftEdgeFade* record) noexcept { overallRecord_ = record; }
    void SetOutput(SoftEdgeScreenOutput* output);
    void SetOverallOutputs(const std::vector<SoftEdgeScreenOutput*>& outputs);
    void SetOverallMode(bool overall);
    void SetNeighbours(SoftEdgeScreenOutput* left, SoftEdgeScreenOutput* above, SoftEdgeScreenOutput* right,
                       SoftEdgeScreenOutput* below);
    void UpdateControls();

    bool IsOverallMode() const noexcept { return overallMode_; }
    SoftEdgeScreenOutput* GetCurrentOutput() const noexcept { return current_; }
    const std::array<SoftEdgeScreenOutput*, 4>& GetNeighbours() const noexcept { return neighbours_; }
    // The largest width text of a row in pixels: D x 0.5 x 0.45, D the
    // output's width for the left and right rows, else its height (1 when 0).
    double WidthLimit(int32_t row) const;

private:
    struct ControlRow {
        wxCheckBox* enable = nullptr;
        wxSlider* width = nullptr;
        wxTextCtrl* widthText = nullptr;
        wxStaticText* widthLabel = nullptr;
        wxSlider* curve = nullptr;
        wxTextCtrl* curveText = nullptr;
        wxStaticText* curveLabel = nullptr;
        wxSlider* centre = nullptr;
        wxTextCtrl* centreText = nullptr;
        std::array<wxSlider*, 3> gamma{};
        std::array<wxTextCtrl*, 3> gammaText{};
        wxToggleButton* link = nullptr;
        std::vector<wxStaticText*> labels;
    };
    struct Component {
        int32_t component = 0;
        int32_t row = 0;
    };

    void InitRow(int32_t row);
    void BindRow(ControlRow& controls);
    void UpdateRow(int32_t row, const SoftEdgeFade& record);
    void SetParameter(int32_t parameter, int32_t row, bool mirror, float value);
    // The row's record: the overall record for the overall row, else the
    // current output's record of that edge; null when there is none.
    SoftEdgeFade* RecordOf(int32_t row) const;
    double PixelSize(int32_t row) const;
    void TellHost();
    // A stored value's factor to its text form: pixels, percent or itself.
    double ShownFactor(int32_t parameter, int32_t row) const;
    // One handler for the width, fade-curve and centre sliders: the value
    // stored from the position, the row's text written.
    void StoreSlider(const std::unordered_map<const wxObject*, int32_t>& table, const wxObject* source,
                     wxSlider* ControlRow::*slider, wxTextCtrl* ControlRow::*text, int32_t parameter, double scale,
                     const char* format);
    void ReadOutputSize();
    // The gamma components an edit of one component reaches: all three
    // while the row's gammas are linked.
    std::vector<size_t> GammaReach(int32_t row, size_t component) const;
    // Parses the text; see the handlers for the lists. Nothing for an empty
    // text; a text that is no number gets the stored value back.
    void CommitTextValue(wxTextCtrl& text, const std::vector<wxSlider*>& sliders,
                         const std::vector<int32_t>& parameters, const std::vector<wxTextCtrl*>& linked, int32_t row,
                         double min, double max, double scale);

    void OnWidthSlider(wxScrollEvent& event);
    void OnCurveSlider(wxScrollEvent& event);
    void OnGammaSlider(wxScrollEvent& event);
    void OnCenterSlider(wxScrollEvent& event);
    void OnEnableCheckBox(wxCommandEvent& event);
    void OnGammaLinkToggle(wxCommandEvent& event);
    void OnWidthText(wxCommandEvent& event);
    void OnCurveText(wxCommandEvent& event);
    void OnGammaText(wxCommandEvent& event);
    void OnCenterText(wxCommandEvent& event);

    static int32_t Find(const std::unordered_map<const wxObject*, int32_t>& table, const wxObject* control);
    static const Component* Find(const std::unordered_map<const wxObject*, Component>& table,
                                 const wxObject* control);

    std::array<ControlRow, kRowCount> rows_;
    std::unordered_map<const wxObject*, int32_t> widthSliders_;
    std::unordered_map<const wxObject*, int32_t> curveSliders_;
    std::unordered_map<const wxObject*, int32_t> enableBoxes_;
    std::unordered_map<const wxObject*, int32_t> widthTexts_;
    std::unordered_map<const wxObject*, int32_t> curveTexts_;
    std::unordered_map<const wxObject*, Component> gammaSliders_;
    std::unordered_map<const wxObject*, Component> gammaTexts_;
    std::unordered_map<const wxObject*, int32_t> linkToggles_;
    std::unordered_map<const wxObject*, int32_t> centreSliders_;
    std::unordered_map<const wxObject*, int32_t> centreTexts_;

    SWScreenWarpDialog* host_ = nullptr;
    CustomSoftEdgeSettings* settings_ = nullptr;
    SoftEdgeFade* overallRecord_ = nullptr;
    SoftEdgeScreenOutput* current_ = nullptr;
    bool overallMode_ = false;
    std::vector<SoftEdgeScreenOutput*> overallOutputs_;
    std::array<SoftEdgeScreenOutput*, 4> neighbours_{};
    std::array<int32_t, 4> opposite_{2, 3, 0, 1};
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    wxWindow* sidePanel_ = nullptr;
    wxWindow* globalPanel_ = nullptr;
    const double gammaMax_;
    const double gammaMin_;
    const double centreMin_;
    const double centreMax_;
    const double fineScale_;

    wxDECLARE_DYNAMIC_CLASS(SWScreenWarpSoftEdgePanel);
    wxDECLARE_EVENT_TABLE();
};
