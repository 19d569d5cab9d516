/*
 * Runs the engine in preview mode and lets tests look at what it draws for the sampling, output
 * and correction editors. Set-up shows three renderer widgets on the suite's X server and
 * registers each with its editor; a test then arranges the model, calls StartPreview and reads the
 * pixels with Shot. The glue passes model changes to the running adapter, so it is made after the
 * adapter and goes before it.
 */
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include "AweSome/QtRendererWidget.h"
#include "Engine/EngineAdapterMessageGlue.h"
#include "EngineOnDisplayFixture.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxSamplingEditor.h"
#include "TestApplication.h"
#include <QImage>

// The editor's engine in the preview mode, as the editor runs it, drawing
// its three editing views into renderer widgets on the test's X server;
// the model reaches the engine through the glue.
class EditorViewsFixture : public EngineOnDisplayFixture {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    // The values index the views, so they must keep the order of the editor list in SetUp.
    enum View { kSampling = 0, kOutput = 1, kCorrection = 2 };

    static void SetUpTestSuite()
    {
        EngineOnDisplayFixture::SetUpTestSuite();
        // The base class goes first, because the application is made on the display that its
        // set-up provides.
        widgets_ = TestApplication::MakeOnCurrentDisplay();
    }
    static void TearDownTestSuite()
    {
        if (widgets_)
            TestApplication::Restore();
        EngineOnDisplayFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(widgets_) << "no widget application on the suite's X server";
        EngineOnDisplayFixture::SetUp();
        QoxEditor* editors[] = {manager.GetSamplingEditor(), manager.GetOutputEditor(),
                                manager.GetGeometricCorrectionEditor()};
        for (size_t i = 0; i < views.size(); ++i) {
            views[i] = std::make_unique<AweSome::QtRendererWidget>();
            // The views stand at x = 0, 330 and 660. The gap of 10 keeps them from covering each
            // other, which matters because Shot reads the windows from the server.
            views[i]->setGeometry(int(i) * (kWidth + 10), 0, kWidth, kHeight);
            views[i]->show();
            // The native window must exist and be exposed before output settings are generated
            // from the widget.
            ASSERT_TRUE(ProcessUntil([&] { return views[i]->windowHandle() && views[i]->windowHandle()->isExposed(); }));
            auto output = AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(*views[i]);
            ASSERT_TRUE(output);
            editors[i]->RegisterView(*output);
        }
    }
    void TearDown() override
    {
        // The glue refers to the adapter and goes first. The adapter is then destroyed before the
        // widgets, so that the engine does not draw into windows that are gone.
        glue.reset();
        if (adapter)
            adapter->Destroy();
        for (auto& view : views)
            view.reset();
        EngineOnDisplayFixture::TearDown();
    }

    // Starts the engine over the mapping as it stands, with the glue.
    void StartPreview()
    {
        ASSERT_EQ(Start(EENGINEADAPTERMODE_PREVIEW), 0);
        ASSERT_EQ(adapter->GetState(), EngineAdapter::kRunning);
        // Made once the adapter is running, because it is bound to that adapter.
        glue = std::make_unique<EngineAdapterMessageGlue>(manager, pool, *adapter);
        glue->Init();
        // Lets the engine draw three frames, so that a picture taken next shows the mapping.
        ASSERT_TRUE(Frames(3));
    }

    static bool ProcessUntil(const std::function<bool()>& done) { return TestApplication::ProcessUntil(done); }

    // The view's picture as the X server holds it; null when unreadable.
    QImage Shot(View view) const;

    std::array<std::unique_ptr<AweSome::QtRendererWidget>, 3> views;
    std::unique_ptr<EngineAdapterMessageGlue> glue;
    static inline bool widgets_ = false;
};

// After the toolkit's headers: X11 defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

inline QImage EditorViewsFixture::Shot(View view) const
{
    // Stays null on both failure paths, which a test has to check before reading pixels. The
    // connection opened below is separate from the toolkit's own.
    QImage image;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return image;
    // Takes the container's window inside the renderer widget rather than the widget's own.
    const unsigned long window = views[view]->GetContainer()->winId();
    if (XImage* pixels = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap)) {
        // The low 24 bits of each pixel are taken as red, green and blue, and the alpha byte is
        // set to opaque: 0x00102030 becomes 0xFF102030.
        image = QImage(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image.setPixel(x, y, QRgb(XGetPixel(pixels, x, y) & 0xFFFFFF) | 0xFF000000u);
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}
