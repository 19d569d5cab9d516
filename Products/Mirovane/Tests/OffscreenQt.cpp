#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "TestApplication.h"

// After the toolkit: X11 defines None.
#include <X11/Xlib.h>

namespace {

// A test run again in a namespace of its own may see DISPLAY but not reach
// the server.
bool DisplayReachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

// The engine paints its labels and patterns with the toolkit, which needs an
// application object. The editor's views are widgets with native windows, so
// on an X server (ctest runs under one) the application is a widget one on
// xcb; without a reachable display the offscreen platform serves what needs
// no window.
class TestQt : public testing::Environment {
public:
    void SetUp() override
    {
        display_ = qEnvironmentVariable("DISPLAY").toStdString();
        widgets_ = DisplayReachable();
        Make(widgets_);
        instance_ = this;
    }
    void TearDown() override
    {
        instance_ = nullptr;
        app_.reset();
    }

    static TestQt* Instance() { return instance_; }

    bool MakeOnCurrentDisplay()
    {
        if (!DisplayReachable())
            return false;
        app_.reset();
        Make(true);
        return true;
    }
    void Restore()
    {
        app_.reset();
        qputenv("DISPLAY", display_.c_str());
        Make(widgets_);
    }

private:
    void Make(bool widgets)
    {
        if (widgets) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            app_ = std::make_unique<QApplication>(argc_, argv_);
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        }
    }

    static inline TestQt* instance_ = nullptr;
    int argc_ = 1;
    char name_[16] = "MirovaneTests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
    std::string display_;
    bool widgets_ = false;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new TestQt);

} // namespace

namespace TestApplication {

bool MakeOnCurrentDisplay() { return TestQt::Instance() && TestQt::Instance()->MakeOnCurrentDisplay(); }

void Restore()
{
    if (TestQt::Instance())
        TestQt::Instance()->Restore();
}

bool ProcessUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace TestApplication
