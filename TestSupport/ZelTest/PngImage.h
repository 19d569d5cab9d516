#pragma once

// For test executables that link the user-interface toolkit and make or load
// PNG pictures.

#include <gtest/gtest.h>

#include <string>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

namespace ZelTest {

// Lets the toolkit's images read and write PNG; once is enough.
inline void AddPngHandler()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler()); // the toolkit owns its handlers
    }
}

// The bytes of a PNG file showing the image.
inline std::string PngBytes(const wxImage& image)
{
    // An earlier test of the process may have ended the toolkit, and its handlers with it.
    AddPngHandler();
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace ZelTest
