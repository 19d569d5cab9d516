/*
 * Serves pages and the log file from a temporary folder and checks types, bytes and failures. The
 * callbacks only name a path, and the server opens the file when the request comes. They read
 * log_path_ and log_failure_ at each call, so a test can change the outcome while the server runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DepotryServerFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Pages from a folder of the test's own, the log file beside them.
class DepotryFileTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "profiling.html", "<html>profile</html>"));
        // Two lines of 9 bytes with a zero between them make 19. The length keeps what follows the
        // zero, so the test sees whether the log is sent by its size or as a C string.
        ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "log.txt", std::string("line one\n\0line two\n", 19)));
        server_->html_file_callback = [this](const std::string& name, pplx::task_completion_event<Depotry::FileData> event) {
            event.set(Depotry::FileData{(dir_.path() / name).string()});
        };
        server_->logfile_callback = [this](pplx::task_completion_event<Depotry::FileData> event) {
            if (log_failure_) {
                event.set_exception(std::make_exception_ptr(std::runtime_error("no log folder")));
                return;
            }
            event.set(Depotry::FileData{log_path_});
        };
        log_path_ = (dir_.path() / "log.txt").string();
        ASSERT_TRUE(StartServer());
    }

    ZelTest::TempDir dir_;
    std::string log_path_;
    bool log_failure_ = false;
};

TEST_F(DepotryFileTest, PagesAndTheLogFileAreStreamedWithTheirTypes)
{
    const ZelTest::HttpReply page = Get("/depotry/profiling.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<html>profile</html>");
    EXPECT_EQ(page.Header("content-type"), "text/html");

    const ZelTest::HttpReply log = Get("/depotry/log.txt");
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(log.body, std::string("line one\n\0line two\n", 19));
    EXPECT_EQ(log.Header("content-type"), "text/plain");
    EXPECT_EQ(log.Header("content-length"), "19");

    // Written after the start: the file has to exist when it is asked for, not before.
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "Chart.min.js", "var Chart;"));
    EXPECT_EQ(Get("/depotry/Chart.min.js").Header("content-type"), "text/javascript");
}

TEST_F(DepotryFileTest, AMissingFileIs500WithItsTextAndAnEmptyPath404)
{
    // The bridge always names a page: one not installed is an error.
    const ZelTest::HttpReply missing = Get("/depotry/Chart.min.js");
    EXPECT_EQ(missing.status, 500);
    EXPECT_FALSE(missing.body.empty());
    EXPECT_EQ(missing.Header("content-type"), "text/plain; charset=utf-8");
    EXPECT_NE(LogText().find("during file request: GET /depotry/Chart.min.js"), std::string::npos);

    // An empty path is the callback's way to say that there is no file, which gives 404 and not
    // the 500 of a path that fails to open.
    log_path_.clear();
    const ZelTest::HttpReply empty = Get("/depotry/log.txt");
    EXPECT_EQ(empty.status, 404);
    EXPECT_EQ(empty.body, "");
    EXPECT_NE(LogText().find("Error NOTFOUND during file request: GET /depotry/log.txt"), std::string::npos);

    // The path is still empty here, but the callback fails before it looks at it.
    log_failure_ = true;
    const ZelTest::HttpReply failed = Get("/depotry/log.txt");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "no log folder");
    EXPECT_NE(LogText().find("Exception no log folder during file request: GET /depotry/log.txt"), std::string::npos);

    server_->html_file_callback = nullptr;
    server_->logfile_callback = nullptr;
    // Without a callback a file request is refused with 400, where an execute request gets 500.
    EXPECT_EQ(Get("/depotry/profiling.html").status, 400);
    EXPECT_EQ(Get("/depotry/log.txt").status, 400);
}

} // namespace
