#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "Engine/EngineAdapter.h"
#include "Engine/GraphData/GraphData.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/WindowPixel.h"

// The editor's engine adapter over a mapping of the test's X server, whose
// one display is an output of its own group; frames run from the adapter's
// timer in the event loop, timed by a clock the test sets.
class EngineOnDisplayFixture : public GPU2Test::MesaTest {
protected:
    void SetUp() override
    {
        MesaTest::SetUp();
        ASSERT_TRUE(manager.Init(&service_));
        manager.DisplayHasReconfigured();
        ASSERT_NE(manager.GetOutputGroupIteratorBegin(), manager.GetOutputGroupIteratorEnd());
        group = manager.GetOutputGroupIteratorBegin()->second;
        adapter = std::make_unique<EngineAdapter>(service_, manager, pool,
                                                  std::filesystem::path(MIROVANE_SHADER_ARCHIVE_DIR).wstring());
        adapter->SetClock([this] { return now; });
    }
    void TearDown() override
    {
        adapter.reset();
        pool.Destroy();
        MesaTest::TearDown();
    }

    // The display's output, as the output manager holds it.
    GPU::DisplaySettingsOutput& Display() const
    {
        for (const auto& output : manager.GetDisplaySettings()->outputs_)
            if (output && output->usageType_ != GPU::DisplaySettingsOutputUsage::GUIView)
                return *output;
        throw std::logic_error("no display output");
    }
    void EnableDisplay()
    {
        Display().enabled_ = true;
        Display().usageType_ = GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode;
    }
    int32_t Start(EENGINEADAPTERMODE mode)
    {
        return adapter->Start(manager.GetGPULayout(), manager.GetDisplaySettings(), mode);
    }
    // Lets the frame timer run that many frames.
    bool Frames(uint64_t count)
    {
        const uint64_t target = adapter->GetFrameCount() + count;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (adapter->GetFrameCount() < target && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return adapter->GetFrameCount() >= target;
    }
    // The engine's own copy of the display's output, whose window it drew.
    unsigned long OutputWindow() const
    {
        for (const auto& output : adapter->GetDisplaySettings()->outputs_)
            if (output && output->enabled_ && output->outputWindow_)
                if (auto* window = dynamic_cast<GPU::X11OutputWindow*>(output->outputWindow_.get()))
                    return window->GetWindow();
        return 0;
    }
    std::array<int, 3> Pixel(int x = 40, int y = 40) const { return ZelTest::WindowPixel(OutputWindow(), x, y); }
    // The pool as the editor starts it, with its live media-server source;
    // it only holds the shared-memory link, so any address stands for it.
    bool InitPool() { return pool.Init(&service_, &manager, reinterpret_cast<IPCManager*>(&link_), "Pravion"); }
    // Runs the application's ticks and the engine's frames until the
    // condition holds or a generous time passed.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pool.Trigger();
            if (!Frames(1))
                return false;
        }
        return true;
    }

    QoxOutputManager manager;
    QoxInputSourcePool pool;
    QoxOutputGroup* group = nullptr;
    std::unique_ptr<EngineAdapter> adapter;
    double now = 100.0;
    int link_ = 0;
};
