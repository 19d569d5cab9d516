/*
 * Runs the client's tasks and its main window against real media servers. A test starts one hub,
 * or two joined by a veth pair, waits until the window's model knows them, hands a task to
 * UIController::runTask and turns the event loop until runningTask() is null. Results are checked
 * in the hub's own listing, in the reports shown to the user and in the signals of
 * ServerConnectionService. A task is deleted once it has ended, so a test may use its pointer or
 * its dialogs just while the controller still names it as running.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <memory>

#include "Controller/UIController.h"
#include "Controller/UploadFilePrompt.h"
#include "DepotryTestSupport.h"
#include "Model/Application.h"
#include "PlayingConsole.h"
#include "QtPrinting.h"
#include "Tasks/MoveTask.h"
#include "Tasks/RemoveTask.h"
#include "Tasks/SyncTask.h"
#include "Tasks/UploadTask.h"
#include "UI/ErrorMessageDialog.h"
#include "UI/TransferDialog.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/ScopedEnvironment.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardPaths>

using namespace DepotryTest;

namespace {

// Appears as 003 in reports and at the start of the folder's name on disk.
constexpr int kFolder = 3;

// The file slots first to last, and the same slots of the test's folder as a transfer plan.
std::pair<std::vector<int>, std::vector<std::pair<int, int>>> SlotRange(int first, int last)
{
    // Both ends are included: SlotRange(30, 41) gives twelve slots. A first slot above the last
    // gives two empty lists.
    std::pair<std::vector<int>, std::vector<std::pair<int, int>>> range;
    for (int slot = first; slot <= last; ++slot) {
        range.first.push_back(slot);
        range.second.emplace_back(kFolder, slot);
    }
    return range;
}

// One media server, heard and connected by the client's main window as the
// program makes it; tasks run through its controller.
class TaskRealHubTest : public testing::Test {
protected:
    void SetUp() override
    {
        DEPOTRY_TEST_NEEDS_DISPLAY();
        EventLoopApplication();
        shownReports_.emplace();
    }

    testing::AssertionResult StartHub()
    {
        // The preferences are handed over before the hub starts.
        hub_.SetPreferences(PlayingConsole::kPreferences);
        if (testing::AssertionResult started = hub_.Start(); !started) {
            return started;
        }
        // The window fills model_ with the servers it hears, so the wait below has to come after
        // it is made.
        window_ = std::make_unique<ZuvMainWindow>(nullptr, model_);
        if (!SpinUntil([&] { return !model_.servers().isEmpty(); })) {
            return testing::AssertionFailure() << "the hub was never heard\n" << log_.Text();
        }
        // One hub runs here, so the first server is the one under test. Its name is kept for the
        // report texts.
        id_ = model_.servers().first();
        name_ = model_.server(id_).name;
        return testing::AssertionSuccess();
    }

    // Needs StartHub to have succeeded, as window_ is null until then.
    UIController& Controller() { return window_->controller(); }

    // Runs the task until its owner has deleted it.
    testing::AssertionResult Run(TaskBase* task)
    {
        if (!Controller().runTask(task)) {
            return testing::AssertionFailure() << "refused";
        }
        // Returning from here means that the task is gone; its report, if there is one, may still
        // be on its way.
        if (!SpinUntil([&] { return Controller().runningTask() == nullptr; })) {
            return testing::AssertionFailure() << "the task never finished";
        }
        return testing::AssertionSuccess();
    }

    fs::path Picture(const std::string& name, const std::string& tail)
    {
        const fs::path picture = dir_.path() / name;
        // The tail behind the image data gives each file a different hash. EXPECT is used because
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(ZelTest::WriteFileBytes(picture, ZelTest::ReadFileBytes(hub_.LibraryRoot() / "255_Masks" /
                                                                             "001_Circle.png") + tail));
        return picture;
    }

    // Uploads a picture into the slot and waits until the listing shows it.
    void Upload(int fileSlot)
    {
        // The slot number serves as the tail, so slot 2 gets visual2.png with "2" appended.
        const fs::path picture = Picture("visual" + std::to_string(fileSlot) + ".png", std::to_string(fileSlot));
        ASSERT_TRUE(Run(new UploadTask(model_, *window_, Controller().connections(), id_, kFolder, fileSlot,
                                       QString::fromStdString(picture.string()))));
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(FileIn(Listing([&](const Server& s) { return FileIn(s, kFolder, fileSlot) != nullptr; }), kFolder,
                         fileSlot),
                  nullptr);
    }

    template <typename Condition>
    Server Listing(Condition condition)
    {
        // Asks the hub itself rather than the client's model, which learns of changes later.
        return FetchListingUntil(QHostAddress(QStringLiteral("127.0.0.1")), condition);
    }

    ZelTest::TempDir dir_;
    CacheFolderFor cache_{dir_.path() / "cache"};
    ZelTest::CapturedLog log_;
    MediaServerProgram hub_{dir_.path() / "hub"};
    Application model_;
    // Declared after model_, which it refers to, so the window is destroyed first. Both go before
    // the hub, the log and the folder.
    std::unique_ptr<ZuvMainWindow> window_;
    // Made once the toolkit runs, as its timer needs the event loop.
    std::optional<ShownReports> shownReports_;
    const std::vector<std::string>& Reports() const { return shownReports_->reports; }
    QUuid id_;
    QString name_;
};

} // namespace

TEST_F(TaskRealHubTest, UploadsLandAndRemovalsOfVisualsInUseAreReportedExactly)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHub());

    // The first upload's dialog as it is at every progress step.
    std::vector<std::string> steps;
    const fs::path first = Picture("first.png", "1");
    auto* upload = new UploadTask(model_, *window_, Controller().connections(), id_, kFolder, 1,
                                  QString::fromStdString(first.string()));
    // Watched after the task's own slot has seen each step.
    ASSERT_TRUE(Controller().runTask(upload));
    const QMetaObject::Connection watch = QObject::connect(
        &Controller().connections(), &ServerConnectionService::uploadedFileProgress, [&](QUuid, int percent) {
            ZuvProgressDialog* dialog = upload->dialog();
            const QPushButton* cancel = dialog->form().buttonBox->button(QDialogButtonBox::Cancel);
            // A step reads like "40 Uploading... / Uploading visual cancel shown", where the last
            // two words stand for an enabled Cancel button and a visible dialog.
            steps.push_back(std::to_string(percent) + " " + dialog->windowTitle().toStdString() + " / " +
                            dialog->form().label->text().toStdString() + (cancel->isEnabled() ? " cancel" : "") +
                            (dialog->isVisible() ? " shown" : ""));
        });
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    // The service outlives this task and sends the same signal for the uploads to slots 2 to 5.
    // Still connected, the lambda would then reach for the dialog of a deleted task.
    QObject::disconnect(watch);
    ASSERT_FALSE(steps.empty());
    // At 100 percent the texts change to importing and "cancel" is gone: from then on the upload
    // can no longer be called back.
    EXPECT_EQ(steps.back(), "100 Importing... / Importing visual shown") << testing::PrintToString(steps);
    // Stops before the last step, which was checked above; writing the bound as i + 1 avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_NE(steps[i].find(" Uploading... / Uploading visual cancel shown"), std::string::npos) << steps[i];
    }
    for (int slot = 2; slot <= 5; ++slot) {
        Upload(slot);
    }
    // Slot 1 did not go through Upload, so its arrival is confirmed here before it is removed
    // again.
    ASSERT_NE(FileIn(Listing([](const Server& s) { return FileIn(s, kFolder, 1) != nullptr; }), kFolder, 1), nullptr);

    PlayingConsole console;
    console.Play(0, kFolder, 2);
    console.Play(1, kFolder, 4);
    // A visual counts as in use once the hub really plays it, so the removals have to wait for
    // that.
    ASSERT_TRUE(console.WaitUntilPlaying({{0, kFolder, 2}, {1, kFolder, 4}}, 60s));

    auto* remove = new RemoveTask(model_, *window_, Controller().connections(), id_,
                                  {{kFolder, 1}, {kFolder, 2}, {kFolder, 3}, {kFolder, 4}, {kFolder, 5}});
    std::vector<int> values;
    ASSERT_TRUE(Controller().runTask(remove));
    // The dialog is there as soon as runTask returns, and no answer can arrive before the event
    // loop turns, so the first step is not missed.
    QObject::connect(remove->dialog()->form().progressBar, &QProgressBar::valueChanged,
                     [&](int value) { values.push_back(value); });
    // The report can appear after the task has ended, hence both conditions.
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr && !Reports().empty(); }));
    // Five steps, then the reset of the dialog that closed itself.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 0}));
    const std::string server = name_.toStdString();
    ASSERT_EQ(Reports().size(), 1u);
    // The first line counts failures against the whole plan, and one line follows for each
    // failure. The refusal of slot 2 did not stop the removals of 3 and 5.
    EXPECT_EQ(Reports()[0], "Failed to remove 2 visuals from a total of 5.\n"
                                 "Remove visual 002 in folder 003 on server \"" + server + "\" failed: Visual is in use.\n"
                                 "Remove visual 004 in folder 003 on server \"" + server + "\" failed: Visual is in use.");
    // Waiting for slot 1 to go is enough, as the task had already ended by then.
    const Server after = Listing([](const Server& s) { return FileIn(s, kFolder, 1) == nullptr; });
    for (int slot = 1; slot <= 5; ++slot) {
        // Slots 2 and 4 are playing and must still be there; 1, 3 and 5 must be gone.
        EXPECT_EQ(FileIn(after, kFolder, slot) != nullptr, slot == 2 || slot == 4) << slot;
    }
    EXPECT_EQ(hub_.Quit(), 0);
}

TEST_F(TaskRealHubTest, AMoveLandsAndAMoveOfAVisualInUseIsReported)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHub());
    Upload(1);
    Upload(2);
    PlayingConsole console;
    console.Play(0, kFolder, 2);
    ASSERT_TRUE(console.WaitUntilPlaying({{0, kFolder, 2}}, 60s));

    // The hash identifies the file after its move. This condition accepts the first listing that
    // comes, as Upload has already seen slot 1 filled.
    const std::string hash = FileIn(Listing([](const Server&) { return true; }), kFolder, 1)->hash.toStdString();
    ASSERT_TRUE(Run(new MoveTask(model_, *window_, Controller().connections(), id_, kFolder, 1, 9)));
    const Server moved = Listing([](const Server& s) { return FileIn(s, kFolder, 9) != nullptr; });
    ASSERT_NE(FileIn(moved, kFolder, 9), nullptr);
    EXPECT_EQ(FileIn(moved, kFolder, 9)->hash.toStdString(), hash);
    EXPECT_EQ(FileIn(moved, kFolder, 1), nullptr);
    // A move that succeeds shows no report.
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());

    // Slot 2 is playing, so the hub refuses this one; the task still ends normally and the refusal
    // comes out as a report.
    ASSERT_TRUE(Run(new MoveTask(model_, *window_, Controller().connections(), id_, kFolder, 2, 12)));
    ASSERT_TRUE(SpinUntil([&] { return !Reports().empty(); }));
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Visual could not be moved\nMove from 002 to 012 in folder 003 "
                                                        "on server \"" + name_.toStdString() +
                                                        "\" failed: Visual is in use."}));
    EXPECT_EQ(hub_.Quit(), 0);
}

TEST_F(TaskRealHubTest, EachKindOfCancelEndsItsTaskAsItShould)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHub());
    Upload(1);

    // An upload cancelled on its way: nothing lands and nothing is reported.
    const fs::path big = dir_.path() / "big.png";
    // 300 MiB of filler makes the upload last long enough to be cancelled on its way. It need not
    // be an image, as it never lands.
    ASSERT_TRUE(ZelTest::WriteFileBytes(big, std::string(300u << 20, 'x')));
    auto* upload = new UploadTask(model_, *window_, Controller().connections(), id_, kFolder, 20,
                                  QString::fromStdString(big.string()));
    // Connected before Run, which does not return until the task is over.
    const QMetaObject::Connection cancelOnce = QObject::connect(
        &Controller().connections(), &ServerConnectionService::uploadedFileProgress, [&](QUuid, int percent) {
            // At 100 percent the upload can no longer be cancelled. Comparing with runningTask()
            // first makes sure that the task still exists before its dialog is used.
            if (percent < 100 && Controller().runningTask() == upload) {
                upload->dialog()->reject();
            }
        });
    ASSERT_TRUE(Run(upload));
    QObject::disconnect(cancelOnce);

    // A move cancelled at once ends at once, and goes on on the server.
    auto* move = new MoveTask(model_, *window_, Controller().connections(), id_, kFolder, 1, 30);
    ASSERT_TRUE(Controller().runTask(move));
    move->dialog()->reject();
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    // The request had already gone out, so the visual still turns up in slot 30 although the
    // client stopped waiting for it.
    EXPECT_NE(FileIn(Listing([](const Server& s) { return FileIn(s, kFolder, 30) != nullptr; }), kFolder, 30), nullptr);

    // A removal cancelled at once drops what was not yet sent.
    Upload(31);
    Upload(32);
    // Slot 32 is last in the queue and has to survive the cancel. Whether 30 and 31 are removed is
    // left open, as a request already sent cannot be taken back.
    auto* remove = new RemoveTask(model_, *window_, Controller().connections(), id_,
                                  {{kFolder, 30}, {kFolder, 31}, {kFolder, 32}});
    ASSERT_TRUE(Controller().runTask(remove));
    remove->dialog()->reject();
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    // A removal that was sent after all would reach the hub within this second and show in the
    // listing below.
    SpinFor(1s);
    const Server left = Listing([](const Server&) { return true; });
    EXPECT_NE(FileIn(left, kFolder, 32), nullptr);
    // Slot 20 was the target of the cancelled upload.
    EXPECT_EQ(FileIn(left, kFolder, 20), nullptr);
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());
    EXPECT_EQ(hub_.Quit(), 0);
}

TEST_F(TaskRealHubTest, ATaskWithoutAnswersWaitsForCancelAndIgnoresOtherServers)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHub());
    Upload(1);

    // No handler for the id: the request is dropped and the dialog waits.
    const QUuid unknown = QUuid::createUuid();
    // The task is made for an id the service has no handler for, so no answer can carry the id it
    // waits for.
    auto* move = new MoveTask(model_, *window_, Controller().connections(), unknown, kFolder, 1, 2);
    ASSERT_TRUE(Controller().runTask(move));
    ASSERT_TRUE(SpinUntil([&] { return move->dialog()->isVisible(); }));
    // The real server's result reaches the waiting task too.
    Controller().connections().moveVisualsFromServer(id_, kFolder, 1, 2);
    const std::string logged = "Invalid server id in notification " + id_.toString().toStdString();
    // The log is read as it is written, every second.
    ASSERT_TRUE(SpinUntil([&] { return ZelTest::ReadFileBytes(log_.File()).find(logged) != std::string::npos; }));
    EXPECT_NE(log_.Text().find("Handler not found for id: " + unknown.toString().toStdString()), std::string::npos);
    // Time for the task to end wrongly before it is checked to be still running.
    SpinFor(500ms);
    EXPECT_EQ(Controller().runningTask(), move);
    move->dialog()->reject();
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));

    // A file that cannot be read: nothing is sent, the dialog waits for Cancel.
    auto* upload = new UploadTask(model_, *window_, Controller().connections(), id_, kFolder, 5,
                                  QString::fromStdString((dir_.path() / "missing.png").string()));
    ASSERT_TRUE(Controller().runTask(upload));
    // Longer than an upload of a small file needs, so a task that treated the missing file as done
    // would have ended by now.
    SpinFor(1500ms);
    EXPECT_EQ(Controller().runningTask(), upload);
    EXPECT_TRUE(upload->dialog()->isVisible());
    upload->dialog()->reject();
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    SpinFor(300ms);
    // Neither the dropped request nor the unreadable file leads to a report once its task is
    // cancelled.
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());
    EXPECT_EQ(hub_.Quit(), 0);
}

namespace {

// Two media servers on a veth pair, both heard by the client's main window;
// the near one is the source of every sync.
class SyncRealHubTest : public testing::Test {
protected:
    void SetUp() override
    {
        DEPOTRY_TEST_NEEDS_DISPLAY();
        EventLoopApplication();
        shownReports_.emplace();
    }

    testing::AssertionResult StartHubs()
    {
        // The veth pair is made inside the test's own network namespace.
        servers_.emplace(dir_.path());
        if (testing::AssertionResult started = servers_->Start(); !started) {
            return started;
        }
        window_ = std::make_unique<ZuvMainWindow>(nullptr, model_);
        nearAddress_ = QHostAddress(QString::fromStdString(servers_->Pair().NearAddress()));
        farAddress_ = QHostAddress(QString::fromStdString(servers_->Pair().FarAddress()));
        // Both addresses have to resolve to a server, and the list has to hold exactly two, so no
        // third entry is around to disturb the tests.
        if (!SpinUntil([&] {
                return !model_.server(nearAddress_).id.isNull() && !model_.server(farAddress_).id.isNull() &&
                       model_.servers().size() == 2;
            })) {
            return testing::AssertionFailure() << "the hubs were never both heard";
        }
        source_ = model_.server(nearAddress_).id;
        destination_ = model_.server(farAddress_).id;
        // Looks for a pair of addresses, one from each server, that share a subnet. Sync tasks are
        // given this pair along with the server ids.
        const Server::SharedConnection shared = model_.server(source_).hasServerConnection(model_.server(destination_));
        if (!shared.found) {
            return testing::AssertionFailure() << "no shared subnet";
        }
        sourceLink_ = shared.ownAddress;
        destinationLink_ = shared.otherAddress;
        return testing::AssertionSuccess();
    }

    UIController& Controller() { return window_->controller(); }
    ServerConnectionService& Service() { return Controller().connections(); }

    // Files uploaded straight through the service, one after the other.
    testing::AssertionResult Fill(const QUuid& server, int folder, const std::vector<int>& fileSlots, size_t size)
    {
        int finished = 0;
        int failed = 0;
        const QMetaObject::Connection done = QObject::connect(&Service(), &ServerConnectionService::uploadedFileFinished,
                                                              [&](QUuid) { ++finished; });
        // Failures are counted too, so a refused upload ends the wait at once instead of running
        // into the timeout.
        const QMetaObject::Connection error = QObject::connect(&Service(), &ServerConnectionService::uploadedFileError,
                                                               [&](QUuid, QString) { ++failed; });
        const std::string picture =
            ZelTest::ReadFileBytes(servers_->Near().LibraryRoot() / "255_Masks" / "001_Circle.png");
        int expected = 0;
        for (const int slot : fileSlots) {
            const fs::path file = dir_.path() / ("fill" + std::to_string(slot) + ".png");
            std::string bytes = picture + std::to_string(slot);
            // Pads with NULs up to the wanted size but never shortens: size 0 leaves picture and
            // slot number as they are, while 8u << 20 gives 8388608 bytes. The slot number inside
            // keeps the hashes apart.
            bytes.resize(std::max(bytes.size(), size), '\0');
            ZelTest::WriteFileBytes(file, bytes);
            // The next upload starts after this one has been answered, because a handler ignores
            // an upload while another one runs.
            Service().startFileUpload(server, folder, slot, QString::fromStdString(file.string()));
            ++expected;
            if (!SpinUntil([&] { return finished + failed == expected; })) {
                // A timeout leaves finished below expected, which the check after the loop turns
                // into a failure.
                break;
            }
        }
        // Both lambdas refer to local counters, so they have to be disconnected before this
        // function returns.
        QObject::disconnect(done);
        QObject::disconnect(error);
        if (failed != 0 || finished != expected) {
            return testing::AssertionFailure() << failed << " uploads failed, " << finished << " finished";
        }
        return testing::AssertionSuccess();
    }

    SyncTask* Sync(const std::vector<std::pair<int, QString>>& renames, const std::vector<std::pair<int, int>>& transfers,
                   const std::vector<std::pair<int, int>>& removals)
    {
        // The task has no owner yet; the caller passes it to runTask.
        return new SyncTask(source_, sourceLink_, destination_, destinationLink_, renames, transfers, removals, model_,
                            *window_, Service());
    }

    template <typename Condition>
    Server Listing(const QHostAddress& address, Condition condition)
    {
        return FetchListingUntil(address, condition);
    }

    const std::vector<std::string>& Reports() const { return shownReports_->reports; }

    ZelTest::TempDir dir_;
    CacheFolderFor cache_{dir_.path() / "cache"};
    ZelTest::CapturedLog log_;
    // Empty until StartHubs runs. Declared before the model and the window, so the client is taken
    // down before its servers are.
    std::optional<TwoMediaServers> servers_;
    Application model_;
    std::unique_ptr<ZuvMainWindow> window_;
    std::optional<ShownReports> shownReports_;
    QHostAddress nearAddress_;
    QHostAddress farAddress_;
    QUuid source_;
    QUuid destination_;
    QHostAddress sourceLink_;
    QHostAddress destinationLink_;
};

} // namespace

TEST_F(SyncRealHubTest, RenamesRemovalsThenTwelveTransfersLandInTheDestination)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHubs());
    // Twelve is more than the hub fetches at a time, so some transfers have to wait their turn.
    const auto [fileSlots, transfers] = SlotRange(1, 12);
    ASSERT_TRUE(Fill(source_, kFolder, fileSlots, 0));
    // These two visuals are there for the removal phase to take away.
    ASSERT_TRUE(Fill(destination_, kFolder, {20, 21}, 0));
    // The client's model follows the uploads through the push channel.
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 12) != nullptr; }));

    // An empty plan ends at once, without a dialog.
    auto* empty = Sync({}, {}, {});
    // The pointer can still be used below: the task goes when the event loop turns, not inside
    // runTask.
    ASSERT_TRUE(Controller().runTask(empty));
    EXPECT_EQ(empty->renameDialog(), nullptr);
    EXPECT_EQ(empty->removeDialog(), nullptr);
    EXPECT_EQ(empty->transferDialog(), nullptr);
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }, 5s));

    std::vector<std::string> phases;
    // Repeats of one kind are folded together, so twelve transfers with many updates leave a
    // single "transfer". A removal after the first transfer would add extra entries and fail the
    // comparison.
    const auto note = [&](const std::string& phase) {
        if (phases.empty() || phases.back() != phase) {
            phases.push_back(phase);
        }
    };
    QObject::connect(&Service(), &ServerConnectionService::folderRenameFinished, [&](QUuid, int) { note("rename"); });
    QObject::connect(&Service(), &ServerConnectionService::visualRemoveFinished,
                     [&](QUuid, int, int) { note("remove"); });
    QObject::connect(&Service(), &ServerConnectionService::syncProgressUpdate,
                     [&](QUuid, int, int, int, Depotry::SyncStates) { note("transfer"); });
    int transferRows = 0;
    auto* sync = Sync({{kFolder, "Synced"}}, transfers, {{kFolder, 20}, {kFolder, 21}});
    // Turns null when the task is deleted, so the polling below can tell whether the dialog may
    // still be asked.
    const QPointer<SyncTask> running(sync);
    ASSERT_TRUE(Controller().runTask(sync));
    // Renames come first, so their dialog exists as soon as the task has started.
    ASSERT_NE(sync->renameDialog(), nullptr);
    ASSERT_TRUE(SpinUntil([&] {
        if (running && running->transferDialog() != nullptr) {
            // Read on each turn because the list goes away with the task; the last count seen is
            // the one compared.
            transferRows = running->transferDialog()->form().statusList->rowCount();
        }
        return Controller().runningTask() == nullptr;
    }));
    EXPECT_EQ(phases, (std::vector<std::string>{"rename", "remove", "transfer"}));
    EXPECT_EQ(transferRows, 12);
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());

    // The hub fetches ten at a time; the rest land after the task may have ended.
    const Server source = FetchListing(nearAddress_);
    // Waits for all twelve, as checking the last slot alone would not do when transfers finish in
    // any order.
    const Server landed = Listing(farAddress_, [](const Server& server) {
        for (int slot = 1; slot <= 12; ++slot) {
            if (FileIn(server, kFolder, slot) == nullptr) {
                return false;
            }
        }
        return true;
    });
    for (int slot = 1; slot <= 12; ++slot) {
        ASSERT_NE(FileIn(landed, kFolder, slot), nullptr) << slot;
        EXPECT_EQ(FileIn(landed, kFolder, slot)->hash, FileIn(source, kFolder, slot)->hash) << slot;
    }
    EXPECT_EQ(FileIn(landed, kFolder, 20), nullptr);
    EXPECT_EQ(FileIn(landed, kFolder, 21), nullptr);
    // The new name was sent as "Synced"; the hub adds the slot prefix itself.
    EXPECT_EQ(landed.folder(landed.getArrayIndexFromSlot(kFolder)).name, "003_Synced");
    EXPECT_EQ(servers_->Near().Quit(), 0);
    EXPECT_EQ(servers_->Far().Quit(), 0);
}

TEST_F(SyncRealHubTest, AMissingSourceFileIsReportedAndCancelWaitsForTheDestination)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHubs());
    ASSERT_TRUE(Fill(source_, kFolder, {1}, 0));
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 1) != nullptr; }));
    // The source's file goes before the destination fetches it.
    std::vector<fs::path> gone;
    // Finds the file by its slot prefixes on disk: a folder starting with 003 and in it a name
    // starting with 001_.
    for (const auto& entry : fs::recursive_directory_iterator(servers_->Near().LibraryRoot())) {
        if (entry.is_regular_file() && entry.path().parent_path().filename().string().rfind("003", 0) == 0 &&
            entry.path().filename().string().rfind("001_", 0) == 0) {
            gone.push_back(entry.path());
        }
    }
    // Exactly one match is required, both because gone[0] is used next and so that no other file
    // is deleted by mistake.
    ASSERT_EQ(gone.size(), 1u);
    fs::remove(gone[0]);
    // The hub reports the failed fetch as failed (not as downloading), with its own text: the
    // source could not give the file.
    std::vector<std::string> errors;
    QObject::connect(&Service(), &ServerConnectionService::syncError,
                     [&](QUuid, int, int, Depotry::SyncStates state, QString error, QString url) {
                         errors.push_back(std::to_string(state) + " " + error.toStdString() + " " + url.toStdString());
                     });
    ASSERT_TRUE(Controller().runTask(Sync({}, {{kFolder, 1}}, {})));
    // The report may be shown after the task has ended.
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr && !Reports().empty(); }));
    const std::string url = "http://" + servers_->Pair().NearAddress() + ":4567/depotry/visuals/3/1";
    // State 3 is followed by the hub's text and the address it tried, which is the source's own:
    // folder 3, file 1.
    ASSERT_EQ(errors, (std::vector<std::string>{"3 could not GET the file " + url}));
    const std::string name = model_.server(destination_).name.toStdString();
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Folder synchronization completed with errors\nVisual sync from \"" +
                                                   name + "\" on server \"" + name +
                                                   "\" in folder 003 at index 001 failed: could not GET the file."}));

    // Cancel while transferring: the task goes on until the destination says it is done.
    const auto [fileSlots, transfers] = SlotRange(30, 41);
    // Twelve files of 8 MiB, 96 MiB together, keep the transfers going long enough to be cancelled
    // halfway.
    ASSERT_TRUE(Fill(source_, kFolder, fileSlots, 8u << 20));
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 41) != nullptr; }));
    auto* sync = Sync({}, transfers, {});
    bool canceled = false;
    bool runningAtNotice = false;
    QObject::connect(&Service(), &ServerConnectionService::syncProgressUpdate,
                     [&](QUuid, int, int, int, Depotry::SyncStates state) {
                         // Acts once, on the first transfer seen downloading, and while sync is
                         // the running task, so its pointer and dialog are still there.
                         if (!canceled && state == Depotry::Downloading && Controller().runningTask() == sync) {
                             // The running list, read back as it is drawn.
                             TransferDialog& dialog = *sync->transferDialog();
                             const QImage drawn = dialog.grab().toImage();
                             EXPECT_TRUE(dialog.isVisible());
                             EXPECT_EQ(drawn.size(), dialog.size());
                             // The list shows a row for each planned transfer, including those
                             // that have not started.
                             EXPECT_EQ(dialog.form().statusList->rowCount(), 12);
                             SaveScreenshot(drawn, "depotry-transfers.png");
                             // Set before the click because cancelling sends progress signals
                             // itself, which can come back into this lambda.
                             canceled = true;
                             sync->transferDialog()->form().cancelSync->click();
                         }
                     });
    QObject::connect(&Service(), &ServerConnectionService::syncOperationFinished, [&](QUuid id) {
        if (id == destination_) {
            // Once true it stays true, so a later notice, after the task is gone, cannot undo it.
            runningAtNotice = runningAtNotice || Controller().runningTask() == sync;
        }
    });
    // The report of the first half is still in the list, so the cancelled sync is checked by the
    // count staying the same.
    const size_t reportsBefore = Reports().size();
    ASSERT_TRUE(Controller().runTask(sync));
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    EXPECT_TRUE(canceled);
    // Shows that the task did not end with the click: it was still running when the destination
    // reported the end of its operation.
    EXPECT_TRUE(runningAtNotice);
    SpinFor(500ms);
    EXPECT_EQ(Reports().size(), reportsBefore) << testing::PrintToString(Reports());
    EXPECT_EQ(servers_->Near().Quit(), 0);
    EXPECT_EQ(servers_->Far().Quit(), 0);
}

TEST_F(SyncRealHubTest, LosingTheSourceDuringTransfersAbortsTheSyncAndOnlyTheLossIsReported)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHubs());
    const auto [fileSlots, transfers] = SlotRange(1, 12);
    // Files of 8 MiB leave time to stop the source while they are being fetched.
    ASSERT_TRUE(Fill(source_, kFolder, fileSlots, 8u << 20));
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 12) != nullptr; }));
    auto* sync = Sync({}, transfers, {});
    const std::string name = model_.server(source_).name.toStdString();
    bool killed = false;
    QObject::connect(&Service(), &ServerConnectionService::syncProgressUpdate,
                     [&](QUuid, int, int, int, Depotry::SyncStates state) {
                         if (!killed && state == Depotry::Downloading) {
                             // SIGKILL leaves the hub no chance to announce its end, so the client
                             // sees a broken connection. If the signal could not be sent, killed
                             // stays false and the next update tries again.
                             killed = servers_->Near().Signal(SIGKILL);
                         }
                     });
    ASSERT_TRUE(Controller().runTask(sync));
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    EXPECT_TRUE(killed);
    // Gives a second report time to appear before the count is taken.
    SpinFor(500ms);
    // The aborted task reports nothing of its own; the shown server's loss is reported once.
    ASSERT_EQ(Reports().size(), 1U) << testing::PrintToString(Reports());
    // The first line is compared in full. The rest is just searched for "Network error: ", as the
    // wording behind it comes from the system.
    EXPECT_EQ(Reports().front().substr(0, Reports().front().find('\n')),
              "Server \"" + name + "\" disconnected while an operation was in progress.");
    EXPECT_NE(Reports().front().find("\nNetwork error: "), std::string::npos) << Reports().front();
    // The near hub was killed, so the far one alone is left to quit.
    EXPECT_EQ(servers_->Far().Quit(), 0);
}

namespace {

// A double click on the row, delivered to the list as the mouse would.
void DoubleClick(QListWidget& list, int row)
{
    // The rectangle is in viewport coordinates, which is why the events go to the viewport and not
    // to the list. The row has to be laid out and in view.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    // The order Qt delivers for a real double click: press, release, double click, release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        // On a release no button is held any more, so the set of held buttons is empty while the
        // left button is still named as the cause.
        QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    }
}

std::vector<QUuid> Offered(const ZuvServerBank& bank)
{
    std::vector<QUuid> ids;
    for (int index = 0; index < bank.form().serverComboBox->count(); ++index) {
        // The ids keep the order of the combo box, so a position in the result can be used as an
        // index there.
        ids.push_back(bank.form().serverComboBox->itemData(index).value<QUuid>());
    }
    return ids;
}

// The upload file the user picks, and where the dialog opened.
class PickedFile : public UploadFilePrompt {
public:
    QString getOpenFileName(QWidget*, const QString& caption, const QString& folder, const QString& filters,
                            QString* selectedFilter) override
    {
        // Takes the place of the file dialog and answers at once, so no modal window blocks the
        // test. Caption and folder are joined into one string, as in "Select file for upload in
        // /some/folder".
        asked.push_back(caption.toStdString() + " in " + folder.toStdString());
        EXPECT_EQ(filters, UIController::extension);
        EXPECT_EQ(*selectedFilter, QStringLiteral("All files (*.*)"));
        return file;
    }
    QString file;
    std::vector<std::string> asked;
};

} // namespace

TEST_F(SyncRealHubTest, TheDecksShowBothHubsAndElevenDifferingVisualsAreSynchronisedAfterTheCountingQuestion)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHubs());
    ZuvServerBank& deckA = window_->bank(DeckA);
    ZuvServerBank& deckB = window_->bank(DeckB);
    // Both decks pick a server by themselves, each after it has connected.
    ASSERT_TRUE(SpinUntil([&] { return !deckA.serverUuid().isNull() && !deckB.serverUuid().isNull(); }));
    // Deck A took the first server that connected, deck B the other, and never offers deck A's.
    const std::string log = log_.Text();
    const size_t firstShown = log.find("Deck A shows {");
    ASSERT_NE(firstShown, std::string::npos) << log;
    // The prefix is 14 characters long with its brace, so an offset of 13 starts at the brace. A
    // UUID printed with both braces takes 38 characters.
    EXPECT_EQ(log.substr(firstShown + 13, 38), deckA.serverUuid().toString().toStdString()) << log;
    EXPECT_NE(deckA.serverUuid(), deckB.serverUuid());
    EXPECT_EQ(Offered(deckA).size(), 2U);
    EXPECT_EQ(Offered(deckB), std::vector<QUuid>{deckB.serverUuid()});
    EXPECT_TRUE(window_->form().leftToRightButton->isEnabled());

    // Eleven is the smallest number that brings up the question; ten, tested further down, asks
    // nothing.
    std::vector<int> eleven;
    for (int slot = 1; slot <= 11; ++slot) {
        eleven.push_back(slot);
    }
    ASSERT_TRUE(Fill(source_, kFolder, eleven, 0));
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 11) != nullptr; }));
    ASSERT_TRUE(SpinUntil([&] { return !window_->form().unsyncServers->isHidden(); }));
    // The folder's bit is clear while the two servers differ in it.
    EXPECT_FALSE(Controller().readFolderSync().test(kFolder));
    // Which hub lands on which deck depends on which one connected first, so the button for the
    // direction is chosen here.
    const bool sourceOnA = deckA.serverUuid() == source_;
    QPushButton* fromSource = sourceOnA ? window_->form().leftToRightButton : window_->form().rightToLeftButton;
    AnsweredQuestions questions;
    fromSource->click();
    ASSERT_TRUE(SpinUntil([&] { return !questions.questions.empty(); }));
    EXPECT_EQ(questions.questions.front(), "Visual synchronize: You are trying to synchronize 11 visuals from server " +
                                               model_.server(source_).name.toStdString() + " to server " +
                                               model_.server(destination_).name.toStdString() +
                                               ".\n\nAre you sure you want to continue?\n\nNote: The operation "
                                               "can not be undone.");
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    const Server landed = Listing(farAddress_, [](const Server& server) { return FileIn(server, kFolder, 11) != nullptr; });
    // The listing was awaited for slot 11 alone; this looks at the others as well.
    for (const int slot : eleven) {
        EXPECT_NE(FileIn(landed, kFolder, slot), nullptr) << slot;
    }

    // Exactly ten differing visuals ask nothing.
    std::vector<int> ten;
    for (int slot = 21; slot <= 30; ++slot) {
        ten.push_back(slot);
    }
    ASSERT_TRUE(Fill(source_, kFolder, ten, 0));
    // The destination's part of the model has to show the first eleven too. Otherwise they would
    // still count as differing, 21 in all, and the question would come again.
    ASSERT_TRUE(SpinUntil([&] {
        return FileIn(model_.server(source_), kFolder, 30) != nullptr &&
            FileIn(model_.server(destination_), kFolder, 11) != nullptr;
    }));
    fromSource->click();
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    // Still the one question from the first synchronisation.
    EXPECT_EQ(questions.questions.size(), 1U);
    EXPECT_NE(FileIn(Listing(farAddress_, [](const Server& server) { return FileIn(server, kFolder, 30) != nullptr; }),
                     kFolder, 30),
              nullptr);
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());

    // Deck B's server picked on deck A: deck B, which picked once by itself, stays empty.
    const QUuid shownOnA = deckA.serverUuid();
    const QUuid shownOnB = deckB.serverUuid();
    // Taken before the selection changes, because the index has to fit the list as deck A shows it
    // now.
    const std::vector<QUuid> offered = Offered(deckA);
    deckA.form().serverComboBox->setCurrentIndex(
        static_cast<int>(std::find(offered.begin(), offered.end(), shownOnB) - offered.begin()));
    EXPECT_EQ(deckA.serverUuid(), shownOnB);
    EXPECT_TRUE(deckB.serverUuid().isNull());
    // Deck A has let go of its former server, so that is now the one deck B may offer.
    EXPECT_EQ(Offered(deckB), std::vector<QUuid>{shownOnA});
    // One deck is empty, so there is nothing to synchronise between.
    EXPECT_FALSE(window_->form().leftToRightButton->isEnabled());
    // The server now shown on no deck leaves without a report.
    MediaServerProgram& unshown = shownOnA == source_ ? servers_->Near() : servers_->Far();
    EXPECT_EQ(unshown.Quit(), 0);
    // For an id it no longer knows, the model returns a record whose own id is null.
    ASSERT_TRUE(SpinUntil([&] { return model_.server(shownOnA).id.isNull(); }));
    SpinFor(500ms);
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());
    EXPECT_EQ(deckA.serverUuid(), shownOnB);
}

TEST_F(SyncRealHubTest, OperationsFromThePanelsAskSaveAndLandAndBothDecksFollowEachOther)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Has to come before the settings path is asked for and before the window is made, so that the
    // settings are kept in the test's folder.
    const ZelTest::ScopedEnvironment config("XDG_CONFIG_HOME", (dir_.path() / "config").c_str());
    const fs::path settings =
        fs::path(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()) / "settings.ini";
    ASSERT_TRUE(StartHubs());
    ASSERT_TRUE(Fill(source_, kFolder, {1, 2}, 0));
    ZuvServerBank& deckA = window_->bank(DeckA);
    ZuvServerBank& deckB = window_->bank(DeckB);
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 2) != nullptr; }));
    ASSERT_TRUE(SpinUntil([&] { return !deckA.serverUuid().isNull() && !deckB.serverUuid().isNull(); }));
    // Either deck may show the source, so the rest of the test speaks of source and other instead
    // of A and B.
    ZuvServerBank& source = deckA.serverUuid() == source_ ? deckA : deckB;
    ZuvServerBank& other = &source == &deckA ? deckB : deckA;
    QListWidget& list = *const_cast<MediaListWidget*>(source.form().mediaListWidget);

    // Scrolling is mirrored; opening a folder on one deck opens it on both.
    window_->show();
    // The rows need a real layout before scrolling and clicking on them mean anything.
    SpinFor(300ms);
    deckA.scrollTo(40);
    EXPECT_EQ(deckB.getScrollPos(), deckA.getScrollPos());
    // The position really reached is kept, since 40 may lie beyond the end of the list; it is
    // compared again at the very end.
    const int scrolled = deckA.getScrollPos();
    DoubleClick(list, kFolder);
    // An open folder has 257 rows: row 0 leads back to the folder list and row n stands for file
    // slot n - 1, which gives 256 slots.
    ASSERT_TRUE(SpinUntil([&] { return source.currentFolder() == kFolder && list.count() == 257; }));
    EXPECT_EQ(other.currentFolder(), kFolder);
    EXPECT_EQ(model_.selectedFolder, kFolder);
    // Row 2 is slot 1, which Fill has put there.
    EXPECT_FALSE(source.form().mediaListWidget->item(2)->text().isEmpty());
    // The selection is mirrored.
    list.item(2)->setSelected(true);
    EXPECT_EQ(other.getSelectedItems(), std::vector<int>{2});

    // Removal answered "Yes, don't ask again": bit 1 goes and the settings are saved before the task runs.
    std::string savedWhileRunning;
    AnsweredQuestions questions("Yes, don't ask again");
    source.form().removeButton->click();
    ASSERT_TRUE(SpinUntil([&] {
        // Reads the settings the first time a task is seen running, to show that they had been
        // saved by then and not at the end.
        if (Controller().runningTask() != nullptr && savedWhileRunning.empty()) {
            savedWhileRunning = ZelTest::ReadFileBytes(settings);
        }
        return FileIn(FetchListing(nearAddress_), kFolder, 1) == nullptr;
    }));
    EXPECT_NE(savedWhileRunning.find("warningLevel=4294967294"), std::string::npos) << savedWhileRunning;
    // All bits but the lowest are still set: 0xFFFFFFFE is the 4294967294 found in the file.
    EXPECT_EQ(model_.warningLevel, 0xFFFFFFFEu);
    ASSERT_EQ(questions.questions.size(), 1U);
    EXPECT_EQ(questions.questions.front(), "Visual remove: Are you sure you want to remove the selected visuals?\n\n"
                                           "Note: The operation can not be undone.");
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));

    // An upload into an empty slot asks nothing and lands in the hub's slot.
    PickedFile picked;
    // Fill left this file in the test's folder when it filled slot 1.
    picked.file = QString::fromStdString((dir_.path() / "fill1.png").string());
    Controller().setUploadFilePrompt(&picked);
    // The removal changes the listing and rebuilds the list, so selecting a row has to wait until
    // the panel is usable again.
    ASSERT_TRUE(SpinUntil([&] { return source.isEnabled() && list.count() == 257; }));
    list.clearSelection();
    // Row 6 is slot 5, which is still empty.
    list.item(6)->setSelected(true);
    ASSERT_TRUE(source.form().addButton->isEnabled());
    source.form().addButton->click();
    ASSERT_EQ(picked.asked.size(), 1U);
    // With no earlier upload to go by, the dialog opens in the user's documents folder.
    EXPECT_EQ(picked.asked.front(), "Select file for upload in " +
                                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    EXPECT_NE(FileIn(Listing(nearAddress_, [](const Server& s) { return FileIn(s, kFolder, 5) != nullptr; }), kFolder, 5),
              nullptr);
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    EXPECT_EQ(questions.questions.size(), 1U);
    // The next one opens where the last file was, and asks before overwriting.
    questions.Answer("&No");
    // The model has to know that slot 5 is filled before the click; until then it would pass for
    // empty and no question would be asked.
    ASSERT_TRUE(SpinUntil([&] { return FileIn(model_.server(source_), kFolder, 5) != nullptr && list.count() == 257; }));
    list.clearSelection();
    list.item(6)->setSelected(true);
    source.form().addButton->click();
    ASSERT_EQ(questions.questions.size(), 2U);
    // After "No" the file dialog is not opened at all.
    EXPECT_EQ(picked.asked.size(), 1U);
    questions.Answer("&Yes");
    // A listing that came while the question was open rebuilt the list and its selection.
    list.clearSelection();
    list.item(6)->setSelected(true);
    source.form().addButton->click();
    ASSERT_EQ(picked.asked.size(), 2U);
    // The folder of the file uploaded last, in place of the documents folder.
    EXPECT_EQ(picked.asked.back(), "Select file for upload in " + dir_.path().string());
    ASSERT_TRUE(SpinUntil([&] { return Controller().runningTask() == nullptr; }));
    // picked is local to this test while the controller lives on in the fixture, so the pointer is
    // taken back before picked is destroyed.
    Controller().setUploadFilePrompt(nullptr);

    // Back on the folder list deck A is where it was when the folder opened.
    DoubleClick(list, 0);
    ASSERT_TRUE(SpinUntil([&] { return !source.inFolder() && !other.inFolder(); }));
    // -1 stands for no open folder.
    EXPECT_EQ(model_.selectedFolder, -1);
    // Opening a folder reused the list with other rows, so the position from before has to be put
    // back on both decks.
    EXPECT_EQ(deckA.getScrollPos(), scrolled);
    EXPECT_EQ(deckB.getScrollPos(), scrolled);
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());
}

TEST_F(SyncRealHubTest, AShownHubShutDownIsReportedAndLeavesBothDecks)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartHubs());
    ZuvServerBank& deckA = window_->bank(DeckA);
    ZuvServerBank& deckB = window_->bank(DeckB);
    ASSERT_TRUE(SpinUntil([&] { return !deckA.serverUuid().isNull() && !deckB.serverUuid().isNull(); }));
    // The id and the name are taken while the server is still known; afterwards the model has
    // neither.
    const QUuid lost = deckB.serverUuid();
    const std::string name = model_.server(lost).name.toStdString();
    EXPECT_EQ((lost == source_ ? servers_->Near() : servers_->Far()).Quit(), 0);
    ASSERT_TRUE(SpinUntil([&] { return !Reports().empty(); }));
    // No task was running and the hub announced its end, so the report says "was shut down" where
    // a killed hub gives a network error.
    EXPECT_EQ(Reports().front(), "Server \"" + name + "\" disconnected.\nServer \"" + name + "\" was shut down.");
    EXPECT_TRUE(model_.server(lost).id.isNull());
    EXPECT_TRUE(deckB.serverUuid().isNull());
    for (const ZuvServerBank* bank : {&deckA, &deckB}) {
        const std::vector<QUuid> offered = Offered(*bank);
        // The lost server has to vanish from the choices of both decks, not just from the deck
        // that showed it.
        EXPECT_EQ(std::find(offered.begin(), offered.end(), lost), offered.end());
    }
    EXPECT_FALSE(window_->form().leftToRightButton->isEnabled());
}
