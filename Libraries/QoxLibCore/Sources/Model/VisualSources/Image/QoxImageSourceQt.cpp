// The operations of the image source that read and draw pictures with Qt,
// kept apart so that the model builds without it where another toolkit reads them.
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "File/ZelFileName.h"
#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"
#include "Model/VisualSources/Image/QoxImageSource.h"

void QtImageDeleter::operator()(QImage* image) const { delete image; }

bool QoxImageSource::Init()
{
    QoxSource::Init();
    const bool loaded = LoadSourceImageFromQt();
    GenerateQtThumbnail();
    return loaded;
}

bool QoxImageSource::LoadSourceImageFromQt()
{
    const QString path = Zel::QtFromWide(path_.GetPath());
    // Paths come from documents: only regular files are read, so that a FIFO
    // or a device never blocks, and a picture larger than a texture can be
    // is refused before it is decoded. Pictures compiled into the program
    // (":/" paths) are read as they are.
    std::error_code error;
    QImage image;
    const bool compiledIn = path.startsWith(QStringLiteral(":/"));
    if (compiledIn || std::filesystem::is_regular_file(Zel::FileSystemPath(path_.GetPath()), error)) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.width() <= kMaxSide && size.height() <= kMaxSide) {
            image = reader.read();
        }
    }
    if (image.isNull()) {
        ZEL_LOG_INFO("QoxImageSource: Could not open file %s!", Zel::FileNameBytes(path_.GetPath()).c_str());
        return false;
    }
    if (image.format() != QImage::Format_RGBA8888) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
    }
    bitmap_.reset();
    const size_t bytes = static_cast<size_t>(image.sizeInBytes());
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes));
    if (buffer == nullptr) {
        return false;
    }
    std::memcpy(buffer, image.constBits(), bytes);
    bitmap_ = ZelBitmap::CreateBitmap();
    bitmap_->SetContent(image.width(), image.height(), buffer, ZelBitmapType_RGBA32,
                        static_cast<int>(image.bytesPerLine()), true);
    return true;
}

void QoxImageSource::GenerateQtThumbnail()
{
    if (!bitmap_) {
        return;
    }
    // Viewed in the bitmap's own byte order, so red and blue stay in place.
    const QImage view(bitmap_->GetDataPtr(), bitmap_->GetWidth(), bitmap_->GetHeight(), bitmap_->GetRowBytes(),
                      QImage::Format_RGBA8888);
    if (view.isNull()) {
        return;
    }
    auto thumbnail = std::make_unique<QImage>(64, 64, QImage::Format_ARGB32);
    thumbnail->fill(0);
    {
        QPainter painter(thumbnail.get());
        painter.drawImage(QRect(0, 0, 64, 64), view, QRect(0, 0, view.width(), view.height()));
    }
    thumbnail_.reset(thumbnail.release());
}
