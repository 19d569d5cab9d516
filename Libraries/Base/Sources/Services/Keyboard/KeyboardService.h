#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerSource.h"
#include "System/T_Singleton.h"

class KeyboardSniffer;
class wxKeyEvent;

// The channel of one key: 1 while the key is held, 0 after it is released.
class KeyboardChannel final : public Channel {
public:
    explicit KeyboardChannel(std::wstring_view name)
        : Channel(name)
    {
    }
};

// The computer keyboard as the controller source "keyboard:keyboard": the
// boot application hands it every key that is not meant for a text field.
// Keys change their channels on the user-interface thread; the channels tell
// their observers in the engine's poll. Listeners learn the names of
// released keys.
class KeyboardService : public T_Singleton<KeyboardService>, public ControllerSource {
public:
    ~KeyboardService() override;

    bool Init();
    // Until then keys reach the listeners but change no channel.
    void Enable();
    bool IsEnabled() const;
    // While set, a key held with Command, Shift or Option is ignored
    // entirely (a page learning a key wants the plain key).
    void SetIgnoreModifiedKeys(bool ignore);

    // The channel of that key name, made on the first request. Any name is
    // kept, also one that no key produces: it simply never changes.
    Channel* GetChannel(std::wstring_view name) override;
    // Tells the observers of the channels that changed, in creation order.
    void Poll(double time) override;

    // consumed becomes whether a listener takes keys; then the key is handled.
    void OnKeyDown(const wxKeyEvent& event, bool& consumed);
    void OnKeyUp(const wxKeyEvent& event, bool& consumed);

    // Not owned. Added without a duplicate check; removing takes every
    // registration of the listener.
    void AddListener(KeyboardSniffer* listener);
    void RemoveListener(KeyboardSniffer* listener);

    // The short name of a toolkit key code; empty for keys without one
    // (return, tab, the arrows, ...).
    static std::wstring KeyCodeToName(int keyCode);
    // Key names are stored short ("SP") and shown long ("SPACE"); names
    // outside the table map to themselves.
    static std::wstring ShortToLongKeyName(std::wstring_view shortName);
    static std::wstring LongToShortKeyName(std::wstring_view longName);
    static std::wstring GetKeyDisplayName(std::wstring_view storedName) { return ShortToLongKeyName(storedName); }
    static std::wstring GetKeyStoreName(std::wstring_view displayName) { return LongToShortKeyName(displayName); }

private:
    friend class T_Singleton<KeyboardService>;
    KeyboardService();

    struct Key {
        std::wstring name;
        bool backspace = false;
        bool accepted = false;
    };
    // True when the ignore-modified-keys filter drops the event.
    bool Ignored(const wxKeyEvent& event) const;
    static Key Classify(const wxKeyEvent& event);
    KeyboardChannel* Find(std::wstring_view name) const;

    // Recursive: observers called from the poll may ask for channels.
    // Listeners are told outside it, from a copy of the list.
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<KeyboardChannel>> channels_;
    std::vector<KeyboardSniffer*> listeners_;
    bool enabled_ = false;
    bool ignoreModifiedKeys_ = false;
};
