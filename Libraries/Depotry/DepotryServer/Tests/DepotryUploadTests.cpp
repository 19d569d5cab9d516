#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "File/ZelFileName.h"
#include "Depotry/DepotryMessages.h"
#include "DepotryServerFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/SmallFileSystem.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Depotry::MediaLibraryAsyncOp;

constexpr const char* kBoundary = "XyZ-b0und";
const std::string kMultipart = std::string("Content-Type: multipart/form-data; boundary=") + kBoundary;

std::string Field(const std::string& name, const std::string& value)
{
    return "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

std::string FilePart(const std::string& filename, const std::string& content)
{
    return "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"visualFile\"; filename=\"" +
           filename + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + kBoundary + "--\r\n";
}

std::string Form(const std::string& filename, const std::string& content, int folder = 3, int slot = 7)
{
    return Field("ver", "281474976710656") + Field("folderIdx", std::to_string(folder)) +
           Field("visualIdx", std::to_string(slot)) + FilePart(filename, content);
}

std::string Result(std::int32_t result, const std::string& error = {})
{
    return Depotry::build_result_message({result, error}).serialize();
}

struct Imported {
    std::string name;
    std::string bytes;
    int folder = -1;
    int slot = -1;
};

// The server with an import that copies what it is handed, as the library
// does, and answers with result_.
class DepotryUploadTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        server_->replace_visual_callback = [this](const std::wstring& path, int folder, int slot,
                                                  pplx::task_completion_event<MediaLibraryAsyncOp> event) {
            const fs::path file = Zel::FileSystemPath(path);
            std::unique_lock lock(mutex_);
            imported_.push_back({file.filename().string(), ZelTest::ReadFileBytes(file), folder, slot});
            held_.push_back(event);
            if (held_.size() < hold_until_) {
                return;
            }
            for (auto& waiting : held_) {
                waiting.set(MediaLibraryAsyncOp{result_});
            }
            held_.clear();
        };
        ASSERT_TRUE(StartServer());
    }

    ZelTest::HttpReply Upload(const std::string& body, const std::string& type = kMultipart)
    {
        return client_.Request("POST", base_ + "/depotry/upload.html", {type}, body);
    }

    // Nothing of an upload stays once it has finished.
    bool TempIsEmpty()
    {
        return ZelTest::WaitUntil([this] { return fs::is_empty(temp_.path()); }, std::chrono::seconds(10),
                                  std::chrono::milliseconds(5));
    }

    std::vector<Imported> Imports()
    {
        std::lock_guard lock(mutex_);
        return imported_;
    }

    ZelTest::TempDir temp_;
    ZelTest::ScopedEnvironment tmpdir_{"TMPDIR", temp_.path().c_str()};
    std::mutex mutex_;
    std::vector<Imported> imported_;
    std::vector<pplx::task_completion_event<MediaLibraryAsyncOp>> held_;
    std::size_t hold_until_ = 1;
    std::int32_t result_ = MediaLibraryAsyncOp::kSuccess;
};

TEST_F(DepotryUploadTest, TheFileLandsByteForByteWhateverItEndsWith)
{
    const std::string contents[] = {"", "clip-", "clip--", std::string("a\r\n--XyZ"), std::string("\r\n-\r\n--XyZ-b0un"),
                                    std::string("bin\0ary\r\r\n", 11), std::string(3 << 20, 'v'),
                                    // Near and whole delimiters across the first megabyte's end.
                                    std::string((1 << 20) - 5, 'p') + "\r\n--XyZ-b0unX-tail",
                                    std::string((1 << 20) - 5, 'q')};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.substr(0, 20));
        const ZelTest::HttpReply reply = Upload(Form("clip.mov", content));
        EXPECT_EQ(reply.status, 200) << reply.error;
        EXPECT_EQ(reply.body, Result(MediaLibraryAsyncOp::kSuccess));
        ASSERT_FALSE(Imports().empty());
        EXPECT_EQ(Imports().back().name, "clip.mov");
        EXPECT_TRUE(Imports().back().bytes == content);
        EXPECT_EQ(Imports().back().folder, 3);
        EXPECT_EQ(Imports().back().slot, 7);
        EXPECT_TRUE(TempIsEmpty());
    }
}

TEST_F(DepotryUploadTest, CurlsFormUploadLands)
{
    const fs::path source = temp_.path() / "source";
    fs::create_directory(source);
    const std::string bytes = "frames\r\n--and more\0"s;
    ASSERT_TRUE(ZelTest::WriteFileBytes(source / "loop.mov", bytes));
    const ZelTest::ProgramResult curl = ZelTest::RunProgram(
        {"curl", "-s", "--noproxy", "*", "-H", "Expect:", "-F", "ver=281474976710656", "-F", "folderIdx=12", "-F",
         "visualIdx=200", "-F", "visualFile=@" + (source / "loop.mov").string() + ";type=application/octet-stream",
         base_ + "/depotry/upload.html"});
    EXPECT_EQ(curl.exitCode, 0) << curl.output;
    EXPECT_EQ(curl.output, Result(MediaLibraryAsyncOp::kSuccess));
    ASSERT_EQ(Imports().size(), 1u);
    EXPECT_EQ(Imports()[0].name, "loop.mov");
    EXPECT_EQ(Imports()[0].bytes, bytes);
    EXPECT_EQ(Imports()[0].folder, 12);
    EXPECT_EQ(Imports()[0].slot, 200);
    fs::remove_all(source);
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DepotryUploadTest, TheImportsAnswerIsTheResult)
{
    for (const std::int32_t result : {MediaLibraryAsyncOp::kVisualInUse, MediaLibraryAsyncOp::kFailure}) {
        result_ = result;
        EXPECT_EQ(Upload(Form("a.mov", "x")).body, Result(result));
    }
    server_->replace_visual_callback = nullptr;
    EXPECT_EQ(Upload(Form("a.mov", "x")).body, Result(MediaLibraryAsyncOp::kFailure));
    EXPECT_TRUE(TempIsEmpty());
}

struct Refusal {
    std::string type;
    std::string body;
    std::string error;
};

TEST_F(DepotryUploadTest, EveryParserRefusalIsAnsweredWithItsText)
{
    const std::string b = std::string("--") + kBoundary + "\r\n";
    const std::string disposition = "Content-Disposition: form-data; name=";
    const Refusal cases[] = {
        {"Content-Type: multipart/form-data", Form("a.mov", "x"), "invalid content-type header"},
        {"Content-Type: multipart/form-data; boundary", Form("a.mov", "x"), "can't extract content boundary"},
        {"Content-Type: multipart/form-data; boundary=", Form("a.mov", "x"), "can't extract content boundary"},
        {"Content-Type: multipart/form-data; boundary=\"a\"", Form("a.mov", "x"), "can't extract content boundary"},
        // Only the first parameter counts, whatever its name.
        {"Content-Type: multipart/form-data; charset=utf-8; boundary=XyZ-b0und", Form("a.mov", "x"),
         "can't match content boundary"},
        {kMultipart, "preamble\r\n" + Form("a.mov", "x"), "can't match content boundary"},
        {kMultipart, "\r\n" + Form("a.mov", "x"), "bad request or parser error - empty content line"},
        {kMultipart, "ab\r\n" + Form("a.mov", "x"), "bad request or parser error - 1 char long content line"},
        {kMultipart, Field("ver", "1"), "stream is already at eof"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + "--" + kBoundary + "--\r\n",
         "can't match content boundary"},
        {kMultipart, Form("a.mov", "x").substr(0, Form("a.mov", "x").size() - 4) + "\r\n" + Field("ver", "1"),
         "bad request or parser error - empty content line"},
        {kMultipart, b.substr(0, b.size() - 1) + "x", "expected LF - something else found"},
        {kMultipart, b + "no colon\r\n", "malformed header"},
        {kMultipart, b + ": form-data\r\n", "malformed header"},
        {kMultipart, b + "Content-Type: text/plain\r\n", "can't find Content-Disposition header"},
        {kMultipart, b + "Content-Disposition: form-data\r\n", "unexpected header value format"},
        {kMultipart, b + "Content-Disposition: a; b; c; d\r\n", "unexpected header value format"},
        {kMultipart, b + "Content-Disposition: form-data ; name=\"ver\"\r\n", "body part does not contain form-data"},
        {kMultipart, b + disposition.substr(0, disposition.size() - 6) + " folderIdx\r\n",
         "can't find the name of the form input variable"},
        {kMultipart, b + "Content-Disposition: form-data; nom=\"folderIdx\"\r\n",
         "can't find the name of the form input variable"},
        {kMultipart, b + disposition + "\"other\"\r\n", "unexpected form input variable"},
        {kMultipart, b + disposition + "\"folderIdx\"\r\nContent-Type: text/plain\r\n\r\n3\r\n",
         "expected LFCRLF - something else found"},
        {kMultipart, b + disposition + "\"picture\"; filename=\"a.mov\"\r\n",
         "can't find the visualFile form input variable"},
        {kMultipart, b + disposition + "\"visualFile\"; ;\r\n", "filename invalid"},
        {kMultipart, b + disposition + "\"visualFile\"; filename\r\n",
         "can't find the filename attribute of the file input variable"},
        {kMultipart, b + disposition + "\"visualFile\"; file=\"a.mov\"\r\n",
         "can't find the filename attribute of the file input variable"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + FilePart("..", "x"), "filename invalid"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + FilePart("a/", "x"), "filename invalid"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + FilePart("a\0b.mov"s, "x"), "filename invalid"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + FilePart("a\\..", "x"), "filename invalid"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + FilePart("a\x01\x1b[m.mov", "x"),
         "filename invalid"},
        {kMultipart, Field("folderIdx", "3") + Field("visualIdx", "1") + FilePart(std::string(241, 'n'), "x"),
         "filename invalid"},
        {kMultipart, Field("visualIdx", "1") + FilePart("a.mov", "x"), "Invalid state after parsing has finished"},
        {kMultipart, Form("a.mov", "x", -1, 4), "Invalid state after parsing has finished"},
        {kMultipart, Form("a.mov", "x", 3, -1), "Invalid state after parsing has finished"},
        {kMultipart, Field("folderIdx", "12abc") + Field("visualIdx", "1") + FilePart("a.mov", "x"),
         "form value is not a decimal number: 12abc"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.type + " | " + c.body.substr(0, 120));
        const ZelTest::HttpReply reply = Upload(c.body, c.type);
        EXPECT_EQ(reply.status, 200) << reply.error;
        EXPECT_EQ(reply.body, Result(MediaLibraryAsyncOp::kFailureWithText, c.error));
        EXPECT_TRUE(TempIsEmpty());
    }
    EXPECT_TRUE(Imports().empty());
}

TEST_F(DepotryUploadTest, ABodyCutShortInTheFileFailsWithAStreamFailure)
{
    const std::string cut = Field("folderIdx", "3") + Field("visualIdx", "1") +
                            FilePart("a.mov", "content").substr(0, 110);
    const ZelTest::HttpReply reply = Upload(cut);
    const web::json::value answer = web::json::value::parse(reply.body);
    EXPECT_EQ(answer.at("RESULT").as_integer(), MediaLibraryAsyncOp::kFailureWithText);
    EXPECT_FALSE(answer.at("ERROR").as_string().empty());
    EXPECT_TRUE(Imports().empty());
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DepotryUploadTest, FieldsAreFoundByWhatTheirNamesContain)
{
    const std::string body = Field("version", "+1") + Field("myvisualidx2", "9") + Field("FOLDERIDX", "0") +
                             Field("visualIdx", "8") + FilePart("b.mov", "y");
    EXPECT_EQ(Upload(body).body, Result(MediaLibraryAsyncOp::kSuccess));
    ASSERT_EQ(Imports().size(), 1u);
    EXPECT_EQ(Imports()[0].folder, 0);
    EXPECT_EQ(Imports()[0].slot, 8);
    const std::string quoted = "Content-Type: multipart/form-data; boundary=\"XyZ-b0und\"";
    EXPECT_EQ(Upload(Form("c.mov", "z"), quoted).body, Result(MediaLibraryAsyncOp::kSuccess));
}

TEST_F(DepotryUploadTest, APathInTheFileNameKeepsItsLastComponent)
{
    EXPECT_EQ(Upload(Form("../../x.mov", "x")).body, Result(MediaLibraryAsyncOp::kSuccess));
    // The library's paths read a backslash as a separator too.
    EXPECT_EQ(Upload(Form("..\\..\\y.mov", "y")).body, Result(MediaLibraryAsyncOp::kSuccess));
    ASSERT_EQ(Imports().size(), 2u);
    EXPECT_EQ(Imports()[0].name, "x.mov");
    EXPECT_EQ(Imports()[1].name, "y.mov");
    EXPECT_FALSE(fs::exists(temp_.path().parent_path().parent_path() / "x.mov"));
}

// A file name is bytes: one outside UTF-8 and one in it reach the import as they came.
TEST_F(DepotryUploadTest, AFileNameOfAnyBytesReachesTheImportAsItCame)
{
    for (const std::string name : {"\xff.mov", "caf\xC3\xA9-\xE9.mov"}) {
        EXPECT_EQ(Upload(Form(name, "x")).body, Result(MediaLibraryAsyncOp::kSuccess));
    }
    ASSERT_EQ(Imports().size(), 2u);
    EXPECT_EQ(Imports()[0].name, "\xff.mov");
    EXPECT_EQ(Imports()[1].name, "caf\xC3\xA9-\xE9.mov");
}

TEST_F(DepotryUploadTest, ATakenNameOrAPlantedLinkGetsTheInfixName)
{
    const fs::path outside = temp_.path().parent_path() / ("outside-" + temp_.path().filename().string());
    ASSERT_TRUE(ZelTest::WriteFileBytes(outside, "keep"));
    fs::create_symlink(outside, temp_.path() / "link.mov");
    ASSERT_TRUE(ZelTest::WriteFileBytes(temp_.path() / "clip.mov", "other"));
    EXPECT_EQ(Upload(Form("link.mov", "new")).body, Result(MediaLibraryAsyncOp::kSuccess));
    EXPECT_EQ(Upload(Form("clip.mov", "new")).body, Result(MediaLibraryAsyncOp::kSuccess));
    EXPECT_EQ(ZelTest::ReadFileBytes(outside), "keep");
    EXPECT_EQ(ZelTest::ReadFileBytes(temp_.path() / "clip.mov"), "other");
    const std::vector<Imported> imports = Imports();
    ASSERT_EQ(imports.size(), 2u);
    const std::regex infix("(link|clip)\\.[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}\\.mov");
    EXPECT_TRUE(std::regex_match(imports[0].name, infix)) << imports[0].name;
    EXPECT_TRUE(std::regex_match(imports[1].name, infix)) << imports[1].name;
    EXPECT_EQ(imports[1].bytes, "new");
    fs::remove(outside);
    fs::remove(temp_.path() / "link.mov");
    fs::remove(temp_.path() / "clip.mov");
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DepotryUploadTest, TwoUploadsOfOneNameAtOnceBothLandWhole)
{
    // The import answers only once both are held, so both files exist together.
    hold_until_ = 2;
    std::string replies[2];
    std::thread other([&] {
        ZelTest::HttpClient client;
        replies[1] = client.Request("POST", base_ + "/depotry/upload.html", {kMultipart},
                                    Form("clip.mov", std::string(1 << 16, 'b'))).body;
    });
    replies[0] = Upload(Form("clip.mov", std::string(1 << 16, 'a'))).body;
    other.join();
    EXPECT_EQ(replies[0], Result(MediaLibraryAsyncOp::kSuccess));
    EXPECT_EQ(replies[1], Result(MediaLibraryAsyncOp::kSuccess));
    const std::vector<Imported> imports = Imports();
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_NE(imports[0].name, imports[1].name);
    EXPECT_TRUE(imports[0].name == "clip.mov" || imports[1].name == "clip.mov");
    for (const Imported& imported : imports) {
        EXPECT_EQ(imported.bytes.size(), 1u << 16);
        EXPECT_EQ(imported.bytes.find_first_not_of(imported.bytes[0]), std::string::npos);
    }
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DepotryUploadTest, HeadersThatCannotCarryAnUploadAre400)
{
    EXPECT_EQ(Upload(Form("a.mov", "x"), "Content-Type: text/plain").status, 400);
    EXPECT_EQ(client_.Request("POST", base_ + "/depotry/upload.html", {"Content-Type:"}, Form("a.mov", "x")).status,
              400);
    EXPECT_NE(LogText().find("Error during processing upload request"), std::string::npos);
    const RawExchange chunked = ExchangeRaw(port_,
                                            "POST /depotry/upload.html HTTP/1.1\r\nHost: x\r\n" + kMultipart +
                                                "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
                                            std::chrono::seconds(5));
    EXPECT_EQ(chunked.received.rfind("HTTP/1.1 400", 0), 0u) << chunked.received;
    EXPECT_TRUE(Imports().empty());
}

TEST_F(DepotryUploadTest, AClientWaitingToContinueIsToldToUnlessItIsRefused)
{
    const std::string form = Form("asked.mov", "asked");
    const std::string head = "POST /depotry/upload.html HTTP/1.1\r\nHost: x\r\n" + kMultipart +
                             "\r\nExpect: 100-continue\r\nConnection: close\r\nContent-Length: ";
    const int socket = ConnectAndSend(port_, head + std::to_string(form.size()) + "\r\n\r\n");
    ASSERT_GE(socket, 0);
    RawExchange exchange;
    const auto answered = [](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; };
    ReadUntil(socket, exchange, answered, std::chrono::seconds(30));
    EXPECT_EQ(exchange.received, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_EQ(::send(socket, form.data(), form.size(), MSG_NOSIGNAL), static_cast<ssize_t>(form.size()));
    ReadUntil(socket, exchange, [](const std::string&) { return false; }, std::chrono::seconds(30));
    ::close(socket);
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(exchange.received.find("HTTP/1.1 200 OK\r\n", 25), 25u) << exchange.received;
    EXPECT_NE(exchange.received.find("\r\n\r\n" + Result(MediaLibraryAsyncOp::kSuccess)), std::string::npos)
        << exchange.received;
    ASSERT_EQ(Imports().size(), 1u);
    EXPECT_EQ(Imports()[0].bytes, "asked");
    // A refusal is the only answer: the body is never asked for.
    const RawExchange refused = ExchangeRaw(port_, head + "4611686018427387904\r\n\r\n", std::chrono::seconds(30));
    EXPECT_EQ(refused.received.rfind("HTTP/1.1 413", 0), 0u) << refused.received;
    EXPECT_TRUE(refused.closed);
}

TEST_F(DepotryUploadTest, AnEmptyBodyIs400AndNothingElse)
{
    const ZelTest::HttpReply reply = Upload("");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, "");
    // The upload has ended once its files are gone; only then is the log read,
    // since reading restarts it.
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_NE(LogText().find("Exception during upload request handling: empty request body"), std::string::npos)
        << LogText();
    // The connection carries no second answer: the next request gets its own.
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
}

TEST_F(DepotryUploadTest, AFolderOrSlotOutsideTheRangesIs400BeforeTheImport)
{
    for (const auto& [folder, slot] : {std::pair{241, 1}, std::pair{256, 1}, std::pair{3, 0}, std::pair{3, 256}}) {
        EXPECT_EQ(Upload(Form("a.mov", "x", folder, slot)).status, 400) << folder << " " << slot;
    }
    EXPECT_TRUE(Imports().empty());
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DepotryUploadTest, ALengthThatCannotFitIs413WithNothingWritten)
{
    ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, 1024);
    const ZelTest::ScopedEnvironment small("TMPDIR", folder.c_str());
    // Body file and visual file: twice 600 KiB is more than the folder holds.
    const ZelTest::HttpReply refused = Upload(Form("big.mov", std::string(600 << 10, 'b')));
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.Header("connection"), "close");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(Imports().empty());
    // What was refused holds nothing back: a transfer that fits lands.
    EXPECT_EQ(Upload(Form("fits.mov", std::string(300 << 10, 'f'))).body, Result(MediaLibraryAsyncOp::kSuccess));
    ASSERT_EQ(Imports().size(), 1u);
    EXPECT_EQ(Imports()[0].bytes.size(), 300u << 10);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::is_empty(folder); }));
}

} // namespace

namespace {

TEST_F(DepotryUploadTest, StopWhileTheBodyArrivesLeavesNoFileOfTheUpload)
{
    const std::string form = Form("half.mov", std::string(1 << 20, 'h'));
    const std::string head = "POST /depotry/upload.html HTTP/1.1\r\nHost: x\r\n" + kMultipart +
                             "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n";
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string half = head + form.substr(0, form.size() / 2);
    ASSERT_EQ(::send(socket, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    // The body file exists once the upload has begun to save it.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return !fs::is_empty(temp_.path()); }, std::chrono::seconds(60)));
    server_->Stop();
    ::close(socket);
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_TRUE(Imports().empty());
}

TEST_F(DepotryUploadTest, StopWhileTheImportRunsLeavesNoFileOnceTheLibraryAnswers)
{
    // The import is held: the bridge answers it when it stops too.
    hold_until_ = 2;
    ZelTest::HttpReply reply;
    std::thread client([&] {
        ZelTest::HttpClient http;
        reply = http.Request("POST", base_ + "/depotry/upload.html", {kMultipart}, Form("held.mov", "held"));
    });
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return Imports().size() == 1; }, std::chrono::seconds(60)));
    server_->Stop();
    {
        std::lock_guard lock(mutex_);
        for (auto& waiting : held_) {
            waiting.set_exception(std::make_exception_ptr(std::runtime_error("Shutting down")));
        }
        held_.clear();
    }
    client.join();
    EXPECT_TRUE(reply.status == 0 || reply.body == Result(MediaLibraryAsyncOp::kFailureWithText, "Shutting down"))
        << reply.status << " " << reply.body;
    EXPECT_TRUE(TempIsEmpty());
}

} // namespace
