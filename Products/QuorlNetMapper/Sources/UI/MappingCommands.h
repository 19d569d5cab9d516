#pragma once

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>
#include <QUndoCommand>

#include <memory>

class DeviceManager;
class QUORLMapEditorScene;
struct QuorlTemplateSetUp;

// The undo commands that change what is mapped: devices dropped on the
// canvas, templates and their cell assignments, drafts, and the settings
// of configurable nodes. They snapshot at construction what they change and
// never merge; all but the node commands set the unsaved-changes flag on
// redo.

class CreateNewDeviceMappingCommand : public QUndoCommand {
public:
    // Only the devices not yet mapped are kept; the drop point becomes
    // their first cell.
    CreateNewDeviceMappingCommand(const QList<QModelIndex>& devices, int x, int y, DeviceManager* manager,
                                  QUORLMapEditorScene* scene);
    void undo() override;
    void redo() override;
    int id() const override { return 1241; }
    bool mergeWith(const QUndoCommand*) override { return false; }

private:
    QList<QPersistentModelIndex> devices_;
    DeviceManager* manager_;
    int x_;
    int y_;
    QUORLMapEditorScene* scene_;
};

class CreateNewTemplateCommand : public QUndoCommand {
public:
    CreateNewTemplateCommand(int cellsX, int cellsY, int cellWidth, int cellHeight, bool mapUnmapped,
                             DeviceManager* manager, QUORLMapEditorScene* scene);
    ~CreateNewTemplateCommand() override;
    void undo() override;
    void redo() override;
    int id() const override { return 1242; }
    bool mergeWith(const QUndoCommand*) override { return false; }
    // The scene takes the new template into template-mapping mode.
    void gotoTemplateMappingMode();

private:
    DeviceManager* manager_;
    QUORLMapEditorScene* scene_;
    int cellsX_;
    int cellsY_;
    int cellWidth_;
    int cellHeight_;
    bool mapUnmapped_;
    QPersistentModelIndex template_;
    bool firstRedo_ = true;
    std::unique_ptr<QuorlTemplateSetUp> setup_;
};

class TemplateMappingModeCommand : public QUndoCommand {
public:
    TemplateMappingModeCommand(DeviceManager* manager, const QPersistentModelIndex& templateIndex);
    ~TemplateMappingModeCommand() override;
    void undo() override;
    void redo() override;
    int id() const override { return 1244; }
    bool mergeWith(const QUndoCommand*) override { return false; }
    // The assignments as the mode is left.
    void StoreNewTemplateState();

private:
    // Makes the template's assignments those of the state.
    void Apply(const QuorlTemplateSetUp* state);
    DeviceManager* manager_;
    QPersistentModelIndex template_;
    std::unique_ptr<QuorlTemplateSetUp> start_;
    std::unique_ptr<QuorlTemplateSetUp> end_;
};

class QuorlForceGroupProtocolChangeCommand : public QUndoCommand {
public:
    QuorlForceGroupProtocolChangeCommand(DeviceManager* manager, unsigned node, unsigned group, unsigned previous,
                                         unsigned format);
    void undo() override;
    void redo() override;

private:
    DeviceManager* manager_;
    unsigned node_;
    unsigned group_;
    unsigned previous_;
    unsigned format_;
};

class QuorlForceGroupLEDComponentOrderChangeCommand : public QUndoCommand {
public:
    QuorlForceGroupLEDComponentOrderChangeCommand(DeviceManager* manager, unsigned node, unsigned group,
                                                  const QString& previous, const QString& order);
    void undo() override;
    void redo() override;

private:
    DeviceManager* manager_;
    unsigned node_;
    unsigned group_;
    QString previous_;
    QString order_;
};

class QuorlForceOutputLengthChangeCommand : public QUndoCommand {
public:
    QuorlForceOutputLengthChangeCommand(DeviceManager* manager, unsigned node, unsigned output, unsigned previous,
                                        unsigned length);
    void undo() override;
    void redo() override;

private:
    DeviceManager* manager_;
    unsigned node_;
    unsigned output_;
    unsigned previous_;
    unsigned length_;
};

class CreateNewDraftCommand : public QUndoCommand {
public:
    CreateNewDraftCommand(int width, int height, DeviceManager* manager, QUORLMapEditorScene* scene);
    void undo() override;
    void redo() override;

private:
    DeviceManager* manager_;
    QUORLMapEditorScene* scene_;
    int width_;
    int height_;
    QPersistentModelIndex draft_;
    // A first redo that got no draft leaves the command without effect.
    bool created_ = false;
};

class ReplaceDraftCommand : public QUndoCommand {
public:
    ReplaceDraftCommand(const QModelIndex& draft, const QModelIndex& device, DeviceManager* manager,
                        QUORLMapEditorScene* scene);
    void undo() override;
    void redo() override;
    // Moves the placement of a mapped device output to an unmapped one of
    // the same pixel size; false when it cannot.
    bool ReplaceMappedDevice(const QModelIndex& from, const QModelIndex& to);

private:
    void SelectAlone(const QPersistentModelIndex& index);
    DeviceManager* manager_;
    QUORLMapEditorScene* scene_;
    QPersistentModelIndex draft_;
    QPersistentModelIndex device_;
};
