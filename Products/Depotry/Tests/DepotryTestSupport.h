#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QImage>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include "Service/ServerConnectionService.h"
#include "Service/ServerInfoService.h"
#include "UI/ErrorMessageDialog.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/TempDir.h"

namespace DepotryTest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tests run the toolkit's event loop in this process; its windows are
// drawn off screen, so they need no display.
inline QCoreApplication& EventLoopApplication()
{
    static int argc = 3;
    static char name[] = "DepotryTests";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QApplication(argc, argv);
    return *application;
}

// Runs the event loop until the condition holds or the deadline passes.
inline bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s)
{
    EventLoopApplication();
    QTimer tick;
    tick.start(10);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for a while, for what must not happen.
inline void SpinFor(std::chrono::milliseconds time)
{
    SpinUntil([] { return false; }, time);
}

// The cache folder of the services run in this process, for the object's life.
class CacheFolderFor {
public:
    explicit CacheFolderFor(const fs::path& folder) { ::setenv("XDG_CACHE_HOME", folder.c_str(), 1); }
    ~CacheFolderFor() { ::unsetenv("XDG_CACHE_HOME"); }
    CacheFolderFor(const CacheFolderFor&) = delete;
    CacheFolderFor& operator=(const CacheFolderFor&) = delete;
};

// The file a listing holds in the slot, or null.
inline const MediaFile* FileIn(const Server& server, int folderSlot, int fileSlot)
{
    const int folder = server.getArrayIndexFromSlot(folderSlot);
    if (folder < 0) {
        return nullptr;
    }
    const MediaFolder& found = server.folders[static_cast<size_t>(folder)];
    const int file = found.getArrayIndexFromSlot(static_cast<std::uint64_t>(fileSlot));
    return file < 0 ? nullptr : &found.files[static_cast<size_t>(file)];
}

// A hub's listing as the client reads it (an empty record when none came).
inline Server FetchListing(const QHostAddress& address)
{
    ServerInfoService info;
    std::optional<Server> received;
    QObject::connect(&info, &ServerInfoService::receivedServer, [&](const Server& server) { received = server; });
    info.fetchServer(Server(QUuid::createUuid(), address, 24, QStringLiteral("hub")));
    EXPECT_TRUE(SpinUntil([&] { return received.has_value(); }));
    return received.value_or(Server());
}

// The hub's listing once it satisfies the condition: the hub publishes a
// change a little after it answers the request that made it.
template <typename Condition>
Server FetchListingUntil(const QHostAddress& address, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    Server listing = FetchListing(address);
    while (!condition(listing) && std::chrono::steady_clock::now() < deadline) {
        SpinFor(100ms);
        listing = FetchListing(address);
    }
    return listing;
}

namespace detail {

// The copy of the picture uploaded into a slot: the picture with its slot appended.
inline fs::path SlotPicture(const std::string& bytes, int slot, const fs::path& workFolder)
{
    const fs::path file = workFolder / ("upload" + std::to_string(slot) + ".png");
    ZelTest::WriteFileBytes(file, bytes + std::to_string(slot));
    return file;
}

inline bool ListingShows(const QHostAddress& hub, int folder, const std::vector<int>& fileSlots)
{
    const auto shown = [&](const Server& server) {
        return std::all_of(fileSlots.begin(), fileSlots.end(),
                           [&](int slot) { return FileIn(server, folder, slot) != nullptr; });
    };
    return shown(FetchListingUntil(hub, shown));
}

} // namespace detail

// Pictures uploaded by this process into the slots of the hub's folder, one
// after the other, each a copy of the picture with its slot appended; true
// when the listing shows them all.
inline bool UploadInto(const QHostAddress& hub, int folder, const std::vector<int>& fileSlots, const fs::path& picture,
                       const fs::path& workFolder)
{
    ServerConnectionService service;
    int finished = 0;
    int failed = 0;
    QObject::connect(&service, &ServerConnectionService::uploadedFileFinished, [&](QUuid) { ++finished; });
    QObject::connect(&service, &ServerConnectionService::uploadedFileError, [&](QUuid, QString) { ++failed; });
    const QUuid id = QUuid::createUuid();
    service.connectToServer(hub, id);
    SpinFor(500ms);
    const std::string bytes = ZelTest::ReadFileBytes(picture);
    int started = 0;
    for (const int slot : fileSlots) {
        const fs::path file = detail::SlotPicture(bytes, slot, workFolder);
        service.startFileUpload(id, folder, slot, QString::fromStdString(file.string()));
        ++started;
        if (!SpinUntil([&] { return finished + failed == started; }) || failed != 0) {
            return false;
        }
    }
    return detail::ListingShows(hub, folder, fileSlots);
}

// The same upload posted as a bare form, for a hub whose notification
// channel a running client holds: the hub serves that channel to one client
// at a time and refuses the service above.
inline bool PostInto(const QHostAddress& hub, int folder, int slot, const fs::path& picture, const fs::path& workFolder)
{
    EventLoopApplication();
    const fs::path file = detail::SlotPicture(ZelTest::ReadFileBytes(picture), slot, workFolder);
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    const auto field = [&form](const QByteArray& disposition, const QByteArray& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        part.setBody(value);
        form.append(part);
    };
    field("form-data; name=\"folderIdx\"", QByteArray::number(folder));
    field("form-data; name=\"visualIdx\"", QByteArray::number(slot));
    field("form-data; name=\"ver\"", QByteArray::number(static_cast<qulonglong>(Server::kProtocolVersion)));
    QHttpPart content;
    content.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QByteArray("form-data; name=\"visualFile\"; filename=\"") + file.filename().c_str() + "\"");
    content.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    content.setBody(QByteArray::fromStdString(ZelTest::ReadFileBytes(file)));
    form.append(content);
    QNetworkAccessManager manager;
    const QUrl url(QStringLiteral("http://%1:4567/depotry/upload.html").arg(hub.toString()));
    const std::unique_ptr<QNetworkReply> reply(manager.post(QNetworkRequest(url), &form));
    if (!SpinUntil([&] { return reply->isFinished(); }) || reply->error() != QNetworkReply::NoError) {
        return false;
    }
    return detail::ListingShows(hub, folder, {slot});
}

// One media server run as the program, in a fresh home with a library of
// its own, in this network namespace or through a wrapper (another one).
class MediaServerProgram {
public:
    explicit MediaServerProgram(fs::path root, std::vector<std::string> wrapper = {})
        : home_{std::move(root)}
        , wrapper_(std::move(wrapper))
    {
    }

    fs::path LibraryRoot() const { return home_.root / "library"; }
    // Further attributes of the preferences written at the start.
    void SetPreferences(std::string attributes) { attributes_ = std::move(attributes); }
    fs::path LogFile() const { return PravionProgram::PravionLogFile(home_); }
    fs::path Output() const { return home_.root / "output.txt"; }

    // Started and serving its hub.
    testing::AssertionResult Start()
    {
        fs::create_directories(LibraryRoot());
        PravionProgram::WritePravionPreferences(home_, LibraryRoot(), attributes_);
        std::vector<std::string> arguments = wrapper_;
        arguments.push_back(ZEL_PRAVION_PATH);
        process_.emplace(arguments, home_.Environment(), Output().string());
        if (!process_->Started()) {
            return testing::AssertionFailure() << "cannot start the media server";
        }
        if (!PravionProgram::WaitForTextIn(LogFile(), "] Application initialized\n", 60s, *process_)) {
            return testing::AssertionFailure() << ZelTest::ReadFileBytes(Output());
        }
        return testing::AssertionSuccess();
    }

    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 60s)
    {
        return PravionProgram::WaitForTextIn(LogFile(), text, timeout, *process_);
    }

    // SIGTERM, then the exit status.
    int Quit()
    {
        if (!process_) {
            return -1;
        }
        process_->Signal(SIGTERM);
        return process_->WaitForExitCode(60s);
    }
    bool Signal(int signal) { return process_ && process_->Signal(signal); }

    ~MediaServerProgram()
    {
        if (process_ && process_->IsRunning()) {
            Quit();
        }
    }

private:
    PravionProgram::FreshHome home_;
    std::vector<std::string> wrapper_;
    std::string attributes_;
    std::optional<ZelTest::ChildProcess> process_;
};

// The client run as the program in a fresh home.
class DepotryProgram {
public:
    explicit DepotryProgram(fs::path root)
        : home_{std::move(root)}
    {
    }

    const PravionProgram::FreshHome& Home() const { return home_; }
    fs::path LogFile() const { return home_.Data() / "Zelkor" / "Depotry" / "logs" / "Depotry.log"; }
    fs::path SettingsFile() const { return home_.Config() / "Zelkor" / "Depotry" / "settings.ini"; }
    fs::path Output() const { return home_.root / "depotry-output.txt"; }

    testing::AssertionResult Start(const ZelTest::ChildProcess::Environment& extra = {})
    {
        process_.emplace(std::vector<std::string>{ZEL_DEPOTRY_PATH}, home_.Environment(extra), Output().string());
        if (!process_->Started()) {
            return testing::AssertionFailure() << "cannot start the client";
        }
        return testing::AssertionSuccess();
    }

    // Waits for the text in the log file (or in the output, which carries
    // the log's messages too).
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 60s)
    {
        return PravionProgram::WaitForTextIn(LogFile(), text, timeout, *process_);
    }
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = 60s)
    {
        return PravionProgram::WaitForTextIn(Output(), text, timeout, *process_);
    }
    std::string Log() const { return ZelTest::ReadFileBytes(LogFile()); }
    std::string Transcript() const { return ZelTest::ReadFileBytes(Output()); }

    int Quit()
    {
        if (!process_ || !process_->Signal(SIGTERM)) {
            return -1;
        }
        return process_->WaitForExitCode(60s);
    }
    // The exit status of a run that ends by itself.
    int WaitForExit() { return process_ ? process_->WaitForExitCode(60s) : -1; }

    ~DepotryProgram()
    {
        if (process_ && process_->IsRunning()) {
            process_->Signal(SIGKILL);
            process_->Wait(60s);
        }
    }

private:
    PravionProgram::FreshHome home_;
    std::optional<ZelTest::ChildProcess> process_;
};

// Two media servers on a veth pair: one in this namespace, one in the far one.
class TwoMediaServers {
public:
    explicit TwoMediaServers(const fs::path& root)
        : near_(root / "near")
        , far_(root / "far", pair_.InFar({}))
    {
    }

    testing::AssertionResult Start()
    {
        if (!pair_.IsUp()) {
            return testing::AssertionFailure() << pair_.Error();
        }
        testing::AssertionResult started = near_.Start();
        return started ? far_.Start() : started;
    }

    const ZelTest::NetworkNamespacePair& Pair() const { return pair_; }
    MediaServerProgram& Near() { return near_; }
    MediaServerProgram& Far() { return far_; }

private:
    ZelTest::NetworkNamespacePair pair_;
    MediaServerProgram near_;
    MediaServerProgram far_;
};

// The error reports the client shows, read from the dialog and closed.
class ShownReports {
public:
    ShownReports()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ErrorMessageDialog*>(widget);
                if (dialog != nullptr && dialog->isVisible()) {
                    const QString details = dialog->form().errorDetailsList->toPlainText();
                    reports.push_back(dialog->form().errorText->text().toStdString() +
                                      (details.isEmpty() ? "" : "\n" + details.toStdString()));
                    dialog->accept();
                }
            }
        });
        poll_.start(10);
    }

    std::vector<std::string> reports;

private:
    QTimer poll_;
};

// The confirmations the client asks, each read and answered with the button
// whose text is given ("&Yes", "&No" or "Yes, don't ask again").
class AnsweredQuestions {
public:
    explicit AnsweredQuestions(std::string answer = "&Yes")
        : answer_(std::move(answer))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible()) {
                    continue;
                }
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text().toStdString() == answer_) {
                        questions.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
                        button->click();
                        return;
                    }
                }
            }
        });
        poll_.start(10);
    }

    void Answer(std::string answer) { answer_ = std::move(answer); }
    std::vector<std::string> questions;

private:
    std::string answer_;
    QTimer poll_;
};

// Keeps a picture of what a test showed in the folder ZEL_DEPOTRY_SCREENSHOTS
// names, when it names one (the pictures in docs/ are made so).
inline void SaveScreenshot(const QImage& image, const std::string& name)
{
    const char* folder = std::getenv("ZEL_DEPOTRY_SCREENSHOTS");
    if (folder != nullptr && *folder != '\0') {
        EXPECT_TRUE(image.save(QString::fromStdString((fs::path(folder) / name).string()), "PNG"));
    }
}

// Skips without an X display: the media server opens windows.
#define DEPOTRY_TEST_NEEDS_DISPLAY()                                       \
    do {                                                                   \
        const char* display_ = std::getenv("DISPLAY");                     \
        if (display_ == nullptr || *display_ == '\0') {                    \
            GTEST_SKIP() << "no X display";                                \
        }                                                                  \
    } while (false)

} // namespace DepotryTest
