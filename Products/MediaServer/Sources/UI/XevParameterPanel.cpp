/*
 * Binds the controls of an XRC layout to the control variables of one layer, in both directions.
 * BindControls looks the widgets up by name once they exist, and SetLayer picks the layer and
 * starts observing it. A notification from the layer runs UpdateControls, which copies the layer's
 * values into the widgets, while the On... handlers carry a user's change back, mostly through
 * Write and a four-letter code. The tables at the top tie widget names, pictures, codes and modes
 * together, so loops over them stand in for code per widget. Widget pointers are tested before
 * use, so a layout without some of the controls still works. Shutdown ends the observing and has
 * to run while the observed layer still exists.
 */
#include "UI/XevParameterPanel.h"

#include <cmath>
#include <string>

#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Model/ControlVariable.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/RenderLayerManagerService.h"
#include "Pointers/ZelSingleton.h"
#include "Model/RenderLayers/RenderLayer.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "System/BitmapResourceService.h"
#include "System/MonitorService.h"
#include "System/Path.h"
#include "System/SetupData.h"
#include "UI/XevApplication.h"
#include "UIBase/LayoutEvents.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/XevMaskingControl.h"
#include "UIBase/Widgets/XevPlaybackControl.h"
#include "UIBase/Widgets/XevPositionControls.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevStaticBitmap.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"

// Lets wxWidgets create the panel from its class name, which is why the constructor takes no
// arguments. The widgets are looked up later, in BindControls.
wxIMPLEMENT_DYNAMIC_CLASS(XevParameterPanel, wxPanel);

namespace {

// The four kFx tables run in parallel: index i names the knob, its variable code, its tooltip and
// its label. For i = 0 these are ID_PARAM_FXPARAM1, FXP1, "Fx Parameter 1" and ID_PARAM_FXTEXT1.
// The loops run to the size of the member arrays, so those must not be longer than these tables.
constexpr const char* kFxKnobs[4] = {"ID_PARAM_FXPARAM1", "ID_PARAM_FXPARAM2", "ID_PARAM_FXPARAM3",
                                     "ID_PARAM_FXPARAM4"};
constexpr const char* kFxCodes[4] = {"FXP1", "FXP2", "FXP3", "FXP4"};
constexpr const wchar_t* kFxToolTips[4] = {L"Fx Parameter 1", L"Fx Parameter 2", L"Fx Parameter 3",
                                           L"Fx Parameter 4"};
constexpr const char* kFxTexts[4] = {"ID_PARAM_FXTEXT1", "ID_PARAM_FXTEXT2", "ID_PARAM_FXTEXT3", "ID_PARAM_FXTEXT4"};

// One toggle button of a group: its name in the layout, its picture under res:bitmaps/buttons/ and
// the layer mode it stands for. The Select... methods light the button whose mode matches the
// layer's, and the handlers go the other way, from the clicked name to the mode.
struct ButtonRow {
    const char* name;
    const wchar_t* picture;
    int32_t mode;
};

// The names are lookup keys, so their spelling must agree with the layout and with the Bind calls
// in the constructor. Changing one of them in a single place leaves the button unfound or its
// clicks unheard.
constexpr ButtonRow kShapes[3] = {
    {"ID_PARAM_SHAPE_PLANE", L"shape-plane", 0},
    {"ID_PARAM_SHAPE_CUBE", L"shape-cube", 1},
    {"ID_PARAM_SHAPE_SHPERE", L"shape-sphere", 2},
};
// The modes are neither consecutive nor sorted, so a row's position says nothing about its mode.
// SelectCopyMode compares the mode of each row, and a layer mode without a row, such as 1, leaves
// all six buttons off.
constexpr ButtonRow kCopyModes[6] = {
    {"ID_PARAM_COPY_NONE", L"blnd-mix", 0},  {"ID_PARAM_COPY_ADD", L"blnd-add", 3},
    {"ID_PARAM_COPY_SUB", L"blnd-subs", 4},  {"ID_PARAM_COPY_MULT", L"blnd-mult", 2},
    {"ID_PARAM_COPY_MAX", L"blnd-max", 13},  {"ID_PARAM_COPY_MIN", L"blnd-min", 12},
};
// These three are independent switches, one per axis, not a choice of one out of three.
// OnRotationMode uses the row's position to pick the code from kRotationCodes and writes the
// button's own value.
constexpr ButtonRow kRotationModes[3] = {
    {"ID_PARAM_ROTATIONXMODE", L"rotation-mode", 0},
    {"ID_PARAM_ROTATIONYMODE", L"rotation-mode", 1},
    {"ID_PARAM_ROTATIONZMODE", L"rotation-mode", 2},
};
// Same order as kRotationModes: index 0 is X, 1 is Y and 2 is Z.
constexpr const char* kRotationCodes[3] = {"RTMX", "RTMY", "RTMZ"};
constexpr ButtonRow kMaskTypes[5] = {
    {"ID_PARAM_MASK_NONE", L"msk-none", 0},      {"ID_PARAM_MASK_LUMABR", L"msk-lum-br", 1},
    {"ID_PARAM_MASK_LUMABP", L"msk-lum-bp", 2},  {"ID_PARAM_MASK_CHROMABR", L"msk-chro-br", 3},
    {"ID_PARAM_MASK_CHROMABP", L"msk-chro-bp", 4},
};
// The masking control's type for each mask type of the layer.
constexpr int kMaskControlTypes[5] = {4, 1, 0, 3, 2};
// The mode each button writes; -1 and -2: once forward and once backward,
// which depend on PLAY_ONCE_AND_BLACK.
constexpr ButtonRow kLoopModes[10] = {
    {"ID_PARAM_PLAY_LFWD", L"loop-lfwd", 0},
    {"ID_PARAM_PLAY_LBWD", L"loop-lbwd", 3},
    {"ID_PARAM_PLAY_OFWD", L"loop-ofwd", -1},
    {"ID_PARAM_PLAY_OBWD", L"loop-obwd", -2},
    {"ID_PARAM_PLAY_SFRAME", L"loop-inf", 7},
    {"ID_PARAM_PLAY_EFRAME", L"loop-outf", 8},
    {"ID_PARAM_PLAY_PONG", L"loop-ping", 6},
    {"ID_PARAM_PLAY_OFWD_FREEZE", L"loop-offwd", 9},
    {"ID_PARAM_PLAY_TIMECODE", L"loop-tc", 11},
    {"ID_PARAM_PLAY_OBWD_FREEZE", L"loop-ofbwd", 10},
};
// Must equal the mode of the ID_PARAM_PLAY_TIMECODE row above, because SelectLoopMode compares
// against it to disable the pause and sound controls.
constexpr int kTimecodeLoopMode = 11;

// Indexed by corner, then 0 for x and 1 for y. The corner numbers are the ones the cropping
// control uses in GetCornerValue and SetCornerValue, so corner 2 goes with CP3X and CP3Y.
const char* const kCropCodes[4][2] = {{"CP1X", "CP1Y"}, {"CP2X", "CP2Y"}, {"CP3X", "CP3Y"}, {"CP4X", "CP4Y"}};

// Searches all descendants of the parent, not just its direct children. The result is null both
// when no window has the name and when the window is of another class. The assert reports that
// where asserts are enabled; otherwise the caller gets the null and must cope with it.
template <typename Widget>
Widget* Find(wxWindow* parent, const char* name)
{
    Widget* widget = dynamic_cast<Widget*>(parent->FindWindow(XRCID(name)));
    wxASSERT_MSG(widget != nullptr, name);
    return widget;
}

// The tables keep their codes as text.
FourCharCode CodeOf(const char* code) noexcept
{
    // Reads exactly four characters and adds the terminator, so a code must have at least four.
    // Shorter words are padded for that reason, as in "RED_" and "HUE_".
    const char letters[5] = {code[0], code[1], code[2], code[3], '\0'};
    return MakeFourCharCode(letters);
}

// Takes the widget's value as a float through its Channel base, with 0 for a missing widget. For a
// spin button this is a fraction of 255, not the number on display; SpinInteger gives that one.
float ChannelValue(const Channel* channel)
{
    return channel != nullptr ? channel->GetValue() : 0.0f;
}

// The qualified call picks the integer of the wxSpinCtrl base, because a plain GetValue on this
// class would not name that one. The result can be compared directly with the layer's indices, and
// a missing widget counts as 0.
int SpinInteger(const XevSpinButton* spin)
{
    return spin != nullptr ? spin->wxSpinCtrl::GetValue() : 0;
}

void LoadButton(XevGradientToggleButton* button, const wchar_t* picture)
{
    if (button != nullptr) {
        button->LoadBitmaps(Path(L"res:bitmaps/buttons/"), picture, XevApplication::GetHighlightColour(),
                            XevApplication::GetDarkHighlightColour());
    }
}

// Accepts null, so the Select... methods can walk a whole button group without testing each entry.
void SetState(XevAbstractToggleButton* button, bool on)
{
    if (button != nullptr) {
        button->SetState(on);
    }
}

std::shared_ptr<wxBitmap> MiscPicture(const wchar_t* path)
{
    return BitmapResourceService::Instance()->GetBitmap(Path(path));
}

} // namespace

// The row order is part of the contract: the constants below index into this table, and
// UpdateControls runs through rows 0 to 11 in one loop. Inserting a row means moving those
// constants. A new row also needs a BindCommandScroll call in the constructor, or its knob would
// show the layer's value but never change it. BindControls and OnKnob run to knobs_.size(), so the
// table needs at least that many rows.
const XevParameterPanel::KnobRow XevParameterPanel::kKnobs[] = {
    {"ID_PARAM_RED", L"Red Shift", "RED_"},
    {"ID_PARAM_GREEN", L"Green Shift", "GREN"},
    {"ID_PARAM_BLUE", L"Blue Shift", "BLUE"},
    {"ID_PARAM_HUE", L"Hue", "HUE_"},
    {"ID_PARAM_SATURATION", L"Saturation", "SATU"},
    {"ID_PARAM_VALUE", L"Value", "VALU"},
    {"ID_PARAM_BRIGHTNESS", L"Brightness", "BRTS"},
    {"ID_PARAM_CONTRAST", L"Contrast", "CNTT"},
    {"ID_CROPPING_EDGE_CONTROL", L"Softness", "CSOF"},
    {"ID_PARAM_ASPECT_RATIO", L"Aspect ratio", "ASPR"},
    {"ID_SOUND_VOLUME", L"Volume", "SVOL"},
    {"ID_SOUND_PAN", L"Pan", "SPAN"},
    {"ID_PARAM_TILING", L"Tiling", "TILE"},
    {"ID_PARAM_ROTATIONX", L"Rotation X", "ROTX"},
    {"ID_PARAM_ROTATIONY", L"Rotation Y", "ROTY"},
    {"ID_PARAM_ROTATIONZ", L"Rotation Z", "ROTZ"},
    {"ID_PARAM_SPEED", L"Movie Speed", "MSPD"},
};

namespace {
// Rows of kKnobs the update pass and the loop modes touch by name.
constexpr int kCroppingSoftnessKnob = 8;
constexpr int kVolumeKnob = 10;
// Also the last row of the first knob loop in UpdateControls, so rows up to here are refreshed
// together and later ones individually.
constexpr int kPanKnob = 11;
constexpr int kTilingKnob = 12;
// X, Y and Z must stay adjacent, in rows 13, 14 and 15, because UpdateControls adds 0 to 2 to this
// number.
constexpr int kFirstRotationKnob = 13;
constexpr int kSpeedKnob = 16;
} // namespace

// The child widgets need not exist yet: XRCID gives a name its id on first use and the layout
// later gets the same id, while command events travel up from the child to this panel. Spin
// buttons are bound twice, for typed text and for the arrows. One handler can serve both because
// wxSpinEvent derives from wxCommandEvent.
XevParameterPanel::XevParameterPanel()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_TEXT, &XevParameterPanel::OnVisualFile, this, XRCID("ID_PARAM_VISUALFILE"));
    Bind(wxEVT_SPINCTRL, &XevParameterPanel::OnVisualFile, this, XRCID("ID_PARAM_VISUALFILE"));
    Bind(wxEVT_TEXT, &XevParameterPanel::OnText, this, XRCID("ID_PARAM_TEXT"));
    Bind(wxEVT_SPINCTRL, &XevParameterPanel::OnText, this, XRCID("ID_PARAM_TEXT"));
    Bind(wxEVT_TEXT, &XevParameterPanel::OnVisualLibrary, this, XRCID("ID_PARAM_VISUALLIBRARY"));
    Bind(wxEVT_SPINCTRL, &XevParameterPanel::OnVisualLibrary, this, XRCID("ID_PARAM_VISUALLIBRARY"));
    Bind(wxEVT_TEXT, &XevParameterPanel::OnEffect, this, XRCID("ID_PARAM_EFFECT"));
    Bind(wxEVT_SPINCTRL, &XevParameterPanel::OnEffect, this, XRCID("ID_PARAM_EFFECT"));
    Bind(wxEVT_TEXT, &XevParameterPanel::OnEffectLibrary, this, XRCID("ID_PARAM_EFFECTLIBRARY"));
    Bind(wxEVT_SPINCTRL, &XevParameterPanel::OnEffectLibrary, this, XRCID("ID_PARAM_EFFECTLIBRARY"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_FXPARAM1"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_FXPARAM2"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_FXPARAM3"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_FXPARAM4"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_RED"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_GREEN"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_BLUE"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_HUE"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_SATURATION"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_VALUE"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_BRIGHTNESS"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_CONTRAST"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_ASPECT_RATIO"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_SOUND_VOLUME"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_SOUND_PAN"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_CROPPING_EDGE_CONTROL"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_TILING"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_ROTATIONX"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_ROTATIONY"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_ROTATIONZ"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_SPEED"));
    BindCommandScroll(*this, &XevParameterPanel::OnKnob, XRCID("ID_PARAM_POSITIONZ"));
    BindCommandScroll(*this, &XevParameterPanel::OnCropping, XRCID("ID_CROPPING_CONTROL"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnShape, this, XRCID("ID_PARAM_SHAPE_PLANE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnShape, this, XRCID("ID_PARAM_SHAPE_CUBE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnShape, this, XRCID("ID_PARAM_SHAPE_SHPERE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnCopyMode, this, XRCID("ID_PARAM_COPY_NONE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnCopyMode, this, XRCID("ID_PARAM_COPY_ADD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnCopyMode, this, XRCID("ID_PARAM_COPY_SUB"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnCopyMode, this, XRCID("ID_PARAM_COPY_MULT"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnCopyMode, this, XRCID("ID_PARAM_COPY_MAX"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnCopyMode, this, XRCID("ID_PARAM_COPY_MIN"));
    BindCommandScroll(*this, &XevParameterPanel::OnPlayback, XRCID("ID_PARAM_PLAYBACKCONTROL"));
    BindCommandScroll(*this, &XevParameterPanel::OnPosition, XRCID("ID_PARAM_POSITIONCTRL"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnRotationMode, this, XRCID("ID_PARAM_ROTATIONXMODE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnRotationMode, this, XRCID("ID_PARAM_ROTATIONYMODE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnRotationMode, this, XRCID("ID_PARAM_ROTATIONZMODE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnMaskType, this, XRCID("ID_PARAM_MASK_NONE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnMaskType, this, XRCID("ID_PARAM_MASK_LUMABP"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnMaskType, this, XRCID("ID_PARAM_MASK_LUMABR"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnMaskType, this, XRCID("ID_PARAM_MASK_CHROMABP"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnMaskType, this, XRCID("ID_PARAM_MASK_CHROMABR"));
    BindCommandScroll(*this, &XevParameterPanel::OnMask, XRCID("ID_PARAM_MASK"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_LFWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_LBWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_OFWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_OBWD"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_SFRAME"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_EFRAME"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_PONG"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_OFWD_FREEZE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_OBWD_FREEZE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnLoopMode, this, XRCID("ID_PARAM_PLAY_TIMECODE"));
    Bind(wxEVT_TOGGLEBUTTON, &XevParameterPanel::OnPause, this, XRCID("ID_PARAM_PLAY_PAUSE"));
    Bind(wxEVT_BUTTON, &XevParameterPanel::OnOutputEdition, this, XRCID("ID_OUTPUT_EDITION"));
    // The output number has a handler per event, unlike the other spin buttons: the arrows deliver
    // the new position in the event, while typed text is read back from the widget.
    Bind(wxEVT_SPINCTRL, &XevParameterPanel::OnOutputSpin, this, XRCID("ID_PARAM_OUTPUT_SPIN_BUTTON"));
    Bind(wxEVT_TEXT, &XevParameterPanel::OnOutputText, this, XRCID("ID_PARAM_OUTPUT_SPIN_BUTTON"));
    BindCommandScroll(*this, &XevParameterPanel::OnTransparency, XRCID("ID_LAYER_TRANSPARENCY"));
}

// Shutdown may already have run; a second call finds nothing left to undo.
XevParameterPanel::~XevParameterPanel()
{
    Shutdown();
}

// Call this after the layout has created the children, and once: it also registers for changes of
// the render layers. Widgets that are not found stay null and are skipped, so the result is true
// in every case and says nothing about missing controls.
bool XevParameterPanel::BindControls()
{
    visualFile_ = Find<XevSpinButton>(this, "ID_PARAM_VISUALFILE");
    visualLibrary_ = Find<XevSpinButton>(this, "ID_PARAM_VISUALLIBRARY");
    visualIcon_ = Find<XevStaticBitmap>(this, "ID_PARAM_VISUALICON");
    effect_ = Find<XevSpinButton>(this, "ID_PARAM_EFFECT");
    effectLibrary_ = Find<XevSpinButton>(this, "ID_PARAM_EFFECTLIBRARY");
    for (size_t i = 0; i < fxKnobs_.size(); ++i) {
        fxKnobs_[i] = Find<XevRotaryButton>(this, kFxKnobs[i]);
        if (fxKnobs_[i] != nullptr) {
            fxKnobs_[i]->SetToolTipText(kFxToolTips[i]);
        }
    }
    effectName_ = Find<wxStaticText>(this, "ID_PARAM_EFFECTNAME");
    effectIcon_ = Find<XevStaticBitmap>(this, "ID_PARAM_EFFECTICON");
    for (size_t i = 0; i < fxTexts_.size(); ++i) {
        fxTexts_[i] = Find<wxStaticText>(this, kFxTexts[i]);
    }
    for (size_t i = 0; i < knobs_.size(); ++i) {
        knobs_[i] = Find<XevRotaryButton>(this, kKnobs[i].name);
        if (knobs_[i] != nullptr) {
            knobs_[i]->SetToolTipText(kKnobs[i].toolTip);
        }
    }
    for (size_t i = 0; i < shapes_.size(); ++i) {
        shapes_[i] = Find<XevGradientToggleButton>(this, kShapes[i].name);
        LoadButton(shapes_[i], kShapes[i].picture);
    }
    for (size_t i = 0; i < copyModes_.size(); ++i) {
        copyModes_[i] = Find<XevGradientToggleButton>(this, kCopyModes[i].name);
        LoadButton(copyModes_[i], kCopyModes[i].picture);
    }
    positionZ_ = Find<XevSlider>(this, "ID_PARAM_POSITIONZ");
    if (positionZ_ != nullptr) {
        positionZ_->SetBitmaps(L"slider-body.png", L"slider-top.png", L"slider-bottom.png", L"slider-caret.png");
    }
    for (size_t i = 0; i < rotationModes_.size(); ++i) {
        rotationModes_[i] = Find<XevGradientToggleButton>(this, kRotationModes[i].name);
        LoadButton(rotationModes_[i], kRotationModes[i].picture);
    }
    for (size_t i = 0; i < maskTypes_.size(); ++i) {
        maskTypes_[i] = Find<XevGradientToggleButton>(this, kMaskTypes[i].name);
        LoadButton(maskTypes_[i], kMaskTypes[i].picture);
    }
    mask_ = Find<XevMaskingControl>(this, "ID_PARAM_MASK");
    if (mask_ != nullptr) {
        mask_->Init(L"top_left_cursor.png", L"top_right_cursor.png", L"bottom_left_cursor.png",
                    L"bottom_right_cursor.png", L"chroma_ramp.jpg", L"luma_ramp.jpg");
    }
    position_ = Find<XevPositionControl>(this, "ID_PARAM_POSITIONCTRL");
    if (position_ != nullptr) {
        position_->Init(L"background.png", L"sizer.png", L"grid.png");
    }
    playback_ = Find<XevPlaybackControl>(this, "ID_PARAM_PLAYBACKCONTROL");
    if (playback_ != nullptr) {
        playback_->Init(L"background.png", L"start_frame.png", L"begin_frame.png", L"end_frame.png");
    }
    for (size_t i = 0; i < loopModes_.size(); ++i) {
        loopModes_[i] = Find<XevGradientToggleButton>(this, kLoopModes[i].name);
        LoadButton(loopModes_[i], kLoopModes[i].picture);
    }
    // The pause button stands outside the loop mode table because it is an on/off switch of its
    // own; OnPause writes its value to MPPE.
    pause_ = Find<XevGradientToggleButton>(this, "ID_PARAM_PLAY_PAUSE");
    LoadButton(pause_, L"pause");
    text_ = Find<XevSpinButton>(this, "ID_PARAM_TEXT");
    outputEdition_ = Find<XevTextToggleButton>(this, "ID_OUTPUT_EDITION");
    if (outputEdition_ != nullptr) {
        outputEdition_->SetColours(XevApplication::GetHighlightColour(), XevApplication::GetDarkHighlightColour(),
                                   *wxWHITE, *wxBLACK);
        outputEdition_->SetLabel("OUTPUT");
        outputEdition_->SetMode(true);
    }
    outputSpin_ = Find<XevSpinButton>(this, "ID_PARAM_OUTPUT_SPIN_BUTTON");
    outputDisplay_ = Find<XevOutputText>(this, "ID_PARAM_OUTPUT_DISPLAY");
    if (outputDisplay_ != nullptr) {
        outputDisplay_->FitToWidget();
    }
    noVisualPicture_ = MiscPicture(L"bitmap:miscs/no_visual.jpg");
    emptySlotPicture_ = MiscPicture(L"bitmap:miscs/empty.jpg");
    noEffectPicture_ = MiscPicture(L"bitmap:miscs/no_effect.jpg");
    if (visualIcon_ != nullptr) {
        visualIcon_->SetBitmap(noVisualPicture_);
    }
    cropping_ = Find<ZelCroppingControl>(this, "ID_CROPPING_CONTROL");
    if (cropping_ != nullptr) {
        cropping_->Init(L"cropping_canvas.png");
    }
    // The service may not exist, and then nothing is registered. The flag records that a
    // registration was made, so Shutdown undoes only what happened here.
    if (RenderLayerManagerService* outputs = RenderLayerManagerService::Existing()) {
        RegisterCallback(outputs, &XevParameterPanel::OnRenderLayersChanged);
        renderLayersObserved_ = true;
    }
    // Set to false first so that the choice is defined even without setup data. The value is read
    // just here, so a later change of the setting does not reach OnLoopMode until this runs again.
    playOnceAndBlack_ = false;
    if (SetupData* setup = SetupData::GetInstance()) {
        setup->GetBool(L"PLAY_ONCE_AND_BLACK", playOnceAndBlack_);
    }
    transparency_ = Find<XevSlider>(this, "ID_LAYER_TRANSPARENCY");
    if (transparency_ != nullptr) {
        transparency_->SetValue(false, 0.0f);
        transparency_->SetBitmaps(L"slider-body.png", L"slider-top.png", L"slider-bottom.png", L"slider-caret.png",
                                  L"slider-caret-active.png");
    }
    return true;
}

// The panel does not own the layer and keeps a plain pointer, so the layer has to outlive the
// panel's interest in it. Passing null does not detach: the current layer stays, and Shutdown is
// the way to let go. Passing the same layer again does nothing, which also prevents a second
// AddObserver.
void XevParameterPanel::SetLayer(Layer* layer)
{
    if (layer == layer_ || layer == nullptr) {
        return;
    }
    if (layer_ != nullptr) {
        // The old layer must be left before the pointer is replaced; otherwise its notifications
        // would keep arriving and refresh the panel with the new layer's values.
        layer_->RemoveObserver(this);
    }
    layer_ = layer;
    layer_->AddObserver(this);
    UpdateControls();
}

// Can be called repeatedly: clearing the pointer and the flag makes the next call do nothing.
// Afterwards the handlers and update methods still run without harm to the old layer, because they
// find no layer.
void XevParameterPanel::Shutdown()
{
    if (layer_ != nullptr) {
        layer_->RemoveObserver(this);
        layer_ = nullptr;
    }
    if (renderLayersObserved_) {
        // The service is looked up again instead of being remembered, since it may have gone by
        // now. In that case there is nothing to unregister from.
        if (RenderLayerManagerService* outputs = RenderLayerManagerService::Existing()) {
            UnregisterCallback(outputs);
        }
        renderLayersObserved_ = false;
    }
}

// The notification is not examined for what changed; each one leads to a full pass over the
// controls.
void XevParameterPanel::Update(Observable*, ObservableData*)
{
    UpdateControls();
}

// The common way from a widget to the layer. Without a layer, or if the layer has no variable with
// this code, the value is dropped silently, which is why some handlers call it without testing the
// layer first.
void XevParameterPanel::Write(const char* code, float value)
{
    if (layer_ == nullptr) {
        return;
    }
    if (ControlVariable* variable = layer_->FindVariable(CodeOf(code))) {
        variable->SetValue(value);
    }
}

// Gives 0 both for a variable that holds 0 and for a missing layer or variable, so callers cannot
// tell these apart.
float XevParameterPanel::Read(const char* code) const
{
    // The member is a non-const pointer even inside a const method, so the cast is needed to
    // choose the const FindVariable.
    const ControlVariable* variable =
        layer_ != nullptr ? static_cast<const Layer*>(layer_)->FindVariable(CodeOf(code)) : nullptr;
    return variable != nullptr ? variable->GetValue() : 0.0f;
}

// Moves the play marker, which UpdateControls leaves alone, so this has to be called separately
// for the marker to follow the movie.
void XevParameterPanel::UpdatePlaybackPosition()
{
    if (layer_ == nullptr || playback_ == nullptr) {
        return;
    }
    VisualSource* visual = layer_->GetCurrentVisual();
    auto* movie = dynamic_cast<MoviePlayer*>(visual);
    // The order of the tests matters: with no current visual the cast gives null, and the first
    // test then stops before visual is used.
    if (movie == nullptr || !(visual->GetKind() == 1 || visual->GetKind() == 3) || !visual->IsOpened()) {
        return;
    }
    const double duration = movie->GetDuration();
    // Guards the division, since a movie may report no duration. The control takes a fraction of
    // the whole: position 30 in a duration of 120 gives 0.25.
    if (duration > 0.0) {
        playback_->SetPlayPosition(static_cast<float>(movie->GetShownPosition() / duration));
    }
}

void XevParameterPanel::UpdateTransparency()
{
    if (layer_ != nullptr && transparency_ != nullptr) {
        transparency_->SetValue(false, layer_->GetTransparency());
    }
}

// Takes plain indices and stores them as fractions of 255: slot 51 becomes 0.2 and slot 255
// becomes 1.0. Both variables are written before the single refresh, so the picture belongs to the
// new pair and not to a mix of old folder and new slot.
void XevParameterPanel::LoadVisual(int folder, int slot)
{
    Write("VLIB", static_cast<float>(folder) / 255.0f);
    Write("VFIl", static_cast<float>(slot) / 255.0f);
    RefreshVisual();
}

// Copies the whole state of the layer into the widgets. The costly parts, the thumbnail and the
// effect's mappings, are redone only when a comparison shows a difference; the plain values are
// set each time. It also runs after changes made with these same widgets, so the steps compare
// before they write where a write would touch the layer.
void XevParameterPanel::UpdateControls()
{
    if (layer_ == nullptr) {
        return;
    }
    ++updateCount_;
    if (SpinInteger(visualFile_) != layer_->GetVisualFileIndex() ||
        SpinInteger(visualLibrary_) != layer_->GetVisualLibraryIndex()) {
        RefreshVisual();
    }
    if (VisualSource* visual = layer_->GetCurrentVisual()) {
        const int width = visual->GetWidth();
        const int height = visual->GetHeight();
        // The size remembered from the last refresh serves as a cheap sign that the running visual
        // differs from what the tooltip describes. The new size is stored even if no description
        // was available, so the question is not asked again on each pass.
        if (width != visualWidth_ || height != visualHeight_) {
            std::wstring description;
            MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
            if (sources != nullptr && sources->GetDescription(visual, description) && visualIcon_ != nullptr) {
                visualIcon_->SetToolTip(description);
            }
            visualWidth_ = width;
            visualHeight_ = height;
        }
    }
    bool effectChanged =
        SpinInteger(effect_) != layer_->GetEffectIndex() || SpinInteger(effectLibrary_) != layer_->GetEffectLibraryIndex();
    // The knobs also count as a change, because UpdateControls has no other step that sets them:
    // RefreshEffect does it, together with their labels. The loop stops at the first difference.
    for (size_t i = 0; i < fxKnobs_.size() && !effectChanged; ++i) {
        const float knob = ChannelValue(fxKnobs_[i]);
        const float parameter = Read(kFxCodes[i]);
        // Written as a negated equality, so a value that is not a number counts as changed, too.
        effectChanged = !(knob == parameter);
    }
    if (effectChanged) {
        RefreshEffect();
    }
    // Covers rows 0 to 11 except softness in row 8, which is set below after the four corners it
    // belongs with.
    for (int row = 0; row <= kPanKnob; ++row) {
        if (row != kCroppingSoftnessKnob && knobs_[static_cast<size_t>(row)] != nullptr) {
            knobs_[static_cast<size_t>(row)]->SetValue(true, Read(kKnobs[row].code));
        }
    }
    if (cropping_ != nullptr) {
        for (int corner = 0; corner < 4; ++corner) {
            cropping_->SetCornerValue(corner, wxRealPoint(Read(kCropCodes[corner][0]), Read(kCropCodes[corner][1])));
        }
    }
    if (XevRotaryButton* softness = knobs_[kCroppingSoftnessKnob]) {
        softness->SetValue(true, Read("CSOF"));
    }
    // Hands the layer its own mode back. SelectShape finds no difference and so just sets the
    // buttons; the copy, mask and loop modes below work the same way.
    SelectShape(layer_->GetShape());
    if (XevRotaryButton* tiling = knobs_[kTilingKnob]) {
        tiling->SetValue(true, Read("TILE"));
    }
    SelectCopyMode(layer_->GetCopyMode());
    if (positionZ_ != nullptr) {
        positionZ_->SetValue(true, Read("POSZ"));
    }
    for (int i = 0; i < 3; ++i) {
        if (XevRotaryButton* knob = knobs_[static_cast<size_t>(kFirstRotationKnob + i)]) {
            knob->SetValue(true, Read(kKnobs[kFirstRotationKnob + i].code));
        }
    }
    SetState(rotationModes_[0], layer_->GetRotationXMode());
    SetState(rotationModes_[1], layer_->GetRotationYMode());
    SetState(rotationModes_[2], layer_->GetRotationZMode());
    SelectMaskType(layer_->GetMaskType());
    if (mask_ != nullptr) {
        mask_->SetKeyCentre(Read("MSKC"));
        mask_->SetKeyWidth(Read("MSKW"));
        mask_->SetKeySoftness(Read("MSKS"));
    }
    if (position_ != nullptr) {
        position_->SetLayerPosition(Read("POSX"), Read("POSY"));
        position_->SetLayerSize(Read("SIZX"), Read("SIZY"));
    }
    if (playback_ != nullptr) {
        playback_->SetStartPoint(Read("MSTP"));
        playback_->SetLoopBegin(Read("MLPB"));
        playback_->SetLoopEnd(Read("MLPE"));
    }
    if (XevRotaryButton* speed = knobs_[kSpeedKnob]) {
        speed->SetValue(true, Read("MSPD"));
    }
    if (pause_ != nullptr) {
        pause_->SetValue(true, Read("MPPE"));
    }
    SelectLoopMode(layer_->GetMovieLoopMode());
    if (text_ != nullptr) {
        // The number is replaced only when it differs, so a pass that arrives while the user is
        // typing does not rewrite a field that already agrees.
        if (SpinInteger(text_) != layer_->GetTextIndex()) {
            text_->SetValueKeepCaret(layer_->GetTextIndex());
        }
        text_->Enable();
    }
    RefreshOutput();
    UpdateTransparency();
}

// Serves both directions: a click passes the new mode, an update passes the layer's own. Setting
// each button from the mode makes the group behave like radio buttons, and a click on the button
// already lit leaves it lit.
void XevParameterPanel::SelectShape(int32_t mode)
{
    // Calling the setter only on a real change keeps an update pass from writing to the layer it
    // is reading.
    if (layer_ != nullptr && layer_->GetShape() != mode) {
        layer_->SetShape(mode);
    }
    for (size_t i = 0; i < shapes_.size(); ++i) {
        SetState(shapes_[i], kShapes[i].mode == mode);
    }
}

void XevParameterPanel::SelectCopyMode(int32_t mode)
{
    if (layer_ != nullptr && layer_->GetCopyMode() != mode) {
        layer_->SetCopyMode(mode);
    }
    for (size_t i = 0; i < copyModes_.size(); ++i) {
        SetState(copyModes_[i], kCopyModes[i].mode == mode);
    }
}

// Works like SelectShape and additionally tells the masking control which kind of mask to edit.
void XevParameterPanel::SelectMaskType(int32_t mode)
{
    if (layer_ != nullptr && layer_->GetMaskType() != mode) {
        layer_->SetMaskType(mode);
    }
    for (size_t i = 0; i < maskTypes_.size(); ++i) {
        SetState(maskTypes_[i], kMaskTypes[i].mode == mode);
    }
    // The range test protects the table index. The control numbers its types differently: layer
    // mode 2 gives control type 0, and mode 0, no mask, gives type 4. A mode outside 0 to 4 leaves
    // the control as it was.
    if (mask_ != nullptr && mode >= 0 && mode <= 4) {
        mask_->SetMaskType(kMaskControlTypes[mode]);
    }
}

// Expects a mode of the layer, not the -1 or -2 of the button table; OnLoopMode resolves those
// first, because whatever arrives here is stored in the layer.
void XevParameterPanel::SelectLoopMode(int32_t mode)
{
    if (layer_ != nullptr && layer_->GetMovieLoopMode() != mode) {
        layer_->SetMovieLoopMode(mode);
    }
    for (size_t i = 0; i < loopModes_.size(); ++i) {
        const int32_t row = kLoopModes[i].mode;
        // The two "once" buttons each stand for a pair of modes, 1 or 2 forward and 4 or 5
        // backward, so they light whichever variant the layer holds, regardless of the current
        // PLAY_ONCE_AND_BLACK setting. With mode 5, for example, only the row marked -2 is on.
        const bool on = row == -1 ? (mode == 1 || mode == 2) : row == -2 ? (mode == 4 || mode == 5) : row == mode;
        SetState(loopModes_[i], on);
    }
    // The timecode drives the movie: no pause, no sound controls.
    const bool enable = mode != kTimecodeLoopMode;
    if (pause_ != nullptr) {
        pause_->SetClickable(enable);
        pause_->Enable(enable);
    }
    if (knobs_[kVolumeKnob] != nullptr) {
        knobs_[kVolumeKnob]->Enable(enable);
    }
    if (knobs_[kPanKnob] != nullptr) {
        knobs_[kPanKnob]->Enable(enable);
    }
}

// Brings the two spin buttons, the picture, the tooltip and the remembered size in line with the
// layer's slot. It looks the file up in the media library, so it shows what the slot holds even if
// the layer is not yet playing it.
void XevParameterPanel::RefreshVisual()
{
    if (layer_ == nullptr) {
        return;
    }
    const int32_t slot = layer_->GetVisualFileIndex();
    const int32_t folderIndex = layer_->GetVisualLibraryIndex();
    if (visualFile_ != nullptr && SpinInteger(visualFile_) != slot) {
        visualFile_->SetValueKeepCaret(slot);
    }
    if (visualLibrary_ != nullptr && SpinInteger(visualLibrary_) != folderIndex) {
        visualLibrary_->SetValueKeepCaret(folderIndex);
    }
    const MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(folderIndex) : nullptr;
    VisualSource* file = folder != nullptr ? folder->GetFile(slot) : nullptr;
    // The spin buttons are already up to date here; everything that follows needs the icon.
    if (visualIcon_ == nullptr) {
        return;
    }
    if (file != nullptr) {
        wxImage thumbnail;
        std::wstring description;
        MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
        // A thumbnail can fail although the file exists, so the image itself is tested as well. On
        // failure the picture is cleared and the tooltip says so, rather than leaving the previous
        // slot's picture.
        if (sources != nullptr && sources->GetThumbnailAndDescription(file, thumbnail, description) &&
            thumbnail.IsOk()) {
            const wxSize size = visualIcon_->GetClientSize();
            // A window that has not been laid out can have a client size of zero, and wxImage
            // cannot be scaled to that, hence at least 1 by 1.
            thumbnail.Rescale(std::max(size.x, 1), std::max(size.y, 1), wxIMAGE_QUALITY_NORMAL);
            visualThumbnail_ = std::make_shared<wxBitmap>(thumbnail);
            visualIcon_->SetBitmap(visualThumbnail_);
            visualIcon_->SetToolTip(description);
        } else {
            visualIcon_->SetBitmap(nullptr);
            visualIcon_->SetToolTip("Error generating thumbnail");
        }
        // Remembering the size here keeps the next UpdateControls from fetching the description
        // again while the running visual has the same size.
        visualWidth_ = file->GetWidth();
        visualHeight_ = file->GetHeight();
        return;
    }
    // Slot 0 means no visual by choice, while any other slot without a file is an empty place in
    // the library; the two get different pictures and tooltips.
    if (slot != 0) {
        visualIcon_->SetBitmap(emptySlotPicture_);
        visualIcon_->SetToolTip("EMPTY Slot");
    } else {
        visualIcon_->SetBitmap(noVisualPicture_);
        visualIcon_->SetToolTip("No Visual (Background)");
    }
    // With the size at zero, the next visual that has a real size differs from it, and
    // UpdateControls then fetches its description.
    visualWidth_ = 0;
    visualHeight_ = 0;
}

// Shows the layer's effect preset by name and icon, then decides for each of the four knobs
// whether the preset uses it. Knobs the preset does not refer to are disabled and labelled "--".
void XevParameterPanel::RefreshEffect()
{
    if (layer_ == nullptr) {
        return;
    }
    if (effect_ != nullptr && SpinInteger(effect_) != layer_->GetEffectIndex()) {
        effect_->SetValueKeepCaret(layer_->GetEffectIndex());
    }
    if (effectLibrary_ != nullptr && SpinInteger(effectLibrary_) != layer_->GetEffectLibraryIndex()) {
        effectLibrary_->SetValueKeepCaret(layer_->GetEffectLibraryIndex());
    }
    // The local shared pointer holds the preset until the end of the method, while found below
    // points to one of its mappings.
    const std::shared_ptr<const FixtureEffectPreset> preset = layer_->GetFixtureEffect();
    if (preset) {
        if (effectName_ != nullptr) {
            effectName_->SetLabel(preset->GetName());
        }
        EffectLibrary* effects = EffectLibrary::Existing();
        Effect* effect = effects != nullptr ? effects->FindEffect(preset->GetEffectName()) : nullptr;
        if (effectIcon_ != nullptr) {
            // A preset can name an effect that is not in the library. It keeps its name label but
            // gets a null bitmap, so the icon of the previous effect does not stay.
            effectIcon_->SetBitmap(effect != nullptr ? effect->GetIcon(1) : nullptr);
        }
    } else {
        if (effectName_ != nullptr) {
            effectName_->SetLabel("--");
        }
        if (effectIcon_ != nullptr) {
            effectIcon_->SetBitmap(noEffectPicture_);
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The preset counts from 1 and the arrays from 0: knob 0 looks for "LAYER:FXPARAM1", knob
        // 3 for "LAYER:FXPARAM4". The whole text must match.
        const std::wstring wanted = L"LAYER:FXPARAM" + std::to_wstring(i + 1);
        const ParameterMapping* found = nullptr;
        // Testing preset in the condition makes the loop end at once when there is none, so all
        // four knobs take the disabled branch. The first matching mapping wins, and its name
        // becomes the label.
        for (int32_t m = 0; preset && m < preset->GetParameterMappingCount() && found == nullptr; ++m) {
            if (preset->GetParameterMapping(m).GetValueText() == wanted) {
                found = &preset->GetParameterMapping(m);
            }
        }
        XevRotaryButton* knob = fxKnobs_[static_cast<size_t>(i)];
        wxStaticText* label = fxTexts_[static_cast<size_t>(i)];
        if (found != nullptr) {
            if (knob != nullptr) {
                knob->Enable(true);
                knob->SetValue(true, Read(kFxCodes[i]));
            }
            if (label != nullptr) {
                label->SetLabel(found->GetName());
            }
        } else {
            if (label != nullptr) {
                label->SetLabel("--");
            }
            if (knob != nullptr) {
                knob->Enable(false);
            }
        }
    }
}

// Shows the layer's output number and the name of the render layer in that slot, or "--" if the
// service or the slot's render layer is missing. It runs on each update, after each change of the
// number and when the render layers themselves change.
void XevParameterPanel::RefreshOutput()
{
    if (layer_ == nullptr) {
        return;
    }
    const uint8_t output = layer_->GetOutput();
    const RenderLayerManagerService* outputs = RenderLayerManagerService::Existing();
    const RenderLayer* zone = outputs != nullptr ? outputs->GetSlot(output) : nullptr;
    if (outputDisplay_ != nullptr) {
        outputDisplay_->SetText(zone != nullptr ? zone->GetName() : std::wstring(L"--"));
    }
    if (outputSpin_ != nullptr && SpinInteger(outputSpin_) != output) {
        outputSpin_->SetValueKeepCaret(output);
    }
}

void XevParameterPanel::OnRenderLayersChanged(Observable*, ObservableData*)
{
    RefreshOutput();
}

// Writes the fraction the widget reports, the same scale LoadVisual produces, and then refreshes
// the picture directly. The library, effect and effect library handlers follow the same pattern
// with their own code and refresh.
void XevParameterPanel::OnVisualFile(wxCommandEvent&)
{
    if (layer_ != nullptr) {
        Write("VFIl", ChannelValue(visualFile_));
        RefreshVisual();
    }
}

void XevParameterPanel::OnVisualLibrary(wxCommandEvent&)
{
    if (layer_ != nullptr) {
        Write("VLIB", ChannelValue(visualLibrary_));
        RefreshVisual();
    }
}

void XevParameterPanel::OnText(wxCommandEvent&)
{
    Write("TEXT", ChannelValue(text_));
}

void XevParameterPanel::OnEffect(wxCommandEvent&)
{
    if (layer_ != nullptr) {
        Write("EFCT", ChannelValue(effect_));
        RefreshEffect();
    }
}

void XevParameterPanel::OnEffectLibrary(wxCommandEvent&)
{
    if (layer_ != nullptr) {
        Write("FLIB", ChannelValue(effectLibrary_));
        RefreshEffect();
    }
}

// One handler for all rotary knobs and the Z slider; the event's id tells which one moved. The ids
// are compared by name against the effect knobs, then against kKnobs. The Z slider comes last and
// by itself because it is an XevSlider and has no row in the knob table.
void XevParameterPanel::OnKnob(wxScrollEvent& event)
{
    const int id = event.GetId();
    for (size_t i = 0; i < fxKnobs_.size(); ++i) {
        if (id == XRCID(kFxKnobs[i])) {
            Write(kFxCodes[i], ChannelValue(fxKnobs_[i]));
            return;
        }
    }
    for (size_t i = 0; i < knobs_.size(); ++i) {
        if (id == XRCID(kKnobs[i].name)) {
            Write(kKnobs[i].code, ChannelValue(knobs_[i]));
            return;
        }
    }
    if (id == XRCID("ID_PARAM_POSITIONZ")) {
        Write("POSZ", ChannelValue(positionZ_));
    }
}

// The event is not asked which corner moved, so all four are written, x before y, eight variables
// in total.
void XevParameterPanel::OnCropping(wxScrollEvent&)
{
    if (cropping_ == nullptr) {
        return;
    }
    for (int corner = 0; corner < 4; ++corner) {
        const wxRealPoint value = cropping_->GetCornerValue(corner);
        Write(kCropCodes[corner][0], static_cast<float>(value.x));
        Write(kCropCodes[corner][1], static_cast<float>(value.y));
    }
}

// Finds the row of the clicked button and leaves both the layer and the button group to
// SelectShape. The copy mode and mask handlers do the same with their own tables.
void XevParameterPanel::OnShape(wxCommandEvent& event)
{
    for (const ButtonRow& row : kShapes) {
        if (event.GetId() == XRCID(row.name) && layer_ != nullptr) {
            SelectShape(row.mode);
        }
    }
}

void XevParameterPanel::OnCopyMode(wxCommandEvent& event)
{
    for (const ButtonRow& row : kCopyModes) {
        if (event.GetId() == XRCID(row.name) && layer_ != nullptr) {
            SelectCopyMode(row.mode);
        }
    }
}

// Writes all three markers whichever was dragged, to the same codes UpdateControls reads them
// from. The play position is not among them: the control only displays it.
void XevParameterPanel::OnPlayback(wxScrollEvent&)
{
    if (playback_ != nullptr && layer_ != nullptr) {
        Write("MSTP", playback_->GetStartPoint());
        Write("MLPB", playback_->GetLoopBegin());
        Write("MLPE", playback_->GetLoopEnd());
    }
}

void XevParameterPanel::OnPosition(wxScrollEvent&)
{
    if (position_ != nullptr && layer_ != nullptr) {
        const wxRealPoint place = position_->GetLayerPosition();
        const wxRealPoint size = position_->GetLayerSize();
        Write("POSX", static_cast<float>(place.x));
        Write("POSY", static_cast<float>(place.y));
        Write("SIZX", static_cast<float>(size.x));
        Write("SIZY", static_cast<float>(size.y));
    }
}

void XevParameterPanel::OnRotationMode(wxCommandEvent& event)
{
    for (size_t i = 0; i < rotationModes_.size(); ++i) {
        if (event.GetId() == XRCID(kRotationModes[i].name) && rotationModes_[i] != nullptr) {
            // Takes the state the button has after the click, so a second click switches the axis
            // mode back.
            Write(kRotationCodes[i], rotationModes_[i]->GetValue());
        }
    }
}

void XevParameterPanel::OnMaskType(wxCommandEvent& event)
{
    for (const ButtonRow& row : kMaskTypes) {
        if (event.GetId() == XRCID(row.name) && layer_ != nullptr) {
            SelectMaskType(row.mode);
        }
    }
}

void XevParameterPanel::OnMask(wxScrollEvent&)
{
    if (mask_ != nullptr && layer_ != nullptr) {
        Write("MSKC", mask_->GetKeyCentre());
        Write("MSKW", mask_->GetKeyWidth());
        Write("MSKS", mask_->GetKeySoftness());
    }
}

// Turns the clicked button into a layer mode and hands it to SelectLoopMode, which also updates
// the pause and sound controls.
void XevParameterPanel::OnLoopMode(wxCommandEvent& event)
{
    if (layer_ == nullptr) {
        return;
    }
    for (const ButtonRow& row : kLoopModes) {
        if (event.GetId() == XRCID(row.name)) {
            // Resolves the two placeholders: with PLAY_ONCE_AND_BLACK set, once forward is 1 and
            // once backward is 4; without it they are 2 and 5. The other rows carry their mode as
            // it is.
            const int32_t mode = row.mode == -1 ? (playOnceAndBlack_ ? 1 : 2)
                                 : row.mode == -2 ? (playOnceAndBlack_ ? 4 : 5)
                                                  : row.mode;
            SelectLoopMode(mode);
        }
    }
}

// Needs no test for a layer, since Write makes it.
void XevParameterPanel::OnPause(wxCommandEvent&)
{
    if (pause_ != nullptr) {
        Write("MPPE", pause_->GetValue());
    }
}

void XevParameterPanel::OnOutputEdition(wxCommandEvent& event)
{
    // The press does nothing; the release opens the dialog, unless it would
    // open behind the only screen's full-screen output.
    if (event.GetInt() != 0) {
        return;
    }
    const EngineAdapter* engine = EngineAdapter::Existing();
    const MonitorService* monitors = MonitorService::Get();
    // All conditions must hold to keep the dialog closed. With a second monitor, or without a
    // running engine or monitor service to ask, it opens.
    if (engine != nullptr && engine->IsFullscreen() && monitors != nullptr && monitors->GetCount() == 1) {
        return;
    }
    if (XevApplication* application = XevApplication::GetInstance()) {
        application->ShowOutputDialog();
    }
}

void XevParameterPanel::OnOutputSpin(wxSpinEvent& event)
{
    if (layer_ != nullptr) {
        // The output is a single byte, so the position is cut to its low eight bits: 258 would
        // select 2. RefreshOutput then shows the number the layer really holds.
        layer_->SetOutput(static_cast<uint8_t>(event.GetPosition() & 0xFF));
        RefreshOutput();
    }
}

void XevParameterPanel::OnOutputText(wxCommandEvent&)
{
    if (layer_ != nullptr) {
        // Turns the fraction back into an index. Adding 0.5 before cutting off the decimals rounds
        // to the nearest number: 3/255 may come back as slightly less than 3, which would be cut
        // to 2, but 3.49 is cut to 3.
        const double step = std::trunc(static_cast<double>(ChannelValue(outputSpin_)) * 255.0 + 0.5);
        layer_->SetOutput(static_cast<uint8_t>(static_cast<int>(step) & 0xFF));
        RefreshOutput();
    }
}

// Transparency goes through the layer's own setter and getter instead of a coded variable,
// matching UpdateTransparency, which reads it back.
void XevParameterPanel::OnTransparency(wxScrollEvent&)
{
    if (layer_ != nullptr && transparency_ != nullptr) {
        layer_->SetTransparency(ChannelValue(transparency_));
    }
}
