/*
 * Reads one cue: first its timing and switches, then the recorded values in its text. A record is
 * accepted once its item and property are found among the animation's items, so those must be
 * parsed beforehand. The first error drops the whole cue. FindRecord later looks the values up by
 * name, which is how playback gathers them per cue.
 */
#include "Effects/Animation/Model/AnimationCue.h"

#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"

namespace {

// The first item of that name wins. The pointer is borrowed from the list and lasts as long as the
// item does.
const AnimationItem* FindItem(const std::vector<std::unique_ptr<AnimationItem>>& items, std::wstring_view name)
{
    for (const std::unique_ptr<AnimationItem>& item : items) {
        if (item->GetName() == name) {
            return item.get();
        }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<AnimationCue> AnimationCue::Parse(const TiXmlElement& element,
                                                  const std::vector<std::unique_ptr<AnimationItem>>& items)
{
    using FXParsing::Attribute;
    auto cue = std::make_unique<AnimationCue>();
    if (const std::optional<std::wstring> text = Attribute(element, "length")) {
        // The number is read as a float and then widened. Its range is not checked here: a zero
        // length passes, and IsPlayable judges just the sum over the cues.
        float length = 0.0F;
        if (!FXParsing::ReadFloat(*text, length)) {
            ZEL_LOG_ERROR("Parsing AnimationCue, syntaxt error in \"length\" (\"%ls\")", text->c_str());
            return nullptr;
        }
        cue->length = length;
    }
    if (const std::optional<std::wstring> text = Attribute(element, "beatLength")) {
        int beats = 0;
        // ReadInts returns how many numbers it read, so anything but 1 is an error.
        if (FXParsing::ReadInts(*text, &beats, 1) != 1) {
            ZEL_LOG_ERROR("Parsing AnimationCue, syntaxt error in \"beatLength\" (\"%ls\")", text->c_str());
            return nullptr;
        }
        cue->beatLength = beats;
    }
    // Both switches share one path through pointers to the cue's fields; an absent attribute
    // leaves its field false.
    const std::pair<const char*, bool*> switches[] = {{"interpolate", &cue->interpolate}, {"clear", &cue->clear}};
    for (const auto& [name, field] : switches) {
        if (const std::optional<std::wstring> text = Attribute(element, name)) {
            const std::optional<bool> value = FXParsing::ReadBool(*text);
            if (!value) {
                ZEL_LOG_ERROR("Parsing AnimationCue, syntaxt error in \"%s\" (\"%ls\")", name, text->c_str());
                return nullptr;
            }
            *field = *value;
        }
    }
    const std::optional<std::wstring> text = FXParsing::Text(element);
    // A cue without text is valid. It records nothing, and playback carries the earlier values
    // through it.
    if (!text) {
        return cue;
    }
    // The reader condenses white space; line breaks and tabs separate like
    // spaces should a text come through uncondensed.
    const std::vector<std::wstring> tokens = FXParsing::Split(*text, L" =\t\r\n");
    // Tokens come in pairs of name and quoted value: A.Size="2,2" gives A.Size and then "2,2" with
    // its quotes. Since spaces and equals signs separate, a value must not contain them, or the
    // pairing shifts.
    for (size_t i = 0; i < tokens.size(); i += 2) {
        const std::wstring& token = tokens[i];
        const size_t dot = token.find(L'.');
        // The first dot splits the token, so an item name with a dot in it can't be recorded,
        // while a property name may hold further dots. The limit applies to the two parts
        // separately.
        if (dot == std::wstring::npos || dot > kMaxNameLength || token.size() - dot - 1 > kMaxNameLength) {
            ZEL_LOG_ERROR("Parsing AnimationItem, syntaxt error in recording \"%ls\"", token.c_str());
            return nullptr;
        }
        const std::wstring itemName = token.substr(0, dot);
        const std::wstring propertyName = token.substr(dot + 1);
        const AnimationItem* item = FindItem(items, itemName);
        if (item == nullptr) {
            ZEL_LOG_ERROR("Parsing AnimationCue: item \"%ls\" not declared", itemName.c_str());
            return nullptr;
        }
        if (item->FindProperty(propertyName) == nullptr) {
            ZEL_LOG_ERROR("Parsing AnimationItem, property \"%ls\" not found in item \"%ls\"", propertyName.c_str(),
                          itemName.c_str());
            return nullptr;
        }
        if (i + 1 >= tokens.size()) {
            ZEL_LOG_ERROR("Parsing AnimationCue: no value after item property \"%ls.%ls\"", itemName.c_str(),
                          propertyName.c_str());
            return nullptr;
        }
        // The quotes go unchecked, as written: the first and last character.
        const std::wstring& quoted = tokens[i + 1];
        // A five-character "2,2" with quotes becomes the three characters 2,2. Tokens shorter than
        // two characters become an empty text, which also keeps the size subtraction from wrapping
        // below zero.
        const std::wstring value = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::wstring();
        std::unique_ptr<PropertyValueRecord> record = PropertyValueRecord::Parse(*item, propertyName, value);
        if (record == nullptr) {
            return nullptr;
        }
        cue->records.push_back(std::move(record));
    }
    return cue;
}

// Records are searched in text order, so a property recorded twice in one cue keeps its first
// value. Null tells the caller to go on with the value it already has.
const PropertyValue* AnimationCue::FindRecord(std::wstring_view item, std::wstring_view property) const
{
    for (const std::unique_ptr<PropertyValueRecord>& record : records) {
        if (record->GetItemName() == item && record->GetPropertyName() == property) {
            return &record->GetValue();
        }
    }
    return nullptr;
}
