/*
 * Runs two decks against one model: service signals update the model, and the decks are then
 * refilled, compared slot by slot and told which slots match. A discovered server is stored, its
 * library downloaded and its connection opened; the decks are refilled once that connection is
 * reported. User operations pass a busy test, a warning box where one applies and a second busy
 * test before runTask makes the task current; onTaskFinished deletes it and refetches the affected
 * library. Dialogs run nested event loops, so model records needed after one must be copied first.
 */
#include "Controller/UIController.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkDiskCache>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

#include "Controller/UploadFilePrompt.h"
#include "File/ZelQtFileDialog.h"
#include "Log/ZelLog.h"
#include "Model/Application.h"
#include "Service/PersistanceService.h"
#include "Tasks/MoveTask.h"
#include "Tasks/RemoveTask.h"
#include "Tasks/SyncTask.h"
#include "Tasks/UploadTask.h"
#include "UI/ErrorMessageDialog.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"

namespace {

// Slots run from 0 to 255. The count must match the width of SyncSet, since slots index the bitset
// directly and bitset::set throws std::out_of_range for a position past its width.
constexpr int kSlots = 256;
// 64 * 1024 * 1024 = 67,108,864 bytes.
constexpr qint64 kThumbnailCacheBytes = 64LL * 1024 * 1024;

// The toolkit's dialog, listing files of any name.
class ToolkitFilePrompt : public UploadFilePrompt {
public:
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filters,
                            QString* selectedFilter) override
    {
        return Zel::ChooseExistingFile(parent, caption, folder, filters, selectedFilter);
    }
};

// A slot is not an array position: a server whose only folder sits in slot 5 can hold it at
// folders[0]. A negative index means the slot is empty and gives null. The pointer leads into the
// server's own array, so it must not outlive that record or a change to its folders.
const MediaFolder* FolderOf(const Server& server, int folderSlot)
{
    const int index = server.getArrayIndexFromSlot(folderSlot);
    return index < 0 ? nullptr : &server.folders[static_cast<size_t>(index)];
}

// Same contract as FolderOf, one level down. The cast to an unsigned type means callers must pass
// a slot of 0 or more; -1 would become 18446744073709551615.
const MediaFile* FileOf(const MediaFolder& folder, int visualSlot)
{
    const int index = folder.getArrayIndexFromSlot(static_cast<std::uint64_t>(visualSlot));
    return index < 0 ? nullptr : &folder.files[static_cast<size_t>(index)];
}

// Slots are not compared here, so the caller must pass folders taken from the same slot of both
// servers.
bool SameFolder(const MediaFolder& a, const MediaFolder& b)
{
    return a.name == b.name && a.files == b.files;
}

} // namespace

const QString UIController::extension = QStringLiteral(
    "All files (*.*);;JPEG (*.jpg *.jpeg);;BMP (*.bmp);;GIF (*.gif);;PNG (*.png);;AVI (*.avi);;MOV (*.mov);;MP4 "
    "(*.mp4);;MPEG (*.mpg *.mpeg);;M2V (*.m2v);;M4V (*.m4v);;MKV (*.mkv);;MP4 (*.mp4);;VOB (*.vob);;TS (*.ts);;DV "
    "(*.dv);;SWF (*.swf);;ASF (*.asf);;WMV (*.wmv);;MTS (*.mts);;FLV (*.flv);;F4V (*.f4v);;M2TS (*.m2ts);;QTZ "
    "(*.qtz);;OBJ (*.obj);;Mp3 (*.mp3);;FLAC (*.flac);;WAV (*.wav);;AIF (*.aif *.aiff);;APE (*.ape);;WMA "
    "(*.wma);;OGG (*.ogg)");

// The static is translated on the first call and kept, so a language change after that does not
// alter it. %1 takes the visual's slot and %2 the server's name; thumbnailError fills them in that
// order.
QString UIController::visualThumbnailErrorPattern()
{
    static const QString pattern = tr("Download of thumbnail for visual %1 from server \"%2\" failed.");
    return pattern;
}

UIController::UIController(Application& application, ZuvMainWindow& mainWindow, ZuvServerBank& deckA,
                           ZuvServerBank& deckB)
    : QObject(&mainWindow)
    , discovery_(this)
    , model_(application)
    , deckA_(deckA)
    , deckB_(deckB)
    , window_(mainWindow)
{
    // Registration by name lets the string-based connections below carry these types through a
    // queued connection, where Qt has to copy the arguments.
    qRegisterMetaType<ServerDeck>("ServerDeck");
    qRegisterMetaType<Server>("Server");
    visualThumbnailErrorPattern();

    auto* cache = new QNetworkDiskCache(this);
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                             QStringLiteral("thumbnails"));
    cache->setMaximumCacheSize(kThumbnailCacheBytes);
    network_.setCache(cache);

    // Both panels get their controller, view settings and server list before the service signals
    // are connected below, so no service event reaches this object while a panel is half set up.
    for (const ServerDeck deck : {DeckA, DeckB}) {
        ZuvServerBank& bank = panel(deck);
        bank.createController(*this, network_, deck);
        bank.setServerDeck(deck);
        bank.setListMode(model_.listMode);
        bank.setIconSize(model_.iconSize);
        bank.setServers(model_.servers());
    }
    window_.selectViewMode(model_.listMode);
    window_.selectIconSize(static_cast<IconSize>(model_.iconSize));

    connect(this, SIGNAL(serverContentChanged(QUuid)), &deckA_, SLOT(serverContentChanged(QUuid)));
    connect(this, SIGNAL(serverContentChanged(QUuid)), &deckB_, SLOT(serverContentChanged(QUuid)));
    connect(&infoService_, SIGNAL(receivedServer(Server)), this, SLOT(receivedServer(Server)));
    connect(&connectionService_, SIGNAL(serverLibraryChanged(QUuid)), this, SLOT(serverLibraryChanged(QUuid)));
    connect(&connectionService_, SIGNAL(serverUpdateStats(QUuid, float, float, float, bool)), this,
            SLOT(serverUpdateFpsStats(QUuid, float, float, float, bool)));
    connect(&connectionService_, SIGNAL(serverDisconnected(QUuid, Depotry::ServerDisconnectReason, QString)), this,
            SLOT(serverDisconnected(QUuid, Depotry::ServerDisconnectReason, QString)));
    connect(&connectionService_, SIGNAL(serverConnected(QUuid, QHostAddress)), this,
            SLOT(serverConnected(QUuid, QHostAddress)));

    thumbnailProgress_ = new ZuvProgressDialog(tr("Downloading thumbnails"), true, &window_);
    thumbnailProgress_->hide();
    connect(thumbnailProgress_, SIGNAL(rejected()), this, SLOT(downloadCancel()));

    // Discovery is connected last: its signals start the chain of model changes and downloads,
    // which relies on the connections made above.
    connect(&discovery_, SIGNAL(serverNameChanged(QUuid, QString)), this, SLOT(serverNameChanged(QUuid, QString)));
    connect(&discovery_, SIGNAL(addServer(QUuid, QHostAddress, int, QString)), this,
            SLOT(addServer(QUuid, QHostAddress, int, QString)));
    connect(&discovery_, SIGNAL(addServerConnection(QUuid, QHostAddress, int)), this,
            SLOT(addServerConnection(QUuid, QHostAddress, int)));
    connect(&discovery_, SIGNAL(removeServerConnection(QUuid, QHostAddress, int)), this,
            SLOT(removeServerConnection(QUuid, QHostAddress, int)));
    connect(&discovery_, SIGNAL(removeServer(QUuid)), this, SLOT(removeServer(QUuid)));
}

UIController::~UIController()
{
    // The task was handed references to the model, the window and the connection service. Deleting
    // it in the destructor body ends it before the connection service, a member, is destroyed.
    // Deleting a null pointer does nothing.
    delete currentTask_;
}

const Server& UIController::getServerById(const QUuid& id) const
{
    return model_.server(id);
}

// The null test matters because an empty deck also reports a null id; without it a null id would
// count as shown.
bool UIController::shows(const QUuid& id) const
{
    return !id.isNull() && (deckA_.serverUuid() == id || deckB_.serverUuid() == id);
}

// Callers ask twice, before and after a dialog, because the dialog's event loop can let another
// operation start in between.
bool UIController::busy() const
{
    if (currentTask_) {
        ZEL_LOG_INFO("An operation is already running");
        return true;
    }
    return false;
}

// The life of a server.

void UIController::addServer(QUuid id, QHostAddress address, int netmask, QString name)
{
    const Server server(id, address, netmask, name);
    // Stored before the download starts, so that receivedServer finds a record from which to take
    // the newer paths and name.
    model_.setDiscoveredServer(server);
    infoService_.fetchServer(server);
}

void UIController::receivedServer(Server server)
{
    // Discovery's paths and name and the push channel's state are newer
    // than those of the copy the download started with.
    for (const Server& known : model_.allServers()) {
        if (known.id == server.id) {
            server.connections = known.connections;
            server.name = known.name;
            server.connected = known.connected;
            server.connectedIndex = known.connectedIndex;
            break;
        }
    }
    ZEL_LOG_INFO("Server %s lists %d folders with hash %s", server.name.toUtf8().constData(),
                 static_cast<int>(server.folders.size()), server.libraryHash.toUtf8().constData());
    model_.setDiscoveredServer(server);
    // A record without any path is still stored, but there is no address to connect to. The decks
    // are not touched here; serverConnected refills them.
    if (!server.connections.isEmpty()) {
        connectionService_.connectToServer(server.connections.first().first, server.id);
    }
}

void UIController::serverConnected(QUuid id, QHostAddress address)
{
    model_.setServerConnected(id, address);
    updateServerViews();
}

void UIController::serverLibraryChanged(QUuid id)
{
    // A running task may itself change the library, so notices are dropped meanwhile.
    // onTaskFinished calls this method again for the affected server once the task is gone.
    if (id.isNull() || currentTask_) {
        return;
    }
    const Server& known = model_.server(id);
    if (!known.id.isNull()) {
        const Server copy = known;
        infoService_.fetchServer(copy);
    }
}

void UIController::addServerConnection(QUuid id, QHostAddress address, int netmask)
{
    // A null id in the returned copy means there is no record to refresh, so no download is
    // started.
    const Server copy = model_.addServerConnection(id, address, netmask);
    if (!copy.id.isNull()) {
        infoService_.fetchServer(copy);
    }
}

void UIController::removeServerConnection(QUuid id, QHostAddress address, int netmask)
{
    model_.removeServerConnection(id, address, netmask);
}

void UIController::serverNameChanged(QUuid id, QString name)
{
    model_.setServerName(id, name);
    deckA_.setServers(model_.servers());
    deckB_.setServers(model_.servers());
}

void UIController::serverUpdateFpsStats(QUuid id, float gfps, float tfps, float mfps, bool fullScreen)
{
    // The model takes the figures first, whether or not a deck shows the server; a panel is
    // updated only when its id matches.
    model_.updateServerStats(id, gfps, tfps, mfps, fullScreen);
    if (model_.server(id).id.isNull()) {
        return;
    }
    for (ZuvServerBank* bank : {&deckA_, &deckB_}) {
        if (bank->serverUuid() == id) {
            bank->setCPUGPU(true, gfps, tfps);
            return;
        }
    }
}

// The decks.

void UIController::updateServerViews()
{
    QList<QUuid> list = model_.servers();
    // Both ids are read before setServers refills the panels, because refilling may change what a
    // panel reports as its selection.
    const QUuid previousA = deckA_.serverUuid();
    const QUuid previousB = deckB_.serverUuid();
    const auto refill = [&](ZuvServerBank& bank, const QUuid& previous, bool& autoSelected) {
        bank.setServers(list);
        if (list.isEmpty()) {
            return;
        }
        // A deck picks a server by itself only once, and only when it showed none; after that an
        // empty deck stays empty until the user chooses. An earlier selection is restored if it is
        // still listed. With an empty list the lambda has already returned, so the one automatic
        // choice is not used up.
        if (previous.isNull() && !autoSelected) {
            bank.selectServer(list.first());
            autoSelected = true;
        } else if (!previous.isNull() && list.contains(previous)) {
            bank.selectServer(previous);
        }
    };
    refill(deckA_, previousA, deckAAutoSelected_);
    // Deck B is never offered the server deck A shows. With servers S1 and S2 and two empty decks,
    // deck A takes S1, the list shrinks to S2 and deck B takes that. This must follow deck A's
    // refill, which can change its id.
    list.removeAll(deckA_.serverUuid());
    refill(deckB_, previousB, deckBAutoSelected_);
    if (!list.isEmpty()) {
        refreshSyncState();
    }
    ZEL_LOG_INFO("Deck A shows %s, deck B shows %s", deckA_.serverUuid().toString().toUtf8().constData(),
                 deckB_.serverUuid().toString().toUtf8().constData());
    emit serverContentChanged(deckA_.serverUuid());
    emit serverContentChanged(deckB_.serverUuid());
    updateServerTransfer();
}

void UIController::updateServerDeckBView()
{
    QList<QUuid> list = model_.servers();
    list.removeAll(deckA_.serverUuid());
    const QUuid previous = deckB_.serverUuid();
    deckB_.setServers(list);
    if (list.isEmpty()) {
        return;
    }
    // When deck A has just taken the server deck B was showing, the previous id is no longer in
    // the list. Deck B then moves to the first remaining server, but only if updateServerViews has
    // not yet made its automatic choice for it.
    if (list.contains(previous)) {
        deckB_.selectServer(previous);
    } else if (!deckBAutoSelected_) {
        deckB_.selectServer(list.first());
    }
}

void UIController::serverSelectionChanged(ServerDeck deck, QUuid id)
{
    if (id.isNull()) {
        window_.enableTransfer(false);
        return;
    }
    // The record is a reference into the model, so the address is copied out before the connection
    // service is called.
    const Server& record = model_.server(id);
    if (!record.connections.isEmpty()) {
        const QHostAddress address = record.connections.first().first;
        connectionService_.connectToServer(address, id);
    }
    // Deck B's list depends on deck A's choice but not the other way round, so only a change in
    // deck A rebuilds it. That comes before the comparison, which has to see the final pair.
    if (deck == DeckA) {
        updateServerDeckBView();
    }
    refreshSyncState();
    deckA_.serverContentChanged(deckA_.serverUuid());
    deckB_.serverContentChanged(deckB_.serverUuid());
    ZEL_LOG_INFO("Deck A shows %s, deck B shows %s", deckA_.serverUuid().toString().toUtf8().constData(),
                 deckB_.serverUuid().toString().toUtf8().constData());
    updateServerTransfer();
}

// The comparison.

std::optional<UIController::Shown> UIController::shownServers() const
{
    // The pointers lead into the model and hold only until it next changes; use them at once and
    // never across a dialog.
    const Server& a = model_.server(deckA_.serverUuid());
    const Server& b = model_.server(deckB_.serverUuid());
    if (a.id.isNull() || b.id.isNull()) {
        return std::nullopt;
    }
    return Shown{&a, &b};
}

// Two kinds of absence are kept apart: an empty optional means there is no pair of servers to
// compare, while a null pointer inside it means that this server has nothing in that folder slot.
std::optional<UIController::Folders> UIController::shownFolders(int folderSlot) const
{
    const std::optional<Shown> shown = shownServers();
    if (!shown) {
        return std::nullopt;
    }
    return Folders{FolderOf(*shown->a, folderSlot), FolderOf(*shown->b, folderSlot)};
}

// Starts with every bit set, so that without two servers, or for a slot empty on both, nothing is
// marked as different. Only a slot used on at least one side can clear its bit.
UIController::SyncSet UIController::readFolderSync()
{
    SyncSet set;
    set.set();
    const std::optional<Shown> shown = shownServers();
    if (!shown) {
        return set;
    }
    window_.showUnsync(shown->a->libraryHash != shown->b->libraryHash);
    for (int slot = 0; slot < kSlots; ++slot) {
        const MediaFolder* fa = FolderOf(*shown->a, slot);
        const MediaFolder* fb = FolderOf(*shown->b, slot);
        if (fa == nullptr && fb == nullptr) {
            continue;
        }
        // A folder on one side only gives false. The null tests must come first, as SameFolder
        // takes references.
        set.set(static_cast<size_t>(slot), fa != nullptr && fb != nullptr && SameFolder(*fa, *fb));
    }
    return set;
}

// If the folder exists on one server only, the loop still runs: slots filled there come out as
// different, and slots empty on both sides stay in sync.
UIController::SyncSet UIController::readFileSync(int folderSlot) const
{
    SyncSet set;
    set.set();
    const std::optional<Folders> folders = shownFolders(folderSlot);
    if (!folders || (folders->a == nullptr && folders->b == nullptr)) {
        return set;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        set.set(static_cast<size_t>(slot), isSync(folderSlot, slot));
    }
    return set;
}

// Without two servers the answer is true, but a folder missing on either side gives false. A
// caller that wants to act on a difference must therefore check that the folder exists, as
// startSyncTask does before it queues a rename.
bool UIController::readFolderNameSync(int folderSlot) const
{
    const std::optional<Folders> folders = shownFolders(folderSlot);
    if (!folders) {
        return true;
    }
    return folders->a != nullptr && folders->b != nullptr && folders->a->name == folders->b->name;
}

// Two empty slots are in sync, one empty and one filled are not, and two filled ones are compared
// by value. A missing folder counts as a folder whose slots are all empty.
bool UIController::isSync(int folderSlot, int visualSlot) const
{
    const std::optional<Folders> folders = shownFolders(folderSlot);
    if (!folders) {
        return true;
    }
    const MediaFile* va = folders->a != nullptr ? FileOf(*folders->a, visualSlot) : nullptr;
    const MediaFile* vb = folders->b != nullptr ? FileOf(*folders->b, visualSlot) : nullptr;
    if (va != nullptr && vb != nullptr) {
        return *va == *vb;
    }
    return va == nullptr && vb == nullptr;
}

bool UIController::isEmpty(const ZuvServerBank& bank, int folderSlot) const
{
    const Server& server = model_.server(bank.serverUuid());
    return server.id.isNull() || FolderOf(server, folderSlot) == nullptr;
}

// Stops at the first missing level: no server, no such folder, or no file in the slot all count as
// empty.
bool UIController::isEmpty(const ZuvServerBank& bank, int folderSlot, int visualSlot) const
{
    const Server& server = model_.server(bank.serverUuid());
    const MediaFolder* folder = server.id.isNull() ? nullptr : FolderOf(server, folderSlot);
    return folder == nullptr || FileOf(*folder, visualSlot) == nullptr;
}

void UIController::refreshSyncState()
{
    // With no server in deck A there is no pair to compare, so the indicator is shown and the slot
    // marks are left as they are.
    if (deckA_.serverUuid().isNull()) {
        window_.showUnsync(true);
        return;
    }
    // Both decks get the same set: it depends on the model alone.
    const SyncSet set = model_.selectedFolder == -1 ? readFolderSync() : readFileSync(model_.selectedFolder);
    deckA_.setSync(set);
    if (deckB_.serverUuid().isNull()) {
        window_.showUnsync(true);
        return;
    }
    deckB_.setSync(set);
    // Set here as well because readFileSync does not touch the indicator. It reflects the whole
    // libraries' hashes, so it can show a difference even when the open folder matches.
    window_.showUnsync(model_.server(deckA_.serverUuid()).libraryHash !=
                       model_.server(deckB_.serverUuid()).libraryHash);
}

void UIController::folderChanged(int index)
{
    const SyncSet set = readFileSync(index);
    // The position has to be read while the panel still lists folders; once goToFolder has run, it
    // would belong to the file list. backToFolders restores it.
    savedFolderScroll_ = deckA_.getScrollPos();
    deckA_.setSync(set);
    deckB_.setSync(set);
    const bool nameDiffers = !readFolderNameSync(index);
    deckA_.goToFolder(index, nameDiffers);
    deckB_.goToFolder(index, nameDiffers);
    model_.selectedFolder = index;
}

void UIController::backToFolders()
{
    const SyncSet set = readFolderSync();
    deckA_.setSync(set);
    deckB_.setSync(set);
    deckA_.reloadFolders();
    deckB_.reloadFolders();
    // -1 stands for the folder list; refreshSyncState uses it to choose between comparing folders
    // and comparing files.
    model_.selectedFolder = -1;
    deckA_.scrollTo(savedFolderScroll_);
}

void UIController::serverItemsSelectionChanged(ServerDeck deck)
{
    // Slots correspond across the decks, so selecting in one selects the same slots in the other
    // and the user sees both sides of a sync.
    other(deck).setSelections(panel(deck).getSelectedItems());
}

void UIController::scrollValueChanged(ServerDeck deck, int value)
{
    other(deck).scrollTo(value);
}

void UIController::applyIconSize(int size)
{
    model_.iconSize = size;
    deckA_.setIconSize(size);
    deckB_.setIconSize(size);
}

void UIController::applyListMode(bool list)
{
    model_.listMode = list;
    deckA_.setListMode(list);
    deckB_.setListMode(list);
}

void UIController::setSmallSize()
{
    applyIconSize(SmallIcons);
}

void UIController::setMediumSize()
{
    applyIconSize(MediumIcons);
}

void UIController::setLargeSize()
{
    applyIconSize(LargeIcons);
}

void UIController::setListMode()
{
    applyListMode(true);
}

void UIController::setGridMode()
{
    applyListMode(false);
}

void UIController::updateServerTransfer()
{
    const QUuid a = deckA_.serverUuid();
    const QUuid b = deckB_.serverUuid();
    // Transfer needs two different servers. The same id in both decks would make source and
    // destination one machine.
    if (a.isNull() || b.isNull() || a == b) {
        window_.enableTransfer(false);
        return;
    }
    // Copies: the error box below runs an event loop that may change the model.
    const Server source = model_.server(a);
    const Server destination = model_.server(b);
    if (source.hasServerConnection(destination).found) {
        window_.enableTransfer(true);
        return;
    }
    ZEL_LOG_INFO("Server don't share a subnet");
    // Disabled before the box opens, since its event loop keeps the window alive while the message
    // is up.
    window_.enableTransfer(false);
    showErrorMessage(tr("The servers don't share a subnet"));
}

// Thumbnail download progress.

void UIController::increaseThumbnailDownloadSize(int count)
{
    // Negative counts are clamped first: cast to unsigned long, -1 would become the largest value
    // of the type and the bar could never fill.
    thumbnailProgress_->increaseMaximum(static_cast<unsigned long>(std::max(count, 0)), true);
    thumbnailProgress_->setLabelText(tr("Downloading thumbnails"));
    thumbnailProgress_->setWindowTitle(tr("Downloading"));
}

void UIController::updateProgress()
{
    // Each call advances one step towards the maximum that increaseThumbnailDownloadSize raises,
    // so call it once per thumbnail.
    thumbnailProgress_->setValue(thumbnailProgress_->value() + 1);
}

void UIController::downloadCancel()
{
    deckA_.serverContentChanged(deckA_.serverUuid());
    deckB_.serverContentChanged(deckB_.serverUuid());
    emit downloadCanceled();
}

void UIController::aborted()
{
    deckA_.setEnabled(true);
    deckB_.setEnabled(true);
    thumbnailProgress_->hide();
}

// Operations.

bool UIController::confirm(const QString& title, const QString& text, std::uint32_t bit)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, &window_);
    // No is the default, so pressing Enter by reflex does not approve the operation.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setMinimumWidth(60);
    box.button(QMessageBox::No)->setMinimumWidth(60);
    QPushButton* never = box.addButton(tr("Yes, don't ask again"), QMessageBox::ApplyRole);
    ZEL_LOG_INFO("Asking: %s", text.toUtf8().constData());
    box.exec();
    if (box.clickedButton() == never) {
        // Clears this one warning and leaves the others: a level of 7 with bit 2 becomes 5. This
        // button also approves the current operation, hence the true.
        model_.warningLevel &= ~bit;
        PersistanceService::persistApplication(model_);
        return true;
    }
    // Only an explicit Yes passes; any other way of leaving the box counts as a refusal.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

// Takes ownership in every case: the task either becomes the current one or is deleted here, so a
// caller must not use its pointer after false.
bool UIController::runTask(TaskBase* task)
{
    if (currentTask_) {
        ZEL_LOG_ERROR("A task is already running");
        delete task;
        return false;
    }
    // Recorded and connected before start(), so that a task which finishes within that call is
    // still recognised by onTaskFinished, the place where the current task is released.
    currentTask_ = task;
    // Queued: a task may finish from inside its own slots, and is deleted only after they return.
    connect(task, SIGNAL(taskFinished(TaskBase*)), this, SLOT(onTaskFinished(TaskBase*)), Qt::QueuedConnection);
    return task->start();
}

void UIController::handleRemoveVisuals(ServerDeck deck)
{
    if (model_.allServers().isEmpty() || busy()) {
        return;
    }
    const QUuid id = panel(deck).serverUuid();
    if ((model_.warningLevel & Application::WarnDeleteAndOverwrite) != 0 &&
        !confirm(tr("Visual remove"),
                 tr("Are you sure you want to remove the selected visuals?\n\nNote: The operation can not be undone."),
                 Application::WarnDeleteAndOverwrite)) {
        return;
    }
    // An empty selection ends here, after the warning; the repeated busy test covers a task
    // started while the box was open.
    const std::vector<std::pair<int, int>> visuals = panel(deck).getSelectedFiles(true);
    if (visuals.empty() || busy()) {
        return;
    }
    runTask(new RemoveTask(model_, window_, connectionService_, id, visuals));
}

void UIController::handleMoveVisual(int from, int to, ServerDeck deck)
{
    if (model_.allServers().isEmpty() || busy()) {
        return;
    }
    const QUuid id = panel(deck).serverUuid();
    // Server and folder are noted before the box opens, so the move applies to what the user was
    // looking at when asked, even if the view changes meanwhile.
    const int folder = model_.selectedFolder;
    if ((model_.warningLevel & Application::WarnMove) != 0 &&
        !confirm(tr("Visual move"),
                 tr("Are you sure you want to move the selected visual?\n\nNote: The operation can not be canceled or "
                    "undone."),
                 Application::WarnMove)) {
        return;
    }
    if (!busy()) {
        runTask(new MoveTask(model_, window_, connectionService_, id, folder, from, to));
    }
}

void UIController::uploadFile(QUuid id, int folderIndex, int visualIndex)
{
    if (id.isNull() || !shows(id) || busy()) {
        return;
    }
    // Deck A is taken when both decks show the server; shows() has already established that at
    // least one of them does.
    ZuvServerBank& bank = deckA_.serverUuid() == id ? deckA_ : deckB_;
    // An upload has a single target slot, so it is refused unless exactly one slot is selected.
    if (bank.getSelectedFiles(false).size() != 1) {
        return;
    }
    // The question comes up only for an occupied slot: filling an empty one destroys nothing.
    if (!isEmpty(bank, folderIndex, visualIndex) && (model_.warningLevel & Application::WarnUpload) != 0 &&
        !confirm(tr("Visual upload"),
                 tr("Are you sure you want to overwrite the selected visual?\nThe operation will permanently remove "
                    "the visual in the destination slot"),
                 Application::WarnUpload)) {
        return;
    }
    const QString folder = lastUploadFolder_.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : lastUploadFolder_;
    QString selectedFilter = QStringLiteral("All files (*.*)");
    ToolkitFilePrompt toolkit;
    // A prompt that was set replaces the toolkit's dialog for this call; otherwise the local
    // object is used, which lives only until the method returns.
    UploadFilePrompt& prompt = uploadPrompt_ != nullptr ? *uploadPrompt_ : toolkit;
    const QString path =
        prompt.getOpenFileName(&window_, tr("Select file for upload"), folder, extension, &selectedFilter);
    // An empty path means the dialog was cancelled. The folder is remembered only past this point,
    // so a cancelled dialog does not change where the next one opens.
    if (path.isEmpty() || busy()) {
        return;
    }
    lastUploadFolder_ = QFileInfo(path).absolutePath();
    runTask(new UploadTask(model_, window_, connectionService_, id, folderIndex, visualIndex, path));
}

void UIController::transferFromServerA()
{
    if (!deckA_.serverUuid().isNull()) {
        startSyncTask(deckA_, deckB_);
    }
}

void UIController::transferFromServerB()
{
    if (!deckB_.serverUuid().isNull()) {
        startSyncTask(deckB_, deckA_);
    }
}

void UIController::startSyncTask(ZuvServerBank& source, ZuvServerBank& destination)
{
    if (busy()) {
        return;
    }
    // Copies: the boxes below run event loops that may change the model.
    const Server s = model_.server(source.serverUuid());
    const Server d = model_.server(destination.serverUuid());
    if (s.id.isNull() || d.id.isNull()) {
        return;
    }
    const Server::SharedConnection shared = s.hasServerConnection(d);
    if (!shared.found) {
        ZEL_LOG_INFO("Server don't share a subnet");
        showErrorMessage(tr("The servers don't share a subnet"));
        return;
    }
    // With nothing selected, the source deck's whole list is synchronised instead.
    const std::vector<std::pair<int, int>> items =
        source.selectedItemCount() >= 1 ? source.getSelectedFiles(false) : source.getAllFiles(false);
    std::vector<std::pair<int, int>> clears;
    std::vector<std::pair<int, int>> copies;
    std::vector<int> folders;
    bool replaces = false;
    // Sorts the work into two lists. Source empty and destination filled becomes a clear; source
    // filled and destination different or empty becomes a copy, which counts as replacing only if
    // the destination slot is occupied. Slots that already match are skipped, but their folder is
    // still noted, since its name may differ.
    for (const auto& [f, slot] : items) {
        if (!isSync(f, slot)) {
            if (isEmpty(source, f, slot)) {
                clears.emplace_back(f, slot);
            } else {
                copies.emplace_back(f, slot);
                replaces = replaces || !isEmpty(destination, f, slot);
            }
        }
        folders.push_back(f);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first: 3, 1, 3 becomes
    // 1, 3, 3 and then 1, 3.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<std::pair<int, QString>> renames;
    for (const int f : folders) {
        // The emptiness test also guards the index below: s was copied from the same record and no
        // dialog has run since, so a folder that exists there has a valid position in s.
        if (!readFolderNameSync(f) && !isEmpty(source, f)) {
            renames.emplace_back(f, s.folders[static_cast<size_t>(s.getArrayIndexFromSlot(f))].name);
        }
    }
    // Clearing a slot always loses a visual on the destination; copying loses one only where the
    // slot was occupied.
    const bool destructive = replaces || !clears.empty();
    const size_t count = copies.size() + clears.size();
    // Eight copies and three clears make 11 and trigger the large-operation warning; exactly 10 do
    // not. If that warning is switched off, a destructive sync of any size still falls through to
    // the overwrite warning, so at most one box appears.
    if (count > 10 && (model_.warningLevel & Application::WarnLargeOperation) != 0) {
        QString text = tr("You are trying to synchronize %1 visuals from server %2 to server %3.\n");
        if (destructive) {
            text += tr("The operation may permanently remove or replace visuals in destination slots.");
        }
        text += tr("\nAre you sure you want to continue?");
        text += tr("\n\nNote: The operation can not be undone.");
        // The count fills %1 first. Both names then go in through one arg call, which replaces %2
        // and %3 in a single pass, so a server name that itself contains "%3" is not rewritten.
        text = text.arg(count).arg(s.name, d.name);
        if (!confirm(tr("Visual synchronize"), text, Application::WarnLargeOperation)) {
            return;
        }
    } else if (destructive && (model_.warningLevel & Application::WarnDeleteAndOverwrite) != 0) {
        if (!confirm(tr("Visual synchronize"),
                     tr("Are you sure you want to synchronize the selected visuals?\nThe operation may permanently "
                        "remove or replace visuals in destination slots\n\nNote: The operation can not be  undone."),
                     Application::WarnDeleteAndOverwrite)) {
            return;
        }
    }
    if (busy()) {
        return;
    }
    ZEL_LOG_INFO("Synchronising %d visuals from %s to %s", static_cast<int>(count), s.name.toUtf8().constData(),
                 d.name.toUtf8().constData());
    // Started even when both visual lists are empty, because a folder rename may be the only work.
    runTask(new SyncTask(s.id, shared.ownAddress, d.id, shared.otherAddress, renames, copies, clears, model_, window_,
                         connectionService_));
}

void UIController::onTaskFinished(TaskBase* task)
{
    // The notice is queued and may arrive after its task has gone. The pointer is only compared
    // here, and it is used only once it proves to be the current task.
    if (task == nullptr || task != currentTask_) {
        ZEL_LOG_ERROR("Finish notification received from invalid task");
        return;
    }
    // Everything the rest of the method needs is copied out before the task is deleted.
    const bool failed = task->hasError();
    const QString message = task->getErrorMessage();
    const QStringList details = task->getErrorDetails();
    const QUuid affected = task->getAffectedServerId();
    disconnect(task, SIGNAL(taskFinished(TaskBase*)), this, SLOT(onTaskFinished(TaskBase*)));
    delete task;
    // Must be null before the next call, because serverLibraryChanged ignores requests while a
    // task is set. The error box comes last, when a new operation may already start from its event
    // loop.
    currentTask_ = nullptr;
    serverLibraryChanged(affected);
    if (failed) {
        showErrorMessageWithDetail(message, details);
    }
}

// Losses.

void UIController::removeServer(QUuid id)
{
    doRemoveServer(id, true);
}

// Pass true when the server is to be dropped while its connection may still be open, and false
// when the connection has already ended and the caller has dealt with the task and the message.
void UIController::doRemoveServer(const QUuid& id, bool disconnect)
{
    // Copied now because the record is gone after removeServer. An id the model does not know ends
    // the method there, so a second removal has no effect.
    const QString name = model_.server(id).name;
    if (!model_.removeServer(id)) {
        return;
    }
    if (disconnect) {
        connectionService_.disconnectFromServer(id);
        if (currentTask_ && currentTask_->isAffectedByServerDisconnect(id)) {
            currentTask_->abort();
            // The decks still hold their old ids here, since updateServerViews runs later; asked
            // after it, shows() could miss the server that was lost.
            if (shows(id)) {
                showErrorMessage(tr("Server \"%1\" became unresponsive while an operation was in progress.").arg(name));
            }
        }
    }
    updateServerViews();
    // Clears the load display of a deck that was left without a server by the refill.
    for (ZuvServerBank* bank : {&deckA_, &deckB_}) {
        if (bank->serverUuid().isNull()) {
            bank->setCPUGPU(false, 0, 0);
        }
    }
}

void UIController::serverDisconnected(QUuid id, Depotry::ServerDisconnectReason reason, QString error)
{
    ZEL_LOG_INFO("Server %s disconnected, reason %d: %s", id.toString().toUtf8().constData(),
                 static_cast<int>(reason), error.toUtf8().constData());
    // A notice for a server already removed from the model finds no record and ends here, so it
    // brings up no second message.
    const Server& record = model_.server(id);
    if (record.id.isNull()) {
        ZEL_LOG_INFO("Disconnect notification received for an invalid server");
        return;
    }
    const QString name = record.name;
    QString message;
    // The wording depends on whether the task was affected, so that is settled before abort(),
    // which may end the task.
    if (currentTask_ && currentTask_->isAffectedByServerDisconnect(id)) {
        message = tr("Server \"%1\" disconnected while an operation was in progress.").arg(name);
        currentTask_->abort();
    } else {
        message = tr("Server \"%1\" disconnected.").arg(name);
    }
    QString detail;
    if (reason == Depotry::ServerShutdown) {
        detail = tr("Server \"%1\" was shut down.").arg(name);
    } else if (reason == Depotry::NetworkError) {
        detail = tr("Network error: %1.").arg(error);
    }
    // Noted before the removal, because the refill there takes the lost server out of the decks. A
    // server that no deck showed is removed without a message.
    const bool shown = shows(id);
    doRemoveServer(id, false);
    if (shown) {
        showErrorMessageWithDetail(message, QStringList{detail});
    }
}

void UIController::thumbnailError(int visualSlot, QHostAddress address)
{
    const Server server = model_.server(address);
    // Failures for servers no longer shown, for example after the user switched decks, are dropped
    // without a message.
    if (server.id.isNull() || !shows(server.id)) {
        return;
    }
    // The slot is padded to three decimal digits, so 7 appears as 007 and 42 as 042.
    showErrorMessage(visualThumbnailErrorPattern().arg(visualSlot, 3, 10, QLatin1Char('0')).arg(server.name));
}

void UIController::showErrorMessage(const QString& message)
{
    showErrorMessageWithDetail(message, {});
}

// Blocks until the user closes the dialog while events go on being handled. Do not hold model
// references or assume an unchanged current task across this call.
void UIController::showErrorMessageWithDetail(const QString& message, const QStringList& details)
{
    ZEL_LOG_INFO("Error shown: %s [%s]", message.toUtf8().constData(),
                 details.join(QStringLiteral(" | ")).toUtf8().constData());
    ErrorMessageDialog dialog(&window_);
    dialog.displayErrorMessage(message, details);
    dialog.setModal(true);
    dialog.exec();
}
