#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Channel;
class ControlVariable;
class Layer;
class TiXmlElement;

// Where one parameter of a fixture preset's effect takes its value from on
// every frame: a constant written in the preset, a parameter of the layer
// that plays it ("LAYER:" and the parameter's name), or a controller channel
// (any other text, as the controller service names channels).
//
// A mapping is read unresolved; every holder resolves its own copy against
// its own layer once, after which GetValue is one switch and one read.
class ParameterMapping {
public:
    enum class SourceKind : int32_t {
        Constant = 0,
        LayerParameter = 1,
        ControllerChannel = 2,
        Unresolved = 255,
    };

    ParameterMapping(std::wstring name, std::wstring value);
    // Copies take the name and the value only: they start unresolved.
    ParameterMapping(const ParameterMapping& other);
    ParameterMapping& operator=(const ParameterMapping& other);
    ~ParameterMapping();

    // From a PARAMETER element (NAME, VALUE); null, logged, when one is missing.
    static std::unique_ptr<ParameterMapping> Parse(const TiXmlElement& element);

    // Binds the source the value text names; false (the kind unchanged) when
    // the layer parameter or the channel does not exist.
    bool Resolve(const Layer& layer);
    float GetValue() const noexcept;

    // The value is exactly "LAYER:FXPARAM<index + 1>".
    bool IsLayerFxParameter(int index) const;

    const std::wstring& GetName() const noexcept { return name_; }
    const std::wstring& GetValueText() const noexcept { return value_; }
    SourceKind GetSourceKind() const noexcept { return kind_; }

private:
    std::wstring name_;
    std::wstring value_;
    SourceKind kind_ = SourceKind::Unresolved;
    float constant_ = 0.0f;
    const ControlVariable* layerParameter_ = nullptr;
    const Channel* channel_ = nullptr;
};
