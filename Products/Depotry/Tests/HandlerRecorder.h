/*
 * Turns the signals of one connection handler into plain data that a test can compare afterwards.
 * The constructor connects a lambda to each signal of interest, and most of them append a short
 * text to one shared list, so the order of unlike events can be checked as well. Upload progress,
 * statistics and received messages go to fields of their own instead and leave no text in that
 * list. Tests read the fields directly or ask for an exact text.
 */
#pragma once

#include <QJsonObject>
#include <QObject>

#include <chrono>
#include <string>
#include <vector>

#include "Service/ServerConnectionHandler.h"

namespace DepotryTest {

// What one handler told, in order, as short texts ("remove finished 0 1").
struct HandlerRecorder {
    // The lambdas capture this and are connected without a context object, so they run in the
    // thread that emits. The recorder has to stay at its address, neither copied nor moved, for as
    // long as the handler can emit.
    explicit HandlerRecorder(ServerConnectionHandler& handler)
    {
        using H = ServerConnectionHandler;
        // The id and address are left out of the text, so a test can expect a fixed string
        // although ids differ between runs.
        QObject::connect(&handler, &H::handlerServerConnected, [this](QUuid, QHostAddress) { Add("connected"); });
        QObject::connect(&handler, &H::handlerServerDisconnected,
                         [this](QHostAddress, QUuid, Depotry::ServerDisconnectReason reason, QString error) {
                             disconnectError = error.toStdString();
                             Add("disconnected " + std::to_string(reason));
                         });
        // Folder 3, file 7 at 50 percent in the state with value 1 gives "progress 3 7 50 1";
        // states and reasons appear as their enum numbers.
        QObject::connect(&handler, &H::handlerSyncProgressUpdate,
                         [this](QUuid, int folder, int file, int percent, Depotry::SyncStates state) {
                             Add("progress " + Pair(folder, file) + " " + std::to_string(percent) + " " +
                                 std::to_string(state));
                         });
        QObject::connect(&handler, &H::handlerSyncError,
                         [this](QUuid, int folder, int file, Depotry::SyncStates state, QString error, QString) {
                             Add("sync error " + Pair(folder, file) + " " + std::to_string(state) + " " +
                                 error.toStdString());
                         });
        QObject::connect(&handler, &H::handlerSyncRequestFinished,
                         [this](QUuid, int folder, int file) { Add("sync finished " + Pair(folder, file)); });
        QObject::connect(&handler, &H::handlerSyncOperationFinished, [this](QUuid) { Add("sync operation finished"); });
        QObject::connect(&handler, &H::handlerRemoveError, [this](QUuid, int folder, int file, QString error) {
            Add("remove error " + Pair(folder, file) + " " + error.toStdString());
        });
        QObject::connect(&handler, &H::handlerRemoveFinished,
                         [this](QUuid, int folder, int file) { Add("remove finished " + Pair(folder, file)); });
        QObject::connect(&handler, &H::handlerMoveFileError,
                         [this](QUuid, QString error) { Add("move error " + error.toStdString()); });
        QObject::connect(&handler, &H::handlerMoveFileFinished, [this](QUuid) { Add("move finished"); });
        QObject::connect(&handler, &H::uploadedFileError,
                         [this](QUuid, QString error) { Add("upload error " + error.toStdString()); });
        QObject::connect(&handler, &H::uploadedFileFinished, [this](QUuid) { Add("upload finished"); });
        // Counted without a text, so the number of progress steps does not disturb comparisons of
        // the event list.
        QObject::connect(&handler, &H::uploadedFileProgress, [this](QUuid, int) { ++uploadProgress; });
        QObject::connect(&handler, &H::connectedServerLibraryChanged, [this](QHostAddress, QUuid) { Add("library changed"); });
        QObject::connect(&handler, &H::connectedServerUpdateStats,
                         [this](QHostAddress, QUuid, float, float, float, bool) {
                             // The arrival time is kept rather than the figures, on a steady
                             // clock, so gaps between updates can be measured even if the system
                             // time is changed.
                             stats.push_back(std::chrono::steady_clock::now());
                         });
        QObject::connect(&handler, &H::handlerRenameError, [this](QUuid, int folder, QString error) {
            Add("rename error " + std::to_string(folder) + " " + error.toStdString());
        });
        QObject::connect(&handler, &H::handlerRenameFinished,
                         [this](QUuid, int folder) { Add("rename finished " + std::to_string(folder)); });
        // A message without a whole number under "msg_type" is still recorded, as -1, so the list
        // has one entry for each message.
        QObject::connect(&handler, &H::processReceivedData,
                         [this](QJsonObject message) { messageTypes.push_back(message.value("msg_type").toInt(-1)); });
    }

    static std::string Pair(int folder, int file) { return std::to_string(folder) + " " + std::to_string(file); }
    void Add(const std::string& event) { events.push_back(event); }
    // Compares the whole text, so "remove finished 0 1" does not match "remove finished 0 12".
    bool Has(const std::string& event) const
    {
        for (const std::string& seen : events) {
            if (seen == event) {
                return true;
            }
        }
        return false;
    }
    // Shows repeats, which Has cannot: an event told twice gives 2.
    size_t Count(const std::string& event) const
    {
        size_t count = 0;
        for (const std::string& seen : events) {
            count += seen == event ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> events;
    std::vector<int> messageTypes;
    std::vector<std::chrono::steady_clock::time_point> stats;
    std::string disconnectError;
    int uploadProgress = 0;
};

} // namespace DepotryTest
