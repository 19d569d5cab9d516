/*
 * Checks how the preferences singleton loads, corrects, saves and publishes its settings, using a
 * real file in a test folder and an in-memory registry. Round-trip tests change a record, save it,
 * delete the singleton and load the file into a new one, so the compared values have passed
 * through the file. Other tests write the file themselves and look at the corrected record, the
 * log and the copies kept aside. The rest follow settings out to the engine, observers, projector
 * grid, Art-Net service and a second thread. Singleton and registry are process-wide, so the
 * fixture replaces both around each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ArtNet/ZelArtNetService.h"
#include "File/ZelFileName.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "Model/Preferences.h"
#include "Model/ProjectorGridStore.h"
#include "ModelServicesFixture.h"
#include "System/NetworkInterfaces.h"
#include "System/RegistryService.h"
#include "System/WideText.h"
#include "ZelTest/Unprivileged.h"
#include "ZelTest/WaitUntil.h"

namespace {

using Record = PreferencesSettingsRecord;
using Address = Record::LayerAddress;

// Keeps values in a public map, so a test can read what Preferences stored without going through
// GetString.
class FakeRegistry : public RegistryService {
public:
    bool SetString(std::wstring_view key, std::wstring_view value) override
    {
        values[std::wstring(key)] = value;
        return true;
    }
    bool GetString(std::wstring_view key, std::wstring& out, std::wstring_view) override
    {
        // A key that was not set returns false and leaves the caller's output string untouched;
        // the default passed as third argument is ignored.
        auto found = values.find(std::wstring(key));
        if (found == values.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
    // Deleting stores a single space instead of erasing the entry, so GetString still returns true
    // for a deleted key, with L" " as its value.
    bool DeleteKey(std::wstring_view key) override { return SetString(key, L" "); }

    std::map<std::wstring, std::wstring> values;
};

// Logs the grid size of each call, so a test can check both the numbers and how often Preferences
// asked.
class FakeGridStore : public ProjectorGridStore {
public:
    void LoadProjectorGrid(int32_t columns, int32_t rows) override { loaded.emplace_back(columns, rows); }
    bool SaveProjectorGrid(int32_t columns, int32_t rows) override
    {
        // The call is recorded before the result is chosen, so a save that is told to fail still
        // appears in the list.
        saved.emplace_back(columns, rows);
        return saveSucceeds;
    }

    std::vector<std::pair<int32_t, int32_t>> loaded;
    std::vector<std::pair<int32_t, int32_t>> saved;
    // Set to false to make the next saves report failure.
    bool saveSucceeds = true;
};

// Collects the kind of each notification in order of arrival, repeats included, so comparing the
// vector checks order and count together.
class KindRecorder : public Observer {
public:
    std::vector<int32_t> kinds;

protected:
    void Update(Observable*, ObservableData* data) override
    {
        // The cast is unchecked, so this observer may be attached only to a notifier that sends
        // PreferencesNotifier::Data.
        kinds.push_back(static_cast<PreferencesNotifier::Data*>(data)->GetKind());
    }
};

class PreferencesTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first and the registry second, because the singleton has to be
        // built after both. The delete drops an object left from before, and the next Instance()
        // call then creates one that finds this test's services.
        ModelServicesTest::SetUp();
        registry_ = std::make_shared<FakeRegistry>();
        RegistryService::Install(registry_);
        delete Preferences::Instance(); // built afresh with the services above
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the singleton goes while the registry and the base fixture's
        // services are still installed, so its destructor cannot meet services that are already
        // gone.
        delete Preferences::Instance();
        RegistryService::Release();
        ModelServicesTest::TearDown();
    }

    static Preferences& Prefs() { return *Preferences::Instance(); }

    // A new singleton reading the file, as at the next start.
    static Preferences& Restart()
    {
        // References taken from Prefs() before this call dangle afterwards; tests therefore copy
        // the record by value and call Prefs() again. Unsaved changes are lost here, which is what
        // makes a comparison after Restart() a test of the file.
        delete Preferences::Instance();
        Preferences::Instance()->Load();
        return Prefs();
    }

    std::filesystem::path File() const { return prefs_ / "Zelkor Pravion_preferences.xml"; }

    // A file in the older UTF-8 form with one DATA element.
    void WriteData(const std::string& attributes)
    {
        // The attributes go into the element as they are, so the caller must pass text that is
        // already valid XML. Attributes left out are how a test asks for default values.
        ASSERT_TRUE(ZelTest::WriteFileBytes(File(), "<Xev_Preferences><DATA " + attributes + " /></Xev_Preferences>"));
    }

    // The saved file's text (UTF-16 after its mark).
    std::wstring SavedText() const
    {
        const std::string bytes = ZelTest::ReadFileBytes(File());
        std::wstring text;
        // Starts at 2 to pass over the byte order mark and joins pairs with the low byte first: 3C
        // 00 gives 0x003C, '<'. The casts to unsigned char stop a byte such as E9 from being
        // sign-extended. Each 16-bit unit becomes one character, so a character outside the 16-bit
        // range appears as two.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return text;
    }

    // What a saved record with valid, distinct layer addresses reads back as:
    // the Strandel file is rebuilt from the library folder and NUMBEROFLAYERS
    // counts the addresses.
    static Record AsReloaded(Record record)
    {
        // The saved path is not what comes back: with root "/lib" the expected value is
        // "/lib/Strandel/mapping.stlm", whatever the record held before. Use this only for
        // addresses without duplicates or invalid channels, since those are dropped on load and
        // the count would differ.
        record.strandelOutputFile = record.libraryRootFolder + L"/Strandel/mapping.stlm";
        record.numberOfLayers = static_cast<int32_t>(record.layerAddresses.size());
        return record;
    }

    // Shared with RegistryService, so the tests look at the same map that Preferences writes to.
    std::shared_ptr<FakeRegistry> registry_;
};

// Pins the defaults first and then the exact form of the file they produce, because the later
// tests build on both.
TEST_F(PreferencesTest, DefaultsRoundTripThroughAUtf16File)
{
    const Record defaults = Prefs().GetSettings();
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.masterStartChannel, 498);
    EXPECT_EQ(defaults.layerAddresses, (std::vector<Address>{{0, 1}}));
    // One layer at universe 0, channel 1, counted as the console drives it.
    EXPECT_EQ(defaults.numberOfLayers, 1);
    EXPECT_EQ(defaults.artNetIpAddress, L"ALL");
    EXPECT_EQ(defaults.layersFixture, L"Layer Full 1.1");

    ASSERT_TRUE(Prefs().Save());
    const std::string bytes = ZelTest::ReadFileBytes(File());
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the little-endian UTF-16 mark; SavedText relies on it being there and skips it
    // unseen.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::wstring text = SavedText();
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(text.rfind(L"<Xev_Preferences>", 0), 0u) << "no XML declaration";
    EXPECT_LT(text.find(L"<INACTIVEMIDIDEVICES"), text.find(L"<DATA "));
    // The temporary name used while writing must be gone once Save has returned true.
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".saving"));

    // The default address (0, 1) is valid, so NUMBEROFLAYERS reads back as 1 too.
    const Record reloaded = Restart().GetSettings();
    EXPECT_EQ(reloaded, AsReloaded(defaults));
    EXPECT_EQ(reloaded.numberOfLayers, 1);
}

// Gives many members values unlike the defaults, so a member that is not written or not read shows
// up as a difference in the whole-record comparison.
TEST_F(PreferencesTest, ChangedSettingsRoundTrip)
{
    Record record = Prefs().GetSettings();
    record.applicationMode = 1;
    // The last character lies above U+FFFF and needs two 16-bit units in the file, so this also
    // checks that the pair is joined again on reading.
    record.selectedMonitor = L"HDMI-1 \u00e9cran \U0001F3A5";
    record.width = 1920;
    record.height = 1200;
    record.bestResWidth = 1280;
    record.bestResHeight = 720;
    record.exclusiveMode = false;
    record.autoFullScreen = true;
    record.dmxInterface = L"ArtNet";
    record.layerAddresses = {{0, 1}, {3, 101}, {1, 498}};
    record.numberOfLayers = 3;
    // Quotes, angle brackets and the ampersand have to be escaped in the XML and restored on load.
    record.inactiveMidiDevices = {L"nanoKONTROL2", L"APC \"40\" <mk2> & co"};
    record.masterActive = true;
    record.subnet = 15;
    record.libraryRootFolder = L"/srv/show library";
    record.masterPreviewLatency = 0.25f;
    record.strandelMergerIntensity = 42;
    record.displayOutputMode = 1;
    // 12288 and 1 are the largest and smallest sizes accepted on load, so neither is replaced.
    record.videoMappingResolutionX = 12288;
    record.videoMappingResolutionY = 1;
    record.videoMappingGpuAdapterPreference = 2;
    record.enableCrashReportUpload = false;
    record.fadeOutOnPatchChange = true;
    Prefs().SetSettings(record);
    ASSERT_TRUE(Prefs().Save());

    const Record reloaded = Restart().GetSettings();
    EXPECT_EQ(reloaded, AsReloaded(record));
    EXPECT_EQ(reloaded.layerAddresses, record.layerAddresses);
    // The root folder is also kept in the registry. Reading with [] gives an empty string for an
    // unset key, so a value that was never stored fails the comparison instead of crashing.
    EXPECT_EQ(registry_->values[L"LIBRARYROOTFOLDER"], L"/srv/show library");
}

// A root and an output file named with bytes outside UTF-8: the file shows
// each as U+FFFD and keeps the exact bytes beside it, "%" escaped too.
TEST_F(PreferencesTest, FolderAndFileNamesOfAnyBytesRoundTrip)
{
    Record record = Prefs().GetSettings();
    // C3 A9 is a valid "é", while E9 followed by FF is not UTF-8. The literal is split after \xA9
    // because a hexadecimal escape takes in all hex digits that follow, and the "e" of "es" would
    // become part of it.
    record.libraryRootFolder = Zel::WideFileName("/srv/100% donn\xC3\xA9" "es \xE9\xFF");
    record.plinthraOutputFile = Zel::WideFileName("/srv/sortie-\xE9.ter");
    Prefs().SetSettings(record);
    ASSERT_TRUE(Prefs().Save());

    const std::wstring text = SavedText();
    EXPECT_NE(text.find(L"LIBRARYROOTFOLDER=\"/srv/100% donn\u00e9es \uFFFD\uFFFD\""), std::wstring::npos) << text;
    // Only what needs it is escaped: "%" becomes %25 so that it cannot be mistaken for an escape
    // on reading, the two stray bytes become %E9%FF, and the valid "é" stays a plain character.
    EXPECT_NE(text.find(L"LIBRARYROOTFOLDER_BYTES=\"/srv/100%25 donn\u00e9es %E9%FF\""), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"PLINTHRAOUTPUTFILE_BYTES=\"/srv/sortie-%E9.ter\""), std::wstring::npos) << text;
    const Record reloaded = Restart().GetSettings();
    EXPECT_EQ(reloaded, AsReloaded(record));
    // Compares bytes as well as wide text, since the bytes are what the file system needs to find
    // the folder again.
    EXPECT_EQ(Zel::FileNameBytes(reloaded.libraryRootFolder), "/srv/100% donn\xC3\xA9" "es \xE9\xFF");

    // Names of valid UTF-8 need no bytes.
    record.libraryRootFolder = L"/srv/donn\u00e9es";
    Prefs().SetSettings(record);
    ASSERT_TRUE(Prefs().Save());
    // The extra attribute must disappear again; if it stayed, the old bytes would sit beside a
    // root they no longer describe.
    EXPECT_EQ(SavedText().find(L"LIBRARYROOTFOLDER_BYTES"), std::wstring::npos) << SavedText();
}

// Fixes the attribute order for readers that depend on it. Two addresses (2,5) and (4,9) must give
// the first channel without a number, then the numbered counts, the total, and then each universe
// with its channel.
TEST_F(PreferencesTest, LayerAddressesAreWrittenAroundNumberOfLayers)
{
    Record record = Prefs().GetSettings();
    record.layerAddresses = {{2, 5}, {4, 9}};
    record.numberOfLayers = 2;
    Prefs().SetSettings(record);
    ASSERT_TRUE(Prefs().Save());
    const std::wstring text = SavedText();
    const std::vector<std::wstring> order = {
        L"MASTERFIXTURE=",         L"LAYERSSTARTCHANNEL=\"5\"", L"NUMBEROFLAYERS_0=\"2\"",
        L"NUMBEROFLAYERS_1=\"0\"", L"NUMBEROFLAYERS=\"2\"",     L"LAYERSUNIVERSE_0=\"2\"",
        L"LAYERSSTARTCHANNEL_0=\"5\"", L"LAYERSUNIVERSE_1=\"4\"", L"LAYERSSTARTCHANNEL_1=\"9\"",
        L"MASTERUNIVERSE="};
    std::size_t last = 0;
    for (const std::wstring& part : order) {
        // Each search starts where the previous part was found, so a part that exists only earlier
        // in the text is not found and the test fails. The "=" in the parts keeps NUMBEROFLAYERS
        // from matching NUMBEROFLAYERS_0.
        const std::size_t at = text.find(part, last);
        // The message is narrowed character by character, which loses nothing because the parts
        // are plain ASCII.
        ASSERT_NE(at, std::wstring::npos) << std::string(part.begin(), part.end());
        last = at;
    }

    // Without addresses there is no first channel to write, so the numbered attributes and the
    // unnumbered channel are all left out and only a total of 0 remains.
    record.layerAddresses.clear();
    record.numberOfLayers = 0;
    Prefs().SetSettings(record);
    ASSERT_TRUE(Prefs().Save());
    const std::wstring empty = SavedText();
    EXPECT_EQ(empty.find(L"LAYERSSTARTCHANNEL"), std::wstring::npos);
    EXPECT_EQ(empty.find(L"NUMBEROFLAYERS_"), std::wstring::npos);
    EXPECT_NE(empty.find(L"NUMBEROFLAYERS=\"0\""), std::wstring::npos);
}

TEST_F(PreferencesTest, OldFileOfAnEarlierVersionStillLoads)
{
    // The copy throws if the target already exists, so it must come before anything in this test
    // saves preferences. Restart then reads the copied file as a fresh start would.
    std::filesystem::copy_file(DataFile("Preferences/old-format-utf16.xml"), File());
    const Record record = Restart().GetSettings();

    EXPECT_EQ(record.width, 1024); // "0x400"
    EXPECT_EQ(record.height, 384); // "0600", octal
    EXPECT_EQ(record.selectedMonitor, L"DP-1");
    EXPECT_FALSE(record.exclusiveMode);
    EXPECT_TRUE(record.autoMaximize); // absent: default
    EXPECT_EQ(record.inactiveMidiDevices, (std::vector<std::wstring>{L"nanoKONTROL2", L"Caf\u00e9 Keys"}));
    // (0,1) twice and (2,600) out of range leave two addresses.
    EXPECT_EQ(record.layerAddresses, (std::vector<Address>{{0, 1}, {1, 41}}));
    EXPECT_EQ(record.numberOfLayers, 2);
    EXPECT_EQ(record.subnet, 2);
    EXPECT_FLOAT_EQ(record.masterPreviewLatency, 0.25f);
    EXPECT_EQ(record.artNetNodeName, L"Zelkor Pravion 5.2.0 stage-left");
    EXPECT_EQ(record.strandelMergerIntensity, 100);
    EXPECT_EQ(record.layerPreviewPreferredArrangement, 0);
    EXPECT_EQ(record.strandelOutputFile, L"/Users/show/Pravion Library/Strandel/mapping.stlm");
    EXPECT_EQ(record.videoMappingResolutionX, 3840);
    EXPECT_TRUE(record.fadeOutOnPatchChange);
    // Loading alone, without a save, also puts the root folder into the registry.
    EXPECT_EQ(registry_->values[L"LIBRARYROOTFOLDER"], L"/Users/show/Pravion Library");

    const std::string log = LogText();
    EXPECT_NE(log.find("could not find data node"), std::string::npos);
    EXPECT_NE(log.find("Invalid Strandel merger intensity value read from preferences"), std::string::npos);
}

// One row of the table below: attributes for the DATA element and what must come out of them.
struct DataCase {
    const char* what;
    const char* attributes;
    // Receives the settings of a new singleton that has loaded the file, so defaults for absent
    // attributes are already filled in.
    std::function<void(const Record&)> check;
    const char* message; // expected in the log, or null
};

// Adds only the parameter interface, because testing::TestWithParam would bring in a second
// testing::Test base beside the one PreferencesTest already has.
class PreferencesDataTest : public PreferencesTest, public testing::WithParamInterface<DataCase> {};

TEST_P(PreferencesDataTest, ReadsValuesAndReplacesInvalidOnes)
{
    const DataCase& c = GetParam();
    WriteData(c.attributes);
    // The load has to come before the log is read, as it is the load that writes the message.
    GetParam().check(Restart().GetSettings());
    if (c.message != nullptr) {
        const std::string log = LogText();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

// A row names only the attributes it tests. The others keep their defaults, which is why messages
// show numbers that are not in the row, such as y:600 beside a mapping width of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesDataTest,
    testing::Values(
        DataCase{"hexadecimal and octal", R"(WIDTH="0x400" HEIGHT="0600")",
                 [](const Record& r) {
                     // 0x400 is 4 x 256 = 1024, and the leading zero makes 0600 octal: 6 x 64 =
                     // 384.
                     EXPECT_EQ(r.width, 1024);
                     EXPECT_EQ(r.height, 384);
                 },
                 nullptr},
        DataCase{"mapping resolution 0", R"(VIDEOMAPPINGRESOLUTIONX="0")",
                 [](const Record& r) {
                     // One bad side replaces both: 0 x 600 becomes 1920 x 1080, not 1920 x 600.
                     // The output size is checked separately and stays at 800.
                     EXPECT_EQ(r.videoMappingResolutionX, 1920);
                     EXPECT_EQ(r.videoMappingResolutionY, 1080);
                     EXPECT_EQ(r.width, 800);
                 },
                 "Invalid mirovane resolution in preferences(x:0, y:600). Reseting to FullHD..."},
        DataCase{"mapping resolution too large", R"(VIDEOMAPPINGRESOLUTIONY="12289")",
                 [](const Record& r) { EXPECT_EQ(r.videoMappingResolutionX, 1920); },
                 "Invalid mirovane resolution in preferences(x:800, y:12289)"},
        DataCase{"output too wide", R"(WIDTH="13000")",
                 [](const Record& r) {
                     // 13000 is above the limit of 12288, so the output size is replaced as a
                     // pair, while the mapping size keeps its own default of 800.
                     EXPECT_EQ(r.width, 1920);
                     EXPECT_EQ(r.height, 1080);
                     EXPECT_EQ(r.videoMappingResolutionX, 800);
                 },
                 "Invalid resolution in preferences(x:13000, y:600). Reseting to FullHD..."},
        DataCase{"largest sizes stay", R"(WIDTH="12288" HEIGHT="1" VIDEOMAPPINGRESOLUTIONX="1")",
                 [](const Record& r) {
                     // Both limits belong to the accepted range: 12288 and 1 are kept and nothing
                     // is replaced.
                     EXPECT_EQ(r.width, 12288);
                     EXPECT_EQ(r.height, 1);
                     EXPECT_EQ(r.videoMappingResolutionX, 1);
                 },
                 nullptr},
        DataCase{"sparse layer universe", R"(LAYERSUNIVERSE_3="1")",
                 [](const Record& r) {
                     // A universe numbered 3 with no 0, 1 or 2 before it adds no address, so the
                     // single default address remains.
                     EXPECT_EQ(r.layerAddresses, (std::vector<Address>{{0, 1}}));
                     EXPECT_EQ(r.numberOfLayers, 1);
                 },
                 nullptr},
        DataCase{"duplicate addresses", R"(NUMBEROFLAYERS="12" LAYERSUNIVERSE_0="1" LAYERSSTARTCHANNEL_0="1" LAYERSUNIVERSE_1="1" LAYERSSTARTCHANNEL_1="1")",
                 [](const Record& r) {
                     // The two equal addresses (1,1) collapse into one, and the count is taken
                     // from the list, so the 12 in the file has no effect.
                     EXPECT_EQ(r.layerAddresses, (std::vector<Address>{{1, 1}}));
                     EXPECT_EQ(r.numberOfLayers, 1);
                 },
                 nullptr},
        DataCase{"first start channel", R"(LAYERSSTARTCHANNEL="7" LAYERSUNIVERSE_36="5" LAYERSUNIVERSE_01="5")",
                 [](const Record& r) { EXPECT_EQ(r.layerAddresses, (std::vector<Address>{{0, 7}})); }, nullptr},
        DataCase{"negative merger intensity", R"(STRANDELMERGERINTENSITY="-5")",
                 [](const Record& r) { EXPECT_EQ(r.strandelMergerIntensity, 100); },
                 "Invalid Strandel merger intensity value read from preferences"},
        DataCase{"merger intensity 100 stays", R"(STRANDELMERGERINTENSITY="100")",
                 [](const Record& r) { EXPECT_EQ(r.strandelMergerIntensity, 100); }, nullptr},
        DataCase{"merger intensity 101", R"(STRANDELMERGERINTENSITY="101")",
                 [](const Record& r) { EXPECT_EQ(r.strandelMergerIntensity, 100); },
                 "Invalid Strandel merger intensity value read from preferences"},
        DataCase{"arrangement 12 stays", R"(LAYERPREVIEWPREFERREDARRANGEMENT="12")",
                 [](const Record& r) { EXPECT_EQ(r.layerPreviewPreferredArrangement, 12); }, nullptr},
        DataCase{"arrangement 13", R"(LAYERPREVIEWPREFERREDARRANGEMENT="13")",
                 [](const Record& r) { EXPECT_EQ(r.layerPreviewPreferredArrangement, 0); }, nullptr},
        DataCase{"negative arrangement", R"(LAYERPREVIEWPREFERREDARRANGEMENT="-1")",
                 [](const Record& r) { EXPECT_EQ(r.layerPreviewPreferredArrangement, 0); }, nullptr},
        DataCase{"booleans are integers", R"(EXCLUSIVEMODE="0x0" AUTOFULLSCREEN="2" AUTOMAXIMIZE="yes")",
                 [](const Record& r) {
                     // Values are read as numbers and anything but 0 is true: 0x0 is false and 2
                     // is true. "yes" holds no number and gives false, even though an absent
                     // AUTOMAXIMIZE would default to true.
                     EXPECT_FALSE(r.exclusiveMode);
                     EXPECT_TRUE(r.autoFullScreen);
                     EXPECT_FALSE(r.autoMaximize);
                 },
                 nullptr},
        DataCase{"Strandel file is rebuilt", R"(STRANDELOUTPUTFILE="/elsewhere.stlm" LIBRARYROOTFOLDER="/lib")",
                 [](const Record& r) { EXPECT_EQ(r.strandelOutputFile, L"/lib/Strandel/mapping.stlm"); }, nullptr},
        DataCase{"root bytes outside UTF-8",
                 "LIBRARYROOTFOLDER=\"/lib-\xEF\xBF\xBD\" LIBRARYROOTFOLDER_BYTES=\"/lib-%e9\"",
                 [](const Record& r) {
                     // EF BF BD is U+FFFD in UTF-8. The escaped form has the same visible text as
                     // the root, so its exact bytes are taken, with lower-case hex digits
                     // accepted. If the two texts differ, as in the "changed by hand" row, the
                     // plain root wins.
                     EXPECT_EQ(Zel::FileNameBytes(r.libraryRootFolder), "/lib-\xE9");
                     // The output file must be derived after the exact root has been restored,
                     // otherwise it would point into a folder that does not exist.
                     EXPECT_EQ(Zel::FileNameBytes(r.strandelOutputFile), "/lib-\xE9/Strandel/mapping.stlm");
                 },
                 nullptr},
        DataCase{"root bytes before the root", "LIBRARYROOTFOLDER_BYTES=\"/lib-%E9\" LIBRARYROOTFOLDER=\"/lib-\xEF\xBF\xBD\"",
                 [](const Record& r) { EXPECT_EQ(Zel::FileNameBytes(r.libraryRootFolder), "/lib-\xE9"); }, nullptr},
        DataCase{"root changed by hand since", R"(LIBRARYROOTFOLDER="/other" LIBRARYROOTFOLDER_BYTES="/lib-%E9")",
                 [](const Record& r) { EXPECT_EQ(r.libraryRootFolder, L"/other"); }, nullptr},
        DataCase{"root bytes cut short", "LIBRARYROOTFOLDER=\"/lib-\xEF\xBF\xBD\" LIBRARYROOTFOLDER_BYTES=\"/lib-%E\"",
                 [](const Record& r) { EXPECT_EQ(r.libraryRootFolder, L"/lib-\uFFFD"); }, nullptr},
        DataCase{"one-byte modes", R"(APPLICATIONMODE="257" DISPLAYOUTPUTMODE="1")",
                 [](const Record& r) {
                     // Only the low byte is kept: 257 is 256 + 1 and reads as 1.
                     EXPECT_EQ(r.applicationMode, 1);
                     EXPECT_EQ(r.displayOutputMode, 1);
                 },
                 nullptr}),
    [](const testing::TestParamInfo<DataCase>& info) {
        // Test names may hold only letters, digits and underscores, so "one-byte modes" becomes
        // one_byte_modes. Names must also stay unique after this replacement, so two descriptions
        // must not differ in punctuation alone. The cast is there because isalnum is undefined for
        // negative values.
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p) {
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

TEST_F(PreferencesTest, MissingOrRootlessFileLeavesTheDefaults)
{
    const Record defaults = Prefs().GetSettings();
    // No file exists yet at this point, so this load must change nothing.
    Prefs().Load();
    EXPECT_EQ(Prefs().GetSettings(), defaults);

    // Well-formed XML, but under another root element, so its WIDTH must not be taken over.
    const std::string rootless = R"(<Preferences><DATA WIDTH="1024" /></Preferences>)";
    ASSERT_TRUE(ZelTest::WriteFileBytes(File(), rootless));
    Prefs().Load();
    EXPECT_EQ(Prefs().GetSettings(), defaults);
    EXPECT_NE(LogText().find("Could not find preferences master node"), std::string::npos);
    // Not preferences, but someone's file: kept before a save replaces it.
    EXPECT_EQ(ZelTest::ReadFileBytes(File().string() + ".bad"), rootless);
}

TEST_F(PreferencesTest, BrokenFilesAreKeptAsideBeforeTheDefaultsAreSaved)
{
    ASSERT_TRUE(Prefs().Save());
    const std::string whole = ZelTest::ReadFileBytes(File());
    const Record defaults = Prefs().GetSettings();
    // First a saved file cut in half, then an element that never closes. Each round loads the
    // broken text, expects plain defaults and saves them, which replaces the broken file before
    // the next round.
    for (const std::string& bad : {whole.substr(0, whole.size() / 2), std::string("<Xev_Preferences><DATA")}) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(File(), bad));
        Prefs().Load();
        EXPECT_EQ(Prefs().GetSettings(), defaults);
        ASSERT_TRUE(Prefs().Save());
    }
    // Numbered, so the first copy was not overwritten by the second.
    EXPECT_EQ(ZelTest::ReadFileBytes(File().string() + ".bad"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(ZelTest::ReadFileBytes(File().string() + ".bad.1"), "<Xev_Preferences><DATA");
    // Saving unchanged defaults again has to give the same bytes as the first save.
    EXPECT_EQ(ZelTest::ReadFileBytes(File()), whole);
    const std::string log = LogText();
    EXPECT_NE(log.find("could not be read (cannot be parsed); kept as \"" + File().string() + ".bad\""),
              std::string::npos) << log;
}

TEST_F(PreferencesTest, ALatin1FileIsCopiedAsideOnceBeforeTheFirstSave)
{
    // "Scène" in Latin-1: the è is no UTF-8 and is lost on the way in.
    const std::string latin1 = "<Xev_Preferences><DATA ARTNETNODENAME=\"Sc\xE8ne\" WIDTH=\"1024\" /></Xev_Preferences>";
    ASSERT_TRUE(ZelTest::WriteFileBytes(File(), latin1));
    // Unlike a file that cannot be parsed, this one is loaded: only the one character is lost, so
    // width 1024 is used and the copy waits until a save would overwrite the original.
    Prefs().Load();
    EXPECT_EQ(Prefs().GetSettings().width, 1024) << "its values stay in use";
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".bad")) << "nothing is copied before a save";

    ASSERT_TRUE(Prefs().Save());
    EXPECT_EQ(ZelTest::ReadFileBytes(File().string() + ".bad"), latin1);
    // By now the file on disk is the program's own output, and the original is already in the
    // copy, so a second copy would hold nothing worth keeping.
    ASSERT_TRUE(Prefs().Save());
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".bad.1")) << "one copy, before the first save only";
    EXPECT_EQ(Restart().GetSettings().width, 1024);
    EXPECT_NE(LogText().find("cannot be written back unchanged"), std::string::npos);
}

TEST_F(PreferencesTest, EngineGetsTheAlternativeSizeOnlyWhenBothSidesAreSet)
{
    // The pointer is used across the restarts below, which replace only the Preferences object.
    GPUEnginePreferencesService* engine = GPUEnginePreferencesService::Instance();
    Record record = Prefs().GetSettings();
    record.width = 1024;
    record.height = 768;
    record.bestResWidth = 1280;
    // -1 means the side is not set. With 1280 x -1 the alternative size is incomplete, so the
    // engine gets 1024 x 768; once the height is 720 it gets 1280 x 720.
    record.bestResHeight = -1;
    Prefs().SetSettings(record);
    EXPECT_EQ(engine->GetMaxVisualSize().width, 1024);
    EXPECT_EQ(engine->GetMaxVisualSize().height, 768);

    record.bestResHeight = 720;
    Prefs().SetSettings(record);
    EXPECT_EQ(engine->GetMaxVisualSize().width, 1280);
    EXPECT_EQ(engine->GetMaxVisualSize().height, 720);

    // Loading has to inform the engine just as SetSettings does. The file gives no alternative
    // size, so width and height are used directly.
    WriteData(R"(WIDTH="640" HEIGHT="480" DISPLAYOUTPUTMODE="1")");
    Restart();
    EXPECT_EQ(engine->GetMaxVisualSize().width, 640);
    EXPECT_EQ(engine->GetMaxVisualSize().height, 480);
    EXPECT_FALSE(engine->IsNormalOutput());
    WriteData(R"(DISPLAYOUTPUTMODE="0")");
    Restart();
    EXPECT_TRUE(engine->IsNormalOutput());
}

TEST_F(PreferencesTest, ChangesNotifyTheirKindOnlyWhenTheyChangeSomething)
{
    KindRecorder recorder;
    // The notifier holds a pointer to a local object, so the recorder is removed again at the end,
    // before it goes out of scope.
    Prefs().GetNotifier().AddObserver(&recorder);

    // Hands back an identical record, a change that changes nothing.
    Prefs().SetSettings(Prefs().GetSettings());
    Prefs().SetVideoMappingResolution(0, 720);
    // A width of 0 is raised to 1, so the next call with (1, 720) repeats what is already stored.
    EXPECT_EQ(Prefs().GetVideoMappingResolution(), (std::pair<int32_t, int32_t>{1, 720}));
    Prefs().SetVideoMappingResolution(1, 720);
    Prefs().SetVideoMappingGpuAdapterPreference(1);
    Prefs().SetVideoMappingGpuAdapterPreference(1);
    Prefs().SetAutoStartCueList(true);
    Prefs().SetFadeOutOnPatchChange(true);

    // Seven setter calls leave three notifications. No kind occurs twice, so neither of the
    // repeated calls was reported again.
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_TRUE(Prefs().GetAutoStartCueList());
    EXPECT_TRUE(Prefs().GetFadeOutOnPatchChange());
    EXPECT_EQ(Prefs().GetVideoMappingGpuAdapterPreference(), 1);
    Prefs().GetNotifier().RemoveObserver(&recorder);
}

TEST_F(PreferencesTest, ProjectorGridFollowsLoadAndSave)
{
    FakeGridStore grid;
    // Preferences gets the address of a local object, so the store is taken out again at the end
    // of the test, before the object dies and TearDown deletes the singleton.
    Prefs().SetProjectorGridStore(&grid);
    WriteData(R"(SOFTEDGEX="3" SOFTEDGEY="2")");
    Prefs().Load();
    // SOFTEDGEX arrives as columns and SOFTEDGEY as rows.
    EXPECT_EQ(grid.loaded, (std::vector<std::pair<int32_t, int32_t>>{{3, 2}}));
    EXPECT_TRUE(Prefs().Save());
    grid.saveSucceeds = false;
    // A grid store that cannot save makes the whole Save report false, even though the settings
    // folder is writable.
    EXPECT_FALSE(Prefs().Save());
    EXPECT_EQ(grid.saved, (std::vector<std::pair<int32_t, int32_t>>{{3, 2}, {3, 2}}));
    Prefs().SetProjectorGridStore(nullptr);
}

TEST_F(PreferencesTest, FailedSaveReportsFalseAndKeepsThePreviousFile)
{
    ASSERT_TRUE(Prefs().Save());
    const std::string before = ZelTest::ReadFileBytes(File());
    Record record = Prefs().GetSettings();
    record.width = 1234;
    Prefs().SetSettings(record);

    // The folder may be entered and read, but not written; the file itself
    // could be overwritten in place, which must not happen.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    // Mode 0555 prevents creating or renaming files in the folder, while 0666 leaves the old file
    // itself open for writing. A Save that overwrote in place would therefore succeed and be
    // caught here.
    std::filesystem::permissions(prefs_, std::filesystem::perms(0555));
    std::filesystem::permissions(File(), std::filesystem::perms(0666));
    PauseLog();
    // Permission bits do not hold back the superuser, so the save has to run without those rights.
    // The result is 0 for a successful save and 1 for a failed one; an empty optional means the
    // rights could not be dropped.
    const std::optional<int> saved = ZelTest::RunUnprivileged([] { return Preferences::Instance()->Save() ? 0 : 1; });
    ResumeLog();
    // Restored before the skip below, which leaves the test at once, so that the folder can be
    // cleaned up in either case.
    std::filesystem::permissions(prefs_, std::filesystem::perms(0755));
    if (!saved) {
        GTEST_SKIP() << "cannot drop the superuser's rights to make the folder unwritable";
    }

    EXPECT_EQ(*saved, 1) << "Save must report the failure";
    EXPECT_EQ(ZelTest::ReadFileBytes(File()), before);
    // Exactly one entry means that the failed save left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefs_), std::filesystem::directory_iterator()), 1);
}

TEST_F(PreferencesTest, SaveIntoAMissingFolderFails)
{
    // Set before this test's first Prefs() call, so the object is built with the new folder.
    // Nobody creates that folder, and Save must not do so either.
    Path::SetAlias(L"prefs", (dir_.path() / "absent").wstring());
    EXPECT_FALSE(Prefs().Save());
    EXPECT_NE(LogText().find("Could not save the preferences to "), std::string::npos);
}

TEST_F(PreferencesTest, ReadersOnAnotherThreadNeverSeeATornRecord)
{
    // Every record written carries one number in many members; a reader
    // that sees two numbers in one record saw a half-replaced one.
    const auto make = [](int n) {
        // For n = 100 the monitor name is 100 % 97 + 1 = 4 letters followed by "100", and there
        // are 100 % 7 = 2 addresses. Lengths change from record to record, so a mixed copy shows
        // up in sizes as well as in numbers.
        Record record;
        record.width = n;
        record.height = n;
        record.selectedMonitor = std::wstring(static_cast<std::size_t>(n % 97) + 1, L'a') + std::to_wstring(n);
        record.artNetNodeName = std::to_wstring(n);
        record.layerAddresses.assign(static_cast<std::size_t>(n % 7), Address{static_cast<int16_t>(n % 30000), 1});
        record.masterUniverse = n;
        return record;
    };
    // Takes the number from width and demands that the other filled members agree with it.
    const auto consistent = [](const Record& r) {
        const int n = r.width;
        return r.height == n && r.masterUniverse == n && r.artNetNodeName == std::to_wstring(n) &&
               r.selectedMonitor.ends_with(std::to_wstring(n)) &&
               r.layerAddresses.size() == static_cast<std::size_t>(n % 7);
    };
    // Must come before the reader starts: the defaults are 800 x 600, which the check would count
    // as torn.
    Prefs().SetSettings(make(1));

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::atomic<int> lastSeen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // The two reads may see different records, since a write can fall between them, so
            // each is checked on its own and they are not compared with each other.
            const std::shared_ptr<const Record> snapshot = Prefs().GetSnapshot();
            const Record copy = Prefs().GetSettings();
            if (!consistent(*snapshot) || !consistent(copy)) {
                ++torn;
            }
            lastSeen.store(copy.width);
            ++reads;
        }
    });
    // Waits until the reader has finished a round, so that the writes below really overlap with
    // reads.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return reads.load() > 0; }));
    int n = 2;
    // Writes at least up to 1999, then goes on until the reader has seen a record from 1000 on,
    // with 19999 as the last possible number. This gives a slow reader time without looping
    // forever.
    for (; n < 20000 && (n < 2000 || lastSeen.load() < 1000); ++n) {
        Prefs().SetSettings(make(n));
    }
    // The loop leaves n one past the last record written, so n - 1 is the number the reader must
    // reach. The reader is stopped only after this wait, or it might end before seeing the last
    // record.
    const bool readerFollowed = ZelTest::WaitUntil([&] { return lastSeen.load() == n - 1; });
    stop.store(true);
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(readerFollowed);
    EXPECT_GT(reads.load(), 1);
}

// One record change and the Art-Net input expected from it, with the universes in the order the
// service must hold them.
struct ArtNetCase {
    const char* what;
    std::function<void(Record&)> set;
    std::vector<uint8_t> universes;
    uint8_t subnet;
};

class PreferencesArtNetTest : public PreferencesTest, public testing::WithParamInterface<ArtNetCase> {
protected:
    void TearDown() override
    {
        // The service sits in a static pointer that outlives the test, so it is cleared here;
        // otherwise the next test would find this one's input setup.
        Zel::Singleton<Zel::ArtNetService>::instance_.reset();
        PreferencesTest::TearDown();
    }
};

TEST_P(PreferencesArtNetTest, HandsTheServiceTheUniversesToReceive)
{
    auto service = std::make_shared<Zel::ArtNetService>("Zelkor Pravion", "Pravion Fixture", false);
    Zel::Singleton<Zel::ArtNetService>::Init(service);
    // Net 0, subnet 9 and one universe, 99: values no other row expects, so an input that was not
    // replaced is recognised. The vector lives only until the end of this statement.
    service->SetupInput(0, 9, 1, std::vector<uint8_t>{99}.data()); // what an earlier call left
    Record record = Prefs().GetSettings();
    // Set before the row's own change, so that a row can still choose another interface.
    record.dmxInterface = L"ArtNet";
    GetParam().set(record);
    Prefs().SetSettings(record);

    Prefs().ApplyArtNetInput();
    const Zel::ArtNetInputSetup input = service->GetInput();
    EXPECT_EQ(input.net, 0);
    EXPECT_EQ(input.subnet, GetParam().subnet);
    // Compares only the first count entries, as the rest of the array is not part of the input.
    EXPECT_EQ(std::vector<uint8_t>(input.universes.begin(), input.universes.begin() + static_cast<long>(input.count)),
              GetParam().universes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesArtNetTest,
    testing::Values(
        ArtNetCase{"fixture mode: master first, then distinct layer universes",
                   [](Record& r) {
                       // The master's 3 comes first, then the layers in order: 1 is new, 3 is
                       // already there, the second 1 is a repeat, 0 is new. That gives 3, 1, 0.
                       r.masterActive = true;
                       r.masterUniverse = 3;
                       r.subnet = 2;
                       r.layerAddresses = {{1, 1}, {3, 20}, {1, 40}, {0, 1}};
                   },
                   {3, 1, 0},
                   2},
        ArtNetCase{"fixture mode without master",
                   [](Record& r) {
                       // The master's universe is filled in but the master is not switched on, so
                       // 3 must not be received.
                       r.masterUniverse = 3;
                       r.layerAddresses = {{5, 1}};
                   },
                   {5},
                   0},
        ArtNetCase{"theater mode: UNIVERSE only",
                   [](Record& r) {
                       // In this mode the master and the layer addresses are ignored, although
                       // both are set here.
                       r.applicationMode = 1;
                       r.universe = 7;
                       r.masterActive = true;
                       r.layerAddresses = {{5, 1}};
                   },
                   {7},
                   0},
        ArtNetCase{"at most four reach the service",
                   [](Record& r) { r.layerAddresses = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}; },
                   {1, 2, 3, 4},
                   0},
        ArtNetCase{"other DMX interface changes nothing",
                   [](Record& r) {
                       // The setup left by the earlier call, universe 99 on subnet 9, must survive
                       // untouched.
                       r.dmxInterface = L"Enttec Pro USB-DMX";
                       r.layerAddresses = {{5, 1}};
                   },
                   {99},
                   9}),
    [](const testing::TestParamInfo<ArtNetCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PreferencesTest, DefaultsResolveTheirPathsAndNameTheNodeAfterTheHost)
{
    // The alias must be in place before the singleton is rebuilt, because the defaults are
    // resolved during construction.
    Path::SetAlias(L"bin", L"/opt/pravion/bin");
    delete Preferences::Instance();
    const Record record = Prefs().GetSettings();
    EXPECT_EQ(record.plinthraOutputFile, L"/opt/pravion/bin/Plinthra/PlinxMorvik.ter");
    // This default stays relative, while the one above is resolved against the "bin" folder.
    EXPECT_EQ(record.quorlNetMappingFile, L"QuorlNet/mappings.qrl");
    EXPECT_FLOAT_EQ(record.previewQuality, 1.0f);
    // Zero-filled, with one byte held back from gethostname, so the name is terminated even if it
    // was cut.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::wstring hostName(host, host + std::strlen(host));
    EXPECT_TRUE(record.artNetNodeName.ends_with(hostName)) << std::string(host);
    uint32_t address = 0;
    // The default is checked only for being a readable IPv4 address, since its value can depend on
    // the machine.
    EXPECT_TRUE(StringToIpv4(WideToUtf8(record.grandMaIpAddress), address));
}

} // namespace
