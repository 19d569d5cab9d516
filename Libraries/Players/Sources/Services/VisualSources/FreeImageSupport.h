#pragma once

#include <memory>
#include <string>

#include <FreeImage.h>
// FreeImage marks its own integer types with the guard that the toolkit
// takes for the Windows headers.
#undef _WINDOWS_

// A FreeImage bitmap that is unloaded with its holder.
struct FreeImageUnload {
    void operator()(FIBITMAP* bitmap) const noexcept
    {
        if (bitmap != nullptr) {
            FreeImage_Unload(bitmap);
        }
    }
};
using FreeImageBitmap = std::unique_ptr<FIBITMAP, FreeImageUnload>;

// Initialises the library once per process.
void EnsureFreeImage();
