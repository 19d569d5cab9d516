#pragma once

#include "Model/MediaLibraryPrompts.h"

// The media library's questions through the program's message-box service,
// its progress on the splash screen.
class XevLibraryPrompts final : public MediaLibraryPrompts {
public:
    void ShowMessage(const std::wstring& text, const std::wstring& caption, bool warning) override;
    void ShowNotice(const std::wstring& text, const std::wstring& caption) override;
    std::optional<std::wstring> ChooseFolder(const std::wstring& title, const std::wstring& start) override;
    void ShowLoading(const std::wstring& fileName) override;
    bool QuitRequested() const override;
};
