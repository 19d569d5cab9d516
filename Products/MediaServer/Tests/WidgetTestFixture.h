#pragma once

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "WindowScreenshot.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/ApplicationBase.h"
#include "System/BlitterService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ToolkitSession.h"
#include "UI/XevApplication.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WxGuiApp.h"

// One pixel of an image, and how many pixels have a colour.
inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

inline int CountColour(const wxImage& image, const wxColour& colour)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            n += PixelAt(image, x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

// The toolkit on an X server of the test's own with what the widgets and frames find after boot:
// the application object (Brisa edition unless a test chooses), the string
// service, the file system, the blitter, a log, "res:" at the program's
// resources in the build tree and "prefs:" in a fresh folder, so the frames'
// preference saves never touch the user's files.
class WidgetTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Once per process, before the toolkit first connects: the windows
        // read back from the screen must not lie under other tests' windows.
        if (ZelTest::WxGuiApp::HasDisplay()) {
            ZelTest::StartProcessDisplay();
        }
        app_ = std::make_unique<ZelTest::WxGuiApp>();
        if (app_->IsRunning()) {
            wxInitAllImageHandlers();
            wxXmlResource::Get()->InitAllHandlers();
        }
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override
    {
        if (!app_->IsRunning()) {
            GTEST_SKIP() << "no X display";
        }
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        ZelResourcesService::Create();
        std::filesystem::create_directories(prefs_);
        Path::SetAlias(L"prefs", prefs_.wstring());
        Path::SetAlias(L"res", std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR).wstring());
        Path::SetAlias(L"bitmap", L"res:bitmaps");
        log_.emplace();
        CreateApplication();
        XevApplication::GetInstance()->SetApplicationMode(1);
    }

    void TearDown() override
    {
        DestroyWindows();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        ApplicationBase::Release();
        log_.reset();
        ZelResourcesService::Release();
        BlitterService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Windows made by a test go before the services they use.
    static void DestroyWindows()
    {
        while (!wxTopLevelWindows.empty()) {
            delete wxTopLevelWindows.GetFirst()->GetData();
        }
    }

    // Runs the toolkit's events until the condition holds (10 s at most).
    template <typename Condition>
    static bool PumpUntil(Condition condition)
    {
        return PumpToolkitUntil(condition);
    }

    // Runs the toolkit until nothing is left to do.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
    }

    // What the X server shows of the window (its children included), read
    // back from the screen.
    static wxImage Screenshot(wxWindow* window) { return ScreenshotOfWindow(window); }

    // Saves what the window shows for the documentation, when asked.
    static void KeepScreenshot(wxWindow* window, const char* name)
    {
        const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS");
        if (folder == nullptr) {
            return;
        }
        wxImage image;
        PumpUntil([&] {
            window->Raise();
            window->Refresh();
            window->Update();
            Settle();
            image = Screenshot(window);
            return image.IsOk();
        });
        image.SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG);
    }

    // The back buffer's pixels as an image.
    static wxImage ImageOf(const wxBitmap& bitmap) { return bitmap.ConvertToImage(); }

    static std::filesystem::path DataFile(const char* name) { return std::filesystem::path(ZEL_TEST_DATA_DIR) / name; }

    static bool LoadResources(const char* name)
    {
        return wxXmlResource::Get()->Load(wxString(DataFile(name).string()));
    }

    static inline std::unique_ptr<ZelTest::WxGuiApp> app_;
    ZelTest::TempDir dir_;
    std::filesystem::path prefs_ = dir_.path() / "prefs";
    std::optional<ZelTest::CapturedLog> log_;
};
