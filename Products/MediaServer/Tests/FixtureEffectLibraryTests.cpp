/*
 * Loads fixture effect libraries from XML, in files or in text built by the tests, and checks what
 * the service then finds, logs and keeps. A load goes from document to FIXTURE_EFFECT_LIBRARIES
 * element to Service().Load; lookups go by library id and then preset id, and return shared
 * pointers. The service is a singleton, so a second load within a test meets the state left by the
 * first. Further tests let a layer pick presets by DMX step, swap libraries under a reading
 * thread, and load icons, which needs a display.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include "EffectTestSupport.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/Layer.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"
#include "System/ZelResourcesService.h"
#include "System/ZelXml.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/WxGuiApp.h"

namespace {

class FixtureEffectLibraryTest : public ShowModelTest {
protected:
    static FixtureEffectLibraryService& Service() { return *FixtureEffectLibraryService::GetInstance(); }

    // Loads the FIXTURE_EFFECT_LIBRARIES element of a personality file.
    bool LoadFile(const std::string& name)
    {
        TiXmlDocument document;
        // A failed expectation does not end the function; a document without the root makes
        // LibrariesOf return null, and the load counts as false.
        EXPECT_EQ(ZelXml::LoadDocument(document, DataFile(name).wstring()), ZelXml::LoadResult::kLoaded) << name;
        const TiXmlElement* libraries = LibrariesOf(document);
        EXPECT_NE(libraries, nullptr) << name;
        return libraries != nullptr && Service().Load(*libraries);
    }

    // Loads a FIXTURE_EFFECT_LIBRARIES element written in the test.
    static bool LoadText(const std::string& libraries)
    {
        TiXmlDocument document;
        // The root element is added here because LibrariesOf looks for the libraries only beneath
        // it.
        document.Parse(("<Xev_FIXTURE>" + libraries + "</Xev_FIXTURE>").c_str(), nullptr, TIXML_ENCODING_UTF8);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        const TiXmlElement* element = LibrariesOf(document);
        return element != nullptr && Service().Load(*element);
    }

    // The returned element belongs to the document, so it is usable only while the document lives.
    // LoadFile and LoadText therefore load before their local document goes out of scope.
    static const TiXmlElement* LibrariesOf(const TiXmlDocument& document)
    {
        const TiXmlElement* root = document.FirstChildElement("Xev_FIXTURE");
        return root != nullptr ? root->FirstChildElement("FIXTURE_EFFECT_LIBRARIES") : nullptr;
    }

    // True when the lines appear in the log in this order.
    static bool LoggedInOrder(const std::string& log, const std::vector<std::string>& lines)
    {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            // Each search begins behind the previous match. Other text may lie between the lines,
            // but a line that occurs only before its predecessor is not found.
            at = log.find(line, at);
            if (at == std::string::npos) {
                return false;
            }
            at += line.size();
        }
        return true;
    }
};

TEST_F(FixtureEffectLibraryTest, PersonalityFileLoadsItsLibrariesInDocumentOrder)
{
    ASSERT_TRUE(LoadFile("layer-effects.xml"));

    EXPECT_TRUE(Service().IsLoaded());
    ASSERT_EQ(Service().GetLibraryCount(), 3);
    const std::shared_ptr<const FixtureEffectLibrarySet> libraries = Service().GetLibraries();
    EXPECT_EQ(libraries->GetAt(0).GetName(), L"Colour");
    EXPECT_EQ(libraries->GetAt(1).GetId(), 12); // " 12abc"
    EXPECT_EQ(libraries->GetAt(2).GetName(), L"Shadowed library");

    const FixtureEffectLibrary& motion = libraries->GetAt(1);
    ASSERT_EQ(motion.GetPresetCount(), 2); // NOTES in front of the first PRESET is skipped
    EXPECT_EQ(motion.GetPresetAt(0).GetName(), L"Shake");
    EXPECT_EQ(motion.GetPresetAt(0).GetEffectName(), L"EarthQuake");

    // The first number is the library's id and the second the preset's id; GetAt and GetPresetAt
    // take positions instead.
    const std::shared_ptr<const FixtureEffectPreset> tinted = Service().FindPreset(1, 3);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->GetEffectName(), L"Contrast");
    ASSERT_EQ(tinted->GetParameterMappingCount(), 2);
    EXPECT_EQ(tinted->GetParameterMapping(0).GetName(), L"Amount");
    EXPECT_EQ(tinted->GetParameterMapping(0).GetValueText(), L"0.75");
    // Values are kept as the text of the file, so a reference to a layer parameter survives
    // loading unresolved.
    EXPECT_EQ(tinted->GetParameterMapping(1).GetValueText(), L"LAYER:FXPARAM2");
    EXPECT_EQ(Service().FindPreset(1, 0)->GetParameterMappingCount(), 0);
}

TEST_F(FixtureEffectLibraryTest, LookupsTakeTheFirstMatchInDocumentOrder)
{
    ASSERT_TRUE(LoadFile("layer-effects.xml"));

    EXPECT_EQ(Service().FindLibrary(1)->GetName(), L"Colour");
    EXPECT_EQ(Service().FindPreset(1, 0)->GetName(), L"Plain");
    EXPECT_EQ(Service().FindPreset(12, 5)->GetName(), L"Shake");
    EXPECT_EQ(Service().FindLibrary(2), nullptr);
    // Library 12 exists but has no preset 0, while library 99 does not exist; both come back as
    // null.
    EXPECT_EQ(Service().FindPreset(12, 0), nullptr);
    EXPECT_EQ(Service().FindPreset(99, 0), nullptr);
}

TEST_F(FixtureEffectLibraryTest, EmptyContainerLoadsNoLibrary)
{
    ASSERT_TRUE(LoadFile("layer-effects.xml"));
    ASSERT_TRUE(LoadFile("no-libraries.xml"));

    // An empty container is a completed load: it replaces the three libraries with none, and the
    // service still counts as loaded.
    EXPECT_TRUE(Service().IsLoaded());
    EXPECT_EQ(Service().GetLibraryCount(), 0);
    EXPECT_EQ(Service().FindPreset(0, 0), nullptr);
    EXPECT_EQ(Service().FindPreset(1, 0), nullptr);
}

TEST_F(FixtureEffectLibraryTest, RejectedPresetRejectsItsLibraryAndEndsTheLoad)
{
    EXPECT_FALSE(LoadFile("bad-preset.xml"));

    // The messages run from the inside out: the cause, then the preset, then the library. The
    // numbers are positions counted from 1, not ids.
    EXPECT_TRUE(LoggedInOrder(LogText(), {"FixtureEffect ID not defined", "Parsing PRESET number 3",
                                          "Parsing FIXTURE_EFFECT_LIBRARY number 2"}));
    // The library read before the rejected one stays available although the load as a whole
    // failed.
    EXPECT_FALSE(Service().IsLoaded());
    ASSERT_EQ(Service().GetLibraryCount(), 1);
    EXPECT_EQ(Service().FindLibrary(2)->GetName(), L"Good");
    EXPECT_EQ(Service().FindLibrary(4), nullptr);
    EXPECT_EQ(Service().FindLibrary(6), nullptr);
}

TEST_F(FixtureEffectLibraryTest, LoadAfterAFailedLoadAppendsAndAfterACompletedOneReplaces)
{
    EXPECT_FALSE(LoadFile("bad-preset.xml"));
    ASSERT_TRUE(LoadFile("layer-effects.xml"));
    // The one library left by the failed load plus three new ones make four. The next load follows
    // a completed one, so it starts afresh and the count returns to three.
    EXPECT_EQ(Service().GetLibraryCount(), 4);
    EXPECT_EQ(Service().FindLibrary(2)->GetName(), L"Good");

    ASSERT_TRUE(LoadFile("layer-effects.xml"));
    EXPECT_EQ(Service().GetLibraryCount(), 3);
    EXPECT_EQ(Service().FindLibrary(2), nullptr);

    Service().Clear();
    EXPECT_FALSE(Service().IsLoaded());
    EXPECT_EQ(Service().GetLibraryCount(), 0);
}

// One faulty library element, and the log lines it must produce in that order.
struct RejectionCase {
    std::string libraries;
    std::vector<std::string> logged;
};

TEST_F(FixtureEffectLibraryTest, EveryMissingOrMalformedAttributeRejectsWithItsMessage)
{
    // A valid effect, so that the cases using it fail on their parameters alone.
    const std::string effect = "<EFFECT NAME=\"Invert\"/>";
    const RejectionCase cases[] = {
        {"<FIXTURE_EFFECT_LIBRARY NAME=\"L\"/>",
         {"FixtureEffectLibrary ID not defined", "Parsing FIXTURE_EFFECT_LIBRARY number 1"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"seven\" NAME=\"L\"/>", {"FixtureEffectLibrary ID syntaxt error"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\"/>", {"FixtureEffectLibrary name not defined"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"L\"><PRESET ID=\"x1\" NAME=\"P\"/></FIXTURE_EFFECT_LIBRARY>",
         {"FixtureEffect ID syntaxt error", "Parsing PRESET number 1", "Parsing FIXTURE_EFFECT_LIBRARY number 1"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"L\"><PRESET ID=\"1\"/></FIXTURE_EFFECT_LIBRARY>",
         {"FixtureEffect name not defined", "Parsing PRESET number 1"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"L\"><PRESET ID=\"1\" NAME=\"P\"/></FIXTURE_EFFECT_LIBRARY>",
         {"Effect not defined in preset \"P\"", "Parsing PRESET number 1"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"L\"><PRESET ID=\"1\" NAME=\"P\">" + effect +
             "<PARAMETER NAME=\"A\" VALUE=\"1\"/><PARAMETER NAME=\"B\"/></PRESET></FIXTURE_EFFECT_LIBRARY>",
         {"VALUE not defined", "Parameter mapping 2 of PRESET \"P\"", "Parsing PRESET number 1"}},
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"L\"><PRESET ID=\"1\" NAME=\"P\">" + effect +
             "<PARAMETER VALUE=\"1\"/></PRESET></FIXTURE_EFFECT_LIBRARY>",
         {"Parameter NAME not defined", "Parameter mapping 1 of PRESET \"P\""}},
        // Everything after the first PARAMETER is a mapping, so a late EFFECT is one without VALUE.
        {"<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"L\"><PRESET ID=\"1\" NAME=\"P\"><PARAMETER NAME=\"A\" VALUE=\"1\"/>" +
             effect + "</PRESET></FIXTURE_EFFECT_LIBRARY>",
         {"VALUE not defined", "Parameter mapping 2 of PRESET \"P\""}},
    };
    for (const RejectionCase& rejection : cases) {
        // A failed load can leave libraries behind for the next one to append to, so each case
        // starts from an empty service.
        Service().Clear();
        EXPECT_FALSE(LoadText("<FIXTURE_EFFECT_LIBRARIES>" + rejection.libraries +
                              "</FIXTURE_EFFECT_LIBRARIES>"))
            << rejection.libraries;
        EXPECT_TRUE(LoggedInOrder(LogText(), rejection.logged)) << rejection.libraries;
        // Emptied so that a message from this case cannot satisfy the next one; several cases
        // expect the same lines.
        logged_.clear();
        EXPECT_EQ(Service().GetLibraryCount(), 0) << rejection.libraries;
    }
}

TEST_F(FixtureEffectLibraryTest, LayerSelectsThePresetByItsTwoDmxSteps)
{
    ASSERT_TRUE(LoadFile("layer-effects.xml"));
    // Both effects are registered before the layer selects anything, since a preset names its
    // effect and finds it in the effect library.
    Effects().AddEffect(std::make_unique<FakeEffect>(L"Invert", std::vector<std::wstring>{}), L"Color");
    Effects().AddEffect(std::make_unique<FakeEffect>(L"Contrast", std::vector<std::wstring>{L"Amount"}), L"Color");
    Layer layer(true);

    // A layer variable holds a fraction of the 255 DMX steps, so 1/255 selects library 1 and 3/255
    // preset 3.
    layer.GetVariable(Layer::kEffectLibrary).SetValue(1.0f / 255.0f);
    layer.GetVariable(Layer::kEffect).SetValue(3.0f / 255.0f);
    ASSERT_NE(layer.GetFixtureEffect(), nullptr);
    EXPECT_EQ(layer.GetFixtureEffect()->GetName(), L"Tinted");
    EXPECT_EQ(layer.GetEffect(), Effects().FindEffect(L"Contrast"));

    // Step 0 is a preset like any other.
    layer.GetVariable(Layer::kEffect).SetValue(0.0f);
    EXPECT_EQ(layer.GetFixtureEffect()->GetName(), L"Plain");
    EXPECT_EQ(layer.GetEffect(), Effects().FindEffect(L"Invert"));

    // "EarthQuake" is not in the effect library.
    layer.GetVariable(Layer::kEffectLibrary).SetValue(12.0f / 255.0f);
    // Changing the library alone left step 0 selected, and library 12 has no preset 0; only this
    // second value completes the choice of preset 5.
    layer.GetVariable(Layer::kEffect).SetValue(5.0f / 255.0f);
    EXPECT_EQ(layer.GetFixtureEffect()->GetName(), L"Shake");
    EXPECT_EQ(layer.GetEffect(), nullptr);

    // Library 12 has no preset 6, so the previous preset must not linger.
    layer.GetVariable(Layer::kEffect).SetValue(6.0f / 255.0f);
    EXPECT_EQ(layer.GetFixtureEffect(), nullptr);
    EXPECT_EQ(layer.GetEffect(), nullptr);
}

TEST_F(FixtureEffectLibraryTest, PresetLooksItsEffectUpAgainUntilItIsRegistered)
{
    ASSERT_TRUE(LoadFile("layer-effects.xml"));
    // The preset is fetched before its effect exists, and the same object is asked again below. A
    // lookup that remembered its first miss would keep answering null.
    const std::shared_ptr<const FixtureEffectPreset> plain = Service().FindPreset(1, 0);

    EXPECT_EQ(plain->GetEffect(), nullptr);
    EXPECT_EQ(plain->GetEffectIcon(1), nullptr);

    Effects().AddEffect(std::make_unique<FakeEffect>(L"Invert", std::vector<std::wstring>{}), L"Color");
    Effect* invert = Effects().FindEffect(L"Invert");
    ASSERT_NE(invert, nullptr);
    EXPECT_EQ(plain->GetEffect(), invert);
}

TEST_F(FixtureEffectLibraryTest, HeldPresetOutlivesTheLibrariesItCameFrom)
{
    ASSERT_TRUE(LoadFile("layer-effects.xml"));
    const std::shared_ptr<const FixtureEffectPreset> tinted = Service().FindPreset(1, 3);
    const std::shared_ptr<const FixtureEffectLibrary> colour = Service().FindLibrary(1);

    // The first step replaces the libraries and the second clears the service, so from here only
    // the two pointers above keep the old data alive.
    ASSERT_TRUE(LoadFile("no-libraries.xml"));
    Service().Clear();

    EXPECT_EQ(tinted->GetName(), L"Tinted");
    EXPECT_EQ(tinted->GetParameterMapping(1).GetValueText(), L"LAYER:FXPARAM2");
    // Comparing addresses shows that both handles lead to the same preset object, not to equal
    // copies.
    EXPECT_EQ(colour->FindPreset(3), tinted.get());
}

// Library sets told apart by their names: set A holds three libraries "A<i>"
// of two presets each, set B five libraries "B<i>" of one preset.
std::string LibrarySet(char set, int libraries, int presets)
{
    // Ids count from 0 within each level. LibrarySet('A', 3, 2) gives libraries 0 to 2 named A0 to
    // A2, each with presets 0 and 1 named A.
    std::string text = "<FIXTURE_EFFECT_LIBRARIES>";
    for (int library = 0; library < libraries; ++library) {
        text += "<FIXTURE_EFFECT_LIBRARY ID=\"" + std::to_string(library) + "\" NAME=\"" + set +
                std::to_string(library) + "\">";
        for (int preset = 0; preset < presets; ++preset) {
            text += "<PRESET ID=\"" + std::to_string(preset) + "\" NAME=\"" + set + "\"><EFFECT NAME=\"" + set +
                    "\"/><PARAMETER NAME=\"P\" VALUE=\"0.5\"/></PRESET>";
        }
        text += "</FIXTURE_EFFECT_LIBRARY>";
    }
    return text + "</FIXTURE_EFFECT_LIBRARIES>";
}

// A set is whole when every library and preset belongs to the same set and
// the counts are that set's.
bool IsWholeSet(const FixtureEffectLibrarySet& libraries)
{
    const int count = libraries.GetCount();
    // The count decides which set to expect: 3 means A with two presets per library, 5 means B
    // with one. Any other count is already a mixture.
    if (count != 3 && count != 5) {
        return false;
    }
    const wchar_t set = count == 3 ? L'A' : L'B';
    const int presets = count == 3 ? 2 : 1;
    for (int index = 0; index < count; ++index) {
        const FixtureEffectLibrary& library = libraries.GetAt(index);
        // The name carries set and position, so for index 1 of set A it must be A1; a library from
        // the other set or in the wrong place fails here.
        if (library.GetName() != set + std::to_wstring(index) || library.GetPresetCount() != presets) {
            return false;
        }
        for (int preset = 0; preset < presets; ++preset) {
            const FixtureEffectPreset& entry = library.GetPresetAt(preset);
            if (entry.GetName() != std::wstring(1, set) || entry.GetParameterMappingCount() != 1) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(FixtureEffectLibraryTest, ReaderNeverSeesAHalfBuiltSetWhileLibrariesAreSwapped)
{
    TiXmlDocument a;
    TiXmlDocument b;
    a.Parse(("<Xev_FIXTURE>" + LibrarySet('A', 3, 2) + "</Xev_FIXTURE>").c_str(), nullptr, TIXML_ENCODING_UTF8);
    b.Parse(("<Xev_FIXTURE>" + LibrarySet('B', 5, 1) + "</Xev_FIXTURE>").c_str(), nullptr, TIXML_ENCODING_UTF8);
    // Loaded before the reader starts, so that its first lookup already finds a preset.
    ASSERT_TRUE(Service().Load(*LibrariesOf(a)));

    constexpr int kSwaps = 400;
    std::atomic<bool> writing{true};
    std::atomic<int> broken{0};
    std::atomic<int> reads{0};
    // Counts both threads, so reading and swapping begin together.
    std::latch start(2);

    std::thread reader([&] {
        start.arrive_and_wait();
        // Held across swaps: it must stay whole and readable.
        std::shared_ptr<const FixtureEffectPreset> held = Service().FindPreset(0, 0);
        // The reader goes on until the writer has finished and at least 400 reads are done, so a
        // fast writer cannot leave the test with hardly any reads.
        while (writing.load() || reads.load() < kSwaps) {
            // One snapshot serves the whole check. Asking the service again for each library could
            // mix two sets, as a swap may come in between.
            const std::shared_ptr<const FixtureEffectLibrarySet> libraries = Service().GetLibraries();
            if (!IsWholeSet(*libraries) || held->GetParameterMappingCount() != 1) {
                ++broken;
            }
            // Library 2 with preset 0 exists in both sets, A having ids 0 to 2 and B ids 0 to 4,
            // so null is wrong at any moment.
            const std::shared_ptr<const FixtureEffectPreset> preset = Service().FindPreset(2, 0);
            if (preset == nullptr || preset->GetName().size() != 1) {
                ++broken;
            }
            // Gives up the previous preset and holds one from the current set across the coming
            // swaps.
            held = Service().FindPreset(0, 0);
            ++reads;
        }
    });

    start.arrive_and_wait();
    for (int swap = 0; swap < kSwaps; ++swap) {
        // Begins with B because A is already loaded, so each load changes the set.
        ASSERT_TRUE(Service().Load(*LibrariesOf(swap % 2 == 0 ? b : a)));
    }
    // Cleared before the join, as the reader's loop would otherwise never end.
    writing = false;
    reader.join();

    EXPECT_EQ(broken.load(), 0);
    EXPECT_GE(reads.load(), kSwaps);
}

// Pictures need the toolkit's display.
class FixtureEffectLibraryIconTest : public FixtureEffectLibraryTest {
protected:
    static void SetUpTestSuite()
    {
        // The private display has to be up before the toolkit's application object is made, which
        // then serves the whole suite.
        if (ZelTest::WxGuiApp::HasDisplay()) {
            ZelTest::StartProcessDisplay();
        }
        app_ = std::make_unique<ZelTest::WxGuiApp>();
        // Handlers are global to the toolkit, so one that is already registered is not added
        // twice. SetUp needs it to write its PNG files.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            wxImage::AddHandler(new wxPNGHandler()); // the toolkit owns its handlers
        }
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override
    {
        // Skipping here leaves the base class without its SetUp. TearDown still runs after a skip,
        // so it makes the same check and returns early.
        if (!app_->IsRunning()) {
            GTEST_SKIP() << "no X display for the toolkit's bitmaps";
        }
        FixtureEffectLibraryTest::SetUp();
        const std::filesystem::path skin = dir_.path() / "res" / "bitmaps" / "skin";
        std::filesystem::create_directories(skin);
        // The widths 3 and 5 tell the two icons apart in the test, whatever their pixels.
        ASSERT_TRUE(wxImage(3, 1).SaveFile((skin / "effect-library0.png").string(), wxBITMAP_TYPE_PNG));
        ASSERT_TRUE(wxImage(5, 1).SaveFile((skin / "effect-library1.png").string(), wxBITMAP_TYPE_PNG));
        // Remembered before the alias is pointed at the test's folder, so that TearDown can put it
        // back.
        previousResources_ = Path::FindAlias(L"res");
        Path::SetAlias(L"res", (dir_.path() / "res").wstring());
        ZelResourcesService::Create();
    }

    void TearDown() override
    {
        if (!app_->IsRunning()) {
            return;
        }
        // Undoes SetUp from the end: the two services go while the alias still points at the
        // test's folder, and the base class, set up first, comes last.
        DeleteSingleton<BitmapResourceService>();
        ZelResourcesService::Release();
        if (previousResources_) {
            Path::SetAlias(L"res", *previousResources_);
        }
        FixtureEffectLibraryTest::TearDown();
    }

    static inline std::unique_ptr<ZelTest::WxGuiApp> app_;
    std::optional<std::wstring> previousResources_;
};

TEST_F(FixtureEffectLibraryIconTest, LibraryWithoutItsOwnIconShowsTheIconOfLibraryZero)
{
    ASSERT_TRUE(LoadText("<FIXTURE_EFFECT_LIBRARIES><FIXTURE_EFFECT_LIBRARY ID=\"1\" NAME=\"Own\"/>"
                         "<FIXTURE_EFFECT_LIBRARY ID=\"7\" NAME=\"Borrowed\"/></FIXTURE_EFFECT_LIBRARIES>"));

    // SetUp writes icons for libraries 0 and 1 only. Library 1 gets its own, 5 wide; library 7 has
    // no file and falls back to the one that is 3 wide.
    const std::shared_ptr<const FixtureEffectLibrary> own = Service().FindLibrary(1);
    const std::shared_ptr<const FixtureEffectLibrary> borrowed = Service().FindLibrary(7);
    ASSERT_NE(own->GetIcon(), nullptr);
    ASSERT_NE(borrowed->GetIcon(), nullptr);
    EXPECT_EQ(own->GetIcon()->GetWidth(), 5);
    EXPECT_EQ(borrowed->GetIcon()->GetWidth(), 3);
}

} // namespace
