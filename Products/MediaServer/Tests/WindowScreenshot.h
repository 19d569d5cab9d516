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
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk, 0, 0, size.x, size.y);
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
