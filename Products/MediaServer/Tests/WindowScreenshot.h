#pragma once

#include <gtk/gtk.h>

#include <wx/image.h>
#include <wx/window.h>

// What the X server shows of the window (its children included), read back
// from the screen.
inline wxImage ScreenshotOfWindow(wxWindow* window)
{
    GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
    const wxSize size = window->GetClientSize();
    if (gdk == nullptr || size.x <= 0 || size.y <= 0) {
        return wxImage();
    }
    gdk_display_sync(gdk_window_get_display(gdk));
    // A top-level window's own X window holds its menu bar above the client
    // area: the picture starts where the client area does.
    wxPoint offset(0, 0);
    if (window->IsTopLevel()) {
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gdk, &x, &y);
        offset = window->ClientToScreen(wxPoint(0, 0)) - wxPoint(x, y);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk, offset.x, offset.y, size.x, size.y);
    if (pixbuf == nullptr) {
        return wxImage();
    }
    wxImage image(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const guchar* pixel = pixels + y * stride + x * channels;
            image.SetRGB(x, y, pixel[0], pixel[1], pixel[2]);
        }
    }
    g_object_unref(pixbuf);
    return image;
}
