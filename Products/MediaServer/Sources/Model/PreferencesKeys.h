#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "Model/PreferencesSettingsRecord.h"

// The plain keys of the preferences file's DATA element, in the order they
// are written, each bound to its member of the record. The layer addresses
// are written around NUMBEROFLAYERS and read by name patterns (see
// PreferencesDocument).
struct PreferenceKey {
    using R = PreferencesSettingsRecord;
    using Member = std::variant<uint8_t R::*, int32_t R::*, bool R::*, float R::*, std::wstring R::*>;

    const char* name;
    Member member;
};

std::span<const PreferenceKey> GetPreferenceKeys();
