#include <memory>

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// The engine paints its labels and patterns with the toolkit, which needs an
// application object; the offscreen platform needs no display.
class OffscreenQt : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "MirovaneTests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new OffscreenQt);

} // namespace
