/*
 * Builds one server panel and fills its list from the server chosen in the combo box. The combo
 * box holds the server ids, and serverUuid() is where the other methods get the current one. At
 * the top level a list row equals a folder slot; inside a folder rows 0 and 1 are "Back" and "NO
 * VISUAL", so file slot n sits at row n + 1. Opening a used folder takes two steps: loadFolder
 * disables the panel and emits changeFolder, then folderChanged fills the list and enables it.
 * createController makes the signal connections that carry this traffic.
 */
#include "UI/ZuvServerBank.h"

#include <algorithm>

#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>

#include "Controller/ServerBankController.h"
#include "Controller/UIController.h"
#include "Log/ZelLog.h"
#include "Model/Application.h"
#include "Model/Server.h"
#include "UI/DepotryResources.h"

namespace {

const char* const kIcons = ":/icons/Bin/bitmap/icons/";
constexpr int kFolderSlots = 256;
// File slots run from 1 to 255 inclusive, while folder slots run from 0 to 255, which is why the
// loops over them differ in start and end.
constexpr int kFileSlots = 255;

QString IconPath(const char* name)
{
    return QString::fromLatin1(kIcons) + QString::fromLatin1(name);
}

// Pads with zeros to three decimal digits: 7 becomes "007" and 123 stays "123".
QString Padded(int slot)
{
    return QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0'));
}

} // namespace

void Ui_ZuvServerBank::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("ZuvServerBank"));
    form->setStyleSheet(QStringLiteral(
        "QListWidget::item { height: 40px; border: 1px solid rgb(49, 46, 63); border-radius: 4px; color: white;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(54, 62, 74, 255), stop:1 rgba(72, 83, 98, 255)); }\n"
        "QListWidget::item:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(69, 78, 91, 255),"
        " stop:1 rgba(92, 104, 121, 255)); }\n"
        "QListWidget::item:selected:active, QListWidget::item:selected:!active { background: qlineargradient(x1:0, y1:0,"
        " x2:0, y2:1, stop:0 rgb(63,106,182), stop:1 rgb(96,151,209)); }"));
    verticalLayout = new QVBoxLayout(form);
    auto* topLayout = new QHBoxLayout();
    serverComboBox = new QComboBox(form);
    serverComboBox->setObjectName(QStringLiteral("serverComboBox"));
    serverComboBox->setFixedSize(350, 25);
    QFont comboFont = serverComboBox->font();
    comboFont.setPointSize(10);
    serverComboBox->setFont(comboFont);
    serverComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // Placeholders without text: retranslateUi names them and setServers clears them.
    for (int i = 0; i < 4; ++i) {
        serverComboBox->addItem(QString());
    }
    topLayout->addWidget(serverComboBox);
    serverStatusLabel = new QLabel(form);
    serverStatusLabel->setObjectName(QStringLiteral("serverStatusLabel"));
    serverStatusLabel->setFixedSize(100, 30);
    topLayout->addWidget(serverStatusLabel);
    verticalLayout->addLayout(topLayout);

    serverTabWidget = new QTabWidget(form);
    serverTabWidget->setObjectName(QStringLiteral("serverTabWidget"));
    mediasTab = new QWidget();
    mediasTab->setObjectName(QStringLiteral("mediasTab"));
    auto* mediasLayout = new QVBoxLayout(mediasTab);
    mediaListFolder = new QLabel(mediasTab);
    mediaListFolder->setObjectName(QStringLiteral("mediaListFolder"));
    QFont crumbFont(QStringLiteral("Helvetica"));
    crumbFont.setPointSize(10);
    crumbFont.setWeight(QFont::Normal);
    mediaListFolder->setFont(crumbFont);
    mediaListFolder->setMargin(0);
    mediaListFolder->setIndent(3);
    mediasLayout->addWidget(mediaListFolder);
    mediaListWidget = new MediaListWidget(mediasTab);
    mediaListWidget->setObjectName(QStringLiteral("mediaListWidget"));
    mediaListWidget->setDragEnabled(true);
    mediaListWidget->setDragDropOverwriteMode(true);
    mediaListWidget->setDragDropMode(QAbstractItemView::InternalMove);
    mediaListWidget->setDefaultDropAction(Qt::MoveAction);
    mediaListWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mediaListWidget->setResizeMode(QListView::Adjust);
    mediaListWidget->setSpacing(4);
    mediasLayout->addWidget(mediaListWidget);
    serverTabWidget->addTab(mediasTab, QString());
    // Takes the form's pointers by reference so that one helper can fill in the page and its list.
    // The tab title stays empty until retranslateUi looks the page up by its index.
    const auto listTab = [&](QWidget*& tab, QListWidget*& list, const char* tabName, const char* listName) {
        tab = new QWidget();
        tab->setObjectName(QString::fromLatin1(tabName));
        auto* layout = new QVBoxLayout(tab);
        list = new QListWidget(tab);
        list->setObjectName(QString::fromLatin1(listName));
        layout->addWidget(list);
        serverTabWidget->addTab(tab, QString());
    };
    listTab(patchesTab, patchListWidget, "patchesTab", "patchListWidget");
    listTab(mapperSettingsTab, mapperListWidget, "mapperSettingsTab", "mapperListWidget");
    listTab(cuesTab, cuesListWidget, "cuesTab", "cuesListWidget");
    verticalLayout->addWidget(serverTabWidget);

    bottomLayout = new QHBoxLayout();
    bottomLayout->setSpacing(10);
    buttonLayout = new QHBoxLayout();
    buttonLayout->setSpacing(0);
    const auto button = [&](QPushButton*& made, const char* name, const char* icon) {
        made = new QPushButton(form);
        made->setObjectName(QString::fromLatin1(name));
        made->setFixedSize(35, 35);
        made->setFlat(true);
        made->setIcon(QIcon(IconPath(icon)));
        made->setIconSize(QSize(35, 35));
        buttonLayout->addWidget(made);
    };
    button(removeButton, "removeButton", "remove.png");
    button(addButton, "addButton", "upload.png");
    bottomLayout->addLayout(buttonLayout);
    bottomSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    bottomLayout->addItem(bottomSpacer);
    cpugpuLayout = new QHBoxLayout();
    cpugpuLayout->setSpacing(3);
    // A width of 0 leaves the label at its natural size. A positive width is fixed and the text
    // right-aligned, so changing digits don't push the neighbouring labels about.
    const auto label = [&](QLabel*& made, const char* name, int width) {
        made = new QLabel(form);
        made->setObjectName(QString::fromLatin1(name));
        made->setTextFormat(Qt::RichText);
        if (width > 0) {
            made->setFixedWidth(width);
            made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        cpugpuLayout->addWidget(made);
    };
    label(startCpuGpuLabel, "startCpuGpuLabel", 0);
    label(gpuValueLabel, "gpuValueLabel", 30);
    label(middleCpuGpuLabel, "middleCpuGpuLabel", 0);
    label(cpuValueLabel, "cpuValueLabel", 45);
    label(endCpuGpuLabel, "endCpuGpuLabel", 0);
    bottomLayout->addLayout(cpugpuLayout);
    verticalLayout->addLayout(bottomLayout);
    retranslateUi(form);
}

// Belongs to the set-up: besides the titles it writes placeholder texts over the combo box items,
// the breadcrumb and the frame rates. A page that has been taken out of the tab widget gives index
// -1, which setTabText ignores.
void Ui_ZuvServerBank::retranslateUi(QWidget* form)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("ZuvServerBank", text); };
    form->setWindowTitle(tr("Form"));
    for (int i = 0; i < serverComboBox->count(); ++i) {
        serverComboBox->setItemText(i, tr("New Item"));
    }
    serverTabWidget->setTabText(serverTabWidget->indexOf(mediasTab), tr("Medias"));
    serverTabWidget->setTabText(serverTabWidget->indexOf(patchesTab), tr("Patches"));
    serverTabWidget->setTabText(serverTabWidget->indexOf(mapperSettingsTab), tr("Mapper"));
    serverTabWidget->setTabText(serverTabWidget->indexOf(cuesTab), tr("Cues"));
    mediaListFolder->setText(tr("Library"));
    const auto white = [](const char* text) {
        return QStringLiteral("<font color=\"#ffffff\">") + QString::fromLatin1(text) + QStringLiteral("</font>");
    };
    startCpuGpuLabel->setText(white("GPU"));
    gpuValueLabel->setText(white("0.00"));
    middleCpuGpuLabel->setText(white("fps  -  CPU"));
    cpuValueLabel->setText(white("0.00"));
    endCpuGpuLabel->setText(white(" fps"));
}

ZuvServerBank::ZuvServerBank(QWidget* parent)
    : QWidget(parent)
{
    // Must come before setupUi, which already loads the button icons from the resource paths.
    DepotryResources::Register();
    ui_.setupUi(this);
    for (int i = 0; i < 3; ++i) {
        // The tabs close up after each removal, so index 1 is in turn Patches, Mapper and Cues,
        // and Medias remains. removeTab does not delete the pages, so the form's pointers to them
        // stay valid.
        ui_.serverTabWidget->removeTab(1);
    }
    // Every slot counts as in sync until setSync brings the real state.
    sync_.set();
    backIcon_ = QIcon(IconPath("back.png"));
    noVisual_ = QPixmap(IconPath("no_visual.png"));
    emptySlot_ = QPixmap(IconPath("background.png"));
    folder_ = QPixmap(IconPath("folder.png"));
    outOfSync_ = QPixmap(IconPath("no.png"));
    inSync_ = QPixmap(IconPath("yes.png"));
    ui_.mediaListWidget->setMovement(QListView::Static);
    // Gives itemSize_ and itemFont_ their first values while the list is still empty; addItem
    // relies on them for every new row.
    setItemSizes();
    setCPUGPU(false, 0, 0);
    QFont small = ui_.startCpuGpuLabel->font();
    // A font set in pixels reports a point size of -1, which would give -4 here, and setPointSize
    // needs a value above 0. A size of 9 becomes 6.
    small.setPointSize(std::max(1, small.pointSize() - 3));
    for (QLabel* label : {ui_.serverStatusLabel, ui_.startCpuGpuLabel, ui_.gpuValueLabel, ui_.middleCpuGpuLabel,
                          ui_.cpuValueLabel, ui_.endCpuGpuLabel}) {
        label->setFont(small);
    }
    // The figures run up to the server's cap of 10000 frames a second: each
    // value keeps room for the widest one it can show.
    for (QLabel* label : {ui_.gpuValueLabel, ui_.cpuValueLabel}) {
        // Measured after the smaller font is set, since the width depends on it. The maximum keeps
        // the form's widths of 30 and 45 if they are already enough.
        const int widest = label->fontMetrics().horizontalAdvance(QStringLiteral("10000.00")) + 2 * label->margin() + 2;
        label->setFixedWidth(std::max(label->width(), widest));
    }
}

ZuvServerBank::~ZuvServerBank() = default;

void ZuvServerBank::createController(UIController& controller, QNetworkAccessManager& network, ServerDeck deck)
{
    // Owned by this panel as its child.
    controller_ = new ServerBankController(controller, *this, network, deck);
    // These connections are matched by signature text at run time: a renamed slot or a changed
    // parameter still builds, and the link is then missing with no more than a warning. setServers
    // and selectServer block the combo box's signals, so their changes don't enter this chain.
    connect(ui_.serverComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(serverIndexChanged(int)));
    connect(this, SIGNAL(serverSelectionChanged(QUuid)), controller_, SLOT(serverSelectionChanged(QUuid)));
    connect(ui_.mediaListWidget, SIGNAL(itemSelectionChanged()), controller_, SLOT(serverItemSelectionChanged()));
    connect(ui_.mediaListWidget, SIGNAL(itemDoubleClicked(QListWidgetItem*)), controller_,
            SLOT(serverToFolder(QListWidgetItem*)));
    connect(ui_.mediaListWidget, SIGNAL(moveItem(int, int)), controller_, SLOT(moveItem(int, int)));
    connect(controller_, SIGNAL(sendServerItemsSelectionChanged(ServerDeck)), &controller,
            SLOT(serverItemsSelectionChanged(ServerDeck)));
    connect(controller_, SIGNAL(sendFolderChanged(int)), &controller, SLOT(folderChanged(int)));
    connect(controller_, SIGNAL(sendFolderBack()), &controller, SLOT(backToFolders()));
    connect(controller_, SIGNAL(sendServerSelectionChanged(ServerDeck, QUuid)), &controller,
            SLOT(serverSelectionChanged(ServerDeck, QUuid)));
    connect(this, SIGNAL(changeFolder(MediaFolder, int, QHostAddress)), controller_,
            SLOT(changeFolder(MediaFolder, int, QHostAddress)));
    // scrollTo does not block signals, so a position set by code travels this way as well. The
    // scroll bar stays silent when the value is unchanged, which ends the exchange once both sides
    // agree.
    connect(ui_.mediaListWidget->verticalScrollBar(), SIGNAL(valueChanged(int)), controller_,
            SLOT(scrollBarValueChanged(int)));
    connect(controller_, SIGNAL(scrollValueChanged(ServerDeck, int)), &controller,
            SLOT(scrollValueChanged(ServerDeck, int)));
    connect(ui_.removeButton, SIGNAL(clicked()), controller_, SLOT(removeSelectedItems()));
    connect(ui_.addButton, SIGNAL(clicked()), this, SLOT(addFile()));
    connect(this, SIGNAL(uploadFile(QUuid, int, int)), &controller, SLOT(uploadFile(QUuid, int, int)));
}

// DeckA keeps the form's bottom row of buttons, spacer and frame rates. DeckB turns it round to
// frame rates, spacer and buttons, so the two panels mirror each other.
void ZuvServerBank::setServerDeck(ServerDeck deck)
{
    deck_ = deck;
    if (deck != DeckB) {
        return;
    }
    // removeItem detaches an item without deleting it, so the same three can be added again in the
    // new order.
    ui_.bottomLayout->removeItem(ui_.cpugpuLayout);
    ui_.bottomLayout->removeItem(ui_.buttonLayout);
    ui_.bottomLayout->removeItem(ui_.bottomSpacer);
    ui_.bottomLayout->addLayout(ui_.cpugpuLayout);
    ui_.bottomLayout->addItem(ui_.bottomSpacer);
    ui_.bottomLayout->addLayout(ui_.buttonLayout);
}

// Before createController has run there is nobody to ask, so NO_SERVER stands in and callers still
// get a valid reference.
const Server& ZuvServerBank::selectedServer() const
{
    if (controller_ == nullptr) {
        return Application::NO_SERVER;
    }
    return controller_->getServerById(serverUuid());
}

void ZuvServerBank::setServers(const QList<QUuid>& ids)
{
    // Clearing the box and adding the first item both change the current index; unblocked, each
    // change would be reported as a server selection.
    const bool blocked = ui_.serverComboBox->blockSignals(true);
    setEnabled(!ids.isEmpty());
    sync_.set();
    ui_.serverComboBox->clear();
    // Runs while the box is empty, so serverUuid() is null and both buttons go off.
    updateButtonState();
    for (const QUuid& id : ids) {
        const QString name = controller_ != nullptr ? controller_->getServerById(id).name : QString();
        ui_.serverComboBox->addItem(QIcon(), name, QVariant::fromValue(id));
    }
    // The first item added to an empty combo box becomes current by itself. This undoes it, so no
    // server is selected until selectServer or the user picks one.
    ui_.serverComboBox->setCurrentIndex(-1);
    // Restores the earlier state instead of plain false, so a caller that had already blocked the
    // signals keeps them blocked.
    ui_.serverComboBox->blockSignals(blocked);
}

// Moves the combo box silently: the list and the buttons are left as they are, and
// serverContentChanged can refresh them for the new id. An unknown id changes nothing.
void ZuvServerBank::selectServer(const QUuid& id)
{
    for (int index = 0; index < ui_.serverComboBox->count(); ++index) {
        if (ui_.serverComboBox->itemData(index).value<QUuid>() == id) {
            const bool blocked = ui_.serverComboBox->blockSignals(true);
            ui_.serverComboBox->setCurrentIndex(index);
            ui_.serverComboBox->blockSignals(blocked);
            return;
        }
    }
}

// Returns a null id when nothing is selected; callers test it with isNull() before they load
// anything.
QUuid ZuvServerBank::serverUuid() const
{
    const int index = ui_.serverComboBox->currentIndex();
    if (index < 0) {
        return {};
    }
    return ui_.serverComboBox->itemData(index).value<QUuid>();
}

void ZuvServerBank::serverIndexChanged(int index)
{
    ZEL_LOG_INFO("Server selection changed in bank %s[%d]: %s", deck_ == DeckA ? "A to" : "B to", index,
                 serverUuid().toString().toUtf8().constData());
    emit serverSelectionChanged(serverUuid());
}

void ZuvServerBank::setIconSize(int size)
{
    // 0 and 1 pick the two smaller sizes and any other value the largest. setItemSizes compares
    // against these exact sizes, so a change here has to be made there too.
    iconSize_ = size == 0 ? QSize(32, 24) : size == 1 ? QSize(64, 48) : QSize(128, 96);
    setItemSizes();
    ui_.mediaListWidget->setIconSize(iconSize_);
}

void ZuvServerBank::setListMode(bool list)
{
    ui_.mediaListWidget->setViewMode(list ? QListView::ListMode : QListView::IconMode);
    // The view mode resets the movement; the list never moves its items itself.
    ui_.mediaListWidget->setMovement(QListView::Static);
    // Setting the movement to Static also switches off dragging and drops, so they are turned on
    // again here if a folder is open.
    setDragEnabled(inFolder());
    // Comes after the view mode is set, because icon mode and list mode use different heights and
    // fonts.
    setItemSizes();
}

// List mode takes the icon's height and 8 points. Icon mode adds height, relatively more for small
// icons: 64 by 48 gives 76 by 62 at 7 points (48 * 1.3 = 62.4, cut to 62), 32 by 24 gives 38 by 38
// at 5 points, and 128 by 96 gives 153 by 115 at 8 points.
void ZuvServerBank::setItemSizes()
{
    const int w = iconSize_.width();
    const int h = iconSize_.height();
    int height = h;
    int points = 8;
    if (ui_.mediaListWidget->viewMode() == QListView::IconMode) {
        if (iconSize_ == QSize(64, 48)) {
            height = static_cast<int>(static_cast<float>(h) * 1.3f);
            points = 7;
        } else if (iconSize_ == QSize(32, 24)) {
            height = static_cast<int>(static_cast<float>(h) * 1.6f);
            points = 5;
        } else {
            height = static_cast<int>(static_cast<float>(h) * 1.2f);
        }
    }
    itemSize_ = QSize(static_cast<int>(static_cast<float>(w) * 1.2f), height);
    itemFont_.setPointSize(points);
    // Brings rows already in the list up to date; later ones get the size in addItem.
    for (int row = 0; row < ui_.mediaListWidget->count(); ++row) {
        setItemSize(ui_.mediaListWidget->item(row));
    }
}

void ZuvServerBank::setItemSize(QListWidgetItem* item) const
{
    item->setSizeHint(itemSize_);
    item->setFont(itemFont_);
}

// The CPU rate comes first in the parameters although the panel shows the GPU rate first. Both are
// written with two decimals, 60 as "60.00", whether connected or not.
void ZuvServerBank::setCPUGPU(bool connected, float cpuFps, float gpuFps)
{
    if (connected) {
        ui_.serverStatusLabel->setStyleSheet(QStringLiteral("color :rgb(40, 200, 40);"));
        ui_.serverStatusLabel->setText(tr("Connected"));
    } else {
        ui_.serverStatusLabel->setStyleSheet(QStringLiteral("color : rgb(205, 40, 40);"));
        ui_.serverStatusLabel->setText(tr("Disconnected"));
    }
    ui_.cpuValueLabel->setText(QString::number(static_cast<double>(cpuFps), 'f', 2));
    ui_.gpuValueLabel->setText(QString::number(static_cast<double>(gpuFps), 'f', 2));
}

// Stores the bits without redrawing. Badges are picked when rows are built, so the list shows the
// new state after the next readFolders, loadFolder or folderChanged.
void ZuvServerBank::setSync(const std::bitset<256>& sync)
{
    sync_ = sync;
}

// Covers both ends of a drag: starting one from the list and accepting the drop on its viewport.
// It is on inside a folder and off at the top level, so folders can't be dragged.
void ZuvServerBank::setDragEnabled(bool enabled)
{
    ui_.mediaListWidget->setDragEnabled(enabled);
    ui_.mediaListWidget->viewport()->setAcceptDrops(enabled);
}

void ZuvServerBank::goToFolder(int folderSlot, bool nameOutOfSync)
{
    // Kept even when no server is selected, so a later serverContentChanged can open this folder.
    currentFolder_ = folderSlot;
    folderNameOutOfSync_ = nameOutOfSync;
    if (!serverUuid().isNull()) {
        ui_.mediaListWidget->scrollToTop();
        loadFolder();
    }
}

void ZuvServerBank::reloadFolders()
{
    ui_.mediaListFolder->setText(tr("Library"));
    ui_.mediaListWidget->clear();
    // Marks the top level for inFolder(). Without a server the list then stays empty.
    currentFolder_ = -1;
    folderNameOutOfSync_ = false;
    if (!serverUuid().isNull()) {
        readFolders();
    }
}

void ZuvServerBank::addItem(const QString& text, const QPixmap& icon)
{
    // The list owns the item once it is added, and clear() deletes it.
    auto* item = new QListWidgetItem(QIcon(icon), text);
    setItemSize(item);
    ui_.mediaListWidget->addItem(item);
}

void ZuvServerBank::readFolders()
{
    setDragEnabled(false);
    ui_.mediaListWidget->clear();
    const Server& server = selectedServer();
    // One row per slot, used or not, keeps the row number equal to the folder slot;
    // getSelectedFiles depends on that. An unused slot 7 reads "007_Folder".
    for (int slot = 0; slot < kFolderSlots; ++slot) {
        const int index = server.getArrayIndexFromSlot(slot);
        const QString text = index >= 0 ? server.folders[static_cast<size_t>(index)].name
                                        : QString::asprintf("%03d_Folder", slot);
        // All folders share one cache name, so two badged pictures serve all 256 rows.
        addItem(text, loadThumbnail(QStringLiteral("folder"), sync_.test(static_cast<size_t>(slot)), folder_));
    }
    setItemSizes();
}

void ZuvServerBank::loadFolder()
{
    const Server& server = selectedServer();
    const int index = server.getArrayIndexFromSlot(currentFolder_);
    setDragEnabled(true);
    // Keeps the user off the old rows, which no longer match currentFolder_, until the new ones
    // are in place.
    setEnabled(false);
    // The breadcrumb is rich text: the server's folder names are escaped in it.
    const QString crumb = index < 0 ? Padded(currentFolder_) + QStringLiteral("_Folder")
                                    : server.folders[static_cast<size_t>(index)].name.toHtmlEscaped();
    ui_.mediaListFolder->setText(folderNameOutOfSync_ ? tr("Library > <b><font color=#FF0000>%1</font></b>").arg(crumb)
                                                      : tr("Library > %1").arg(crumb));
    // An unused folder slot has no files to fetch, so its 255 empty rows are built on the spot and
    // the panel is enabled again without the controller.
    if (index < 0) {
        ui_.mediaListWidget->clear();
        addItem(tr("Back"), backIcon_.pixmap(iconSize_));
        addItem(tr("000: NO VISUAL"), noVisual_);
        for (int slot = 1; slot <= kFileSlots; ++slot) {
            createEmptyListWidgetItem(slot);
        }
        setEnabled(true);
        return;
    }
    // Passes the array index, not the slot. The panel stays disabled while the controller works,
    // and folderChanged ends the wait.
    emit changeFolder(server.folder(index), index, server.getConnectedAddress());
}

// Second half of opening a folder. mediaFolderIndex is an index into the server's folder array,
// while pixmaps is indexed by file slot, so entry 5 belongs to slot 5 wherever that file stands in
// the folder's array.
void ZuvServerBank::folderChanged(int mediaFolderIndex, const QVector<QPixmap>& pixmaps)
{
    const Server& server = selectedServer();
    const MediaFolder folder = server.folder(mediaFolderIndex);
    ui_.mediaListWidget->clear();
    addItem(tr("Back"), backIcon_.pixmap(iconSize_));
    addItem(tr("000: NO VISUAL"), noVisual_);
    for (int slot = 1; slot <= kFileSlots; ++slot) {
        const int file = folder.getArrayIndexFromSlot(static_cast<std::uint64_t>(slot));
        // A used slot beyond the end of pixmaps is shown as EMPTY: with 5 pixmaps, slot 4 is the
        // last that can show a file.
        if (file >= 0 && slot < pixmaps.size()) {
            const MediaFile& media = folder.files[static_cast<size_t>(file)];
            // Cached by the file's hash, so equal files in different slots or folders share a
            // badged picture.
            addItem(media.name, loadThumbnail(media.hash, sync_.test(static_cast<size_t>(slot)), pixmaps[slot]));
        } else {
            createEmptyListWidgetItem(slot);
        }
    }
    setEnabled(true);
}

void ZuvServerBank::createEmptyListWidgetItem(int slot)
{
    addItem(QString::asprintf("%03d: EMPTY", slot),
            loadThumbnail(QStringLiteral("background"), sync_.test(static_cast<size_t>(slot)), emptySlot_));
}

// The sign at the front of the key keeps the two badge states apart. base is used on a cache miss
// alone, so a name has to stand for one picture: another base under a cached name would bring back
// the old one.
QPixmap ZuvServerBank::loadThumbnail(const QString& name, bool inSync, const QPixmap& base)
{
    const QString key = (inSync ? QStringLiteral("+ZuvServerBank+") : QStringLiteral("-ZuvServerBank+")) + name;
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    // This method is static and may run before any panel has been constructed, so it registers the
    // resources itself.
    DepotryResources::Register();
    const QPixmap badge(IconPath(inSync ? "yes.png" : "no.png"));
    // Paints on a copy to leave the caller's picture without a badge.
    QPixmap badged = base.copy();
    // Half the width and half the height: on a 64 by 48 picture the badge is 32 by 24 and starts
    // at (32, 24).
    const QSize quarter(badged.width() / 2, badged.height() / 2);
    {
        // The inner block ends the painter before the picture is cached and returned; a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&badged);
        painter.drawPixmap(QRect(QPoint(badged.width() / 2, badged.height() / 2), quarter),
                           badge.scaled(quarter, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QPixmapCache::insert(key, badged);
    return badged;
}

// The rows come in the order selectedItems() gives them, with no sorting.
std::vector<int> ZuvServerBank::getSelectedItems() const
{
    std::vector<int> rows;
    for (QListWidgetItem* item : ui_.mediaListWidget->selectedItems()) {
        rows.push_back(ui_.mediaListWidget->row(item));
    }
    return rows;
}

int ZuvServerBank::selectedItemCount() const
{
    return ui_.mediaListWidget->selectedItems().size();
}

void ZuvServerBank::setSelections(const std::vector<int>& rows)
{
    // Blocked so that a selection set by code does not reach the controller as if the user had
    // made it.
    const bool blocked = ui_.mediaListWidget->blockSignals(true);
    ui_.mediaListWidget->clearSelection();
    for (const int row : rows) {
        // Rows the list doesn't have are skipped, for example when the selection came from a
        // longer list.
        if (row >= 0 && row < ui_.mediaListWidget->count()) {
            ui_.mediaListWidget->item(row)->setSelected(true);
        }
    }
    ui_.mediaListWidget->blockSignals(blocked);
}

// Appends (folder slot, file slot) pairs for file slots 1 to 255. With onlyExisting an unused
// folder adds nothing; without it, even an unused folder adds 255 pairs.
void ZuvServerBank::appendFolderPairs(int folderSlot, bool onlyExisting, std::vector<std::pair<int, int>>& pairs) const
{
    const Server& server = selectedServer();
    const int index = server.getArrayIndexFromSlot(folderSlot);
    if (index < 0 && onlyExisting) {
        return;
    }
    const MediaFolder folder = index < 0 ? MediaFolder() : server.folder(index);
    for (int slot = 1; slot <= kFileSlots; ++slot) {
        if (onlyExisting && folder.getArrayIndexFromSlot(static_cast<std::uint64_t>(slot)) < 0) {
            continue;
        }
        pairs.emplace_back(folderSlot, slot);
    }
}

std::vector<std::pair<int, int>> ZuvServerBank::getSelectedFiles(bool onlyExisting) const
{
    std::vector<std::pair<int, int>> pairs;
    if (!inFolder()) {
        // At the top level a selected row is a folder slot and stands for the folder's whole
        // content.
        for (const int row : getSelectedItems()) {
            appendFolderPairs(row, onlyExisting, pairs);
        }
        return pairs;
    }
    const Server& server = selectedServer();
    const int index = server.getArrayIndexFromSlot(currentFolder_);
    const MediaFolder folder = index < 0 ? MediaFolder() : server.folder(index);
    for (const int row : getSelectedItems()) {
        if (row <= 1) {
            continue;
        }
        // Takes off the two fixed rows in front: row 2 is slot 1 and row 256 is slot 255.
        const int slot = row - 1;
        if (onlyExisting && folder.getArrayIndexFromSlot(static_cast<std::uint64_t>(slot)) < 0) {
            continue;
        }
        pairs.emplace_back(currentFolder_, slot);
    }
    return pairs;
}

std::vector<std::pair<int, int>> ZuvServerBank::getAllFiles(bool onlyExisting) const
{
    std::vector<std::pair<int, int>> pairs;
    if (!inFolder()) {
        // With onlyExisting false this yields 256 * 255 = 65280 pairs.
        for (int slot = 0; slot < kFolderSlots; ++slot) {
            appendFolderPairs(slot, onlyExisting, pairs);
        }
        return pairs;
    }
    appendFolderPairs(currentFolder_, onlyExisting, pairs);
    for (const auto& [folder, file] : pairs) {
        ZEL_LOG_INFO("%d-%d", folder, file);
    }
    return pairs;
}

void ZuvServerBank::scrollTo(int value)
{
    ui_.mediaListWidget->verticalScrollBar()->setValue(value);
}

int ZuvServerBank::getScrollPos() const
{
    return ui_.mediaListWidget->verticalScrollBar()->value();
}

// Looks at the server alone. updateUploadButtonState is stricter about the upload button, so it
// has to run after this one for its answer to stand.
void ZuvServerBank::updateButtonState()
{
    const bool selected = !serverUuid().isNull();
    ui_.removeButton->setEnabled(selected);
    ui_.addButton->setEnabled(selected);
}

void ZuvServerBank::updateUploadButtonState()
{
    const std::vector<int> rows = getSelectedItems();
    // An upload needs one target slot: an open folder and a single selected row behind "Back" and
    // "NO VISUAL", hence a row above 1.
    ui_.addButton->setEnabled(inFolder() && !serverUuid().isNull() && rows.size() == 1 && rows.front() > 1);
}

void ZuvServerBank::addFile()
{
    // Empty slots are valid upload targets, so they are asked for as well. A folder selected at
    // the top level gives 255 pairs and is turned away below.
    const std::vector<std::pair<int, int>> pairs = getSelectedFiles(false);
    if (pairs.size() != 1) {
        ZEL_LOG_ERROR("Logic error - upload enabled but selection is wrong");
        return;
    }
    emit uploadFile(serverUuid(), pairs.front().first, pairs.front().second);
}

void ZuvServerBank::serverContentChanged(const QUuid& serverId)
{
    // News about a server this panel doesn't show is ignored. When nothing is selected a null id
    // passes this test, and reloadFolders then empties the list.
    if (serverId != serverUuid()) {
        return;
    }
    updateButtonState();
    if (!inFolder() || serverId.isNull()) {
        reloadFolders();
    } else {
        // Reloads the open folder and keeps its slot and the breadcrumb's colour; unlike
        // goToFolder it does not scroll to the top.
        loadFolder();
    }
}
