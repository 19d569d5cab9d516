#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "System/T_Singleton.h"

class KeyboardListener;
class wxKeyEvent;

// The keyboard controller: takes the program's key presses and releases from
// the boot application and hands them to its listeners.
class KeyboardService : public T_Singleton<KeyboardService> {
public:
    ~KeyboardService() override = default;

    bool Init();

    // handled becomes whether the service takes keys at all (it has at least
    // one listener); the key then goes to every listener.
    void OnKeyDown(const wxKeyEvent& event, bool& handled);
    void OnKeyUp(const wxKeyEvent& event, bool& handled);

    // Key names are stored short ("SP") and shown long ("SPACE"); names
    // outside the table map to themselves.
    static std::wstring GetKeyDisplayName(std::wstring_view storedName);
    static std::wstring GetKeyStoreName(std::wstring_view displayName);

    // Not owned; a listener added twice is told twice.
    void AddListener(KeyboardListener* listener);
    void RemoveListener(KeyboardListener* listener);

private:
    friend class T_Singleton<KeyboardService>;
    KeyboardService() = default;

    // Recursive: a listener may add or remove listeners while it is told.
    std::recursive_mutex mutex_;
    std::vector<KeyboardListener*> listeners_;
};
