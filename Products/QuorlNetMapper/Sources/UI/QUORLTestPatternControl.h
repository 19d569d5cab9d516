#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>

class DeviceManager;
class QSettings;

// Chooses the canvas picture (the test pattern): two built-in pictures
// (indexes 0 and 1), the user's image file (2) and the image files of a
// folder (3 on), stepped through by one index; scales it to the canvas and
// hands it to the scene (testPatternChange) and to the output manager.
class QUORLTestPatternControl : public QObject {
    Q_OBJECT
public:
    static constexpr int kUserImage = 2;
    static constexpr int kFirstFolderImage = 3;

    explicit QUORLTestPatternControl(DeviceManager* devices, QObject* parent = nullptr);
    ~QUORLTestPatternControl() override;

    void Init();
    // "defaultImgdir", "usrImgfile", "imgselval"; the application's default
    // store when none is given. Reading does not reload.
    void ReadSettings(QSettings* settings);
    void WriteSettings(QSettings* settings) const;

    void SetDefaultTestPatternDirectory(const QString& folder);
    void LoadUserTestImage(const QString& file);
    void LoadNextTestPattern();
    void LoadPreviousTestPattern();
    // After a change of canvas size: loaded from its file again and scaled.
    void ReloadCurrentTestPattern();

    // The picture last handed on, at canvas size; owned here.
    QPixmap* CurrentPattern() const noexcept { return pattern_.get(); }
    int Index() const noexcept { return index_; }
    const QString& Folder() const noexcept { return folder_; }
    const QString& UserImage() const noexcept { return userImage_; }
    // The folder's image files in index order.
    QStringList FolderListing() const;

signals:
    void testPatternChange(QPixmap* newtestpattern);

private:
    void loadCurrentTestPattern();
    std::unique_ptr<QPixmap> loadCurrentTestPatternImage();
    std::unique_ptr<QPixmap> loadUserTestImage() const;
    static std::unique_ptr<QPixmap> loadDefaultTestPatternImage1();
    static std::unique_ptr<QPixmap> loadDefaultTestPatternImage2();
    static std::unique_ptr<QPixmap> Loaded(const QString& file);

    QString folder_;
    QString userImage_;
    std::unique_ptr<QPixmap> pattern_;
    DeviceManager* devices_ = nullptr;
    int index_ = 0;
};
