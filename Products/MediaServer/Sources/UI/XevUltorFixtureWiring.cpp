// The fixture wiring of the layer edition's frame: control names, the
// parameters they drive, and their default values.
#include <iterator>
#include <string>

#include "Controllers/ControlRoom.h"
#include "Controllers/FixtureNamer.h"
#include "LED/LEDOutputDLLService.h"
#include "Model/ControlVariable.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "UI/XevUltorFrame.h"

namespace {

// One row of a wiring table. The name goes through a fixture namer to give the channel name of a
// stub; the code finds the variable on the layer or the master. Names are unique only within one
// table: KEYSTONEX1 means KTX1 on a layer and TOLX on the master.
struct Control {
    const wchar_t* name;
    FourCharCode code;
};

// In the order of binding. LYRICSNEXT and LYRICSPREVIOUS take the layer's
// crossed codes, as the simple-mode cells do.
constexpr Control kLayerControls[] = {
    {L"TRANSPARENCY", MakeFourCharCode("TRSP")},     {L"COPYMODE", MakeFourCharCode("CPMD")},
    {L"EFFECTLIBRARY", MakeFourCharCode("FLIB")},    {L"EFFECT", MakeFourCharCode("EFCT")},
    {L"FXPARAM1", MakeFourCharCode("FXP1")},         {L"FXPARAM2", MakeFourCharCode("FXP2")},
    {L"FXPARAM3", MakeFourCharCode("FXP3")},         {L"FXPARAM4", MakeFourCharCode("FXP4")},
    {L"POSITIONX", MakeFourCharCode("POSX")},        {L"POSITIONY", MakeFourCharCode("POSY")},
    {L"POSITIONZ", MakeFourCharCode("POSZ")},        {L"ROTATIONXMODE", MakeFourCharCode("RTMX")},
    {L"ROTATIONYMODE", MakeFourCharCode("RTMY")},    {L"ROTATIONZMODE", MakeFourCharCode("RTMZ")},
    {L"ROTATIONX", MakeFourCharCode("ROTX")},        {L"ROTATIONY", MakeFourCharCode("ROTY")},
    {L"ROTATIONZ", MakeFourCharCode("ROTZ")},        {L"SIZEX", MakeFourCharCode("SIZX")},
    {L"SIZEY", MakeFourCharCode("SIZY")},            {L"OUTPUT", MakeFourCharCode("OUTP")},
    {L"RED", MakeFourCharCode("RED_")},              {L"GREEN", MakeFourCharCode("GREN")},
    {L"BLUE", MakeFourCharCode("BLUE")},             {L"HUE", MakeFourCharCode("HUE_")},
    {L"SATURATION", MakeFourCharCode("SATU")},       {L"VALUE", MakeFourCharCode("VALU")},
    {L"BRIGHTNESS", MakeFourCharCode("BRTS")},       {L"CONTRAST", MakeFourCharCode("CNTT")},
    {L"ASPECTRATIO", MakeFourCharCode("ASPR")},      {L"SOUNDVOLUME", MakeFourCharCode("SVOL")},
    {L"SOUNDPAN", MakeFourCharCode("SPAN")},         {L"CROPPINGPOINT1X", MakeFourCharCode("CP1X")},
    {L"CROPPINGPOINT1Y", MakeFourCharCode("CP1Y")},  {L"CROPPINGPOINT2X", MakeFourCharCode("CP2X")},
    {L"CROPPINGPOINT2Y", MakeFourCharCode("CP2Y")},  {L"CROPPINGPOINT3X", MakeFourCharCode("CP3X")},
    {L"CROPPINGPOINT3Y", MakeFourCharCode("CP3Y")},  {L"CROPPINGPOINT4X", MakeFourCharCode("CP4X")},
    {L"CROPPINGPOINT4Y", MakeFourCharCode("CP4Y")},  {L"CROPPINGSOFTNESS", MakeFourCharCode("CSOF")},
    {L"MASKTYPE", MakeFourCharCode("MSKT")},         {L"MASKCENTER", MakeFourCharCode("MSKC")},
    {L"MASKWIDTH", MakeFourCharCode("MSKW")},        {L"MASKSMOOTH", MakeFourCharCode("MSKS")},
    {L"VISUALLIBRARY", MakeFourCharCode("VLIB")},    {L"VISUALFILE", MakeFourCharCode("VFIl")},
    {L"SHAPE", MakeFourCharCode("SHAP")},            {L"TILING", MakeFourCharCode("TILE")},
    {L"MOVIESPEED", MakeFourCharCode("MSPD")},       {L"MOVIELOOPMODE", MakeFourCharCode("MLPM")},
    {L"MOVIESTARTPOINT", MakeFourCharCode("MSTP")},  {L"MOVIELOOPBEGIN", MakeFourCharCode("MLPB")},
    {L"MOVIELOOPEND", MakeFourCharCode("MLPE")},     {L"MOVIEPLAYPAUSE", MakeFourCharCode("MPPE")},
    {L"KEYSTONEMODE", MakeFourCharCode("KTMO")},     {L"KEYSTONEX1", MakeFourCharCode("KTX1")},
    {L"KEYSTONEX2", MakeFourCharCode("KTX2")},       {L"KEYSTONEX3", MakeFourCharCode("KTX3")},
    {L"KEYSTONEX4", MakeFourCharCode("KTX4")},       {L"KEYSTONEY1", MakeFourCharCode("KTY1")},
    {L"KEYSTONEY2", MakeFourCharCode("KTY2")},       {L"KEYSTONEY3", MakeFourCharCode("KTY3")},
    {L"KEYSTONEY4", MakeFourCharCode("KTY4")},       {L"TEXT", MakeFourCharCode("TEXT")},
    {L"LYRICSNEXT", MakeFourCharCode("LPRV")},       {L"LYRICSPREVIOUS", MakeFourCharCode("LNXT")},
    {L"LYRICSRESET", MakeFourCharCode("LRST")},
};

// In the order of binding. Each keystone control drives the master corner of
// its own number (3 bottom-left, 4 bottom-right), so a console's corner is
// the one the master panels show; the two merger controls drive the master's
// STMM and STMI.
constexpr Control kMasterControls[] = {
    {L"MASTERMASK", MakeFourCharCode("MASK")},     {L"KEYSTONEX1", MakeFourCharCode("TOLX")},
    {L"KEYSTONEY1", MakeFourCharCode("TOLY")},     {L"KEYSTONEX2", MakeFourCharCode("TORX")},
    {L"KEYSTONEY2", MakeFourCharCode("TORY")},     {L"KEYSTONEX3", MakeFourCharCode("BOLX")},
    {L"KEYSTONEY3", MakeFourCharCode("BOLY")},     {L"KEYSTONEX4", MakeFourCharCode("BORX")},
    {L"KEYSTONEY4", MakeFourCharCode("BORY")},     {L"BRIGHTNESS", MakeFourCharCode("BRIG")},
    {L"CONTRAST", MakeFourCharCode("CONT")},       {L"SOFTEDGEWIDTH", MakeFourCharCode("SEWD")},
    {L"SOFTEDGECURVE", MakeFourCharCode("SECV")},  {L"SOFTEDGESETUP", MakeFourCharCode("SEST")},
    {L"MASTERVOLUME", MakeFourCharCode("MVOL")},   {L"MASTERBLACKOUT", MakeFourCharCode("MBLK")},
    {L"LAYERSELECT", MakeFourCharCode("LSEL")},    {L"STRANDELMODE", MakeFourCharCode("STMM")},
    {L"STRANDELMERGERINTENSITY", MakeFourCharCode("STMI")},
};

// One row of a reset table. The name is matched as text against the channel names, with no
// compile-time link to the wiring tables, so a control renamed there has to be renamed here as
// well. The values used lie between 0 and 1.
struct Default {
    const wchar_t* name;
    float value;
};

// MOVIESTARTPOINT, MOVIEPLAYPAUSE and the lyrics controls keep their values.
constexpr Default kLayerDefaults[] = {
    {L"TRANSPARENCY", 0.0f},    {L"COPYMODE", 0.0f},        {L"OUTPUT", 0.0f},           {L"EFFECTLIBRARY", 0.0f},
    {L"EFFECT", 0.0f},          {L"ROTATIONXMODE", 0.0f},   {L"ROTATIONYMODE", 0.0f},    {L"ROTATIONZMODE", 0.0f},
    {L"HUE", 0.0f},             {L"CONTRAST", 0.0f},        {L"ASPECTRATIO", 0.0f},      {L"CROPPINGSOFTNESS", 0.0f},
    {L"MASKTYPE", 0.0f},        {L"VISUALLIBRARY", 0.0f},   {L"VISUALFILE", 0.0f},       {L"SHAPE", 0.0f},
    {L"TILING", 0.0f},          {L"MOVIELOOPMODE", 0.0f},   {L"MOVIELOOPBEGIN", 0.0f},   {L"KEYSTONEMODE", 0.0f},
    {L"KEYSTONEX1", 0.0f},      {L"KEYSTONEX2", 0.0f},      {L"KEYSTONEX3", 0.0f},       {L"KEYSTONEX4", 0.0f},
    {L"KEYSTONEY1", 0.0f},      {L"KEYSTONEY2", 0.0f},      {L"KEYSTONEY3", 0.0f},       {L"KEYSTONEY4", 0.0f},
    {L"TEXT", 0.0f},            {L"MASKSMOOTH", 0.1f},      {L"MASKWIDTH", 0.2f},        {L"MOVIESPEED", 0.25f},
    {L"FXPARAM1", 0.5f},        {L"FXPARAM2", 0.5f},        {L"FXPARAM3", 0.5f},         {L"FXPARAM4", 0.5f},
    {L"POSITIONX", 0.5f},       {L"POSITIONY", 0.5f},       {L"POSITIONZ", 0.5f},        {L"ROTATIONX", 0.5f},
    {L"ROTATIONY", 0.5f},       {L"ROTATIONZ", 0.5f},       {L"SATURATION", 0.5f},       {L"VALUE", 0.5f},
    {L"BRIGHTNESS", 0.5f},      {L"SOUNDVOLUME", 0.5f},     {L"SOUNDPAN", 0.5f},         {L"CROPPINGPOINT1X", 0.5f},
    {L"CROPPINGPOINT1Y", 0.5f}, {L"CROPPINGPOINT2X", 0.5f}, {L"CROPPINGPOINT2Y", 0.5f},  {L"CROPPINGPOINT3X", 0.5f},
    {L"CROPPINGPOINT3Y", 0.5f}, {L"CROPPINGPOINT4X", 0.5f}, {L"CROPPINGPOINT4Y", 0.5f},  {L"MASKCENTER", 0.5f},
    {L"SIZEX", 1.0f},           {L"SIZEY", 1.0f},           {L"RED", 1.0f},              {L"GREEN", 1.0f},
    {L"BLUE", 1.0f},            {L"MOVIELOOPEND", 1.0f},
};

// The two merger controls are not reset: the preferences keep them.
constexpr Default kMasterDefaults[] = {
    {L"MASTERMASK", 0.0f},     {L"KEYSTONEX1", 0.0f},    {L"KEYSTONEX2", 0.0f},     {L"KEYSTONEX3", 0.0f},
    {L"KEYSTONEX4", 0.0f},     {L"KEYSTONEY1", 0.0f},    {L"KEYSTONEY2", 0.0f},     {L"KEYSTONEY3", 0.0f},
    {L"KEYSTONEY4", 0.0f},     {L"CONTRAST", 0.0f},      {L"SOFTEDGEWIDTH", 0.0f},  {L"SOFTEDGESETUP", 0.0f},
    {L"MASTERBLACKOUT", 0.0f}, {L"LAYERSELECT", 0.0f},   {L"BRIGHTNESS", 0.5f},     {L"SOFTEDGECURVE", 0.5f},
    {L"MASTERVOLUME", 0.5f},
};

// The counts catch a row added or lost by accident, though not a misspelt name or code. Whoever
// adds a control has to raise the number here and decide whether it also needs a default.
static_assert(std::size(kLayerControls) == 67 && std::size(kMasterControls) == 19);
// Five layer controls have no default, 67 - 62: MOVIESTARTPOINT, MOVIEPLAYPAUSE, LYRICSNEXT,
// LYRICSPREVIOUS and LYRICSRESET. On the master the two merger controls make the difference, 19 -
// 17.
static_assert(std::size(kLayerDefaults) == 62 && std::size(kMasterDefaults) == 17);

} // namespace

// Joins one named control of a layer's fixture to the layer's variable with the given code. The
// stub is requested before the layer is looked at, so a null layer or an unknown code still asks
// the control room for it but attaches nothing.
void XevUltorFrame::BindLayerControl(int layerIndex, Layer* layer, FourCharCode code, const wchar_t* name)
{
    // The namer carries the layer index into the channel name, which is what keeps the same
    // control name apart on different layers.
    LayerFixtureNamer namer(layerIndex);
    VariableStub* stub = ControlRoom::Instance()->GetVariableStub(namer.GetChannelName(name));
    ControlVariable* variable = layer != nullptr ? layer->FindVariable(code) : nullptr;
    if (variable != nullptr) {
        variable->AttachStub(stub);
    }
}

// Binds the whole table for one layer. For TRANSPARENCY at index 2, the stub named for layer 2 is
// attached to that layer's TRSP variable. The index and the layer are passed separately, so the
// caller has to make sure they belong together.
void XevUltorFrame::WireLayerFixture(int layerIndex, Layer* layer)
{
    for (const Control& control : kLayerControls) {
        BindLayerControl(layerIndex, layer, control.code, control.name);
    }
}

// The master's counterpart of BindLayerControl, without an index because there is one master. A
// code the master does not know is skipped without a message.
void XevUltorFrame::BindMasterControl(const wchar_t* name, FourCharCode code, bool keepValue)
{
    MasterFixtureNamer namer;
    VariableStub* stub = ControlRoom::Instance()->GetVariableStub(namer.GetChannelName(name));
    if (ControlVariable* variable = MasterControl::Instance()->FindVariable(code)) {
        // With keepValue the stub is handed the variable's present value before the two are
        // joined. The order matters: after AttachStub it would be too late to bring the stub into
        // line first.
        if (keepValue && stub != nullptr) {
            stub->SetValue(false, variable->GetValue());
        }
        variable->AttachStub(stub);
    }
}

// The one flag applies to the whole table, so either every master control hands its present value
// to its stub or none does.
void XevUltorFrame::BindMasterControls(bool keepValues)
{
    for (const Control& control : kMasterControls) {
        BindMasterControl(control.name, control.code, keepValues);
    }
}

// Binds the master controls first, then registers the frame's callbacks, then writes the stored
// merger settings. Each of the three variables is looked up separately, so one that is missing
// does not keep the others from being set up.
void XevUltorFrame::WireMasterFixture()
{
    BindMasterControls();
    MasterControl* master = MasterControl::Instance();
    // Layer selection gets a callback only; unlike the two merger controls it is given no stored
    // value here.
    if (ControlVariable* select = master->FindVariable(MakeFourCharCode("LSEL"))) {
        RegisterCallback(select, &XevUltorFrame::OnLayerSelectChanged);
    }
    // The plug-in hears the stored merger settings once at start.
    const Preferences* preferences = Preferences::Instance();
    if (ControlVariable* mode = master->FindVariable(MakeFourCharCode("STMM"))) {
        // Registered before SetValue, since a callback added afterwards would miss the change that
        // carries the stored mode.
        RegisterCallback(mode, &XevUltorFrame::OnStrandelModeChanged);
        // The preferences hold a mode number while the variable holds a float, so the mode is
        // converted on the way.
        mode->SetValue(LEDOutputDLLService::MergerModeToValue(preferences->GetStrandelMergerMode()));
    }
    if (ControlVariable* intensity = master->FindVariable(MakeFourCharCode("STMI"))) {
        RegisterCallback(intensity, &XevUltorFrame::OnStrandelIntensityChanged);
        // The stored intensity is scaled down by 100: a stored 75 becomes 0.75.
        intensity->SetValue(static_cast<float>(preferences->GetStrandelMergerIntensity()) / 100.0f);
    }
}

// Writes one default to the control of that name on every layer of the current project. The value
// goes to the stub, not straight to the layer's variable.
void XevUltorFrame::SetLayerControlDefault(const wchar_t* name, float value)
{
    // Without a project there are no layers to reset, so the call does nothing.
    const Project* project = Project::Existing();
    if (project == nullptr) {
        return;
    }
    ControlRoom* room = ControlRoom::Instance();
    for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
        LayerFixtureNamer namer(i);
        // This looks the stub up with FindVariableStub and passes over a layer that has none under
        // this name; the remaining layers still get the value.
        if (VariableStub* stub = room->FindVariableStub(namer.GetChannelName(name))) {
            stub->SetValue(true, value);
        }
    }
}

// Needs no project and no layer loop, so the master's defaults are written even when
// SetLayerControlDefault returned early.
void XevUltorFrame::SetMasterControlDefault(const wchar_t* name, float value)
{
    MasterFixtureNamer namer;
    ControlRoom::Instance()->GetVariableStub(namer.GetChannelName(name))->SetValue(true, value);
}

// Goes control by control, not layer by layer: TRANSPARENCY is set on all layers before COPYMODE
// is touched. With 8 layers the first loop makes up to 62 * 8 = 496 writes, the second 17.
void XevUltorFrame::ResetFixtureDefaults()
{
    for (const Default& entry : kLayerDefaults) {
        SetLayerControlDefault(entry.name, entry.value);
    }
    // The master follows once all layers are done. LAYERSELECT is among these entries, and
    // WireMasterFixture has tied its variable to OnLayerSelectChanged.
    for (const Default& entry : kMasterDefaults) {
        SetMasterControlDefault(entry.name, entry.value);
    }
}
