#pragma once

#include <wx/frame.h>
#include <wx/weakref.h>

class wxRect;

// The borderless black window that covers a captured display, kept above
// other windows; it never takes the keyboard focus. The toolkit owns its
// windows; this object shows the window and destroys it when it goes (unless
// the toolkit destroyed it first).
class LinuxShieldWindow {
public:
    // rect is in global display coordinates. With hidePointer, the content is
    // a ViewWithHiddenCursor.
    LinuxShieldWindow(const wxRect& rect, bool hidePointer, unsigned screenCount);
    ~LinuxShieldWindow();

    LinuxShieldWindow(const LinuxShieldWindow&) = delete;
    LinuxShieldWindow& operator=(const LinuxShieldWindow&) = delete;

    wxFrame* GetFrame() const { return frame_.get(); }
    // The drawing surface: the pointer-hiding view, or the frame itself.
    wxWindow* GetContentView() const { return view_.get(); }

private:
    wxWeakRef<wxFrame> frame_;
    wxWeakRef<wxWindow> view_;
};
