#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include "GPU/DisplaySettings.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "TestApplication.h"
#include "UI/QoxApplication.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/GLDriver.h"
// PravionProgram.h names the media server as the default program.
#ifndef ZEL_PRAVION_PATH
#define ZEL_PRAVION_PATH ""
#endif
#include "ZelTest/PravionProgram.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ui_QoxMainWindow.h"
// After the toolkit: X11 defines None.
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/PrivateDisplay.h"

// Answers the modal boxes and dialogs that open while it lives, each with
// the next answer of its list: the answer runs from the nested event loop
// of the box. The titles and texts of the message boxes are kept.
class ModalAnswer {
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswer(std::vector<Answer> answers)
        : answers_(std::move(answers))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal == last_)
                return;
            last_ = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                titles << box->windowTitle();
                texts << box->text();
            }
            const size_t index = static_cast<size_t>(answered++);
            if (index + 1 >= answers_.size())
                timer_.stop();
            if (index < answers_.size())
                answers_[index](modal);
            else
                modal->close();
        });
        timer_.start();
    }
    explicit ModalAnswer(Answer answer)
        : ModalAnswer(std::vector<Answer>{std::move(answer)})
    {
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    QString Text() const { return texts.isEmpty() ? QString() : texts.front(); }
    QString Title() const { return titles.isEmpty() ? QString() : titles.front(); }

    // A message box answered with that button.
    static Answer Button(QMessageBox::StandardButton button)
    {
        return [button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box != nullptr && box->button(button) != nullptr)
                box->button(button)->click();
            else
                modal->close();
        };
    }
    // A file dialog answered with these files (one, or several at once).
    static Answer Files(const QStringList& files)
    {
        return [files](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                modal->close();
                return;
            }
            dialog->setDirectory(QFileInfo(files.front()).absolutePath());
            QStringList quoted;
            for (const QString& file : files)
                quoted << (files.size() > 1 ? QStringLiteral("\"%1\"").arg(QFileInfo(file).fileName()) : file);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(quoted.join(QLatin1Char(' ')));
            else
                dialog->selectFile(files.front());
            QMetaObject::invokeMethod(dialog, "accept");
        };
    }

    int answered = 0;
    QStringList titles;
    QStringList texts;

private:
    std::vector<Answer> answers_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// The X server and the fresh home of a suite that starts the editor in this
// process, with the widget application on that server; the process log is
// given back at the end.
class EditorSuite {
protected:
    static void Begin()
    {
        ZelTest::KeepGLDriverLoaded();
        dir_ = std::make_unique<ZelTest::TempDir>();
        home_ = std::make_unique<PravionProgram::FreshHome>(PravionProgram::FreshHome{dir_->path()});
        for (const auto& [name, value] : home_->Environment({{"QT_QPA_PLATFORM", "xcb"}}))
            environment_.push_back(
                std::make_unique<ZelTest::ScopedEnvironment>(name.c_str(), value ? value->c_str() : nullptr));
        display_ = std::make_unique<ZelTest::PrivateDisplay>("1400x1000x24");
        keeper_ = std::make_unique<ZelTest::ServerKeeper>();
        widgets_ = display_->IsRunning() && TestApplication::MakeOnCurrentDisplay();
        log_ = Zel::Singleton<Zel::Log>::instance_;
    }
    static void End()
    {
        Zel::Singleton<Zel::Log>::instance_ = log_;
        log_.reset();
        if (widgets_)
            TestApplication::Restore();
        keeper_.reset();
        display_.reset();
        environment_.clear();
        home_.reset();
        dir_.reset();
    }

    static inline std::unique_ptr<ZelTest::TempDir> dir_;
    static inline std::unique_ptr<PravionProgram::FreshHome> home_;
    static inline std::vector<std::unique_ptr<ZelTest::ScopedEnvironment>> environment_;
    static inline std::unique_ptr<ZelTest::PrivateDisplay> display_;
    static inline std::unique_ptr<ZelTest::ServerKeeper> keeper_;
    static inline std::shared_ptr<Zel::Log> log_;
    static inline bool widgets_ = false;
};

// The editor's application started in this process as the program starts
// it, on an X server of the suite's own, in a fresh home whose media-server
// preferences name a library root of the suite's own. Each test starts from
// a new mapping with nothing selected, no undo history and an empty
// clipboard.
class MainWindowFixture : public testing::Test, protected EditorSuite {
protected:
    static void SetUpTestSuite()
    {
        Begin();
        std::filesystem::create_directories(Root());
        PravionProgram::WritePravionPreferences(*home_, Root());
        if (!widgets_)
            return;
        core_ = std::make_unique<QoxApplicationCore>();
        started_ = core_->Init();
    }
    static void TearDownTestSuite()
    {
        core_.reset();
        End();
    }

    void SetUp() override
    {
        ASSERT_TRUE(widgets_) << "no widget application on the suite's X server";
        ASSERT_TRUE(started_) << "the editor did not start";
        Selection().TreeSelectionChanged({});
        core_->NewMapping();
        // A new mapping picks its first group; each test starts with none.
        core_->GetMainWindow()->GetForm()->OutputTree->ClearSelection();
        Selection().TreeSelectionChanged({});
        core_->GetOutputManager()->GetOutputEditor()->SetCurrentOutputGroup(Qoxuid());
        QoxUndoService::Instance().ClearStack();
        QApplication::clipboard()->clear();
        Process();
    }

    static std::filesystem::path Root() { return home_->root / "library"; }
    static std::filesystem::path MappingFile() { return Root() / "Mirovane" / "Mapping.xml"; }
    static std::filesystem::path LogFile() { return home_->State() / "Zelkor" / "Mirovane" / "log.txt"; }
    // The log as written so far; its writer thread is waited for.
    static std::string LogText()
    {
        if (Zel::Singleton<Zel::Log>::instance_)
            Zel::Singleton<Zel::Log>::instance_->Flush();
        return ZelTest::ReadFileBytes(LogFile());
    }

    static QoxApplicationCore& Core() { return *core_; }
    static QoxMainWindow& Window() { return *core_->GetMainWindow(); }
    static Ui_QoxMainWindow& Form() { return *Window().GetForm(); }
    static QoxOutputManager& Manager() { return *core_->GetOutputManager(); }
    static QoxSelectionController& Selection() { return *core_->GetSelectionController(); }
    static QUndoStack& Undo() { return QoxUndoService::Instance().stack; }

    // Lets the event loop run a little.
    static void Process()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    static bool ProcessUntil(const std::function<bool()>& done) { return TestApplication::ProcessUntil(done); }

    // The groups of the mapping in the manager's order.
    static std::vector<QoxOutputGroup*> Groups()
    {
        std::vector<QoxOutputGroup*> groups;
        for (auto it = Manager().GetOutputGroupIteratorBegin(); it != Manager().GetOutputGroupIteratorEnd(); ++it)
            groups.push_back(it->second);
        return groups;
    }
    // The surfaces of the group that are not marked removed.
    static std::vector<QoxVirtualScreenOutput*> Surfaces(const QoxOutputGroup& group)
    {
        std::vector<QoxVirtualScreenOutput*> surfaces;
        for (const auto& [id, surface] : group.GetVirtualScreenOutputs())
            if (surface != nullptr && !surface->IsRemoved())
                surfaces.push_back(surface);
        return surfaces;
    }
    static ItemIDInfo GroupItem(const QoxOutputGroup& group)
    {
        ItemIDInfo item;
        item.id = group.GetId();
        item.type = ITEM_OUTPUT_GROUP;
        return item;
    }
    static ItemIDInfo SurfaceItem(QoxVirtualScreenOutput& surface)
    {
        ItemIDInfo item;
        item.object = &surface;
        item.id = surface.GetId();
        item.parentId = surface.GetGroupId();
        item.type = ITEM_VS_OUTPUT;
        return item;
    }
    // A new output group of that name with that many displays (a draft
    // group comes with its one display).
    static QoxOutputGroup* NewNamedGroup(const std::string& name, int outputs, bool draft = false)
    {
        const Qoxuid id = draft ? Manager().CreateDraftOutput() : Manager().CreateNewOutputGroup(true, false);
        Manager().SetOutputGroupName(id, name);
        QoxOutputGroup* group = Manager().GetOutputGroup(id);
        for (int i = group->GetOutputCount(); i < outputs; ++i) {
            GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
            settings->width_ = 800;
            settings->height_ = 600;
            group->CreateNewOutput(name + " display " + std::to_string(i + 1), settings, nullptr, 0, 0, nullptr);
        }
        Process();
        return group;
    }
    static QoxVirtualScreenOutput* AddNamedSurface(QoxOutputGroup& group, const std::string& name)
    {
        QoxVirtualScreenOutput* surface =
            group.GetVirtualScreenOutput(group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true));
        surface->SetName(name, true);
        return surface;
    }
    // Triggers the action as its menu entry or shortcut does.
    static void Trigger(QAction* action)
    {
        action->trigger();
        Process();
    }

    static inline std::unique_ptr<QoxApplicationCore> core_;
    static inline bool started_ = false;
};
