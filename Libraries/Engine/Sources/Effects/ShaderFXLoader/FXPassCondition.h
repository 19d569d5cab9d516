#pragma once

#include <memory>
#include <string>

#include "Effects/ShaderFXLoader/FXVariable.h"

namespace GPU_OLD {
class Renderer;
}

// When a pass runs: a comparison of a variable's current value with numbers,
// or a test of the renderer's graphics card.
class FXPassCondition {
public:
    enum Kind : int {
        kEqual = 0,
        kGreater = 1,
        kGreaterOrEqual = 2,
        kLess = 3,
        kLessOrEqual = 4,
        kNotEqual = 5,
        kInRange = 6, // first <= v < second
        kATI = 7,
        kNotATI = 8,
    };

    FXPassCondition(int kind, std::string variable, float first, float second);

    // Words separated by spaces; null (after an error line, except for a
    // text without words) when the text is not a condition.
    static std::unique_ptr<FXPassCondition> Parse(const std::wstring& text);

    // A variable found in neither list makes the condition false.
    bool Evaluate(const FXVariableList* effectVariables, const FXVariableList* builtIns,
                  const GPU_OLD::Renderer* renderer) const;

    int GetKind() const noexcept { return kind_; }
    const std::string& GetVariableName() const noexcept { return variable_; }
    float GetFirstValue() const noexcept { return first_; }
    float GetSecondValue() const noexcept { return second_; }

private:
    int kind_;
    std::string variable_;
    float first_;
    float second_;
};
