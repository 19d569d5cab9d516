#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

#include "System/Path.h"
#include "System/T_Singleton.h"

class wxBitmap;
class wxDC;
class wxPaintEvent;

// The borderless start-up window: a picture, one line of progress text and
// a version line. It repaints at once, so the text shows while the start-up
// blocks the event loop.
class ZelSplashScreenWidget final : public wxDialog {
public:
    static constexpr size_t kMaxTextLength = 1023;

    ZelSplashScreenWidget();

    // Takes the picture, centres the window on the screen and shows it.
    void Start(const Path& picture);
    // Shown at the next repaint.
    void SetBitmap(const Path& picture);
    // printf-style wide formats; results are cut to kMaxTextLength.
    void SetMessage(const wchar_t* format, ...);
    void SetVersionText(const wchar_t* format, ...);

    const std::wstring& GetMessage() const noexcept { return message_; }
    // The colour the progress lines are drawn in.
    wxColour TextColour() const;
    const std::wstring& GetVersionText() const noexcept { return versionText_; }

private:
    void Repaint();
    void OnPaint(wxPaintEvent& event);
    void Draw(wxDC& dc);

    std::shared_ptr<wxBitmap> picture_;
    // The picture's mean colour under the progress lines.
    std::optional<wxColour> textBackground_;
    std::wstring message_ = L"log";
    std::wstring versionText_;
};

// Owns the start-up window while it is open.
class XevSplashScreen : public T_Singleton<XevSplashScreen> {
public:
    ~XevSplashScreen() override;

    // Creates the window with the picture and shows it. True.
    bool Open(const Path& picture);
    // Destroys the window; nothing when it is closed already.
    void Close();
    // Null while closed.
    ZelSplashScreenWidget* GetWidget() const noexcept { return widget_.get(); }

private:
    friend class T_Singleton<XevSplashScreen>;
    XevSplashScreen() = default;

    // A toolkit window: the toolkit deletes it once destroyed, or with its
    // other windows when it ends, and the reference then turns null. This
    // object may outlive the toolkit (a start-up that ended in an exception
    // leaves it to static destruction).
    wxWeakRef<ZelSplashScreenWidget> widget_;
};
