#pragma once

#include <memory>

#include <QUndoCommand>
#include <QUndoStack>

class CutVirtualScreenCommand;
class QoxMainWindow;
class QoxOutputManager;
class QoxSelectionController;
class QoxUndoService;

// An undoable edit of the mapping. The undo service hands it the model, the
// main window and itself when it is pushed. No two commands ever merge.
class QoxCommand : public QUndoCommand {
public:
    QoxCommand() : QUndoCommand(nullptr) {}

    bool mergeWith(const QUndoCommand* other) override;

    QoxOutputManager* outputManager = nullptr;
    QoxMainWindow* mainWindow = nullptr;
    QoxUndoService* undoService = nullptr;
};

// The base of the surface and warp-grid commands: it holds the model from its
// construction, so an editor can run it during a drag before pushing it.
class VirtScreenCommand : public QoxCommand {
public:
    VirtScreenCommand(QoxOutputManager& manager, QoxSelectionController& selection)
        : selectionController(&selection)
    {
        outputManager = &manager;
    }

    QoxSelectionController* selectionController;
};

// The editor's one undo history of the last 15 edits, created on first use.
class QoxUndoService {
public:
    static constexpr int kLimit = 15;

    static QoxUndoService& Instance();
    // Deletes the service with every command it holds.
    static void DestroyInstance();

    QoxUndoService(const QoxUndoService&) = delete;
    QoxUndoService& operator=(const QoxUndoService&) = delete;
    ~QoxUndoService();

    // Takes the command, stamps the context into it and runs its redo; a cut
    // is remembered as the current cut command.
    void Push(QoxCommand* command, bool cut = false);
    void ClearStack();

    QUndoStack stack;
    QoxOutputManager* outputManager = nullptr;
    QoxMainWindow* mainWindow = nullptr;
    // Compared by address only, never owned.
    CutVirtualScreenCommand* currentCutCommand = nullptr;

private:
    QoxUndoService();
    static std::unique_ptr<QoxUndoService>& holder();
};
