#include "UI/QoxUndoService.h"

#include "UI/Commands/QoxSurfaceCommands.h"

bool QoxCommand::mergeWith(const QUndoCommand*) { return false; }

std::unique_ptr<QoxUndoService>& QoxUndoService::holder()
{
    static std::unique_ptr<QoxUndoService> service;
    return service;
}

QoxUndoService& QoxUndoService::Instance()
{
    std::unique_ptr<QoxUndoService>& service = holder();
    if (!service)
        service.reset(new QoxUndoService());
    return *service;
}

void QoxUndoService::DestroyInstance() { holder().reset(); }

QoxUndoService::QoxUndoService()
{
    stack.setUndoLimit(kLimit);
    // The remembered cut must not outlive the command the stack drops.
    QObject::connect(&stack, &QUndoStack::indexChanged, [this] {
        bool found = false;
        for (int i = 0; i < stack.count() && !found; ++i)
            found = stack.command(i) == currentCutCommand;
        if (!found)
            currentCutCommand = nullptr;
    });
}

QoxUndoService::~QoxUndoService()
{
    // The commands' destructors may still need the model and the cut mark.
    stack.clear();
}

void QoxUndoService::Push(QoxCommand* command, bool cut)
{
    if (command == nullptr)
        return;
    command->outputManager = outputManager;
    command->mainWindow = mainWindow;
    command->undoService = this;
    // The stack runs a new command before it deletes the undone ones; their
    // destructors may destroy removed surfaces, so they go first: a
    // placeholder pushed and undone again takes them with it.
    if (stack.index() < stack.count()) {
        stack.push(new QUndoCommand());
        stack.undo();
    }
    stack.push(command);
    if (cut)
        currentCutCommand = dynamic_cast<CutVirtualScreenCommand*>(command);
}

void QoxUndoService::ClearStack()
{
    stack.clear();
    currentCutCommand = nullptr;
}
