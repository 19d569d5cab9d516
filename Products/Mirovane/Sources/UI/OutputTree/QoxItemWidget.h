#pragma once

#include <optional>
#include <string>

#include <QTreeWidgetItem>

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class QoxOutputTree;
class QoxOutputTreeController;

// A row of the output tree: the id of its model object and its display state
// as item data under the roles below.
class QoxItemWidget : public QTreeWidgetItem {
public:
    static constexpr int kKindRole = Qt::UserRole + 1000;
    static constexpr int kNameRole = Qt::UserRole + 1001;
    static constexpr int kGPUNameRole = Qt::UserRole + 1002;
    static constexpr int kHiddenRole = Qt::UserRole + 1004;
    static constexpr int kLockedRole = Qt::UserRole + 1005;
    static constexpr int kInactiveRole = Qt::UserRole + 1006;
    static constexpr int kConnectedRole = Qt::UserRole + 1007;
    // Display kinds, as painted; not the item kinds of GetType.
    enum DisplayKind { kGroupRow = 0, kSurfaceRow = 1, kOutputRow = 2 };

    explicit QoxItemWidget(QTreeWidget* tree = nullptr);

    void Init(QoxOutputTreeController* controller) { controller_ = controller; }
    virtual void ShowOutput(bool) {}
    // The item kind: 0 group, 1 output, 2 surface.
    virtual int GetType() const = 0;
    virtual void SetName(const std::string& name);

    bool operator<(const QTreeWidgetItem& other) const override;

    Qoxuid GetId() const { return id_; }
    const std::string& GetSavedName() const { return savedName_; }
    std::string GetCurrentName() const;
    int GetDisplayKind() const { return data(0, kKindRole).toInt(); }
    int GetZIndex() const { return zIndex_; }
    void SetZIndex(int index) { zIndex_ = index; }
    bool IsUpdating() const { return updating_; }
    void SetUpdating(bool on) { updating_ = on; }
    bool IsInsertBelow() const { return insertBelow_; }
    void SetInsertBelow(bool on) { insertBelow_ = on; }
    bool HasDropMark() const { return dropMark_; }
    void SetDropMark(bool on) { dropMark_ = on; }
    QoxOutputTree* GetTree() const { return tree_; }
    QoxOutputTreeController* GetController() const { return controller_; }
    // A row of a group merged by a drop can be neither selected, edited nor
    // dragged until the model has had its say; Thaw gives its flags back.
    void Freeze();
    void Thaw();
    bool IsFrozen() const { return frozenFlags_.has_value(); }

protected:
    QoxOutputTree* tree_;
    QoxOutputTreeController* controller_ = nullptr;
    Qoxuid id_{0};
    std::string savedName_;
    bool updating_ = false;
    bool insertBelow_ = false;
    int zIndex_ = 0;
    bool dropMark_ = false;
    std::optional<Qt::ItemFlags> frozenFlags_;
};

class GroupItemWidget : public QoxItemWidget, public T_CallbackObserver<GroupItemWidget> {
public:
    explicit GroupItemWidget(QTreeWidget* tree = nullptr) : QoxItemWidget(tree) {}
    // The group's description notifications: a new name.
    void UpdateItemDescription(Observable& observable, ObservableData* data);
    // The group's display-settings notifications: its resolution and whether
    // it is enabled.
    void UpdateItemDisplayInfo(Observable& observable, ObservableData* data);
    // Each of its outputs' display-settings notifications: whether all of
    // them are connected to displays now.
    void UpdateOutputInfo(Observable& observable, ObservableData* data);
    void Init(Qoxuid groupId, QoxOutputTreeController* controller);
    int GetType() const override { return 0; }
    // "%1 x %2" in column 2.
    void SetResolutionLabelText(int width, int height);
    bool IsActive() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    int GetOutputCount() const { return outputCount_; }
    void SetOutputCount(int count) { outputCount_ = count; }

private:
    bool active_ = false;
    int outputCount_ = 0;
};

class SubItemOutputWidget : public QoxItemWidget, public T_CallbackObserver<SubItemOutputWidget> {
public:
    SubItemOutputWidget();
    // The output's display-settings notifications: whether it is connected.
    void UpdateOutputInfo(Observable& observable, ObservableData* data);
    void Init(Qoxuid outputId, QoxOutputTreeController* controller);
    void ShowOutput(bool show) override { setHidden(!show); }
    int GetType() const override { return 1; }
};

class SubItemVirtualScreen : public QoxItemWidget {
public:
    static constexpr int kNewRowZIndex = 2147483647;

    SubItemVirtualScreen() : QoxItemWidget(nullptr) {}
    void Init(Qoxuid surfaceId, const std::string& name, QoxOutputTreeController* controller);
    int GetType() const override { return 2; }
};
