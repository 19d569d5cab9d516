/*
 * Groups the devices that belong to no template by pixel size, lists them in a tree and previews a
 * grid of the chosen size. Init() rebuilds the groups and the tree together, because tree rows
 * refer to groups by position, then makes the scene and connects the spin boxes. Pressing a row
 * changes the device size and the device manager's selection; a spin box change alters only the
 * grid. Both paths end in UpdateTemplateGrid(), which redraws the preview from scratch. accept()
 * stores the grid for the getters.
 */
#include "UI/QUORLNewTemplateDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "Devices/DeviceManager.h"
#include "UI/SheetDelegate.h"

void Ui_QUORLNewTemplateDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QUORLNewTemplateDialog");
    dialog->setFixedSize(552, 368);
    dialog->setWindowIcon(QApplication::windowIcon());
    dialog->setContextMenuPolicy(Qt::NoContextMenu);
    dialog->setSizeGripEnabled(false);
    auto* layout = new QGridLayout(dialog);
    treeWidget = new QTreeWidget(dialog);
    treeWidget->setObjectName("treeWidget");
    treeWidget->setColumnCount(1);
    treeWidget->header()->setStretchLastSection(true);
    treeWidget->setRootIsDecorated(false);
    layout->addWidget(treeWidget, 0, 0, 3, 1);
    graphicsView = new QGraphicsView(dialog);
    graphicsView->setObjectName("graphicsView");
    graphicsView->setFixedSize(301, 221);
    graphicsView->setFrameShape(QFrame::WinPanel);
    graphicsView->setFrameShadow(QFrame::Raised);
    graphicsView->setLineWidth(10);
    graphicsView->setMidLineWidth(28);
    graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                 QPainter::SmoothPixmapTransform);
    graphicsView->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    layout->addWidget(graphicsView, 0, 1);
    auto* grid = new QHBoxLayout();
    labelDimensions = new QLabel(dialog);
    labelDimensions->setObjectName("labelDimensions");
    grid->addWidget(labelDimensions);
    spinBoxColumns = new QSpinBox(dialog);
    spinBoxColumns->setObjectName("spinBoxColumns");
    // At least one column, and likewise one row, so the "columns - 1" in the preview's centring is
    // never negative.
    spinBoxColumns->setMinimum(1);
    grid->addWidget(spinBoxColumns);
    labelBy = new QLabel(dialog);
    labelBy->setObjectName("labelBy");
    grid->addWidget(labelBy);
    spinBoxRows = new QSpinBox(dialog);
    spinBoxRows->setObjectName("spinBoxRows");
    spinBoxRows->setMinimum(1);
    grid->addWidget(spinBoxRows);
    grid->addStretch();
    layout->addLayout(grid, 1, 1);
    auto* size = new QHBoxLayout();
    labelDeviceSizeTitle = new QLabel(dialog);
    labelDeviceSizeTitle->setObjectName("labelDeviceSizeTitle");
    size->addWidget(labelDeviceSizeTitle);
    labelDeviceSize = new QLabel(dialog);
    labelDeviceSize->setObjectName("labelDeviceSize");
    size->addWidget(labelDeviceSize);
    size->addStretch();
    checkBoxAutoFill = new QCheckBox(dialog);
    checkBoxAutoFill->setObjectName("checkBoxAutoFill");
    size->addWidget(checkBoxAutoFill);
    layout->addLayout(size, 2, 1);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    layout->addWidget(buttonBox, 3, 0, 1, 2);
    retranslateUi(dialog);
    // QDialog::accept is virtual, so this connection runs the dialog's own accept(), which stores
    // the grid first.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Connects itemPressed of the child named "treeWidget" to on_treeWidget_itemPressed(). The
    // link rests on names alone: renaming the object or the slot breaks it without a compile
    // error. It must follow the setObjectName() calls.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_QUORLNewTemplateDialog::retranslateUi(QDialog* dialog)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("QUORLNewTemplateDialog", text); };
    dialog->setWindowTitle(tr("New Template"));
    labelDimensions->setText(tr("Dimensions:"));
    labelBy->setText(tr(" x "));
    labelDeviceSizeTitle->setText(tr("Device Size:"));
    labelDeviceSize->setText(tr("empty"));
    checkBoxAutoFill->setText(tr("   Device Auto-Fill"));
}

QUORLNewTemplateDialog::QUORLNewTemplateDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui_QUORLNewTemplateDialog>())
    , pen_(QBrush(Qt::black), 1)
{
    ui_->setupUi(this);
    // The spin boxes are connected only in DoConnect(), so setting the defaults here triggers no
    // redraw.
    ui_->spinBoxColumns->setValue(defaultColumns_);
    ui_->spinBoxRows->setValue(defaultRows_);
    ui_->treeWidget->setItemDelegate(new SheetDelegate(ui_->treeWidget, this));
    ui_->treeWidget->header()->hide();
    // The box starts unchecked, so while it stays hidden and nobody checks it through Form(),
    // AutoFill() returns false.
    ui_->checkBoxAutoFill->hide();
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint);
}

QUORLNewTemplateDialog::~QUORLNewTemplateDialog() { destroySizeList(); }

void QUORLNewTemplateDialog::destroySizeList() { sizes_.clear(); }

// Keeps the label and the size used by the preview in step. It does not redraw; callers follow it
// with UpdateTemplateGrid(), directly or through InitScene().
void QUORLNewTemplateDialog::ShowDeviceSize(QSize size)
{
    ui_->labelDeviceSize->setText(tr("%0 x %1 pixels").arg(size.width()).arg(size.height()));
    deviceWidth_ = size.width();
    deviceHeight_ = size.height();
}

// Can run again for each opening: the groups, tree and scene are rebuilt and the connections are
// not doubled. The spin boxes keep their values. A null device manager counts as zero rows and
// gives an empty tree.
void QUORLNewTemplateDialog::Init(const QModelIndex& selected, DeviceManager* devices)
{
    destroySizeList();
    devices_ = devices;
    const int rows = devices != nullptr ? devices->deviceModel_->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = devices->deviceModel_->index(row, 0);
        // Only rows of object type 0 with no template assigned are offered.
        if (devices->GetObjectType(index) != 0 || devices->GetAssignedTemplate(index).isValid()) {
            continue;
        }
        int width = 0;
        int height = 0;
        devices->GetDeviceSize(index, width, height);
        SSizeCat* group = nullptr;
        // A linear search keeps the groups in the order in which their sizes first appear in the
        // model. Devices of 64 x 32, 32 x 32 and 64 x 32 give two groups, the first with two
        // devices.
        for (const auto& candidate : sizes_) {
            if (candidate->width == width && candidate->height == height) {
                group = candidate.get();
                break;
            }
        }
        if (group == nullptr) {
            sizes_.push_back(std::make_unique<SSizeCat>());
            group = sizes_.back().get();
            group->width = width;
            group->height = height;
        }
        std::string name;
        std::string manufacturer;
        devices->GetDeviceName(index, name);
        devices->GetManufacturerName(index, manufacturer);
        const QString id = QString::number(devices->GetDeviceID(row));
        // The texts are passed in one arg() call, which replaces all markers in a single pass, so
        // a "%1" inside a device name is not taken for a marker. Id 12 named Wall gives "12 -
        // Wall", or "12 - Wall (Maker)" when a manufacturer is known.
        group->labels.append(manufacturer.empty() ? QString("%0 - %1").arg(id, QString::fromStdString(name))
                                                  : QString("%0 - %1 (%2)")
                                                        .arg(id, QString::fromStdString(name),
                                                             QString::fromStdString(manufacturer)));
        group->indexes.append(QPersistentModelIndex(index));
        // Labels, indexes and selected get one entry each per device, so position j means the same
        // device in all three.
        group->selected.append(selected.isValid() && index == selected);
    }
    QTreeWidget* tree = ui_->treeWidget;
    tree->clear();
    QTreeWidgetItem* chosen = nullptr;
    for (size_t k = 0; k < sizes_.size(); ++k) {
        const SSizeCat& group = *sizes_[k];
        const QSize size(group.width, group.height);
        auto* top = new QTreeWidgetItem(tree);
        const QString text = tr("%0 x %1 pixels").arg(group.width).arg(group.height);
        top->setText(0, text);
        top->setToolTip(0, text);
        top->setData(0, kSizeRole, size);
        // The row's address for the press handler: (2, -1) is the heading of the third group, (2,
        // 0) the first device in it.
        top->setData(0, kPlaceRole, QPoint(static_cast<int>(k), -1));
        for (int j = 0; j < group.labels.size(); ++j) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, group.labels[j]);
            child->setData(0, kSizeRole, size);
            child->setData(0, kPlaceRole, QPoint(static_cast<int>(k), j));
            if (group.selected[j]) {
                chosen = child;
            }
        }
    }
    // With no preselected device in the list, the first device of the first group is taken.
    if (chosen == nullptr && tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0) {
        chosen = tree->topLevelItem(0)->child(0);
    }
    // The root decoration is off, so the headings have no arrows for opening them; expanding here
    // makes the devices visible.
    tree->expandAll();
    if (chosen != nullptr) {
        tree->setCurrentItem(chosen);
        chosen->setSelected(true);
        tree->scrollToItem(chosen);
        // Setting the current item in code does not emit itemPressed, so the size is taken over by
        // hand. For the same reason, opening the dialog leaves the device manager's selection as
        // it was.
        ShowDeviceSize(chosen->data(0, kSizeRole).toSize());
    }
    // Fits once more from the event loop, when the view may have got its final size from the
    // layout. By then InitScene() has made the new scene; with the dialog as context, the call is
    // dropped if the dialog is gone.
    QTimer::singleShot(5, this, &QUORLNewTemplateDialog::CallFitInView);
    InitScene();
    DoConnect();
}

void QUORLNewTemplateDialog::on_treeWidget_itemPressed(QTreeWidgetItem* item)
{
    if (item == nullptr) {
        return;
    }
    ShowDeviceSize(item->data(0, kSizeRole).toSize());
    const QPoint place = item->data(0, kPlaceRole).toPoint();
    // The place indexes sizes_, so it is checked against the current groups before use.
    if (place.x() < 0 || place.x() >= static_cast<int>(sizes_.size()) || devices_ == nullptr) {
        return;
    }
    const SSizeCat& group = *sizes_[static_cast<size_t>(place.x())];
    devices_->UnselectAllObjects();
    // A heading selects the whole group, a device row just that device; the earlier selection is
    // cleared in both cases.
    if (place.y() == -1) {
        for (const QPersistentModelIndex& index : group.indexes) {
            devices_->SetDeviceSelection(index, true);
        }
    } else if (place.y() >= 0 && place.y() < group.indexes.size()) {
        devices_->SetDeviceSelection(group.indexes[place.y()], true);
    }
    UpdateTemplateGrid(0);
}

void QUORLNewTemplateDialog::InitScene()
{
    pen_.setWidth(1);
    // The view lets go of a scene that is destroyed, so the old one can be deleted before the new
    // one is set. Its rectangles go with it.
    delete scene_;
    scene_ = new QGraphicsScene(this);
    // Centres the scene on the origin, which the grid arithmetic relies on. Integer division makes
    // -301 / 2 equal -150, so x runs from -150.5 to 150.5, and y from -110.5 to 110.5.
    scene_->setSceneRect(-viewWidth_ / 2 - 0.5, -viewHeight_ / 2 - 0.5, viewWidth_, viewHeight_);
    ui_->graphicsView->setScene(scene_);
    UpdateTemplateGrid(0);
    CallFitInView();
    UpdateTemplateGrid(0);
}

void QUORLNewTemplateDialog::DoConnect()
{
    // Init() may run repeatedly; a unique connection keeps one spin box change from redrawing
    // several times.
    const auto unique = Qt::UniqueConnection;
    connect(ui_->spinBoxColumns, qOverload<int>(&QSpinBox::valueChanged), this,
            &QUORLNewTemplateDialog::UpdateTemplateGrid, unique);
    connect(ui_->spinBoxRows, qOverload<int>(&QSpinBox::valueChanged), this,
            &QUORLNewTemplateDialog::UpdateTemplateGrid, unique);
}

void QUORLNewTemplateDialog::CallFitInView()
{
    // The delayed call and the slot may run without a scene, hence the check.
    if (scene_ != nullptr) {
        ui_->graphicsView->fitInView(scene_->sceneRect(), Qt::KeepAspectRatio);
    }
}

// Redraws the grid centred on the origin and adapts the scene rectangle to it. The argument, the
// spin box's new value, is ignored because both boxes are read again.
void QUORLNewTemplateDialog::UpdateTemplateGrid(int)
{
    if (scene_ == nullptr) {
        return;
    }
    const int columns = ui_->spinBoxColumns->value();
    const int rows = ui_->spinBoxRows->value();
    const int w = deviceWidth_;
    const int h = deviceHeight_;
    const float s = spacing_;
    // Removes the rectangles but leaves the scene rectangle, which was set explicitly and is
    // compared with the new grid below.
    scene_->clear();
    // Left edge of the first column. For 3 columns of width 64 and spacing 20: 84 * (2 * -0.5) -
    // 32 = -116. The columns then start at -116, -32 and 52, and the last ends at 116.
    const float x0 = (static_cast<float>(w) + s) * (static_cast<float>(columns - 1) * -0.5F) - static_cast<float>(w / 2);
    const float y0 = (static_cast<float>(h) + s) * (static_cast<float>(rows - 1) * -0.5F) - static_cast<float>(h / 2);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            scene_->addRect(x0 + static_cast<float>(j) * (static_cast<float>(w) + s),
                            y0 + static_cast<float>(i) * (static_cast<float>(h) + s), w, h, pen_,
                            QBrush(Qt::lightGray, Qt::SolidPattern));
        }
    }
    QRectF rect = scene_->sceneRect();
    // The rectangle changes only when the grid sticks out on the left or leaves more than 20 units
    // there, so small changes do not alter the zoom. With x0 = -116 and left = -150.5 the gap is
    // 34.5, so the rectangle becomes -136 with width 272, a margin of 20 on both sides.
    if (x0 - rect.left() < 0 || x0 - rect.left() > 20) {
        rect = QRectF(x0 - 20, rect.top(), -2 * (x0 - 20), rect.height());
    }
    // The same rule for the height. Two rows of height 64 give y0 = -74, so a top of -110.5 moves
    // to -94 and the height becomes 188.
    if (y0 - rect.top() < 0 || y0 - rect.top() > 20) {
        rect = QRectF(rect.left(), y0 - 20, rect.width(), -2 * (y0 - 20));
    }
    scene_->setSceneRect(rect);
    CallFitInView();
}

void QUORLNewTemplateDialog::accept()
{
    // Stored before QDialog::accept(), which closes the dialog and emits its signals, so handlers
    // already read the new grid. A cancel skips this and the former values stay.
    columns_ = ui_->spinBoxColumns->value();
    rows_ = ui_->spinBoxRows->value();
    autoFill_ = ui_->checkBoxAutoFill->isChecked();
    QDialog::accept();
}
