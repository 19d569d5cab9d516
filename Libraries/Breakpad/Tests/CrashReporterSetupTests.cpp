/*
 * Checks the text and settings side of crash reporting without starting a handler. Options and a
 * cache environment go into PlanCrashReporter, the plan goes through BuildHandlerArguments, and
 * ParseHandlerArguments has to recover the same settings. Further tests pin the exact format of
 * the report trailer, the dump request encoding and the UTF-8 conversion. The environment is
 * passed in as a value, so results don't depend on the machine's own variables.
 */
#include <gtest/gtest.h>

#include "Breakpad/CrashReport.h"
#include "Breakpad/CrashReporterSetup.h"
#include "Breakpad/HandlerCommandLine.h"
#include "Breakpad/WideText.h"

using namespace Zel::Crash;

namespace {

// Leaves logFile empty, so the database lands in the cache folder unless a test sets one. Uploads
// stay compressed and rate limited by default, which yields no handler switches.
CrashReporterOptions baseOptions()
{
    CrashReporterOptions options;
    options.handlerPath = "/opt/zel/bin/crashpad_handler";
    options.product = "Pravion";
    options.id = "seat-7";
    options.revision = "r1234";
    options.date = "2024-05-01 10:00";
    return options;
}

// Both locations are absolute, so the first one, the XDG folder, is the one used.
const CacheEnvironment kEnvironment{"/xdg/cache", "/home/u"};

} // namespace

// One row of the table below. The name becomes part of the test's name, where GoogleTest accepts
// only letters, digits and underscores.
struct DatabaseCase {
    const char* name;
    std::string logFile;
    std::string product;
    CacheEnvironment environment;
    std::string expected; // empty: no crash reporter
};

class DatabaseLocation : public ::testing::TestWithParam<DatabaseCase> {};

TEST_P(DatabaseLocation, FollowsLogFileThenCacheFolder)
{
    const DatabaseCase& c = GetParam();
    CrashReporterOptions options = baseOptions();
    options.logFile = c.logFile;
    options.product = c.product;
    const CrashReporterPlan plan = PlanCrashReporter(options, c.environment);
    EXPECT_EQ(plan.database.string(), c.expected);
    if (c.expected.empty()) {
        EXPECT_TRUE(plan.handlerSwitches.empty());
    }
}

// A log file puts the database beside it, even with an empty environment. Without one, the path is
// cache folder, product, "crashlogs"; an empty product drops its level, giving
// "/xdg/cache/crashlogs". A product that is more than a plain folder name, such as "a/b" or "..",
// gives no database at all instead of a path outside the intended folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseLocation,
    ::testing::Values(
        DatabaseCase{"BesideLogFile", "/var/logs/Pravion/log.txt", "Pravion", kEnvironment, "/var/logs/Pravion/crashlogs"},
        DatabaseCase{"LogFileWinsOverCache", "/l/log.txt", "Pravion", {"", ""}, "/l/crashlogs"},
        DatabaseCase{"XdgCacheHome", "", "Pravion", kEnvironment, "/xdg/cache/Pravion/crashlogs"},
        DatabaseCase{"HomeCacheWhenXdgUnset", "", "Pravion", {"", "/home/u"}, "/home/u/.cache/Pravion/crashlogs"},
        DatabaseCase{"RelativeXdgIgnored", "", "Pravion", {"cache", "/home/u"}, "/home/u/.cache/Pravion/crashlogs"},
        DatabaseCase{"NoCacheFolder", "", "Pravion", {"", ""}, ""},
        DatabaseCase{"RelativeHomeOnly", "", "Pravion", {"", "home"}, ""},
        DatabaseCase{"ProductCannotClimbOut", "", "../x", kEnvironment, ""},
        DatabaseCase{"ProductCannotNest", "", "a/b", kEnvironment, ""},
        DatabaseCase{"ProductDotDot", "", "..", kEnvironment, ""},
        DatabaseCase{"EmptyProduct", "", "", kEnvironment, "/xdg/cache/crashlogs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrashReporterPlan, AnnotationsFromOptions)
{
    CrashReporterOptions options = baseOptions();
    options.logFile = "/l/log.txt";
    options.preferencesFile = "/p/prefs.xml";
    options.settingsFile = "/s/settings.xml";
    const CrashReporterPlan plan = PlanCrashReporter(options, kEnvironment);
    // The product appears under both "prod" and "product". The whole map is compared, so an
    // additional annotation fails the test as well as a missing one.
    const Annotations expected{{"date", "2024-05-01 10:00"}, {"id", "seat-7"},
                               {"logfile", "/l/log.txt"},    {"preferencesfile", "/p/prefs.xml"},
                               {"prod", "Pravion"},          {"product", "Pravion"},
                               {"revision", "r1234"},        {"settingsfile", "/s/settings.xml"}};
    EXPECT_EQ(plan.annotations, expected);
}

TEST(CrashReporterPlan, FilesNotGivenAreNotAnnotated)
{
    const CrashReporterPlan plan = PlanCrashReporter(baseOptions(), kEnvironment);
    EXPECT_EQ(plan.annotations.count("logfile"), 0u);
    EXPECT_EQ(plan.annotations.count("preferencesfile"), 0u);
    EXPECT_EQ(plan.annotations.count("settingsfile"), 0u);
}

TEST(CrashReporterPlan, ExtraAnnotationsReplaceOnlyTheirKey)
{
    CrashReporterOptions options = baseOptions();
    // Three of the five keys are invalid: one is empty, one contains "=", one contains a newline.
    // The other two show replacing an existing key and adding a new one.
    options.extraAnnotations = {{"product", "Other"}, {"gpu", "llvmpipe"}, {"", "x"}, {"a=b", "y"}, {"bad\nkey", "z"}};
    const CrashReporterPlan plan = PlanCrashReporter(options, kEnvironment);
    EXPECT_EQ(plan.annotations.at("product"), "Other");
    // "prod" keeps the original product although "product" was replaced; the two keys are
    // independent.
    EXPECT_EQ(plan.annotations.at("prod"), "Pravion");
    EXPECT_EQ(plan.annotations.at("gpu"), "llvmpipe");
    EXPECT_EQ(plan.annotations.count(""), 0u);
    EXPECT_EQ(plan.annotations.count("a=b"), 0u);
    // The rejected keys are reported in the order of the extra annotations map, which sorts the
    // empty key first.
    EXPECT_EQ(plan.rejectedAnnotationKeys, (std::vector<std::string>{"", "a=b", "bad\nkey"}));
}

// The flags are positive while the switches are negative: a switch is expected where its flag is
// false.
struct SwitchCase {
    bool compressedUpload;
    bool rateLimit;
    std::vector<std::string> expected;
};

TEST(CrashReporterPlan, SwitchesInOrder)
{
    const SwitchCase cases[] = {
        {true, true, {}},
        {false, true, {"--no-upload-gzip"}},
        {true, false, {"--no-rate-limit"}},
        {false, false, {"--no-upload-gzip", "--no-rate-limit"}},
    };
    for (const SwitchCase& c : cases) {
        CrashReporterOptions options = baseOptions();
        options.compressedUpload = c.compressedUpload;
        options.rateLimit = c.rateLimit;
        // The streamed flags identify the failing row, since all rows run inside one test.
        EXPECT_EQ(PlanCrashReporter(options, kEnvironment).handlerSwitches, c.expected)
            << "compressed " << c.compressedUpload << " rate limit " << c.rateLimit;
    }
}

TEST(HandlerCommandLine, BuildsArgumentVector)
{
    CrashReporterOptions options = baseOptions();
    options.logFile = "/l/log.txt";
    options.compressedUpload = false;
    options.rateLimit = false;
    const CrashReporterPlan plan = PlanCrashReporter(options, kEnvironment);
    // Order matters in this comparison: handler path, database, URL, annotations sorted by key,
    // then switches. No client descriptor is expected, because it is added for each start.
    const std::vector<std::string> expected{
        "/opt/zel/bin/crashpad_handler",
        "--database=/l/crashlogs",
        "--url=",
        "--annotation=date=2024-05-01 10:00",
        "--annotation=id=seat-7",
        "--annotation=logfile=/l/log.txt",
        "--annotation=prod=Pravion",
        "--annotation=product=Pravion",
        "--annotation=revision=r1234",
        "--no-upload-gzip",
        "--no-rate-limit",
    };
    EXPECT_EQ(BuildHandlerArguments(options.handlerPath, plan, ""), expected);
}

TEST(HandlerCommandLine, ParsesWhatItBuilds)
{
    CrashReporterOptions options = baseOptions();
    options.logFile = "/l/log.txt";
    options.rateLimit = false;
    // The value holds "=" and a space. It survives because parsing splits at the first "=" and
    // each argument is a separate vector element that no shell splits.
    options.extraAnnotations = {{"note", "a=b c"}};
    const CrashReporterPlan plan = PlanCrashReporter(options, kEnvironment);
    std::vector<std::string> arguments = BuildHandlerArguments(options.handlerPath, plan, "https://example.invalid");
    // Without this argument the parse below would fail with "no client descriptor given".
    arguments.push_back(ClientFdArgument(3));

    HandlerSettings settings;
    std::string error;
    // Skips the handler path, which the parser would refuse as an unknown argument.
    ASSERT_TRUE(ParseHandlerArguments({arguments.begin() + 1, arguments.end()}, settings, error)) << error;
    EXPECT_EQ(settings.database, "/l/crashlogs");
    EXPECT_EQ(settings.url, "https://example.invalid");
    EXPECT_EQ(settings.annotations, plan.annotations);
    EXPECT_TRUE(settings.uploadGzip);
    EXPECT_FALSE(settings.rateLimit);
    EXPECT_EQ(settings.clientFd, 3);
}

TEST(HandlerCommandLine, RejectsBadArguments)
{
    // Apart from the rows on missing or empty items, each row spoils one argument. "-1" is a
    // well-formed number refused for being negative, "3x" has trailing text, and "--annotation==v"
    // has an empty key. An unknown switch is an error, not something to ignore.
    const std::vector<std::vector<std::string>> cases = {
        {"--client-fd=3"},                                         // no database
        {"--database=/d"},                                         // no client socket
        {"--database=/d", "--client-fd=-1"},
        {"--database=/d", "--client-fd=3x"},
        {"--database=/d", "--client-fd="},
        {"--database=/d", "--client-fd=3", "--annotation=novalue"},
        {"--database=/d", "--client-fd=3", "--annotation==v"},
        {"--database=/d", "--client-fd=3", "--upload"},
        {"--database=", "--client-fd=3"},
    };
    for (const auto& arguments : cases) {
        HandlerSettings settings;
        std::string error;
        EXPECT_FALSE(ParseHandlerArguments(arguments, settings, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(CrashReport, TrailerListsAnnotationsAndAttachments)
{
    // The note contains a real newline and a backslash. Both must come out escaped, so that one
    // annotation stays on one line. Of these four, the two keys that name files are listed again
    // as attachments.
    const Annotations annotations{{"logfile", "/l/log.txt"}, {"prod", "P"}, {"settingsfile", "/s/x.xml"},
                                  {"note", "two\nlines\\"}};
    EXPECT_EQ(RenderReportTrailer(annotations),
              "annotations:\n"
              "logfile=/l/log.txt\n"
              "note=two\\nlines\\\\\n"
              "prod=P\n"
              "settingsfile=/s/x.xml\n"
              "attachments:\n"
              "logfile=/l/log.txt\n"
              "settingsfile=/s/x.xml\n");
}

TEST(CrashReport, DumpRequestRoundTrip)
{
    // The second frame does not come back unchanged: its newline returns as a backslash followed
    // by "n". Frames are separated by newlines, so a raw one would split this frame in two.
    const DumpRequest request{4242, {"./app(main+0x10) [0x1]", "frame\nwith newline"}};
    const auto decoded = DecodeDumpRequest(EncodeDumpRequest(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pid, 4242);
    EXPECT_EQ(decoded->backtrace, (std::vector<std::string>{"./app(main+0x10) [0x1]", "frame\\nwith newline"}));
}

TEST(CrashReport, RejectsMalformedRequests)
{
    // Covers an empty message, a missing, empty, zero or non-numeric pid, a wrong first line, and
    // a last line without its newline. The final message exceeds the size limit, because its
    // filler alone already has kMaxDumpRequestBytes characters.
    const std::string cases[] = {"", "dump\n", "dump\npid=\n", "dump\npid=0\n", "dump\npid=12x\n",
                                 "crash\npid=1\n", "dump\npid=1\nframe without end",
                                 "dump\npid=1\n" + std::string(kMaxDumpRequestBytes, 'x') + "\n"};
    for (const std::string& message : cases) {
        // Prints at most 40 characters, which keeps a failure on the oversized message readable.
        EXPECT_FALSE(DecodeDumpRequest(message)) << message.substr(0, 40);
    }
}

TEST(WideText, ConvertsToUtf8)
{
    EXPECT_EQ(WideToUtf8(L"Pravion"), "Pravion");
    // Covers the longer encodings: U+00E9 takes two bytes, U+20AC three and U+1F3A5 four.
    EXPECT_EQ(WideToUtf8(L"Caf\u00e9 \u20ac \U0001F3A5"), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5");
    const std::wstring invalid{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(WideToUtf8(invalid), "\xEF\xBF\xBD\xEF\xBF\xBD");
}
