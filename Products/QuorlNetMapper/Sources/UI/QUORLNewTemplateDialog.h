/*
 * Keeps the widgets in a plain form class and the logic in the dialog. Init() has to run before
 * the dialog is used, since it fills the tree, makes the scene and connects the spin boxes; the
 * grid getters give the user's choice only after acceptance.
 */
#pragma once

#include <QDialog>
#include <QList>
#include <QPen>
#include <QPersistentModelIndex>
#include <QStringList>

#include <memory>
#include <vector>

class DeviceManager;
class QCheckBox;
class QDialogButtonBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// The new-template dialog's form.
class Ui_QUORLNewTemplateDialog {
public:
    QTreeWidget* treeWidget = nullptr;
    QGraphicsView* graphicsView = nullptr;
    QLabel* labelDimensions = nullptr;
    QSpinBox* spinBoxColumns = nullptr;
    QLabel* labelBy = nullptr;
    QSpinBox* spinBoxRows = nullptr;
    QLabel* labelDeviceSizeTitle = nullptr;
    QLabel* labelDeviceSize = nullptr;
    QCheckBox* checkBoxAutoFill = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// Picks a size among the devices not in a template and a grid of columns x
// rows of them, drawn as a preview.
class QUORLNewTemplateDialog : public QDialog {
    Q_OBJECT
public:
    // A QSize, set on headings and device rows alike.
    static constexpr int kSizeRole = Qt::UserRole + 100;
    // A QPoint: x is the position in sizes_, y the device within that group, or -1 for the
    // heading.
    static constexpr int kPlaceRole = Qt::UserRole + 101;

    // The devices of one pixel size, three parallel lists.
    struct SSizeCat {
        int width = 0;
        int height = 0;
        QStringList labels;
        QList<bool> selected;
        // Persistent, so they follow their devices if model rows shift while the dialog is open.
        QList<QPersistentModelIndex> indexes;
    };

    explicit QUORLNewTemplateDialog(QWidget* parent = nullptr);
    ~QUORLNewTemplateDialog() override;

    void Init(const QModelIndex& selected, DeviceManager* devices);
    void InitScene();
    void DoConnect();
    void destroySizeList();

    // Follows each pressed row at once, without waiting for acceptance.
    int DeviceWidth() const noexcept { return deviceWidth_; }
    int DeviceHeight() const noexcept { return deviceHeight_; }
    // 0 until the first acceptance.
    int Columns() const noexcept { return columns_; }
    int Rows() const noexcept { return rows_; }
    bool AutoFill() const noexcept { return autoFill_; }
    Ui_QUORLNewTemplateDialog& Form() noexcept { return *ui_; }
    // Owned by the dialog; InitScene() deletes and replaces it, so the pointer should not be kept
    // across Init().
    QGraphicsScene* GridScene() const noexcept { return scene_; }

public slots:
    void CallFitInView();
    void UpdateTemplateGrid(int);
    void on_treeWidget_itemPressed(QTreeWidgetItem* item);
    void accept() override;

private:
    void ShowDeviceSize(QSize size);

    std::unique_ptr<Ui_QUORLNewTemplateDialog> ui_;
    int defaultColumns_ = 3;
    int defaultRows_ = 2;
    int viewWidth_ = 301;
    int viewHeight_ = 221;
    std::vector<std::unique_ptr<SSizeCat>> sizes_;
    // Gap between neighbouring devices in the preview, in the same unit as device pixels.
    float spacing_ = 20.0F;
    QPen pen_;
    QGraphicsScene* scene_ = nullptr;
    int deviceWidth_ = 0;
    int deviceHeight_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    bool autoFill_ = false;
    DeviceManager* devices_ = nullptr;
};
