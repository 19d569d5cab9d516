#pragma once

#include <filesystem>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "UI/XevApplication.h"
#include "WidgetTestFixture.h"

// A failed toolkit check fails the test instead of opening a modal box.
inline void FailOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                                const wxString& message)
{
    ADD_FAILURE() << "toolkit check failed at " << file << ":" << line << " in " << function << ": " << condition
                  << " " << message;
}

// Panels made from the program's own layouts in a frame of the test's.
class LayoutPanelTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        previousAssertHandler_ = wxSetAssertHandler(&FailOnToolkitAssert);
        ASSERT_TRUE(wxXmlResource::Get()->Load(wxString(Resources().string())));
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            DestroyWindows();
            wxXmlResource::Get()->Unload(wxString(Resources().string()));
            wxSetAssertHandler(previousAssertHandler_);
        }
        WidgetTest::TearDown();
    }

    static std::filesystem::path Resources() { return std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc"; }

    // The panel of the layout for the edition (1 Brisa, 0 Ultor) filling a
    // raised frame on the screen, not yet initialised.
    template <typename Panel>
    Panel* LoadPanel(uint8_t mode, const char* name, const wxSize& size)
    {
        XevApplication::GetInstance()->SetApplicationMode(mode);
        frame_ = new wxFrame(nullptr, wxID_ANY, name, wxPoint(20, 20), size); // the toolkit owns it
        auto* panel = dynamic_cast<Panel*>(wxXmlResource::Get()->LoadPanel(frame_, name));
        EXPECT_NE(panel, nullptr) << name;
        if (panel == nullptr) {
            return nullptr;
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL); // the frame owns it
        sizer->Add(panel, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Raise();
        frame_->Layout();
        return panel;
    }

    // Whether every object is in the window with its class.
    struct Control {
        const char* name;
        const wxClassInfo* type;
    };
    template <size_t N>
    static void ExpectControls(wxWindow& window, const Control (&controls)[N])
    {
        for (const Control& control : controls) {
            wxWindow* found = window.FindWindow(XRCID(control.name));
            ASSERT_NE(found, nullptr) << control.name;
            EXPECT_TRUE(found->IsKindOf(control.type)) << control.name;
        }
    }

    wxFrame* frame_ = nullptr;
    wxAssertHandler_t previousAssertHandler_ = nullptr;
};
