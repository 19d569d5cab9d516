/*
 * Declares a server panel, its form and the deck it stands for. The panel shows either the folder
 * list or one open folder, and currentFolder_ tells which. User actions leave through signals and
 * the controller, and results come back through the public slots. Folder numbers appear in two
 * kinds, slots as shown in the list and indexes into the server's folder array, and they must not
 * be mixed.
 */
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <QVector>
#include <QWidget>

#include <bitset>
#include <utility>
#include <vector>

#include "Model/MediaFolder.h"
#include "UI/MediaListWidget.h"

class QNetworkAccessManager;
class Server;
class ServerBankController;
class UIController;

enum ServerDeck : int { DeckA = 0, DeckB = 1 };
// Lets the enum travel in a QVariant and in Qt's meta-type system; signals carry it.
Q_DECLARE_METATYPE(ServerDeck)

// The form of a server panel.
class Ui_ZuvServerBank {
public:
    // Null until setupUi has run and owned by Qt afterwards. The layouts and the spacer of the
    // bottom row are members because setServerDeck rearranges them.
    QVBoxLayout* verticalLayout = nullptr;
    QComboBox* serverComboBox = nullptr;
    QLabel* serverStatusLabel = nullptr;
    QTabWidget* serverTabWidget = nullptr;
    QWidget* mediasTab = nullptr;
    QWidget* patchesTab = nullptr;
    QWidget* mapperSettingsTab = nullptr;
    QWidget* cuesTab = nullptr;
    QListWidget* patchListWidget = nullptr;
    QListWidget* mapperListWidget = nullptr;
    QListWidget* cuesListWidget = nullptr;
    QLabel* mediaListFolder = nullptr;
    MediaListWidget* mediaListWidget = nullptr;
    QHBoxLayout* bottomLayout = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* addButton = nullptr;
    QSpacerItem* bottomSpacer = nullptr;
    QHBoxLayout* cpugpuLayout = nullptr;
    QLabel* startCpuGpuLabel = nullptr;
    QLabel* gpuValueLabel = nullptr;
    QLabel* middleCpuGpuLabel = nullptr;
    QLabel* cpuValueLabel = nullptr;
    QLabel* endCpuGpuLabel = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// One of the two server panels: a server's 256 folders or one folder's 255
// slots, with sync badges, selection, the remove and upload buttons and the
// server's connection state and frame rates.
class ZuvServerBank : public QWidget {
    Q_OBJECT
public:
    explicit ZuvServerBank(QWidget* parent = nullptr);
    ~ZuvServerBank() override;

    // Until this has been called, selectedServer() gives NO_SERVER and setServers adds its entries
    // without names.
    void createController(UIController& controller, QNetworkAccessManager& network, ServerDeck deck);
    void setServerDeck(ServerDeck deck);
    void setServers(const QList<QUuid>& ids);
    void selectServer(const QUuid& id);
    QUuid serverUuid() const;
    void setIconSize(int size);
    void setListMode(bool list);
    void setItemSizes();
    void setCPUGPU(bool connected, float cpuFps, float gpuFps);
    void setSync(const std::bitset<256>& sync);
    void goToFolder(int folderSlot, bool nameOutOfSync);
    void reloadFolders();
    // 0 is a valid folder slot, so the top level is marked by -1.
    bool inFolder() const { return currentFolder_ != -1; }
    int currentFolder() const { return currentFolder_; }
    std::vector<int> getSelectedItems() const;
    int selectedItemCount() const;
    void setSelections(const std::vector<int>& rows);
    // Pairs of folder slot and file slot; with onlyExisting false, empty slots are included.
    std::vector<std::pair<int, int>> getSelectedFiles(bool onlyExisting) const;
    std::vector<std::pair<int, int>> getAllFiles(bool onlyExisting) const;
    void scrollTo(int value);
    int getScrollPos() const;
    void updateButtonState();
    void updateUploadButtonState();

    QSize itemSize() const { return itemSize_; }
    const QFont& itemFont() const { return itemFont_; }
    const Ui_ZuvServerBank& form() const { return ui_; }
    ServerBankController* controller() const { return controller_; }

    // The base picture with the sync badge in its bottom-right quarter,
    // cached under the name and the state.
    static QPixmap loadThumbnail(const QString& name, bool inSync, const QPixmap& base);

signals:
    // mediaFolderIndex is an array index, and folderChanged expects the same kind back.
    void changeFolder(const MediaFolder& folder, int mediaFolderIndex, const QHostAddress& serverIp);
    void serverSelectionChanged(const QUuid& serverUuid);
    // In spite of their names, both numbers are slots: the folder's first, then the file's.
    void uploadFile(const QUuid& uuid, int folderIndex, int visualIndex);

public slots:
    void addFile();
    void folderChanged(int mediaFolderIndex, const QVector<QPixmap>& pixmaps);
    void serverIndexChanged(int index);
    void serverContentChanged(const QUuid& serverId);

private:
    const Server& selectedServer() const;
    void readFolders();
    void loadFolder();
    void setDragEnabled(bool enabled);
    void addItem(const QString& text, const QPixmap& icon);
    void createEmptyListWidgetItem(int slot);
    void setItemSize(QListWidgetItem* item) const;
    void appendFolderPairs(int folderSlot, bool onlyExisting, std::vector<std::pair<int, int>>& pairs) const;

    Ui_ZuvServerBank ui_;
    // Bit n stands for folder slot n at the top level and for file slot n inside a folder, where
    // bit 0 is not read.
    std::bitset<256> sync_;
    QIcon backIcon_;
    QPixmap noVisual_;
    QPixmap emptySlot_;
    QPixmap folder_;
    QPixmap outOfSync_;
    QPixmap inSync_;
    // The same size as setIconSize(1).
    QSize iconSize_{64, 48};
    // Derived with itemFont_ from the icon size and the view mode; setItemSizes must run after
    // either changes.
    QSize itemSize_;
    QFont itemFont_;
    ServerDeck deck_ = DeckA;
    // Null until createController; the null checks in selectedServer and setServers rely on it.
    ServerBankController* controller_ = nullptr;
    // A slot, to be turned into an array index with getArrayIndexFromSlot before it is used on the
    // server's folders.
    int currentFolder_ = -1;
    // Affects nothing but the breadcrumb, which shows the folder's name in bold red while it is
    // set.
    bool folderNameOutOfSync_ = false;
};
