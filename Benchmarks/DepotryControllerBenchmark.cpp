#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonDocument>
#include <QPixmap>
#include <QPixmapCache>
#include <QVector>

#include <memory>

#include "Controller/UIController.h"
#include "DepotryListing.h"
#include "Model/Application.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvServerBank.h"

// The client's window as the program makes it, drawn off screen, with two
// full libraries on deck A and deck B; one visual of the last folder differs,
// so every folder is compared to its end.
namespace {

class TwoFullDecks {
public:
    TwoFullDecks()
        : application_(argc_, argv_)
    {
        // As the program sets it at start-up.
        QPixmapCache::setCacheLimit(40960);
        const QJsonObject listing = QJsonDocument::fromJson(DepotryBench::FullListing()).object();
        for (const char* address : {"127.0.0.1", "127.0.0.2"}) {
            Server server(QUuid::createUuid(), QHostAddress(QString::fromLatin1(address)), 8, QStringLiteral("hub"));
            server.load(listing);
            server.setConnectedAddress(QHostAddress(QString::fromLatin1(address)));
            server.connected = true;
            if (model_.allServers().size() == 1) {
                server.folders.back().files.back().hash = QString(32, QLatin1Char('f'));
            }
            model_.setDiscoveredServer(server);
        }
        window_ = std::make_unique<ZuvMainWindow>(nullptr, model_);
        window_->controller().updateServerViews();
    }

    bool Ready() { return !Bank(DeckA).serverUuid().isNull() && !Bank(DeckB).serverUuid().isNull(); }
    UIController& Controller() { return window_->controller(); }
    ZuvServerBank& Bank(ServerDeck deck) { return window_->bank(deck); }

private:
    int argc_ = 3;
    char name_[20] = "DepotryBenchmarks";
    char option_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, option_, platform_, nullptr};
    QApplication application_;
    Application model_;
    std::unique_ptr<ZuvMainWindow> window_;
};

// Both decks' sync sets and the indicator, as after every library change.
void BM_DepotrySyncStateOfTwoFullLibraries(benchmark::State& state)
{
    TwoFullDecks decks;
    if (!decks.Ready()) {
        state.SkipWithError("the decks show no servers");
        return;
    }
    for (auto _ : state) {
        decks.Controller().refreshSyncState();
        const UIController::SyncSet files = decks.Controller().readFileSync(255);
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_DepotrySyncStateOfTwoFullLibraries)->Unit(benchmark::kMillisecond);

// A full folder's 257 rows rebuilt when its thumbnails arrive, with the
// badged pictures already in the cache.
void BM_DepotryFolderPanelRebuild(benchmark::State& state)
{
    TwoFullDecks decks;
    if (!decks.Ready()) {
        state.SkipWithError("the decks show no servers");
        return;
    }
    ZuvServerBank& bank = decks.Bank(DeckA);
    const QVector<QPixmap> pictures(256, QPixmap(128, 96));
    bank.folderChanged(0, pictures);
    for (auto _ : state) {
        bank.folderChanged(0, pictures);
        if (bank.form().mediaListWidget->count() != 257) {
            state.SkipWithError("the folder has not 257 rows");
            break;
        }
    }
}
BENCHMARK(BM_DepotryFolderPanelRebuild)->Unit(benchmark::kMillisecond);

} // namespace
