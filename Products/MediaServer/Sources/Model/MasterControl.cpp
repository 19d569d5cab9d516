/*
 * Holds the master parameters as a table of observed control variables and turns their raw values
 * into mask slots, keystone corners, soft-edge levels and layer numbers. The constructor builds
 * the variables from a constant table, so a Parameter value is both the row there and the index in
 * variables_. A change to a variable reaches Update, which marks this object until the next
 * NotifyObservers. The nested GridFiles object is registered with the preferences and passes their
 * load and save calls on to the two projector-grid settings.
 */
#include "Model/MasterControl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "Model/MediaLibrary.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Pointers/ZelSingleton.h"

namespace {

// One row of the parameter table. The rows must stand in the order of MasterControl::Parameter,
// since the code reaches variables by that index; two swapped rows would compile and exchange
// their meaning.
struct MasterParameter {
    const wchar_t* name;
    FourCharCode code;
    float initial;
};

// In table order (MasterControl::Parameter).
constexpr std::array<MasterParameter, MasterControl::kParameterCount> kParameters{{
    {L"MASK", MakeFourCharCode("MASK"), 0.0f},
    {L"KEYSTONEX1", MakeFourCharCode("TOLX"), 0.0f},
    {L"KEYSTONEY1", MakeFourCharCode("TOLY"), 0.0f},
    {L"KEYSTONEX2", MakeFourCharCode("TORX"), 0.0f},
    {L"KEYSTONEY2", MakeFourCharCode("TORY"), 0.0f},
    {L"KEYSTONEX3", MakeFourCharCode("BOLX"), 0.0f},
    {L"KEYSTONEY3", MakeFourCharCode("BOLY"), 0.0f},
    {L"KEYSTONEX4", MakeFourCharCode("BORX"), 0.0f},
    {L"KEYSTONEY4", MakeFourCharCode("BORY"), 0.0f},
    {L"CONTRAST", MakeFourCharCode("CONT"), 0.0f},
    {L"BRIGHTNESS", MakeFourCharCode("BRIG"), 0.5f},
    {L"SOFTEDGE_WIDTH", MakeFourCharCode("SEWD"), 0.0f},
    {L"SOFTEDGE_CURVE", MakeFourCharCode("SECV"), 0.5f},
    {L"SOFTEDGE_SETUP", MakeFourCharCode("SEST"), 0.0f},
    {L"MASTER_VOLUME", MakeFourCharCode("MVOL"), 0.5f},
    {L"MASTER_BLACKOUT", MakeFourCharCode("MBLK"), 0.0f},
    {L"LAYER_SELECT", MakeFourCharCode("LSEL"), 0.0f},
    {L"STRANDEL_MODE", MakeFourCharCode("STMM"), 0.0f},
    {L"MERGER_INTENSITY", MakeFourCharCode("STMI"), 1.0f},
}};

} // namespace

MasterControl::MasterControl()
{
    for (const MasterParameter& parameter : kParameters) {
        // The static_vector keeps its elements in place and never reallocates, so the observers
        // and the pointers given out by GetVariable stay valid until ClearVariables.
        ControlVariable& variable = variables_.emplace_back(parameter.name, parameter.code);
        variable.AddObserver(this);
    }
    for (std::size_t row = 0; row < kParameters.size(); ++row) {
        variables_[row].SetValue(kParameters[row].initial);
    }
    preferences_ = Preferences::Instance();
    // The weak token lets the destructor find out whether preferences_ still points at a living
    // object.
    preferencesLifetime_ = preferences_->GetNotifier().LifetimeToken();
    preferences_->SetProjectorGridStore(&gridFiles_);
}

MasterControl::~MasterControl()
{
    // The preferences may have gone first at exit.
    if (!preferencesLifetime_.expired()) {
        preferences_->SetProjectorGridStore(nullptr);
    }
    // Detaches this observer from the variables while the object is still whole.
    ClearVariables();
}

ControlVariable* MasterControl::GetVariable(Parameter row) noexcept
{
    if (row < 0 || static_cast<std::size_t>(row) >= variables_.size()) {
        return nullptr;
    }
    return &variables_[static_cast<std::size_t>(row)];
}

ControlVariable* MasterControl::FindVariable(FourCharCode code) noexcept
{
    for (ControlVariable& variable : variables_) {
        if (variable.GetCode() == code) {
            return &variable;
        }
    }
    return nullptr;
}

ControlVariable* MasterControl::FindVariableByName(std::wstring_view name) noexcept
{
    for (ControlVariable& variable : variables_) {
        if (name == variable.GetName()) {
            return &variable;
        }
    }
    return nullptr;
}

int32_t MasterControl::GetMaskIndex() const noexcept
{
    // The 0.4 absorbs rounding: a value stored as k/255 may come out just below k, and a bare
    // floor would then pick slot k - 1. A value of 0.5 gives 127.5 + 0.4 = 127.9, so slot 127.
    return static_cast<int32_t>(std::floor(Value(kMask) * 255.0f + 0.4f));
}

VisualSource* MasterControl::GetMaskVisual() const
{
    const int32_t slot = GetMaskIndex();
    if (slot == 0) {
        return nullptr;
    }
    // Held for the length of the lookup.
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    const MediaLibraryFolder* folder = library ? library->GetFolder(kMaskFolder) : nullptr;
    return folder != nullptr ? folder->GetFile(slot) : nullptr;
}

// The record runs around the picture, so the corners are read in the order 1, 3, 4, 2. Copying
// them in table order would put the top-right corner into the bottom-left fields.
void MasterControl::GetKeystoneCorners(KeystoneCorners& corners) const noexcept
{
    corners.topLeftX = Value(kKeystoneX1);
    corners.topLeftY = Value(kKeystoneY1);
    corners.bottomLeftX = Value(kKeystoneX3);
    corners.bottomLeftY = Value(kKeystoneY3);
    corners.bottomRightX = Value(kKeystoneX4);
    corners.bottomRightY = Value(kKeystoneY4);
    corners.topRightX = Value(kKeystoneX2);
    corners.topRightY = Value(kKeystoneY2);
}

float MasterControl::GetSoftEdgeSettings(SoftEdgeSettingsRecord& settings) const
{
    // Columns and rows come from one snapshot, which the shared pointer keeps alive while they are
    // read.
    const std::shared_ptr<const Preferences::Record> preferences = Preferences::Instance()->GetSnapshot();
    settings.columns = preferences->softEdgeX;
    settings.rows = preferences->softEdgeY;
    settings.width = Value(kSoftEdgeWidth);
    settings.curve = Value(kSoftEdgeCurve);
    const float setup = Value(kSoftEdgeSetup);
    // At most one level is set, because each test excludes the higher ones: 0.4 sets level 2
    // alone, and 0.1 or less sets none. CycleSoftEdgeSetup uses the same limits.
    settings.setupLevel3 = setup > 0.5f;
    settings.setupLevel2 = !settings.setupLevel3 && setup > 0.3f;
    settings.setupLevel1 = !settings.setupLevel3 && !settings.setupLevel2 && setup > 0.1f;
    return setup;
}

int32_t MasterControl::GetSelectedLayer() const
{
    const int32_t count = Project::Instance()->GetLayerCount();
    if (count <= 0) {
        return 0;
    }
    const float n = static_cast<float>(count);
    // The factor stays just below n, so a full value still falls on the last layer: with 4 layers
    // it is 3.75, and 1.0 gives 3. With one layer it is 0.
    const float selected = std::floor((n - 1.0f / n) * Value(kLayerSelect));
    // Controllers may write values outside 0..1: stay on a layer.
    if (!(selected > 0.0f)) {
        return 0;
    }
    return selected >= n ? count - 1 : static_cast<int32_t>(selected);
}

void MasterControl::SelectLayer(int32_t index)
{
    const int32_t count = Project::Instance()->GetLayerCount();
    if (count <= 0) {
        return;
    }
    const float n = static_cast<float>(count);
    // With 4 layers, index 2 stores 0.125 + 0.5 = 0.625, which GetSelectedLayer reads back as
    // floor(3.75 x 0.625) = 2. The index isn't checked here.
    Set(kLayerSelect, 0.5f / n + static_cast<float>(index) / n);
}

bool MasterControl::CycleSoftEdgeSetup()
{
    const float setup = Value(kSoftEdgeSetup);
    // The steps 0.2, 0.4 and 0.6 lie well clear of the limits 0.1, 0.3 and 0.5, so float rounding
    // can't move a step into the neighbouring level.
    float next = 0.2f;
    if (setup > 0.5f) {
        next = 0.0f;
    } else if (setup > 0.3f) {
        next = 0.6f;
    } else if (setup > 0.1f) {
        next = 0.4f;
    }
    Set(kSoftEdgeSetup, next);
    return Value(kSoftEdgeSetup) != 0.0f;
}

// Harmless to repeat, as the destructor does: the second call finds no variables. Afterwards
// GetVariable gives null and the value getters read 0.
void MasterControl::ClearVariables()
{
    for (ControlVariable& variable : variables_) {
        variable.RemoveObserver(this);
    }
    variables_.clear();
}

void MasterControl::Update(Observable* /*source*/, ObservableData* /*data*/)
{
    SetChanged();
}

float MasterControl::Value(Parameter row) const noexcept
{
    if (row < 0 || static_cast<std::size_t>(row) >= variables_.size()) {
        return 0.0f;
    }
    return variables_[static_cast<std::size_t>(row)].GetValue();
}

void MasterControl::Set(Parameter row, float value)
{
    if (ControlVariable* variable = GetVariable(row)) {
        variable->SetValue(value);
    }
}

// The count and the resolution are set after each Load, so the grid passed in has the last word
// over what was loaded.
void MasterControl::GridFiles::LoadProjectorGrid(int32_t columns, int32_t rows)
{
    // A file never holds more projectors than the array.
    const auto projectors = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(columns) * rows, 0,
        std::numeric_limits<int32_t>::max()));
    owner_.geometricCorrection_.Load(projectors);
    owner_.geometricCorrection_.SetOutputCount(columns * rows);
    owner_.customSoftEdges_.Load(projectors);
    owner_.customSoftEdges_.SetResolution(columns, rows, nullptr);
}

// Both results are stored before they are combined, so a failed geometric save doesn't keep the
// soft edges from being saved.
bool MasterControl::GridFiles::SaveProjectorGrid(int32_t columns, int32_t rows)
{
    owner_.geometricCorrection_.SetOutputCount(columns * rows);
    const bool geometricSaved = owner_.geometricCorrection_.Save();
    owner_.customSoftEdges_.SetResolution(columns, rows, nullptr);
    const bool softEdgesSaved = owner_.customSoftEdges_.Save();
    return geometricSaved && softEdgesSaved;
}
