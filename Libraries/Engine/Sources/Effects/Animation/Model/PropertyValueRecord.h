#pragma once

#include <memory>
#include <string>

#include "Effects/Animation/Model/PropertyValue.h"

class AnimationItem;

// One value a cue records for one property of one item.
class PropertyValueRecord {
public:
    PropertyValueRecord(std::wstring item, std::wstring property, PropertyValue value);

    // The text read strictly for the type the item declares for the property;
    // null after the error line.
    static std::unique_ptr<PropertyValueRecord> Parse(const AnimationItem& item, const std::wstring& property,
                                                      const std::wstring& text);

    const std::wstring& GetItemName() const noexcept { return item_; }
    const std::wstring& GetPropertyName() const noexcept { return property_; }
    const PropertyValue& GetValue() const noexcept { return value_; }

private:
    std::wstring item_;
    std::wstring property_;
    PropertyValue value_;
};
