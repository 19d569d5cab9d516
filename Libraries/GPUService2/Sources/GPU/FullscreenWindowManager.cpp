/*
 * Opens full-screen windows on the displays that the settings name, moves them when the layout
 * changes and turns their X events into two flags. Creation comes first: it opens the X connection
 * when the first X11 window needs it, and until then PumpEvents returns at once. Later creations
 * share that connection. The flags are set in PumpEvents and cleared by the Take methods that read
 * them.
 */
#include "GPU/FullscreenWindowManager.h"
#include "GPU/Service/X11/X11OutputWindow.h"

// After our headers: X11 defines None.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace GPU {

FullscreenWindowManager::FullscreenWindowManager() = default;
FullscreenWindowManager::~FullscreenWindowManager() = default;

bool FullscreenWindowManager::IsFullScreen(const DisplaySettingsOutput& output)
{
    return output.enabled_ && (output.usageType_ == DisplaySettingsOutputUsage::FullscreenOwnMode ||
                               output.usageType_ == DisplaySettingsOutputUsage::FullscreenDesktopMode);
}

// An output whose display is absent from the layout is skipped without an error, and the result is
// 0 even when no window was opened.
int32_t FullscreenWindowManager::CreateFullScreenWindows(const GPULayout& layout, const DisplaySettings& settings,
                                                         const ZEL_OUTPUTWINDOW_PROPS& properties,
                                                         void* /*nativeParent*/)
{
    properties_ = properties;
    createdWindows_ = false;
    for (const auto& output : settings.outputs_) {
        if (!output || !IsFullScreen(*output) || !output->outputWindow_) {
            continue;
        }
        const GPUAdapterOutput* display = DisplaySettings::GetCorrespondingGPUAdapterOutput(layout, *output);
        if (display == nullptr) {
            continue;
        }
        if (auto* window = dynamic_cast<X11OutputWindow*>(output->outputWindow_.get())) {
            if (!connection_) {
                connection_ = X11Connection::Open();
            }
            // The connection is handed over before the window is created, so that its events
            // arrive on the connection that PumpEvents drains.
            window->UseConnection(connection_);
        }
        output->outputWindow_->CreateWindow_From_GPUAdapterOutput(*output, *display, properties_);
    }
    return 0;
}

void FullscreenWindowManager::RepositionFullscreenWindows(const GPULayout& layout, const DisplaySettings& settings)
{
    for (const auto& output : settings.outputs_) {
        if (!output || !IsFullScreen(*output) || !output->outputWindow_) {
            continue;
        }
        // The desktop position is read from the X11 kind of adapter output. The cast gives null
        // both for a display that was not found and for another kind, so one test covers both.
        // With desktopLeft 1920 and desktopTop 0 the window moves to (1920, 0) and its size is
        // left alone.
        const auto* display =
            dynamic_cast<const OGLX11GPUAdapterOutput*>(DisplaySettings::GetCorrespondingGPUAdapterOutput(layout, *output));
        if (display != nullptr) {
            // The display's top edge: where the window's top stands.
            output->outputWindow_->MoveWindow(static_cast<int32_t>(display->desktopLeft),
                                              static_cast<int32_t>(display->desktopTop));
        }
    }
}

int32_t FullscreenWindowManager::ResizeFullScreenWindow(DisplaySettingsOutput& output, int32_t width, int32_t height)
{
    if (output.outputWindow_) {
        output.outputWindow_->ResizeWindow(width, height);
    }
    return 0;
}

void FullscreenWindowManager::DestroyFullScreenWindows() { createdWindows_ = false; }

void FullscreenWindowManager::PumpEvents()
{
    if (!connection_) {
        return;
    }
    Display* display = connection_->GetDisplay();
    // XNextEvent blocks on an empty queue, so XPending is asked before each read and the frame
    // never waits here.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Index 0 looks up the key without modifiers, so Escape counts with Shift held too. A
        // window manager's close request comes as a client message with the delete atom in its
        // first long, which is signed and is cast to compare with the unsigned atom.
        if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
            leaveFullScreen_.store(true);
        } else if (event.type == ClientMessage &&
                   static_cast<unsigned long>(event.xclient.data.l[0]) == connection_->GetDeleteWindowAtom()) {
            leaveFullScreen_.store(true);
        } else if (event.type == Expose || event.type == MapNotify || event.type == ConfigureNotify) {
            // Any number of these events in one drain leaves a single flag, so one redraw answers
            // them all. The flag is a plain bool, unlike leaveFullScreen_, so it must be read on
            // the thread that pumps.
            exposed_ = true;
        } else if (event.type == DestroyNotify) {
            // Drawn again, the lost window fails the present and the engine restarts.
            connection_->NoteDestroyed(event.xdestroywindow.window);
            exposed_ = true;
        }
    }
}

} // namespace GPU
