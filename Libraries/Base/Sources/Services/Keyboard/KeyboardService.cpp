#include "Services/Keyboard/KeyboardService.h"

#include <algorithm>

#include <wx/defs.h>
#include <wx/event.h>

#include "Services/Keyboard/KeyboardSniffer.h"

namespace {

struct CodeName {
    int code;
    const wchar_t* name;
};

// Keys with a name of their own; printable characters are named by themselves.
constexpr CodeName kCodeNames[] = {
    {WXK_BACK, L"BSP"},
    {WXK_ESCAPE, L"ESC"},
    {WXK_SPACE, L"SP"},
    {WXK_DELETE, L"DEL"},
    {WXK_START, L"STR"},
    {WXK_SHIFT, L"SFT"},
    {WXK_CONTROL, L"CTL"},
    {WXK_MENU, L"ALT"},
    {WXK_END, L"END"},
    {WXK_HOME, L"HOM"},
    {WXK_INSERT, L"INS"},
    {WXK_SCROLL, L"SCL"},
    {WXK_PAGEUP, L"PGU"},
    {WXK_PAGEDOWN, L"PGD"},
    {WXK_NUMPAD_SPACE, L"#SP"},
    // The long form: the short "#TB" is never produced.
    {WXK_NUMPAD_TAB, L"#TAB"},
    {WXK_NUMPAD_F1, L"#F1"},
    {WXK_NUMPAD_F2, L"#F2"},
    {WXK_NUMPAD_F3, L"#F3"},
    {WXK_NUMPAD_F4, L"#F4"},
    {WXK_NUMPAD_HOME, L"#HM"},
    {WXK_NUMPAD_PAGEUP, L"#PU"},
    {WXK_NUMPAD_PAGEDOWN, L"#PD"},
    {WXK_NUMPAD_END, L"#EN"},
    {WXK_NUMPAD_BEGIN, L"#BG"},
    {WXK_NUMPAD_INSERT, L"#IN"},
    {WXK_NUMPAD_DELETE, L"#DE"},
    {WXK_NUMPAD_EQUAL, L"#="},
    {WXK_NUMPAD_MULTIPLY, L"#*"},
    {WXK_NUMPAD_ADD, L"#+"},
    {WXK_NUMPAD_SEPARATOR, L"#SE"},
    {WXK_NUMPAD_SUBTRACT, L"#-"},
    {WXK_NUMPAD_DECIMAL, L"#."},
    {WXK_NUMPAD_DIVIDE, L"#/"},
};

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

KeyboardService::KeyboardService()
    : ControllerSource(L"keyboard", L"keyboard")
{
    SetOpen(true);
}

KeyboardService::~KeyboardService()
{
    // Closed first: no poll reaches the channels while they go.
    SetOpen(false);
}

bool KeyboardService::Init()
{
    return true;
}

void KeyboardService::Enable()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enabled_ = true;
}

bool KeyboardService::IsEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return enabled_;
}

void KeyboardService::SetIgnoreModifiedKeys(bool ignore)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ignoreModifiedKeys_ = ignore;
}

KeyboardChannel* KeyboardService::Find(std::wstring_view name) const
{
    for (const auto& channel : channels_) {
        if (channel->GetName() == name) {
            return channel.get();
        }
    }
    return nullptr;
}

Channel* KeyboardService::GetChannel(std::wstring_view name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (KeyboardChannel* channel = Find(name)) {
        return channel;
    }
    channels_.push_back(std::make_unique<KeyboardChannel>(name));
    return channels_.back().get();
}

void KeyboardService::Poll(double /*time*/)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const auto& channel : channels_) {
        channel->NotifyIfChanged();
    }
}

bool KeyboardService::Ignored(const wxKeyEvent& event) const
{
    return ignoreModifiedKeys_ && (event.ControlDown() || event.ShiftDown() || event.AltDown());
}

KeyboardService::Key KeyboardService::Classify(const wxKeyEvent& event)
{
    Key key;
    key.name = KeyCodeToName(event.GetKeyCode());
    if (key.name == L"BSP") {
        key.name = L"DEL";
        key.backspace = true;
    }
    // Under Meta only backspace counts.
    key.accepted = event.MetaDown() ? key.backspace : key.backspace || !key.name.empty();
    return key;
}

void KeyboardService::OnKeyDown(const wxKeyEvent& event, bool& consumed)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    consumed = !listeners_.empty();
    if (Ignored(event)) {
        return;
    }
    const Key key = Classify(event);
    if (key.accepted && enabled_) {
        if (KeyboardChannel* channel = Find(key.name)) {
            channel->SetValue(true, 1.0f);
        }
    }
}

void KeyboardService::OnKeyUp(const wxKeyEvent& event, bool& consumed)
{
    std::vector<KeyboardSniffer*> listeners;
    Key key;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        consumed = !listeners_.empty();
        if (Ignored(event)) {
            return;
        }
        key = Classify(event);
        if (enabled_) {
            if (KeyboardChannel* channel = Find(key.name)) {
                channel->SetValue(true, 0.0f);
            }
        }
        if (!key.accepted) {
            return;
        }
        // A copy: listeners may change the list while they are told.
        listeners = listeners_;
    }
    // Told without the lock: a listener that rebinds controls waits for the
    // engine's poll, which takes the lock to notify the key channels.
    for (KeyboardSniffer* listener : listeners) {
        listener->OnKey(key.name);
    }
}

void KeyboardService::AddListener(KeyboardSniffer* listener)
{
    if (listener == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    listeners_.push_back(listener);
}

void KeyboardService::RemoveListener(KeyboardSniffer* listener)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

std::wstring KeyboardService::KeyCodeToName(int keyCode)
{
    for (const CodeName& named : kCodeNames) {
        if (named.code == keyCode) {
            return named.name;
        }
    }
    if (keyCode >= '!' && keyCode <= '~') {
        const wchar_t character = static_cast<wchar_t>(keyCode);
        return std::wstring(1, character >= L'a' && character <= L'z' ? static_cast<wchar_t>(character - L'a' + L'A')
                                                                      : character);
    }
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9) {
        return L"#" + std::to_wstring(keyCode - WXK_NUMPAD0);
    }
    if (keyCode >= WXK_F1 && keyCode <= WXK_F24) {
        return L"F" + std::to_wstring(keyCode - WXK_F1 + 1);
    }
    return {};
}

std::wstring KeyboardService::ShortToLongKeyName(std::wstring_view shortName)
{
    for (const KeyName& name : kKeyNames) {
        if (name.shortName == shortName) {
            return std::wstring(name.longName);
        }
    }
    return std::wstring(shortName);
}

std::wstring KeyboardService::LongToShortKeyName(std::wstring_view longName)
{
    for (const KeyName& name : kKeyNames) {
        if (name.longName == longName) {
            return std::wstring(name.shortName);
        }
    }
    return std::wstring(longName);
}
