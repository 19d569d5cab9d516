#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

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
        if (DisplayReachable()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            app_ = std::make_unique<QApplication>(argc_, argv_);
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        }
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "MirovaneTests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new TestQt);

} // namespace
