#pragma once

#include <string>
#include <string_view>

#include "Pointers/T_Installable.h"

// String values under string keys, kept by the operating system apart from the
// program's own XML files. One implementation is installed process-wide.
class RegistryService : public T_Installable<RegistryService> {
public:
    ~RegistryService() override = default;

    // An empty value stores nothing (the old value stays) and still succeeds.
    virtual bool SetString(std::wstring_view key, std::wstring_view value) = 0;

    // domain names the preferences domain to read, empty for the service's
    // own. When the key has no value, out is left unchanged and the result is
    // false.
    virtual bool GetString(std::wstring_view key, std::wstring& out, std::wstring_view domain = {}) = 0;

    // Keys are never removed: a deleted key reads back as " ".
    virtual bool DeleteKey(std::wstring_view key) = 0;
};
