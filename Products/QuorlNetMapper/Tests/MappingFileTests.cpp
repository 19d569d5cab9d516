// The main window's mapping files, Forget All Devices and sending, in the
// editor as its entry makes it: the File and Edit actions are triggered and
// the dialogs they open are answered from the window's own event loop; the
// players are protocol servers of the test beside the emulated controllers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "Devices/DeviceModel.h"
#include "Devices/OutputManager.h"
#include "MapperWindow.h"
#include "ModalAnswers.h"
#include "Quorl/QuorlMapping.h"
#include "Quorl/QuorlServer.h"
#include "Quorl/QuorlSettings.h"
#include "UI/MappingCommands.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using MapperTest::ModalAnswers;
using MapperTest::Trigger;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using MapperTest::MapperWindow;

// What the file dialog showed before it was answered. ChooseFile keeps a reference to it, so it
// must live until the dialog has been handled.
struct FileDialogSeen {
    QString title;
    QStringList filters;
    QString proposed;
};

// Picks the file in the file dialog as a user does: goes to its folder and
// types its name (cancels when it is empty).
ModalAnswers::Answer ChooseFile(const std::string& file, FileDialogSeen& seen)
{
    // The file name is copied into the answer, which runs later, when the dialog is open; the
    // caller's record is filled through the reference.
    return [file, &seen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        // Read before anything is chosen below, since selectFile would replace the name the dialog
        // proposed.
        const QStringList selected = dialog->selectedFiles();
        seen.proposed = selected.isEmpty() ? QString() : QFileInfo(selected.front()).fileName();
        if (file.empty()) {
            dialog->reject();
            return;
        }
        const QString chosen = QString::fromStdString(file);
        dialog->selectFile(chosen);
        // Once the dialog's window is active its name field has the focus, and
        // selectFile then leaves the field as it is (so as not to overwrite
        // what a user types): the dialog would take the name it proposed, or
        // none. The name is typed into the field instead.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) {
            ADD_FAILURE() << "the file dialog has no file name field";
            dialog->reject();
            return;
        }
        name->setText(QFileInfo(chosen).fileName());
        // The full path is compared, so a dialog still standing in another folder is noticed too,
        // not just a wrong name.
        if (dialog->selectedFiles() != QStringList{chosen}) {
            ADD_FAILURE() << "the file dialog would choose \"" << dialog->selectedFiles().join(", ").toStdString()
                          << "\", not \"" << file << "\"";
            // Closed, so that the test goes on.
            dialog->reject();
            return;
        }
        // QFileDialog declares accept as protected, so it is called by name through the meta
        // object.
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// Notes the message box's text and closes it.
ModalAnswers::Answer ReadMessage(QString& text)
{
    // The text is written through the reference while the box is open, so the caller's string must
    // outlive the answer.
    return [&text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << modal->metaObject()->className();
        text = box->text();
        box->accept();
    };
}

// A protocol server standing in for a player program, heard by the editor.
class Player {
public:
    Player(const std::string& name, const std::string& address)
    {
        Quorl::QuorlSettings settings;
        settings.name = name;
        settings.address = address;
        settings.discoveryTargets = {"127.0.0.1"};
        // Announces itself ten times a second, so that the editor hears of it soon and the tests
        // need not wait long.
        settings.discoveryIntervalMs = 100;
        ready_ = server_.Init(settings);
        // Starts out not streaming, so that a later IsStreaming() shows that the editor asked for
        // it.
        server_.SetStreaming(false);
        // Every message type is recorded with its sender; SetStateFrom filters later. The lock is
        // needed because a notification may come while a test reads the list.
        server_.Pool().addNotification([this](uint32_t type, const std::string& from) {
            std::lock_guard lock(mutex_);
            heard_.emplace_back(type, from);
        });
    }
    bool IsReady() const noexcept { return ready_; }
    Quorl::QuorlServer& Server() noexcept { return server_; }
    // The set-state messages heard, by the sender's address.
    std::vector<std::string> SetStateFrom() const
    {
        // The result is built as a copy under the lock, so the caller can go through it while
        // further messages arrive.
        std::lock_guard lock(mutex_);
        std::vector<std::string> senders;
        for (const auto& [type, from] : heard_) {
            if (type == Quorl::kSetState) {
                senders.push_back(from);
            }
        }
        return senders;
    }

private:
    Quorl::QuorlServer server_;
    bool ready_ = false;
    mutable std::mutex mutex_;
    std::vector<std::pair<uint32_t, std::string>> heard_;
};

// A server that announces itself but takes no connection: its address has
// nothing listening on the server port.
class RefusingServer {
public:
    // The thread starts in the initializer list and announces the server until the destructor
    // stops it. The editor therefore lists a server to which it cannot connect, which makes
    // sending a mapping fail.
    explicit RefusingServer(const std::string& address)
        : thread_([this, address] {
            const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            // Bound to the server's own address, so that the announcement arrives with that
            // address as its sender.
            local.sin_port = htons(Quorl::kDiscoveryPort);
            ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
            ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
            // Same family and port as the local address; just the host is replaced by the
            // editor's.
            sockaddr_in editor = local;
            ::inet_pton(AF_INET, "127.0.0.1", &editor.sin_addr);
            const std::vector<uint8_t> request = Quorl::Encode(Quorl::DiscoveryRequest{"Refuser", Quorl::kServerPort});
            // Repeated because a datagram may be sent before the editor listens, or get lost.
            while (!stop_) {
                ::sendto(socket, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&editor),
                         sizeof editor);
                std::this_thread::sleep_for(100ms);
            }
            ::close(socket);
        })
    {
    }
    ~RefusingServer()
    {
        // The flag must be set before the join, or the loop would not end. The thread looks at it
        // after each pause, so the join can take about 100 ms.
        stop_ = true;
        thread_.join();
    }
    // The thread works with the address of this object, which therefore must not be copied or
    // moved.
    RefusingServer(const RefusingServer&) = delete;
    RefusingServer& operator=(const RefusingServer&) = delete;

private:
    // Declared before the thread, because members are initialized in this order and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs the whole editor for each test and gives short access to its form, devices and undo stack.
// Mapping goes through the stack, so that tests can count its entries and see the unsaved flag
// set.
class MappingFileTest : public testing::Test {
protected:
    Ui_QUORLMMain& Form() { return *editor_.Window().Form(); }
    DeviceManager& Devices() { return editor_.Devices(); }
    QUndoStack& Stack() { return *editor_.Window().UndoStack(); }

    QPersistentModelIndex Row(int64_t deviceId) { return editor_.Row(deviceId); }
    // Mapped as a drop of the row onto the canvas does.
    void Map(const QPersistentModelIndex& row, QPoint cell)
    {
        // The stack takes ownership and runs the command at once; the cell given is the device's
        // first cell.
        Stack().push(new CreateNewDeviceMappingCommand({QModelIndex(row)}, cell.x(), cell.y(), &Devices(),
                                                       editor_.Window().MapEditorScene()));
    }
    QSize Canvas()
    {
        int width = 0;
        int height = 0;
        Devices().GetCanvasSize(width, height);
        return {width, height};
    }
    int Templates()
    {
        int count = 0;
        for (int r = 0; r < Devices().deviceModel_->rowCount(); ++r) {
            // Object type 1 is a template, so devices are not counted.
            count += Devices().GetObjectType(r) == 1 ? 1 : 0;
        }
        return count;
    }
    fs::path Folder()
    {
        const fs::path folder = editor_.Folders().Root() / "mappings";
        // Does nothing if the folder exists, so Folder() can be called as often as a test needs a
        // path.
        fs::create_directories(folder);
        return folder;
    }

    MapperWindow editor_;
};

} // namespace

TEST_F(MappingFileTest, NewUnmapsTheDevicesDeletesTheTemplatesAndEmptiesTheCanvasAndTheHistory)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    // Persistent, because New removes the template's row from the same model and the two devices
    // are looked at again afterwards.
    const QPersistentModelIndex strip = Row(1100);
    const QPersistentModelIndex square = Row(1200);
    ASSERT_TRUE(strip.isValid() && square.isValid());
    Map(strip, {10, 10});
    Map(square, {40, 10});
    QUORLMapEditorScene* scene = editor_.Window().MapEditorScene();
    auto* create = new CreateNewTemplateCommand(2, 1, 3, 1, false, &Devices(), scene);
    Stack().push(create);
    ASSERT_EQ(Templates(), 1);
    editor_.Window().UpdateCanvasSize(300, 200);
    // Two devices and the template, which was created without filling its cells.
    ASSERT_EQ(scene->MappingObjects().size(), 3);
    ASSERT_TRUE(Devices().unsavedChanges_);

    Trigger(Form().actionNew);
    EXPECT_FALSE(Devices().GetDeviceMappedState(strip));
    EXPECT_FALSE(Devices().GetDeviceMappedState(square));
    EXPECT_EQ(Templates(), 0);
    EXPECT_TRUE(scene->MappingObjects().isEmpty());
    EXPECT_EQ(Canvas(), QSize(100, 100));
    // The margin is half the canvas on each side: for 100 by 100 the scene starts at -50 and is
    // 200 wide and high.
    EXPECT_EQ(scene->sceneRect(), QRectF(-50, -50, 200, 200)) << "the canvas with its margin";
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_FALSE(Devices().unsavedChanges_);
    EXPECT_EQ(editor_.Window().CurrentFileName(), "Untitled");
    // The devices stay known.
    EXPECT_TRUE(strip.isValid());
    EXPECT_TRUE(square.isValid());
}

// New has to end the template mode itself. Leaving the mode normally puts a "Template Mapping"
// entry on the stack, and such an entry must not remain in the emptied history.
TEST_F(MappingFileTest, NewInTemplateModeLeavesItWithoutAStepAndUnmapsTheTemplatesDevices)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    // Makes sure that there are more unmapped devices than the template's two cells can take
    // before it is filled on creation.
    ASSERT_TRUE(Row(1100).isValid() && Row(1200).isValid() && Row(1300).isValid() && Row(1301).isValid());
    QUORLMapEditorScene* scene = editor_.Window().MapEditorScene();
    auto* create = new CreateNewTemplateCommand(2, 1, 3, 1, true, &Devices(), scene);
    Stack().push(create);
    create->gotoTemplateMappingMode();
    ASSERT_TRUE(Form().actionMap_Template_Mode->isChecked());

    // Nothing else is mapped: the mapped rows are the template's cells.
    const auto mapped = [&] {
        int count = 0;
        for (int r = 0; r < Devices().deviceModel_->rowCount(); ++r) {
            const QModelIndex row = Devices().deviceModel_->index(r, 0);
            // Counts device rows, type 0, and leaves out the template's own row, which is mapped
            // as well and would make the count 3.
            count += Devices().GetObjectType(row) == 0 && Devices().GetDeviceMappedState(row) ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(mapped(), 2) << "filled into the template";
    Trigger(Form().actionNew);
    EXPECT_EQ(mapped(), 0) << "unmapped with their template";
    EXPECT_TRUE(scene->MappingObjects().isEmpty());
    EXPECT_FALSE(Form().actionMap_Template_Mode->isChecked());
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_TRUE(Form().pushButtonNewDraft->isEnabled());
    EXPECT_EQ(Templates(), 0);
}

// Writes a file with one device, builds a different mapping with the other one and opens the file.
// What is left afterwards must come from the file alone, with an empty history.
TEST_F(MappingFileTest, OpenEmptiesTheCanvasFirstAndThenShowsTheFilesMapping)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    const QPersistentModelIndex strip = Row(1100);
    const QPersistentModelIndex square = Row(1200);
    ASSERT_TRUE(strip.isValid() && square.isValid());
    // The file: the square alone on a canvas of 64 x 48.
    Map(square, {5, 6});
    editor_.Window().UpdateCanvasSize(64, 48);
    const std::string file = (Folder() / "square.qrl").string();
    // Zero means success. Saving through the device manager avoids the window's file dialog and
    // leaves its current file name alone.
    ASSERT_EQ(Devices().SaveMappingFile(file), 0);
    // Now the strip alone, on another canvas, with a history.
    Trigger(Form().actionNew);
    Map(strip, {20, 20});
    editor_.Window().UpdateCanvasSize(500, 400);
    // One entry, from the mapping: changing the canvas size is not an undo step.
    ASSERT_EQ(Stack().count(), 1);

    FileDialogSeen seen;
    Trigger(Form().actionOpen_File, {ChooseFile(file, seen)});
    EXPECT_EQ(seen.title, "Open File");
    EXPECT_EQ(seen.filters, QStringList{"Mapping files (*.qrl)"});
    EXPECT_FALSE(Devices().GetDeviceMappedState(strip));
    EXPECT_TRUE(Devices().GetDeviceMappedState(square));
    FirstCellPosition cell;
    Devices().GetObjectPosition(square, cell);
    EXPECT_FLOAT_EQ(cell.x, 5);
    EXPECT_FLOAT_EQ(cell.y, 6);
    EXPECT_EQ(Canvas(), QSize(64, 48));
    // Again half the canvas as margin: 64 by 48 gives a start at -32,-24 and a size of 128 by 96.
    EXPECT_EQ(editor_.Window().MapEditorScene()->sceneRect(), QRectF(-32, -24, 128, 96));
    EXPECT_EQ(editor_.Window().MapEditorScene()->MappingObjects().size(), 1);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_FALSE(Devices().unsavedChanges_);
    EXPECT_EQ(editor_.Window().CurrentFileName(), file);

    // A cancelled dialog changes nothing.
    Map(strip, {20, 20});
    FileDialogSeen cancelled;
    // An empty name makes ChooseFile reject the dialog. The strip mapped just before must survive,
    // so the canvas may not be emptied until a file has been chosen.
    Trigger(Form().actionOpen_File, {ChooseFile("", cancelled)});
    EXPECT_EQ(cancelled.title, "Open File");
    EXPECT_TRUE(Devices().GetDeviceMappedState(strip));
    EXPECT_EQ(editor_.Window().CurrentFileName(), file);
}

// Goes through the three outcomes of Save: cancelled, saved under a new name, and saved again to
// the known file.
TEST_F(MappingFileTest, SaveOnUntitledAsksForANameProposingUntitledAndThenSavesToIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    const QPersistentModelIndex strip = Row(1100);
    Map(strip, {7, 8});
    ASSERT_TRUE(Devices().unsavedChanges_);

    FileDialogSeen cancelled;
    Trigger(Form().actionSave_File, {ChooseFile("", cancelled)});
    EXPECT_EQ(cancelled.title, "Save File");
    EXPECT_EQ(cancelled.proposed, "Untitled");
    EXPECT_EQ(cancelled.filters, QStringList{"Mapping files (*.qrl)"});
    EXPECT_EQ(editor_.Window().CurrentFileName(), "Untitled");
    // A cancelled save must keep both the flag and the undo history, since nothing has been
    // written.
    EXPECT_TRUE(Devices().unsavedChanges_);
    EXPECT_EQ(Stack().count(), 1);

    const std::string file = (Folder() / "strip.qrl").string();
    FileDialogSeen saved;
    Trigger(Form().actionSave_File, {ChooseFile(file, saved)});
    EXPECT_EQ(editor_.Window().CurrentFileName(), file);
    EXPECT_FALSE(Devices().unsavedChanges_);
    EXPECT_EQ(Stack().count(), 0);
    // Read back from the disk, so the check does not rely on what the editor believes it saved.
    const auto written = Quorl::ReadMappingFile(file);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->windows.size(), 1u);

    // Save again goes to the file without a dialog.
    Map(Row(1200), {30, 8});
    // No answers are prepared, so the count of zero below tells that the save opened no dialog.
    ModalAnswers none({});
    Form().actionSave_File->trigger();
    EXPECT_EQ(none.Answered(), 0u);
    EXPECT_FALSE(Devices().unsavedChanges_);
    EXPECT_EQ(Quorl::ReadMappingFile(file)->windows.size(), 2u);
}

// Opens paths at which no file exists yet, maps a device and saves. A successful save clears flag
// and history, while a failed one keeps both, so that the work can still be saved elsewhere.
TEST_F(MappingFileTest, AFileNotYetWrittenStartsUnderItsNameAndAFailedSaveKeepsTheWorkUnsaved)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    struct Case {
        const char* name;
        fs::path file;
        bool written;
    };
    // A file stands where the folder would be made: nothing can be saved there.
    ASSERT_TRUE(ZelTest::WriteFileBytes(Folder() / "taken", "a file"));
    const std::vector<Case> cases = {
        {"a new file in a folder", Folder() / "new.qrl", true},
        {"a file in a folder not made yet", Folder() / "missing" / "new.qrl", true},
        {"a file under a file", Folder() / "taken" / "new.qrl", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The event with which Qt tells an application to open a file. Sent directly, it is
        // handled before sendEvent returns, so the checks can follow at once.
        QFileOpenEvent event(QString::fromStdString(test.file.string()));
        QCoreApplication::sendEvent(&editor_.Application(), &event);
        EXPECT_EQ(editor_.Window().CurrentFileName(), test.file.string());
        // Opening also removes what the round before had mapped, which lets the same device be
        // mapped again in each round.
        EXPECT_TRUE(editor_.Window().MapEditorScene()->MappingObjects().isEmpty());
        Map(Row(1100), {3, 3});
        ModalAnswers none({});
        Form().actionSave_File->trigger();
        EXPECT_EQ(none.Answered(), 0u) << "no dialog and no message";
        EXPECT_EQ(fs::exists(test.file), test.written);
        EXPECT_EQ(Devices().unsavedChanges_, !test.written);
        // The failed save leaves exactly one entry, the mapping of this round, since opening
        // emptied the history first.
        EXPECT_EQ(Stack().count(), test.written ? 0 : 1);
        EXPECT_EQ(editor_.Window().CurrentFileName(), test.file.string());
    }
}

// A damaged file must not cost the user its contents: it is set aside under another name, and the
// editor falls back to an untitled mapping.
TEST_F(MappingFileTest, AnUnreadableFileIsReportedAndLeavesAnUntitledMapping)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    const fs::path file = Folder() / "broken.qrl";
    // The temporary stream is closed at the end of this statement, so the cut-off text is on disk
    // before the file is opened.
    std::ofstream(file) << "<QuorlMapping width=\"oops\"";
    Map(Row(1100), {3, 3});

    QString message;
    {
        // Prepared before the event is sent, because the message box opens inside sendEvent and
        // keeps it from returning until it is answered.
        ModalAnswers answers({ReadMessage(message)});
        QFileOpenEvent event(QString::fromStdString(file.string()));
        QCoreApplication::sendEvent(&editor_.Application(), &event);
    }
    EXPECT_EQ(message, QString("The mapping file \"%1\" cannot be read.").arg(QString::fromStdString(file.string())));
    EXPECT_EQ(editor_.Window().CurrentFileName(), "Untitled");
    EXPECT_TRUE(editor_.Window().MapEditorScene()->MappingObjects().isEmpty());
    // The ending is added to the whole name, giving "broken.qrl.bad".
    EXPECT_TRUE(fs::exists(fs::path(file.string() + ".bad"))) << "kept as .bad";
    // Save asks for a name: it cannot write the empty mapping over the file.
    FileDialogSeen seen;
    Trigger(Form().actionSave_File, {ChooseFile("", seen)});
    EXPECT_EQ(seen.proposed, "Untitled");
}

TEST_F(MappingFileTest, ForgetAllDevicesAsksAndOnYesClearsTheDevicesAndSetsTheFlag)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    ASSERT_TRUE(Row(1100).isValid());
    ASSERT_FALSE(Devices().unsavedChanges_);
    struct Seen {
        QString title;
        QString message;
    };
    // Makes an answer that notes the title and the message and then clicks the given button. The
    // button is copied, the record is held by reference.
    const auto press = [](QDialogButtonBox::StandardButton button, Seen& seen) {
        return [button, &seen](QWidget* modal) {
            seen.title = modal->windowTitle();
            const auto* label = modal->findChild<QLabel*>("labelMessage");
            seen.message = label != nullptr ? label->text() : QString();
            modal->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
        };
    };
    const QString message = "This will clear all connected and disconnected devices, including their mappings, and "
                            "rescan.\nThis operation cannot be undone. Do you wish to proceed?";
    Seen declined;
    Trigger(Form().actionForgetAllDevices, {press(QDialogButtonBox::No, declined)});
    EXPECT_EQ(declined.title, "Forget All Devices");
    EXPECT_EQ(declined.message, message);
    // Declining must have no effect: the flag stays clear and the rows stay in the list.
    EXPECT_FALSE(Devices().unsavedChanges_);
    EXPECT_GT(Devices().deviceModel_->rowCount(), 0);

    Seen accepted;
    Trigger(Form().actionForgetAllDevices, {press(QDialogButtonBox::Yes, accepted)});
    EXPECT_EQ(accepted.title, "Forget All Devices");
    // Nothing was mapped here, so the flag comes from forgetting the devices and not from a
    // mapping that was lost.
    EXPECT_TRUE(Devices().unsavedChanges_) << "even on an empty mapping";
    EXPECT_EQ(Devices().Server()->GetMapping().windows.size(), 0u);
    // Still on the network: found again.
    EXPECT_TRUE(Row(1100).isValid());
}

// Sends with no server, with one that accepts and with one more that refuses. The unsaved flag
// clears only when no server failed.
TEST_F(MappingFileTest, SendMappingWithoutAServerSaysSoAndWithServersTellsAFailure)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    const QPersistentModelIndex strip = Row(1100);
    Map(strip, {12, 4});
    QString message;
    Trigger(Form().actionSend_Mapping, {ReadMessage(message)});
    EXPECT_EQ(message, "No Quorl-Net Server detected. Please run Pravion first.");
    EXPECT_TRUE(Devices().unsavedChanges_);

    // A player takes it and the flag clears.
    Player player("Pravion", "127.0.0.5");
    ASSERT_TRUE(player.IsReady());
    // Discovery goes through messages between the programs, so the event loop has to run until the
    // editor has counted the player.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Devices().GetServerNumber() == 1; }));
    {
        ModalAnswers none({});
        Form().actionSend_Mapping->trigger();
        EXPECT_EQ(none.Answered(), 0u);
    }
    EXPECT_FALSE(Devices().unsavedChanges_);
    // The editor has sent the mapping, but the player takes it in on its own time, hence the wait.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return player.Server().GetMapping().windows.size() == 1; }));
    EXPECT_EQ(player.Server().GetMapping().windows.front().centreX, Devices().Server()->GetMapping().windows.front().centreX);

    // A second server heard later refuses: one message, the flag stays.
    RefusingServer refuser("127.0.0.6");
    // Waits for the second server before sending, or the mapping would go to the player alone and
    // succeed.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Devices().GetServerNumber() == 2; }));
    Map(Row(1200), {30, 4});
    // The first connection is let go once the player acknowledged it.
    MapperWindow::ProcessUntil([] { return false; }, 500ms);
    ASSERT_TRUE(Devices().unsavedChanges_);
    QString failure;
    {
        ModalAnswers answers({ReadMessage(failure)});
        Form().actionSend_Mapping->trigger();
        // One message for the whole sending, although one of the two servers received the mapping.
        EXPECT_EQ(answers.Answered(), 1u);
    }
    EXPECT_EQ(failure, "A problem occured when trying to transfer the file. Please try again.");
    EXPECT_TRUE(Devices().unsavedChanges_);
    // One failing server must not keep the others from being served: the player ends up with both
    // windows.
    EXPECT_TRUE(MapperWindow::ProcessUntil([&] { return player.Server().GetMapping().windows.size() == 2; }))
        << "the first server got it";
}

// Choosing a player from the submenu asks that player to stream and switches the editor's own
// output to the player mode. Triggering the source action switches the mode but sends no message.
TEST_F(MappingFileTest, ThePlayerSubmenuListsTheServersAndAnEntryHandsThatServerTheStreaming)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    Player first("Pravion", "127.0.0.5");
    ASSERT_TRUE(first.IsReady());
    // The first player must be known before the second one starts, which fixes the order of the
    // entries and the name used for the menu title.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Devices().GetServerNumber() == 1; }));
    Player second("", "127.0.0.6");
    ASSERT_TRUE(second.IsReady());
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Devices().GetServerNumber() == 2; }));

    QMenu* players = editor_.Window().PlayerMenu();
    EXPECT_EQ(players->title(), "Pravion");
    EXPECT_EQ(Form().ActionSourcePravionOrOrvelle->toolTip(), "Pravion as Quorl-Net source");
    EXPECT_EQ(Form().actionSend_Mapping->toolTip(), "Send Mapping To Pravion");
    // Refilled each time it is about to be shown.
    for (int round = 0; round < 2; ++round) {
        // Emitted by hand, so the menu is filled without being opened. The second round would show
        // doubled entries if the old ones were not removed first.
        emit players->aboutToShow();
        QStringList entries;
        for (const QAction* action : players->actions()) {
            entries << action->text();
        }
        // The second player announced an empty name and is listed as "Unknown".
        EXPECT_EQ(entries, (QStringList{"Pravion", "Unknown"}));
    }
    // Index 1 is the second player, in the order in which they were heard.
    players->actions().at(1)->trigger();
    EXPECT_TRUE(MapperWindow::ProcessUntil([&] { return !second.SetStateFrom().empty(); }));
    // Exactly one request, sent from the editor's address.
    EXPECT_EQ(second.SetStateFrom(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(second.Server().IsStreaming()) << "asked with state 1";
    // The first hears only the second's "stop", never the editor.
    for (const std::string& from : first.SetStateFrom()) {
        EXPECT_EQ(from, "127.0.0.6");
    }
    EXPECT_EQ(Devices().outputManager_->GetOutputMode(), kOutputPlayer);
    EXPECT_EQ(editor_.Window().OutputSourceButton()->defaultAction(), Form().ActionSourcePravionOrOrvelle);

    // The source action alone sends nothing.
    Devices().outputManager_->SetOutputMode(kOutputNone);
    const size_t before = second.SetStateFrom().size();
    Form().ActionSourcePravionOrOrvelle->trigger();
    EXPECT_EQ(Devices().outputManager_->GetOutputMode(), kOutputPlayer);
    // A message sent by mistake would take a moment to arrive, so the editor runs on for 500 ms
    // before the counts are compared.
    MapperWindow::ProcessUntil([] { return false; }, 500ms);
    EXPECT_EQ(second.SetStateFrom().size(), before);
}

// Another program holds the protocol's discovery port: opening a mapping
// says that, with the program, rather than blaming the file.
TEST_F(MappingFileTest, ATakenDiscoveryPortIsToldWithItsHolderWhenAFileOpens)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Bound without sharing, as a program that is no Quorl-Net server binds.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Quorl::kDiscoveryPort);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::string name;
    // On Linux this file holds the name of the running process. The test itself holds the port, so
    // its own name and process id are what the message must show.
    std::getline(std::ifstream("/proc/self/comm"), name);
    // Started after the port has been taken, so that the editor's server finds it in use.
    ASSERT_TRUE(editor_.Start({}));
    const fs::path file = Folder() / "good.qrl";
    Quorl::QuorlMapping mapping;
    mapping.canvasWidth = 8;
    mapping.canvasHeight = 8;
    // The file is valid, an empty mapping on a canvas of 8 by 8, so a failure to open it can only
    // come from the port.
    ASSERT_EQ(Quorl::WriteMappingFile(file, mapping), 0);

    QString message;
    {
        ModalAnswers answers({ReadMessage(message)});
        QFileOpenEvent event(QString::fromStdString(file.string()));
        QCoreApplication::sendEvent(&editor_.Application(), &event);
    }
    ::close(holder);
    EXPECT_EQ(message.toStdString(), "The mapping file \"" + file.string() +
                                         "\" cannot be opened: the Quorl-Net server could not start, UDP " +
                                         std::to_string(Quorl::kDiscoveryPort) + " on 127.0.0.1 is taken by \"" + name +
                                         "\" (process " + std::to_string(::getpid()) + ").");
    // Setting the file aside is meant for unreadable content; here it must stay under its own
    // name.
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".bad"))) << "nothing is wrong with the file";
}
