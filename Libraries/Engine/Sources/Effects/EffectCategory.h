#pragma once

#include <string>
#include <string_view>

// One category name of a library ("Blur", "Color", ...), owned by the
// library's category list for the library's life.
class EffectCategory {
public:
    explicit EffectCategory(std::wstring_view name)
        : name_(name)
    {
    }

    const std::wstring& GetName() const noexcept { return name_; }

private:
    std::wstring name_;
};
