/*
 * Posts forms to the execute page and checks the reply, the log and the calls that reach the
 * library's callbacks. The three callbacks turn their arguments into one line of text and pass it
 * to Answer, which records it and completes the event with result_ or with failure_. A test sets
 * those two members before it sends a request, and Calls hands over the recorded lines and empties
 * the list, so one case does not see the calls of another.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "DepotryServerFixture.h"

namespace {

// The server with recording callbacks; each answers with result_, or fails
// with failure_ when that is set.
class DepotryExecuteTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        // The first number recorded is the length of the path. A removal arrives here as a
        // replacement with an empty path, hence "remove 0 3 12" for folder 3, slot 12.
        server_->replace_visual_callback = [this](const std::wstring& path, int folder, int slot,
                                                  pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
            Answer("remove " + std::to_string(path.size()) + " " + std::to_string(folder) + " " +
                       std::to_string(slot),
                   event);
        };
        server_->move_visual_callback = [this](int folder, int source, int target,
                                               pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
            Answer("move " + std::to_string(folder) + " " + std::to_string(source) + " " + std::to_string(target),
                   event);
        };
        server_->rename_folder_callback = [this](int folder, const std::wstring& name,
                                                 pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
            std::string narrow;
            // Characters outside ASCII are recorded as a question mark, so that the line stays a
            // narrow string that can be compared.
            for (const wchar_t c : name) {
                narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            Answer("rename " + std::to_string(folder) + " [" + narrow + "]", event);
        };
        ASSERT_TRUE(StartServer());
    }

    // Records the call before it completes the event: the reply may reach the test as soon as the
    // event is set, and the call must be in the list by then.
    void Answer(const std::string& call, pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event)
    {
        {
            // The callback runs on a thread of the server while the test's thread waits in its
            // request, so the list is shared between threads. The inner block releases the lock
            // before the event is set.
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        // This asks whether a failure is set, not whether it has text: an empty string still fails
        // the event, and one case below depends on that.
        if (failure_) {
            event.set_exception(std::make_exception_ptr(std::runtime_error(*failure_)));
            return;
        }
        Depotry::MediaLibraryAsyncOp op;
        op.result = result_;
        event.set(op);
    }

    ZelTest::HttpReply Execute(const std::string& form,
                               const std::string& type = "application/x-www-form-urlencoded")
    {
        return client_.Request("POST", base_ + "/depotry/execute.html", {"Content-Type: " + type}, form);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(mutex_);
        // The list is taken and left empty under one lock.
        return std::exchange(calls_, {});
    }

    std::int32_t result_ = 0;
    std::optional<std::string> failure_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Checks the rules for the fields through both the reply and the recorded call, since a refused
// request must not reach the library at all.
TEST_F(DepotryExecuteTest, EachRequestReachesTheBridgeOrIsRefusedAsItsFieldsSay)
{
    struct Case {
        std::string form;
        long status;
        std::string body;
        std::string call;
        // The default lets most rows leave the type out; a row names it when the type itself is
        // under test.
        std::string type = "application/x-www-form-urlencoded";
    };
    const std::string done = "{\"RESULT\":0,\"msg_type\":7}";
    // The type is matched without regard to case, but a charset parameter after it is refused.
    // Unknown request types such as 7 and -1 get an empty 200 and no call. When a field comes
    // twice the last one counts, so visualIdx=1 and then +5 gives slot 5. Folder 241 is refused
    // where 242 is taken, and slots run from 1 to 255. In a name %20 becomes a space while a plus
    // sign stays, and %C0%AF is refused because it is not valid UTF-8.
    const Case cases[] = {
        {"req_type=2&folderIdx=3&visualIdx=12&ver=1", 200, done, "remove 0 3 12"},
        {"visualIdx=12&req_type=2&folderIdx=3", 200, done, "remove 0 3 12", "APPLICATION/X-WWW-FORM-URLENCODED"},
        {"req_type=2&folderIdx=3&visualIdx=12", 400, "", "", "application/x-www-form-urlencoded; charset=utf-8"},
        {"", 400, "", ""},
        {"req_type", 400, "", ""},
        {"ver=1", 400, "", ""},
        {"req_type=7", 200, "", ""},
        {"req_type=-1", 200, "", ""},
        {"req_type=0", 400, "", ""},
        {"req_type=2&folderIdx=241&visualIdx=12", 400, "", ""},
        {"req_type=2&folderIdx=242&visualIdx=12", 200, done, "remove 0 242 12"},
        {"req_type=2&folderIdx=3&visualIdx=0", 400, "", ""},
        {"req_type=2&folderIdx=3&visualIdx=256", 400, "", ""},
        {"req_type=2&folderIdx=3&visualIdx=1&visualIdx=+5", 200, done, "remove 0 3 5"},
        {"req_type=3&folderIdx=3&visualIdx=5&visualToIdx=9", 200, done, "move 3 5 9"},
        {"req_type=3&folderIdx=3&visualIdx=5&visualToIdx=5", 400, "", ""},
        {"req_type=3&folderIdx=3&visualIdx=5", 400, "", ""},
        {"req_type=5&folderIdx=4&folderName=", 400, "", ""},
        {"req_type=5&folderIdx=4&folderName=My%20Clips+2", 200, done, "rename 4 [My Clips+2]"},
        {"req_type=5&folderIdx=242&folderName=Flash", 200, done, "rename 242 [Flash]"},
        {"req_type=5&folderIdx=241&folderName=Inputs", 400, "", ""},
        // Fields that do not read are refused too.
        {"req_type=two", 400, "", ""},
        {"req_type=2&folderIdx=&visualIdx=3", 400, "", ""},
        {"req_type=2&folderIdx=99999999999&visualIdx=3", 400, "", ""},
        {"req_type=5&folderIdx=4&folderName=%zz", 400, "", ""},
        {"req_type=5&folderIdx=4&folderName=%C0%AF", 400, "", ""},
    };
    for (const Case& c : cases) {
        const ZelTest::HttpReply reply = Execute(c.form, c.type);
        EXPECT_EQ(reply.status, c.status) << c.form;
        EXPECT_EQ(reply.body, c.body) << c.form;
        const std::vector<std::string> calls = Calls();
        // An empty call stands for no call whatever, not for a call with an empty text.
        EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.form;
        if (!c.body.empty()) {
            EXPECT_EQ(reply.Header("content-type"), "application/json") << c.form;
        }
    }
}

// The library's own result is passed on as RESULT with status 200, whatever its value. A failure
// with a text gives RESULT 3 and the text as ERROR, while a failure with an empty text gives
// RESULT 2 and no ERROR. The logged wording differs by operation; the move's line has no colon
// before the text.
TEST_F(DepotryExecuteTest, TheBridgesAnswersAreToldInTheResult)
{
    struct Case {
        std::string form;
        std::int32_t result;
        std::optional<std::string> failure;
        std::string body;
        std::string logged;
    };
    const Case cases[] = {
        {"req_type=2&folderIdx=3&visualIdx=12", 1, std::nullopt, "{\"RESULT\":1,\"msg_type\":7}", ""},
        {"req_type=5&folderIdx=242&folderName=x", 5, std::nullopt, "{\"RESULT\":5,\"msg_type\":7}", ""},
        {"req_type=2&folderIdx=3&visualIdx=12", 0, "Disk gone",
         "{\"ERROR\":\"Disk gone\",\"RESULT\":3,\"msg_type\":7}", "Error during processing an execute request: Disk gone"},
        {"req_type=3&folderIdx=3&visualIdx=12&visualToIdx=4", 0, "Busy",
         "{\"ERROR\":\"Busy\",\"RESULT\":3,\"msg_type\":7}", "Error during processing an execute request Busy"},
        {"req_type=5&folderIdx=3&folderName=x", 0, "Taken", "{\"ERROR\":\"Taken\",\"RESULT\":3,\"msg_type\":7}",
         "Error during folder rename: Taken"},
        {"req_type=2&folderIdx=3&visualIdx=12", 0, "", "{\"RESULT\":2,\"msg_type\":7}", ""},
    };
    for (const Case& c : cases) {
        // Both members are set before the request goes out, because Answer reads them while the
        // request is served.
        result_ = c.result;
        failure_ = c.failure;
        const ZelTest::HttpReply reply = Execute(c.form);
        EXPECT_EQ(reply.status, 200) << c.form;
        EXPECT_EQ(reply.body, c.body) << c.form;
        if (!c.logged.empty()) {
            EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.logged;
        }
    }
}

TEST_F(DepotryExecuteTest, RefusalsLogTheirLinesAndMissingCallbacksGive500)
{
    // Moving a slot onto itself is refused while the fields are read, and that one refusal leaves
    // two lines in the log.
    EXPECT_EQ(Execute("req_type=3&folderIdx=3&visualIdx=5&visualToIdx=5").status, 400);
    const std::string text = LogText();
    EXPECT_NE(text.find("Error during slot parameters extraction"), std::string::npos);
    EXPECT_NE(text.find("Error during processing an execute request"), std::string::npos);
    EXPECT_EQ(Execute("req_type=5&folderIdx=3&folderName=").status, 400);
    EXPECT_NE(LogText().find("Error during rename parameters extraction"), std::string::npos);

    // Without callbacks these valid forms give 500, so the status tells a server that is not
    // connected to the library from a form that was refused.
    server_->replace_visual_callback = nullptr;
    server_->move_visual_callback = nullptr;
    server_->rename_folder_callback = nullptr;
    for (const char* form : {"req_type=2&folderIdx=3&visualIdx=12", "req_type=3&folderIdx=3&visualIdx=12&visualToIdx=4",
                             "req_type=5&folderIdx=3&folderName=x"}) {
        EXPECT_EQ(Execute(form).status, 500) << form;
    }
    // Cancels answer whether or not a sync had the id.
    EXPECT_EQ(Execute("req_type=4").status, 200);
    // The same type without any other field is a 400 in the table above; the syncid is what makes
    // it acceptable.
    EXPECT_EQ(Execute("req_type=0&syncid=0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0").status, 200);
}

} // namespace
