/*
 * Turns a cue's text for one item property into a record, using the item's own declaration to
 * decide how the text is read. The record keeps the item and property by name, so it holds no
 * pointer back to the item.
 */
#include "Effects/Animation/Model/PropertyValueRecord.h"

#include "Effects/Animation/Model/AnimationItem.h"
#include "Log/ZelLog.h"

PropertyValueRecord::PropertyValueRecord(std::wstring item, std::wstring property, PropertyValue value)
    : item_(std::move(item))
    , property_(std::move(property))
    , value_(std::move(value))
{
}

std::unique_ptr<PropertyValueRecord> PropertyValueRecord::Parse(const AnimationItem& item,
                                                                const std::wstring& property,
                                                                const std::wstring& text)
{
    const AnimationItemProperty* declared = item.FindProperty(property);
    // An undeclared property has no type to read by, so it ends in the same error and null as
    // unreadable text.
    std::optional<PropertyValue> value =
        declared != nullptr ? PropertyValue::Parse(declared->value.type, text) : std::nullopt;
    if (!value) {
        ZEL_LOG_ERROR("Parsing property record: %ls.%ls=\"%ls\"", item.GetName().c_str(), property.c_str(),
                      text.c_str());
        return nullptr;
    }
    return std::make_unique<PropertyValueRecord>(item.GetName(), property, std::move(*value));
}
