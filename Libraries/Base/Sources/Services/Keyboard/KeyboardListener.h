#pragma once

class wxKeyEvent;

// Told of every key that the keyboard service takes, on the user-interface thread.
class KeyboardListener {
public:
    virtual ~KeyboardListener() = default;

    virtual void OnKeyPressed(const wxKeyEvent& event) = 0;
    virtual void OnKeyReleased(const wxKeyEvent& event) = 0;
};
