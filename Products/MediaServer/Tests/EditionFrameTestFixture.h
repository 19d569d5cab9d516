#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include "Application/EngineAdapter.h"
#include "FakeEngineControl.h"
#include "FakeQoxIntegration.h"
#include "LayoutPanelTestFixture.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "RecordingMessageBox.h"
#include "UI/XevApplication.h"
#include "UI/XevFrame.h"
#include "UI/XevMessageBoxService.h"

// An edition's main frame from the program's layout, on a project of four
// layers whose library root is the test's, with the engine's thread
// replaced by the fake. Its heartbeat ticks when the test sends the timer's
// event.
template <typename Frame>
class EditionFrameTest : public LayoutPanelTest {
protected:
    explicit EditionFrameTest(uint8_t mode)
        : mode_(mode)
    {
    }

    void SetUp() override
    {
        LayoutPanelTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        XevApplication::GetInstance()->SetApplicationMode(mode_);
        XevMessageBoxService::Install(messages_);
        FakeQoxIntegration::Reset();
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = Root().wstring();
        Preferences::Instance()->SetSettings(record);
        Project::Host host;
        host.integrationEntry = FakeQoxIntegration::Entry;
        host.showMessage = [](const std::wstring&) {};
        host.openWebPage = [](const std::wstring&) {};
        Project::Instance()->SetHost(std::move(host));
        ASSERT_TRUE(Project::Instance()->Initialize(4, true, 0, 0));
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            DestroyWindows();
            XevMessageBoxService::Release();
            QoxIntegrationService::Release();
        }
        LayoutPanelTest::TearDown();
    }

    std::filesystem::path Root() const { return dir_.path() / "Library"; }

    Frame* MakeFrame(std::vector<std::wstring> arguments = {})
    {
        arguments.insert(arguments.begin(), L"Pravion");
        std::vector<wchar_t*> argv;
        for (std::wstring& argument : arguments) {
            argv.push_back(argument.data());
        }
        auto* frame = new Frame(std::make_unique<FakeEngine>(engine_)); // a toolkit window
        EXPECT_TRUE(frame->Init(static_cast<int>(argv.size()), argv.data()));
        // The test sends the ticks itself.
        frame->GetHeartbeatTimer().Stop();
        engine_->calls.clear();
        return frame;
    }

    // One heartbeat tick as the timer delivers it; whether the tick started
    // the timer again.
    static bool Tick(Frame& frame)
    {
        wxTimerEvent event(frame.GetHeartbeatTimer());
        frame.ProcessWindowEvent(event);
        const bool restarted = frame.GetHeartbeatTimer().IsRunning() &&
                               frame.GetHeartbeatTimer().GetInterval() == XevFrame::kHeartbeatMilliseconds &&
                               !frame.GetHeartbeatTimer().IsOneShot();
        frame.GetHeartbeatTimer().Stop();
        return restarted;
    }

    // The engine's own notice (a failed start, a lost surface) to its observers.
    static void EngineNotice()
    {
        SurfaceLostEvent lost;
        EngineAdapter::Instance()->SetChanged();
        EngineAdapter::Instance()->NotifyObservers(&lost);
    }

    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(engine_->calls);
        return calls;
    }

    static void Command(Frame& frame, const char* name)
    {
        wxCommandEvent event(wxEVT_MENU, XRCID(name));
        event.SetEventObject(&frame);
        frame.ProcessWindowEvent(event);
    }

    static wxMenuItem* FullscreenItem(Frame& frame)
    {
        wxMenuBar* menus = frame.GetMenuBar();
        wxMenu* display = menus->GetMenu(static_cast<size_t>(menus->FindMenu("Display")));
        return display->FindItemByPosition(0);
    }

    std::shared_ptr<RecordingMessageBox> messages_ = std::make_shared<RecordingMessageBox>();
    std::shared_ptr<FakeEngine::Shared> engine_ = std::make_shared<FakeEngine::Shared>();

private:
    uint8_t mode_;
};
