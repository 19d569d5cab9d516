#pragma once

#include <string_view>

// Told the name of every key released while it listens (a settings page
// learning a key), on the user-interface thread.
class KeyboardSniffer {
public:
    virtual ~KeyboardSniffer() = default;

    virtual void OnKey(std::wstring_view name) = 0;
};
