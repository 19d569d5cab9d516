#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TiXmlElement;

// A typed setting of a generator module, read from the text of a pass's
// "parameter" element.
class GeneratorParameter {
public:
    enum Kind : int32_t { kValue = 0, kVector2D = 1, kVector3D = 2, kColor = 4, kString = 5 };

    virtual ~GeneratorParameter() = default;

    // False (the value kept) when the text does not have the parameter's form.
    virtual bool SetFromText(const std::wstring& text) = 0;

    int32_t GetKind() const noexcept { return kind_; }

protected:
    explicit GeneratorParameter(int32_t kind) noexcept
        : kind_(kind)
    {
    }
    GeneratorParameter(const GeneratorParameter&) = default;
    GeneratorParameter& operator=(const GeneratorParameter&) = default;

private:
    int32_t kind_;
};

class GeneratorValue final : public GeneratorParameter {
public:
    explicit GeneratorValue(float value) noexcept
        : GeneratorParameter(kValue)
        , value_(value)
    {
    }
    bool SetFromText(const std::wstring& text) override;
    float Get() const noexcept { return value_; }

private:
    float value_;
};

class GeneratorVector2D final : public GeneratorParameter {
public:
    GeneratorVector2D(float x, float y) noexcept
        : GeneratorParameter(kVector2D)
        , value_{x, y}
    {
    }
    bool SetFromText(const std::wstring& text) override;
    const std::array<float, 2>& Get() const noexcept { return value_; }

private:
    std::array<float, 2> value_;
};

class GeneratorVector3D final : public GeneratorParameter {
public:
    GeneratorVector3D(float x, float y, float z) noexcept
        : GeneratorParameter(kVector3D)
        , value_{x, y, z}
    {
    }
    bool SetFromText(const std::wstring& text) override;
    const std::array<float, 3>& Get() const noexcept { return value_; }

private:
    std::array<float, 3> value_;
};

// A colour, fixed or animated over the installed clock; each colour starts
// its animation at a phase of its own.
class GeneratorColor final : public GeneratorParameter {
public:
    enum Animation : int32_t { kFixed = 0, kFastRainbow = 1, kRainbow = 2, kBlue = 3, kRed = 4, kGreen = 5 };
    // The longest animation word read; none is near it.
    static constexpr size_t kMaxWord = 63;

    explicit GeneratorColor(const std::array<float, 4>& rgba);
    bool SetFromText(const std::wstring& text) override;

    // The colour now.
    std::array<float, 4> Evaluate() const;
    // At a clock reading, seconds.
    std::array<float, 4> EvaluateAt(double seconds) const;
    bool IsAnimated() const noexcept { return animation_ != kFixed; }
    int32_t GetAnimation() const noexcept { return animation_; }
    float GetPhase() const noexcept { return phase_; }
    void SetPhase(float phase) noexcept { phase_ = phase; }

private:
    std::array<float, 4> rgba_;
    int32_t animation_ = kFixed;
    float phase_;
};

class GeneratorString final : public GeneratorParameter {
public:
    explicit GeneratorString(std::wstring value)
        : GeneratorParameter(kString)
        , value_(std::move(value))
    {
    }
    bool SetFromText(const std::wstring& text) override
    {
        value_ = text;
        return true;
    }
    const std::wstring& Get() const noexcept { return value_; }

private:
    std::wstring value_;
};

// The name and value of a "parameter" element's "exp" assignment ("name =
// value", spaces around each trimmed). False without "exp" or without a
// value after its first '='.
bool ReadParameterElement(const TiXmlElement& element, std::wstring& name, std::wstring& value);
// The same over the assignment's text.
bool SplitAssignment(std::wstring_view text, std::wstring& name, std::wstring& value);
