/*
 * Reads an effect's adjustable variables and moves their values over time. Parse builds one from
 * an element and gives up at the first bad attribute; Update then turns a position p into a value,
 * either gliding towards a point in the range or adding to a running total. Filter levels stay as
 * text until Update needs them, so another variable can set the gliding speed. That lookup tries
 * the effect's own list before the built-in one.
 */
#include "Effects/ShaderFXLoader/FXVariable.h"

#include <algorithm>
#include <cwctype>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"
#include "System/WideText.h"

namespace {

constexpr std::wstring_view kReservedNames[] = {
    L"timer",       L"render_count", L"audio_level",    L"bass_level",    L"layer_width",
    L"layer_height", L"input_waveform", L"input_spectrum", L"WorldViewProj",
};

// A character filter only: "-2" and "0.5f" pass, "1e3" and "+1" do not. Strings such as "--" also
// pass, so ParseEnumeration still depends on ReadFloat for the conversion.
bool IsNumericToken(const std::wstring& token)
{
    for (size_t i = 0; i < token.size(); ++i) {
        const wchar_t c = token[i];
        const bool lastF = c == L'f' && i + 1 == token.size();
        if (!(std::iswdigit(static_cast<wint_t>(c)) || c == L'-' || c == L'.' || lastF)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The default is the starting value of a normal variable only; an incremental one starts its total
// at 0.
FXVariable::FXVariable(std::wstring displayName, std::string name, int type, float defaultValue)
    : displayName_(std::move(displayName))
    , name_(std::move(name))
    , type_(type)
    , default_(defaultValue)
    , value_(type == kNormal ? defaultValue : 0.0F)
{
}

std::unique_ptr<FXVariable> FXVariable::Parse(const TiXmlElement& element)
{
    using FXParsing::Attribute;
    const std::optional<std::wstring> displayName = Attribute(element, "display_name");
    if (!displayName) {
        ZEL_LOG_INFO("Variable display name is not defined (\"display_name\").");
        return nullptr;
    }
    const std::optional<std::wstring> name = Attribute(element, "variable_name");
    if (!name) {
        ZEL_LOG_INFO("Variable display name is not defined (\"variable_name\").");
        return nullptr;
    }
    if (std::find(std::begin(kReservedNames), std::end(kReservedNames), *name) != std::end(kReservedNames)) {
        ZEL_LOG_INFO("Variable name: %ls is reserved", name->c_str());
        return nullptr;
    }
    int type = kNormal;
    if (const std::optional<std::wstring> text = Attribute(element, "type")) {
        type = ParseVariableType(*text);
        if (type < 0) {
            ZEL_LOG_INFO("Unknown variable_type: %ls", text->c_str());
            return nullptr;
        }
    }
    float defaultValue = 0.0F;
    if (const std::optional<std::wstring> text = Attribute(element, "default")) {
        if (!FXParsing::ReadFloat(*text, defaultValue)) {
            ZEL_LOG_INFO("Variable \"%ls\" default value is incorrect: \"%ls\"", name->c_str(), text->c_str());
            return nullptr;
        }
    }
    auto variable = std::make_unique<FXVariable>(*displayName, WideToUtf8(*name), type, defaultValue);
    if (const std::optional<std::wstring> text = Attribute(element, "range")) {
        float range[2] = {};
        if (FXParsing::ReadFloats(*text, range, 2) != 2) {
            ZEL_LOG_INFO("Variable parameter \"range\" is incorrect: \"%ls\"", text->c_str());
            return nullptr;
        }
        // Only equal ends are refused here; a descending pair such as "10,0" passes this test.
        if (range[0] == range[1]) {
            ZEL_LOG_INFO("Variable parameter \"range\" is incorrect, min is equal to max: \"%ls\"", text->c_str());
            return nullptr;
        }
        variable->SetRange(range[0], range[1]);
    }
    if (const std::optional<std::wstring> text = Attribute(element, "unit")) {
        variable->SetUnit(*text);
    }
    // Starting from the variable's current increments means that giving just one of the two
    // attributes leaves the other as it was.
    float increments[2] = {variable->incrementMin_, variable->incrementMax_};
    if (const std::optional<std::wstring> text = Attribute(element, "increment_min")) {
        if (!FXParsing::ReadFloat(*text, increments[0])) {
            ZEL_LOG_INFO("Variable parameter \"increment_min\" is incorrect: \"%ls\"", text->c_str());
            return nullptr;
        }
    }
    if (const std::optional<std::wstring> text = Attribute(element, "increment_max")) {
        if (!FXParsing::ReadFloat(*text, increments[1])) {
            ZEL_LOG_INFO("Variable parameter \"increment_max\" is incorrect: \"%ls\"", text->c_str());
            return nullptr;
        }
    }
    variable->SetIncrements(increments[0], increments[1]);
    // Stored without a check, as the text may be a number or a variable's name. Since it is
    // resolved in Update, it may name a variable that appears later in the file.
    if (const char* level = element.Attribute("increase_filter_level")) {
        variable->SetIncreaseFilterLevel(level);
    }
    if (const char* level = element.Attribute("decrease_filter_level")) {
        variable->SetDecreaseFilterLevel(level);
    }
    if (const std::optional<std::wstring> text = Attribute(element, "enumeration")) {
        const std::optional<FXEnumeration> pairs = ParseEnumeration(*text);
        if (!pairs) {
            ZEL_LOG_INFO("Variable enumeration syntax error: \"%ls\"", text->c_str());
            return nullptr;
        }
        variable->SetEnumeration(static_cast<int>(pairs->names.size()), pairs->names.data(), pairs->values.data());
    }
    return variable;
}

void FXVariable::SetEnumeration(int count, const std::wstring* names, const float* values)
{
    // A negative count empties the enumeration; extra entries are dropped and long names cut.
    // ParseEnumeration refuses such input beforehand, so this affects only other callers. Both
    // arrays must hold at least the clamped count.
    enumerationCount_ = std::clamp(count, 0, kMaxEnumeration);
    for (int i = 0; i < enumerationCount_; ++i) {
        enumerationNames_[static_cast<size_t>(i)] = names[i].substr(0, kMaxEnumerationName);
        enumerationValues_[static_cast<size_t>(i)] = values[i];
    }
}

float FXVariable::FilterLevel(const std::string& level, const FXVariableList* effectVariables,
                              const FXVariableList* builtIns)
{
    // A name match wins over a number, so a variable called "2" would hide the literal 2. Text
    // that is neither gives 0, which Update treats as no filter.
    if (const FXVariable* variable = FindVariable(effectVariables, level)) {
        return variable->GetValue();
    }
    if (const FXVariable* variable = FindVariable(builtIns, level)) {
        return variable->GetValue();
    }
    float value = 0.0F;
    return FXParsing::ReadFloat(Utf8ToWide(level), value) ? value : 0.0F;
}

void FXVariable::Update(float p, float now, const FXVariableList* effectVariables, const FXVariableList* builtIns)
{
    const float elapsed = now - lastTime_;
    if (type_ == kIncremental) {
        // A last time of 0 is taken as no earlier update: only the time is recorded, so the total
        // does not jump by the whole clock value.
        if (lastTime_ != 0.0F) {
            // p blends the two rates: with increments 1 and 5, p = 0.25 gives 2 per time unit, so
            // 0.5 units add 1.
            const float speed = (1.0F - p) * incrementMin_ + p * incrementMax_;
            value_ += elapsed * speed;
        }
    } else {
        // p = 0 gives rangeMin_ and p = 1 gives rangeMax_; a range of 0 to 10 at 0.5 aims for 5.
        const float target = rangeMin_ + (rangeMax_ - rangeMin_) * p;
        // A level of 0 or below would step without bound (or by a value
        // that is not a number): it counts as no filter.
        if (value_ > target) {
            const float h = decreaseFilterLevel_.empty()
                ? 0.0F
                : FilterLevel(decreaseFilterLevel_, effectVariables, builtIns);
            // h is the time taken to move by 1. From 10 towards 5 with h = 2 and 0.5 elapsed, the
            // value drops by 0.25 to 9.75. The max stops it from passing the target.
            value_ = h > 0.0F ? std::max(target, value_ - elapsed / h) : target;
        } else if (value_ < target) {
            const float h = increaseFilterLevel_.empty()
                ? 0.0F
                : FilterLevel(increaseFilterLevel_, effectVariables, builtIns);
            value_ = h > 0.0F ? std::min(target, value_ + elapsed / h) : target;
        }
    }
    // Recorded even when the value did not move, so the next step covers only the time since this
    // call.
    lastTime_ = now;
}

int ParseVariableType(std::wstring_view text)
{
    if (text == L"normal") {
        return FXVariable::kNormal;
    }
    if (text == L"incremental") {
        return FXVariable::kIncremental;
    }
    return -1;
}

std::optional<FXVariableList> ParseVariableList(const TiXmlElement& element)
{
    FXVariableList list;
    for (const TiXmlElement* child = element.FirstChildElement("ui_variable"); child != nullptr;
         child = child->NextSiblingElement("ui_variable")) {
        std::unique_ptr<FXVariable> variable = FXVariable::Parse(*child);
        if (variable == nullptr) {
            // One bad child discards the whole list. An element without such children gives an
            // empty list, which is not a failure.
            return std::nullopt;
        }
        list.push_back(std::move(*variable));
    }
    return list;
}

const FXVariable* FindVariable(const FXVariableList* list, std::string_view name)
{
    // A null list simply has no match, so Update can be called without either list. With duplicate
    // names the first one wins. The returned pointer refers into the vector and does not survive
    // its reallocation.
    if (list == nullptr) {
        return nullptr;
    }
    for (const FXVariable& variable : *list) {
        if (variable.GetName() == name) {
            return &variable;
        }
    }
    return nullptr;
}

FXVariable* FindVariable(FXVariableList* list, std::string_view name)
{
    // The cast to a const list selects the other overload; without it this function would call
    // itself endlessly. Removing const from the result is legal because the caller's list is not
    // const.
    return const_cast<FXVariable*>(FindVariable(static_cast<const FXVariableList*>(list), name));
}

std::optional<FXEnumeration> ParseEnumeration(std::wstring_view text)
{
    std::vector<std::wstring> tokens;
    // The three separators are interchangeable, so names and values simply alternate:
    // "Low=0,High=1" and "Low,0;High,1" give the same four tokens. Empty pieces are dropped, so a
    // trailing comma does no harm.
    for (const std::wstring& piece : FXParsing::Split(text, L"=,;")) {
        std::wstring token = FXParsing::Trim(piece);
        if (!token.empty()) {
            tokens.push_back(std::move(token));
        }
    }
    FXEnumeration pairs;
    for (size_t i = 0; i < tokens.size(); i += 2) {
        // An odd number of tokens leaves a name without a value and fails the whole text. Text
        // without tokens skips the loop and gives an empty enumeration.
        if (i + 1 >= tokens.size() || !IsNumericToken(tokens[i + 1])) {
            return std::nullopt;
        }
        float value = 0.0F;
        if (!FXParsing::ReadFloat(tokens[i + 1], value)) {
            return std::nullopt;
        }
        // What does not fit the record is refused rather than cut.
        if (pairs.names.size() == FXVariable::kMaxEnumeration || tokens[i].size() > FXVariable::kMaxEnumerationName) {
            return std::nullopt;
        }
        pairs.names.push_back(tokens[i]);
        pairs.values.push_back(value);
    }
    return pairs;
}
