#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;

class FXVariable;
using FXVariableList = std::vector<FXVariable>;

// One value of a shader effect that the shaders receive as a float uniform of
// its name: a user parameter declared by a "ui_variable" element, or one of
// the processor's built-ins. A normal variable follows its parameter (0..1
// mapped onto its range) directly or smoothed by rise and fall times; an
// incremental one integrates its parameter as a speed. Records are values:
// a copied effect copies their state.
class FXVariable {
public:
    static constexpr int kNormal = 0;
    static constexpr int kIncremental = 1;
    static constexpr int kMaxEnumeration = 16;
    static constexpr size_t kMaxEnumerationName = 63;
    static constexpr size_t kUnitLength = 10;

    // A normal variable starts at its default, an incremental one at 0.
    FXVariable(std::wstring displayName, std::string name, int type, float defaultValue);

    // One "ui_variable" element; null after logging the first error.
    static std::unique_ptr<FXVariable> Parse(const TiXmlElement& element);

    void SetEnumeration(int count, const std::wstring* names, const float* values);
    void SetIncreaseFilterLevel(std::string level) { increaseFilterLevel_ = std::move(level); }
    void SetDecreaseFilterLevel(std::string level) { decreaseFilterLevel_ = std::move(level); }
    void SetRange(float min, float max) noexcept { rangeMin_ = min; rangeMax_ = max; }
    void SetIncrements(float min, float max) noexcept { incrementMin_ = min; incrementMax_ = max; }
    void SetUnit(std::wstring_view unit) { unit_ = std::wstring(unit.substr(0, kUnitLength)); }

    // Moves the current value for parameter value p at time now (seconds);
    // filter levels may name other variables (the effect's first, then the
    // built-ins).
    void Update(float p, float now, const FXVariableList* effectVariables, const FXVariableList* builtIns);

    // The default on the parameter's 0..1 scale, not clamped.
    float GetParameterDefault() const noexcept { return (default_ - rangeMin_) / (rangeMax_ - rangeMin_); }

    const std::wstring& GetDisplayName() const noexcept { return displayName_; }
    const std::string& GetName() const noexcept { return name_; }
    int GetType() const noexcept { return type_; }
    float GetDefault() const noexcept { return default_; }
    float GetIncrementMin() const noexcept { return incrementMin_; }
    float GetIncrementMax() const noexcept { return incrementMax_; }
    float GetRangeMin() const noexcept { return rangeMin_; }
    float GetRangeMax() const noexcept { return rangeMax_; }
    const std::string& GetIncreaseFilterLevel() const noexcept { return increaseFilterLevel_; }
    const std::string& GetDecreaseFilterLevel() const noexcept { return decreaseFilterLevel_; }
    const std::wstring& GetUnit() const noexcept { return unit_; }
    int GetEnumerationCount() const noexcept { return enumerationCount_; }
    const std::wstring& GetEnumerationName(int i) const { return enumerationNames_.at(static_cast<size_t>(i)); }
    float GetEnumerationValue(int i) const { return enumerationValues_.at(static_cast<size_t>(i)); }
    float GetLastTime() const noexcept { return lastTime_; }
    float GetValue() const noexcept { return value_; }
    void SetValue(float value) noexcept { value_ = value; }

private:
    // Seconds per range unit; 0 or below means no filter.
    static float FilterLevel(const std::string& level, const FXVariableList* effectVariables,
                             const FXVariableList* builtIns);

    std::wstring displayName_;
    std::string name_;
    int type_;
    float default_;
    float incrementMin_ = -1.0F;
    float incrementMax_ = 1.0F;
    float rangeMin_ = 0.0F;
    float rangeMax_ = 1.0F;
    std::string increaseFilterLevel_;
    std::string decreaseFilterLevel_;
    std::wstring unit_ = L"%";
    int enumerationCount_ = 0;
    std::array<std::wstring, kMaxEnumeration> enumerationNames_;
    std::array<float, kMaxEnumeration> enumerationValues_{};
    float lastTime_ = 0.0F;
    float value_;
};

// "normal" 0, "incremental" 1, anything else -1.
int ParseVariableType(std::wstring_view text);
// Every "ui_variable" child in order; empty when one fails.
std::optional<FXVariableList> ParseVariableList(const TiXmlElement& element);
// The first record of that name, or null.
const FXVariable* FindVariable(const FXVariableList* list, std::string_view name);
FXVariable* FindVariable(FXVariableList* list, std::string_view name);

// The pairs of an "enumeration" text; empty on a syntax error (also for
// more pairs or longer names than a record holds).
struct FXEnumeration {
    std::vector<std::wstring> names;
    std::vector<float> values;
};
std::optional<FXEnumeration> ParseEnumeration(std::wstring_view text);
