/*
 * Turns a condition text into a kind, a variable name and up to two numbers, and later tests them
 * against the variable's current value. Parsing checks the form alone; the name is looked up again
 * at each evaluation, so an unknown variable is no parse error.
 */
#include "Effects/ShaderFXLoader/FXPassCondition.h"

#include <vector>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "System/WideText.h"

namespace {

struct Operator {
    const wchar_t* text;
    int kind;
};

constexpr Operator kOperators[] = {
    {L"==", FXPassCondition::kEqual},       {L">", FXPassCondition::kGreater},
    {L">=", FXPassCondition::kGreaterOrEqual}, {L"<", FXPassCondition::kLess},
    {L"<=", FXPassCondition::kLessOrEqual}, {L"!=", FXPassCondition::kNotEqual},
    {L">=and<", FXPassCondition::kInRange},
};

} // namespace

FXPassCondition::FXPassCondition(int kind, std::string variable, float first, float second)
    : kind_(kind)
    , variable_(std::move(variable))
    , first_(first)
    , second_(second)
{
}

std::unique_ptr<FXPassCondition> FXPassCondition::Parse(const std::wstring& text)
{
    // The operator must stand between spaces: "a > 1" gives three words, while "a>1" is a single
    // word and fails for lack of an operator.
    const std::vector<std::wstring> words = FXParsing::Split(text, L" ");
    if (words.empty()) {
        return nullptr;
    }
    if (words[0] == L"RequiresRGBInputOnATIMac") {
        return std::make_unique<FXPassCondition>(kATI, std::string(), 0.0F, 0.0F);
    }
    if (words[0] == L"!RequiresRGBInputOnATIMac") {
        return std::make_unique<FXPassCondition>(kNotATI, std::string(), 0.0F, 0.0F);
    }
    if (words.size() < 2) {
        ZEL_LOG_ERROR("Pass condition \"%ls\", no operator", text.c_str());
        return nullptr;
    }
    int kind = -1;
    for (const Operator& op : kOperators) {
        // Whole words are compared, so ">=" cannot be taken for ">" and the order of the table
        // does not matter.
        if (words[1] == op.text) {
            kind = op.kind;
        }
    }
    if (kind < 0) {
        ZEL_LOG_ERROR("Pass condition \"%ls\", unknwon operator", text.c_str());
        return nullptr;
    }
    float values[2] = {};
    const size_t needed = kind == kInRange ? 2 : 1;
    for (size_t i = 0; i < needed; ++i) {
        // The word count is tested first, so a missing number is never indexed. "a >=and< 1 2"
        // needs four words and stores 1 and 2; further words are ignored.
        if (words.size() < 3 + i || !FXParsing::ReadFloat(words[2 + i], values[i])) {
            ZEL_LOG_ERROR("Pass condition \"%ls\", second argument must be an integer or float", text.c_str());
            return nullptr;
        }
    }
    return std::make_unique<FXPassCondition>(kind, WideToUtf8(words[0]), values[0], values[1]);
}

bool FXPassCondition::Evaluate(const FXVariableList* effectVariables, const FXVariableList* builtIns,
                               const GPU_OLD::Renderer* renderer) const
{
    if (kind_ == kATI || kind_ == kNotATI) {
        // Without a renderer the card counts as not ATI, so kATI fails and kNotATI holds.
        const bool ati = renderer != nullptr && renderer->IsATI();
        return kind_ == kATI ? ati : !ati;
    }
    // The effect's own variables are searched first and hide a built-in one of the same name.
    const FXVariable* variable = FindVariable(effectVariables, variable_);
    if (variable == nullptr) {
        variable = FindVariable(builtIns, variable_);
    }
    if (variable == nullptr) {
        return false;
    }
    const float v = variable->GetValue();
    // Equality is exact, without tolerance. The range leaves out its upper end: with 1 and 2, the
    // value 1 passes and 2 does not.
    switch (kind_) {
    case kEqual:
        return v == first_;
    case kGreater:
        return v > first_;
    case kGreaterOrEqual:
        return v >= first_;
    case kLess:
        return v < first_;
    case kLessOrEqual:
        return v <= first_;
    case kNotEqual:
        return v != first_;
    case kInRange:
        return v >= first_ && v < second_;
    default:
        return false;
    }
}
