/*
 * Keeps one current test picture, chosen by index_ from a ring: two built-in pictures, the user's
 * image, then the images of a folder. The public methods only change the index or its sources and
 * call loadCurrentTestPattern(). That method resolves the index, scales the picture to the canvas,
 * emits it and passes it to the output manager. Out-of-range indexes are corrected while loading,
 * not where they are set.
 */
#include "UI/QUORLTestPatternControl.h"

#include <QDir>
#include <QImage>
#include <QSettings>

#include "Devices/DeviceManager.h"
#include "Devices/OutputManager.h"

// The built-in pictures live in this static library: registered by hand.
static void RegisterTestPatterns()
{
    Q_INIT_RESOURCE(QuorlNetMapperTestPatterns);
}

QUORLTestPatternControl::QUORLTestPatternControl(DeviceManager* devices, QObject* parent)
    : QObject(parent)
    , devices_(devices)
{
    // Must come before the first load, since the built-in pictures are read from these resources.
    RegisterTestPatterns();
}

QUORLTestPatternControl::~QUORLTestPatternControl() = default;

void QUORLTestPatternControl::Init()
{
    index_ = 0;
    ReadSettings(nullptr);
    loadCurrentTestPattern();
}

// Null means the application's default store. Only the fields are filled: a caller has to reload
// to see the stored picture. A stored index that no longer fits the folder is corrected at that
// load.
void QUORLTestPatternControl::ReadSettings(QSettings* settings)
{
    QSettings fallback;
    const QSettings& store = settings != nullptr ? *settings : fallback;
    folder_ = store.value("defaultImgdir", QString()).toString();
    userImage_ = store.value("usrImgfile", QString()).toString();
    index_ = store.value("imgselval", 0).toInt();
}

void QUORLTestPatternControl::WriteSettings(QSettings* settings) const
{
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    store.setValue("defaultImgdir", folder_);
    store.setValue("usrImgfile", userImage_);
    store.setValue("imgselval", index_);
}

void QUORLTestPatternControl::SetDefaultTestPatternDirectory(const QString& folder)
{
    folder_ = folder;
    // Starts with the folder's first image; if the folder holds none, loading falls back to the
    // first built-in picture.
    index_ = kFirstFolderImage;
    loadCurrentTestPattern();
}

void QUORLTestPatternControl::LoadUserTestImage(const QString& file)
{
    userImage_ = file;
    index_ = kUserImage;
    loadCurrentTestPattern();
}

void QUORLTestPatternControl::LoadNextTestPattern()
{
    ++index_;
    loadCurrentTestPattern();
}

// May leave index_ at -1, which loading turns into the last folder image, or into the second
// built-in picture when there are none.
void QUORLTestPatternControl::LoadPreviousTestPattern()
{
    --index_;
    loadCurrentTestPattern();
}

void QUORLTestPatternControl::ReloadCurrentTestPattern()
{
    loadCurrentTestPattern();
}

// The folder is read again at each use and the index is a position in this sorted list, so adding
// or removing files can shift which image an index means.
QStringList QUORLTestPatternControl::FolderListing() const
{
    QDir folder(folder_);
    folder.setNameFilters({QStringLiteral("*.bmp"), QStringLiteral("*.png"), QStringLiteral("*.gif")});
    folder.setFilter(QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList files;
    for (const QFileInfo& entry : folder.entryInfoList()) {
        files.append(entry.filePath());
    }
    return files;
}

// Returns null for an empty name or an unreadable file, which tells the caller to try another
// picture.
std::unique_ptr<QPixmap> QUORLTestPatternControl::Loaded(const QString& file)
{
    if (file.isEmpty()) {
        return nullptr;
    }
    auto picture = std::make_unique<QPixmap>();
    if (!picture->load(file) || picture->isNull()) {
        return nullptr;
    }
    return picture;
}

std::unique_ptr<QPixmap> QUORLTestPatternControl::loadUserTestImage() const
{
    return Loaded(userImage_);
}

std::unique_ptr<QPixmap> QUORLTestPatternControl::loadDefaultTestPatternImage1()
{
    return std::make_unique<QPixmap>(QStringLiteral(":/bitmaps/Resources/DemoPicture.bmp"));
}

std::unique_ptr<QPixmap> QUORLTestPatternControl::loadDefaultTestPatternImage2()
{
    return std::make_unique<QPixmap>(QStringLiteral(":/bitmaps/Resources/DemoPictureCBars.png"));
}

std::unique_ptr<QPixmap> QUORLTestPatternControl::loadCurrentTestPatternImage()
{
    if (index_ == 0) {
        return loadDefaultTestPatternImage1();
    }
    if (index_ == 1) {
        return loadDefaultTestPatternImage2();
    }
    const QStringList files = FolderListing();
    const int n = static_cast<int>(files.size());
    // Folder images follow the user's image directly, so n of them end at n + kUserImage.
    const int last = n + kUserImage;
    if (n == 0) {
        if (index_ < 0) {
            index_ = 1;
            return loadDefaultTestPatternImage2();
        }
        if (index_ >= kFirstFolderImage) {
            index_ = 0;
            return loadDefaultTestPatternImage1();
        }
        // Index 2 with no folder images: the user's image stays visible.
        if (auto picture = loadUserTestImage()) {
            return picture;
        }
        index_ = 0;
        return loadDefaultTestPatternImage1();
    }
    if (index_ < 0) {
        index_ = last;
    } else if (index_ > last) {
        index_ = 0;
        return loadDefaultTestPatternImage1();
    }
    // Unloadable files are skipped forward, from the last folder image on
    // to the user's image.
    for (int attempt = 0; attempt < n + kUserImage; ++attempt) {
        auto picture = index_ == kUserImage ? loadUserTestImage() : Loaded(files.at(index_ - kFirstFolderImage));
        if (picture) {
            return picture;
        }
        // Past the last image the search returns to the user's image, not to the built-in
        // pictures. The loop bound covers the user's image and all n files; if none loads, the
        // first built-in picture is used.
        index_ = index_ == last ? kUserImage : index_ + 1;
    }
    index_ = 0;
    return loadDefaultTestPatternImage1();
}

void QUORLTestPatternControl::loadCurrentTestPattern()
{
    // Keeps the old pixmap alive until this method returns, so receivers of the signal can switch
    // to the new pointer before the old one is destroyed.
    std::unique_ptr<QPixmap> previous = std::move(pattern_);
    pattern_ = loadCurrentTestPatternImage();
    // Without a device manager there is no canvas size: the picture stays unscaled and no signal
    // is sent.
    if (devices_ == nullptr) {
        return;
    }
    int width = 1;
    int height = 1;
    devices_->GetCanvasSize(width, height);
    // Stretches to the exact canvas size without keeping proportions or smoothing, so hard pixel
    // edges stay hard.
    pattern_ = std::make_unique<QPixmap>(
        pattern_->scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // The pixmap remains owned by this object and is replaced at the next load.
    emit testPatternChange(pattern_.get());
    if (devices_->outputManager_ != nullptr) {
        const QImage picture = pattern_->toImage();
        devices_->outputManager_->SetTestPattern(&picture);
    }
}
