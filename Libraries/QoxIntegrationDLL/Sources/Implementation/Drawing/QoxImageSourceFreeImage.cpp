// The integration library's image source: pictures decode through FreeImage,
// an unreadable one giving a 4 x 4 transparent picture; no thumbnails.
#include <boost/filesystem/path.hpp>

#include <cstdlib>
#include <cstring>

#include "File/ZelFileName.h"
#include "FreeImage/ZelFreeImage.h"
#include "Model/VisualSources/Image/QoxImageSource.h"

// No thumbnail is ever made here, so the deleter is never handed one.
void QtImageDeleter::operator()(QImage* /*image*/) const {}

bool QoxImageSource::Init()
{
    QoxSource::Init();
    return LoadSourceImageFromFreeImage();
}

void QoxImageSource::GenerateQtThumbnail() {}

bool QoxImageSource::LoadSourceImageFromFreeImage()
{
    const Zel::Image image = Zel::FreeImage::CreateBlackOnFailure(boost::filesystem::path(Zel::FileNameBytes(path_.GetPath())), true);
    bitmap_.reset();
    const size_t bytes = static_cast<size_t>(image.GetHeight()) * static_cast<size_t>(image.GetRowSize());
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes));
    if (buffer == nullptr) {
        return true;
    }
    std::memcpy(buffer, image.GetRow(0).data(), bytes);
    bitmap_ = ZelBitmap::CreateBitmap();
    bitmap_->SetContent(image.GetWidth(), image.GetHeight(), buffer, ZelBitmapType_RGBA32, image.GetRowSize(), true);
    return true;
}
