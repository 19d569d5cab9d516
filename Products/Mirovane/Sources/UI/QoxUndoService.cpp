#include "UI/QoxUndoService.h"

QoxUndoService::QoxUndoService()
{
    stack_.setUndoLimit(kLimit);
    // The remembered cut must not outlive the command the stack drops.
    QObject::connect(&stack_, &QUndoStack::indexChanged, [this] {
        bool found = false;
        for (int i = 0; i < stack_.count() && !found; ++i)
            found = stack_.command(i) == lastCut_;
        if (!found)
            lastCut_ = nullptr;
    });
    instance_ = this;
}

QoxUndoService::~QoxUndoService()
{
    if (instance_ == this)
        instance_ = nullptr;
}

void QoxUndoService::Push(QoxUndoCommand* command, bool rememberAsCut)
{
    if (command == nullptr)
        return;
    command->SetContext(manager_, window_);
    stack_.push(command);
    if (rememberAsCut)
        lastCut_ = command;
}

void QoxUndoService::ClearStack()
{
    stack_.clear();
    lastCut_ = nullptr;
}
