/*
 * Builds a working mapping model for tests of undoable commands: an initialised output manager,
 * one output group in it and a selection controller that refers to it. The undo service is a
 * singleton, so the constructor points it at this fixture's manager and the destructor destroys it
 * again, which gives the next test a fresh history. The static helpers fill item records by hand,
 * in place of the views that would otherwise make them.
 */
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"

// A mapping model with its editors, the selection controller over it and the
// undo service, as the editor's main window sets them up.
class CommandModelFixture : public testing::Test {
protected:
    CommandModelFixture()
    {
        manager.Init(nullptr);
        group = manager.CreateOutputGroup(false);
        selection.Init(nullptr, nullptr, nullptr, nullptr, &manager);
        QoxUndoService::Instance().outputManager = &manager;
    }
    // The history's commands go before the model they name.
    ~CommandModelFixture() override { QoxUndoService::DestroyInstance(); }

    static QUndoStack& Stack() { return QoxUndoService::Instance().stack; }

    QoxVirtualScreenOutput* AddSurface(QoxOutputGroup& into, EVIRTSCREENTGEOMTYPE output,
                                       EVIRTSCREENTGEOMTYPE sampling = VSGEOM_ROTRECTANGLE)
    {
        // Creation returns an id, so the same group is asked for the object that belongs to it.
        return into.GetVirtualScreenOutput(into.CreateAndInitVirtualScreen(output, sampling, true));
    }
    QoxVirtualScreenOutput* AddSurface(EVIRTSCREENTGEOMTYPE output, EVIRTSCREENTGEOMTYPE sampling = VSGEOM_ROTRECTANGLE)
    {
        return AddSurface(*group, output, sampling);
    }
    // The record a view makes of a side; without object when asked.
    static ItemIDInfo Record(QoxVirtualScreen& side, EITEMTYPE type, bool withObject = true)
    {
        ItemIDInfo record;
        record.object = withObject ? &side : nullptr;
        record.id = side.GetId();
        record.parentId = side.GetGroupId();
        record.type = type;
        return record;
    }
    static ItemIDInfo Output(QoxVirtualScreenOutput& surface, bool withObject = true)
    {
        return Record(surface, ITEM_VS_OUTPUT, withObject);
    }
    static ItemIDInfo Sampling(QoxVirtualScreenOutput& surface, bool withObject = true)
    {
        // Id and group are read from the sampling side itself, not from the output side passed in.
        return Record(*surface.GetSampling(), ITEM_VS_SAMPLING, withObject);
    }
    static ItemIDInfo Group(const QoxOutputGroup& of)
    {
        ItemIDInfo record;
        record.id = of.GetId();
        record.type = ITEM_OUTPUT_GROUP;
        return record;
    }
    static ItemIDInfo OutputOf(const QoxOutputGroup& of, Qoxuid output)
    {
        // The output is not looked up, so a test can also name one that the group does not hold.
        ItemIDInfo record;
        record.id = output;
        record.parentId = of.GetId();
        record.type = ITEM_OUTPUT;
        return record;
    }

    // Members are destroyed in reverse order, so the selection goes before the manager it points
    // to.
    QoxOutputManager manager;
    QoxOutputGroup* group = nullptr;
    QoxSelectionController selection;
};
