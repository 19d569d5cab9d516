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
