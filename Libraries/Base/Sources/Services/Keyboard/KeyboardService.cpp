#include "Services/Keyboard/KeyboardService.h"

#include <algorithm>

#include "Services/Keyboard/KeyboardListener.h"

bool KeyboardService::Init()
{
    return true;
}

void KeyboardService::OnKeyDown(const wxKeyEvent& event, bool& handled)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handled = !listeners_.empty();
    // A copy: listeners may change the list while they are told.
    const std::vector<KeyboardListener*> listeners = listeners_;
    for (KeyboardListener* listener : listeners) {
        listener->OnKeyPressed(event);
    }
}

void KeyboardService::OnKeyUp(const wxKeyEvent& event, bool& handled)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handled = !listeners_.empty();
    const std::vector<KeyboardListener*> listeners = listeners_;
    for (KeyboardListener* listener : listeners) {
        listener->OnKeyReleased(event);
    }
}

void KeyboardService::AddListener(KeyboardListener* listener)
{
    if (listener == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    listeners_.push_back(listener);
}

void KeyboardService::RemoveListener(KeyboardListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) {
        listeners_.erase(found);
    }
}

namespace {

struct KeyName {
    std::wstring_view shortName;
    std::wstring_view longName;
};

constexpr KeyName kKeyNames[] = {
    {L"BSP", L"BACKSPACE"}, {L"SP", L"SPACE"},         {L"DEL", L"DELETE"},     {L"STR", L"START"},
    {L"SFT", L"SHIFT"},     {L"CTL", L"CTRL"},         {L"PGU", L"PAGE UP"},    {L"PGD", L"PAGE DOWN"},
    {L"HOM", L"HOME"},      {L"INS", L"INSERT"},       {L"#SP", L"#SPACE"},     {L"#TB", L"#TAB"},
    {L"#HM", L"#HOME"},     {L"#PU", L"#PAGE UP"},     {L"#PD", L"#PAGE DOWN"}, {L"#EN", L"#END"},
    {L"#BG", L"#BEGIN"},    {L"#IN", L"#INSERT"},      {L"#DE", L"#DELETE"},    {L"#SE", L"#SEPERATE"},
    {L"SCL", L"SCROLL"},
};

} // namespace

std::wstring KeyboardService::GetKeyDisplayName(std::wstring_view storedName)
{
    for (const KeyName& name : kKeyNames) {
        if (name.shortName == storedName) {
            return std::wstring(name.longName);
        }
    }
    return std::wstring(storedName);
}

std::wstring KeyboardService::GetKeyStoreName(std::wstring_view displayName)
{
    for (const KeyName& name : kKeyNames) {
        if (name.longName == displayName) {
            return std::wstring(name.shortName);
        }
    }
    return std::wstring(displayName);
}
