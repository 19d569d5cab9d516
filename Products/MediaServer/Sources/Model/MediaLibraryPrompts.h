#pragma once

#include <optional>
#include <string>

#include "Pointers/T_Installable.h"

// What the media library asks the user when it has no root folder, and the
// splash screen's line while it loads. The
// program installs the toolkit's dialogs; without one the library logs the
// message and keeps the default-media folder.
class MediaLibraryPrompts : public T_Installable<MediaLibraryPrompts> {
public:
    ~MediaLibraryPrompts() override = default;

    // A modal message without parent with one OK button; warning or information icon.
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption, bool warning) = 0;
    // A notice that waits for nobody: it shows once the start has finished,
    // without a modal loop and without taking the keyboard focus.
    virtual void ShowNotice(const std::wstring& text, const std::wstring& caption)
    {
        (void)text;
        (void)caption;
    }
    // The folder the user chose, nothing when cancelled.
    virtual std::optional<std::wstring> ChooseFolder(const std::wstring& title, const std::wstring& start) = 0;
    // Names the file being loaded while the start-up splash screen shows.
    virtual void ShowLoading(const std::wstring& fileName) = 0;
    // Whether the user asked the program to quit while it asked: the library
    // then stays unloaded and the preferences keep their root.
    virtual bool QuitRequested() const { return false; }
};
