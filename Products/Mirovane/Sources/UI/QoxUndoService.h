#pragma once

#include <QUndoCommand>
#include <QUndoStack>

class QAction;
class QObject;
class QoxMainWindow;
class QoxOutputManager;

// An undoable edit of the mapping; the undo service hands it the model and
// the main window before its first redo.
class QoxUndoCommand : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;

    void SetContext(QoxOutputManager* manager, QoxMainWindow* window)
    {
        manager_ = manager;
        window_ = window;
    }

protected:
    QoxOutputManager* manager_ = nullptr;
    QoxMainWindow* window_ = nullptr;
};

// The editor's undo stack, the last 15 edits. The application owns the one
// instance of the process and announces it through Instance while it lives.
class QoxUndoService {
public:
    static constexpr int kLimit = 15;

    QoxUndoService();
    ~QoxUndoService();
    QoxUndoService(const QoxUndoService&) = delete;
    QoxUndoService& operator=(const QoxUndoService&) = delete;

    // Null before the application made one and after it is gone.
    static QoxUndoService* Instance() { return instance_; }

    void SetContext(QoxOutputManager* manager, QoxMainWindow* window)
    {
        manager_ = manager;
        window_ = window;
    }
    // Takes the command, runs its redo and keeps it; a cut is remembered as
    // the last cut command.
    void Push(QoxUndoCommand* command, bool rememberAsCut = false);
    void ClearStack();
    const QUndoCommand* GetLastCutCommand() const { return lastCut_; }
    QUndoStack& GetStack() { return stack_; }
    QAction* CreateUndoAction(QObject* parent) { return stack_.createUndoAction(parent); }
    QAction* CreateRedoAction(QObject* parent) { return stack_.createRedoAction(parent); }

private:
    static inline QoxUndoService* instance_ = nullptr;
    QUndoStack stack_;
    QoxOutputManager* manager_ = nullptr;
    QoxMainWindow* window_ = nullptr;
    const QUndoCommand* lastCut_ = nullptr;
};
