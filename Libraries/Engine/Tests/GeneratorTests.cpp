/*
 * Drives the visual generators from files on disk to pixels read back from a 16 x 16 renderer,
 * along with the audio systems and cameras they draw on. The library tests write XML and pictures
 * into the "gen:" folder, load them and check the log, the render targets and the picture. A frame
 * needs its steps in order: write the files, load with resources, start, then set the clock and
 * trigger. The audio tests put data into the fixture's analyser, call Update and read values by
 * position. The camera tests set the clock first and then read the model-view matrix. The log, the
 * level and the singletons are shared state, so a test empties or resets them just before the step
 * it measures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "GeneratorTestSupport.h"
#include "Generators/GeneratorPass.h"
#include "System/Dir.h"
#include "System/PixelBuffer.h"
#include "Hash/ZelMD5.h"
#include "System/WideText.h"

namespace {

// A generator that copies the green picture over its whole target.
std::string GreenCopy(const std::string& name, const std::string& passAttributes = "")
{
    // The attributes go into the pass tag as they stand, so they must be well-formed XML such as
    // clean="0,0,1". The texture refers to green.png, which a test writes with WritePicture before
    // it draws.
    return "<Generator name=\"" + name +
           "\"><Textures><picture name=\"green\" file=\"green.png\"/></Textures><Passes><pass module=\"Fade\" " +
           passAttributes + "><parameter exp=\"texture = green\"/></pass></Passes></Generator>";
}

// Adds the lookup of a file's listed path to the common fixture, because log lines carry the path
// in the form the folder scan gives it, which need not be the form the test wrote.
class GeneratorLibraryTest : public GeneratorGLTest {
protected:
    // The path of a file as the folder's listing gives it.
    static std::string Listed(const std::string& file)
    {
        Dir folder(Path(L"gen:", true));
        folder.Scan(L"*.xml");
        for (auto it = folder.CreateIterator(); !it->IsDone(); it->Next()) {
            const std::string text = WideToUtf8(it->Current()->GetText());
            // Compares the end of the path only. The length check comes first because the
            // subtraction is unsigned: a path shorter than the suffix would wrap to a huge offset
            // and compare would throw. The caller passes "/d.xml" with its slash, so "bad.xml"
            // would not match.
            if (text.size() >= file.size() && text.compare(text.size() - file.size(), file.size(), file) == 0) {
                return text;
            }
        }
        // With no match the suffix itself comes back, so the expected log line still names the
        // file that was looked for.
        return file;
    }
};

TEST_F(GeneratorLibraryTest, AnEmptyFolderLoadsAnEmptyLibrary)
{
    // An empty folder counts as a successful load, not as a failure. The second Load below runs on
    // the same library object and finds a folder that holds a file, but no XML file.
    EXPECT_TRUE(GeneratorLibrary::GetInstance()->Load());
    EXPECT_EQ(GeneratorLibrary::GetInstance()->GetCount(), 0U);
    Write("notes.txt", "no generators");
    EXPECT_TRUE(GeneratorLibrary::GetInstance()->Load());
    EXPECT_EQ(GeneratorLibrary::GetInstance()->GetCount(), 0U);
}

TEST_F(GeneratorLibraryTest, TheFolderKeepsWhatLoadsAndRefusesSecondNamesAndHigherLevelsSilently)
{
    WritePicture("green.png", {0, 1, 0, 1});
    // The effect has to be registered for the file that names it to load at level 2 further down.
    // Without it the last check could fail for a reason other than the level.
    Effects().AddEffect(std::make_unique<FakeEffect>(L"Blur", std::vector<std::wstring>{}), L"Test");
    // The two files differ in file name only. Both define the name "Green", so one of them is kept
    // and the other is refused.
    Write("a.xml", GreenCopy("Green"));
    Write("b.xml", GreenCopy("Green"));
    // The only module of level 2.
    Write("c.xml", GeneratorXml("Effected", R"(<pass module="Effect"><parameter exp="name = Blur"/></pass>)"));
    Write("d.xml", "<Generator name=\"Broken\"><Passes/></Generator>");
    // The fixture starts at level 3. Level 1 has to be set before the load, since this is what
    // keeps the "Effect" module out.
    SetLevel(1);
    // Called for its side effect: lines logged while the files were set up must not mix with those
    // of the load.
    TakeLog();
    ASSERT_TRUE(GeneratorLibrary::GetInstance()->Load());
    const std::string log = TakeLog();
    GeneratorLibrary* library = GeneratorLibrary::GetInstance();
    // Four files give one generator: one "Green" is kept, the second has a name already taken,
    // c.xml needs level 2 and d.xml has no pass. Load still returns true, so a bad file does not
    // fail the folder.
    ASSERT_EQ(library->GetCount(), 1U);
    Generator* green = library->Find(L"Green");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->GetDescriptionName(), L"Green");
    EXPECT_EQ(library->Find(L"Effected"), nullptr);
    // The refused ones leave no line; the broken one leaves two with its path.
    EXPECT_TRUE(HasLine(log, "Generator", "GENERATORS : no pass defined for generator " + Listed("/d.xml")))
        << log;
    EXPECT_TRUE(HasLine(log, "Generator", "GENERATORS : parsing failed, file: " + Listed("/d.xml")));
    // The search is for the bare file names, so a line of any wording or source that mentioned a
    // refused file would fail here.
    EXPECT_EQ(log.find("a.xml"), std::string::npos);
    EXPECT_EQ(log.find("b.xml"), std::string::npos);
    EXPECT_EQ(log.find("c.xml"), std::string::npos);
    // The library is deleted so that the next GetInstance starts with an empty one and reads the
    // folder under the new level. This also ends the life of the generators it owns, so the
    // pointers taken above must not be used from here on.
    DeleteSingleton<GeneratorLibrary>();
    SetLevel(2);
    ASSERT_TRUE(GeneratorLibrary::GetInstance()->Load());
    EXPECT_NE(GeneratorLibrary::GetInstance()->Find(L"Effected"), nullptr);
}

// One faulty file and the log line expected for it. The source is looked at only when the line is
// not empty, so the rows without a line leave both empty.
struct BadFile {
    const char* what;
    std::string xml;
    std::string line;  // logged before the parse failure; empty: none
    std::string source;
};

TEST_F(GeneratorLibraryTest, EachFaultOfAFileLogsItsLineThenTheParseFailureWithThePath)
{
    WritePicture("green.png", {0, 1, 0, 1});
    // The log names the file by its alias here, because the generator is built straight from this
    // path and not from a folder listing as in the test above.
    const std::string path = "gen:bad.xml";
    // Apart from the first rows, which break the document itself, a row leaves the rest of the
    // file valid, so that the fault named in it is the one that stops the load. "fade" is such a
    // fault on its own: module names are case-sensitive.
    const std::vector<BadFile> cases = {
        {"not xml", "<Generator name=", "GENERATORS : could not parse XML file " + path, "Generator"},
        {"no root", "<Other/>", "GENERATORS : Generator main node not found in file " + path, "Generator"},
        {"no name", "<Generator><Passes><pass module=\"Fade\"/></Passes></Generator>",
         "GENERATORS : Generator name not defined in file " + path, "Generator"},
        {"no passes", "<Generator name=\"x\"/>", "GENERATORS : Passes node not defined for generator " + path,
         "Generator"},
        {"empty passes", "<Generator name=\"x\"><Passes/></Generator>",
         "GENERATORS : no pass defined for generator " + path, "Generator"},
        {"no module", GeneratorXml("x", "<pass/>"), "GENERATORS : no module attribute found", "GeneratorPass"},
        {"unknown module", GeneratorXml("x", "<pass module=\"fade\"/>"), "GENERATORS : the module fade doesn't exist",
         "GeneratorPass"},
        {"frame sharing", GeneratorXml("x", "<pass module=\"SpoutFade\"/>"), "", ""},
        {"bad target", GeneratorXml("x", "<pass module=\"Fade\" target=\"other\"/>"), "GENERATORS : bad target",
         "GeneratorPass"},
        {"picture without name", GeneratorXml("x", "<pass module=\"Fade\"/>", "<picture file=\"green.png\"/>"),
         "GENERATORS : no \"name\" attribute found", "GeneratorTexture"},
        {"picture without file", GeneratorXml("x", "<pass module=\"Fade\"/>", "<picture name=\"p\"/>"),
         "GENERATORS : no \"file\" attribute found", "GeneratorTexture"},
        {"bad size", GeneratorXml("x", "<pass module=\"Fade\"/>", "<render_target name=\"r\" size=\"half\"/>"),
         "GENERATORS : size expression isn't correct", "GeneratorTexture"},
        {"bad private",
         GeneratorXml("x", "<pass module=\"Fade\"/>", "<render_target name=\"r\" private=\"yes\"/>"),
         "GENERATORS : private expression isn't correct", "GeneratorTexture"},
        {"refused parameter", GeneratorXml("x", "<pass module=\"Fade\"><parameter exp=\"mode = Add\"/></pass>"), "",
         ""},
        {"unknown camera module",
         GeneratorXml("x", "<pass module=\"Fade\"/>", "", "<camera module=\"rotatingCamera\" name=\"c\"/>"), "", ""},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row overwrites the same file, which is why one path serves for all the expected
        // lines.
        Write("bad.xml", c.xml);
        GeneratorLibrary::GetInstance();
        Generator generator(Path(L"gen:bad.xml", true));
        // Emptied per row, or a line left by an earlier row could satisfy this one.
        TakeLog();
        EXPECT_FALSE(generator.Load());
        const std::string log = TakeLog();
        if (!c.line.empty()) {
            EXPECT_TRUE(HasLine(log, c.source, c.line)) << log;
        }
        // Checked for each row, also for those that expect no line of their own: a refused
        // parameter, for example, leaves this line as its trace.
        EXPECT_TRUE(HasLine(log, "Generator", "GENERATORS : parsing failed, file: " + path)) << log;
    }
}

// The attributes of a render target and what it should read from them. The sizes are for the 16 x
// 16 output of the fixture; when loads is false the fields after it are not checked.
struct TargetCase {
    const char* attributes;
    bool loads;
    bool isPrivate;
    bool percent;
    int w;
    int h;
};

TEST_F(GeneratorLibraryTest, RenderTargetsReadTheirSizeInPercentOrPixelsAndArePrivateUnlessFullSize)
{
    // Percentages are taken of 16: "25%,75%" gives 4 x 12. One percent sign makes both numbers
    // percentages, so "50%,50" gives 8 x 8. A size other than the full one is private even when
    // the file says private="false", as the first row shows.
    const TargetCase cases[] = {
        {R"(size="50%,50%" private="false")", true, true, true, 8, 8},
        {R"(size="100%,100%")", true, false, true, 16, 16},
        {R"()", true, false, true, 16, 16},
        {R"(private="true")", true, true, true, 16, 16},
        {R"(size="1920,1080")", true, true, false, 1920, 1080},
        {R"(size="50%,50")", true, true, true, 8, 8},
        {R"(size="25%,75%")", true, true, true, 4, 12},
        {R"(size="big")", false, false, false, 0, 0},
        {R"(private="maybe")", false, false, false, 0, 0},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        GeneratorRenderTarget target;
        ASSERT_EQ(target.Load(Element(std::string("<render_target name=\"t\" ") + c.attributes + "/>")), c.loads);
        if (!c.loads) {
            // A target that did not load has no size or flags worth comparing.
            continue;
        }
        EXPECT_EQ(target.IsPrivate(), c.isPrivate);
        EXPECT_EQ(target.IsSizeInPercent(), c.percent);
        // The requested size is read after this call because a percentage needs the output size,
        // which comes with the context.
        target.CreateResources(Context());
        EXPECT_EQ(target.GetRequestedSize().x, c.w);
        EXPECT_EQ(target.GetRequestedSize().y, c.h);
    }
}

TEST_F(GeneratorLibraryTest, PrivateTargetsLiveFromStartToStopAndSharedOnesOnlyInsideATrigger)
{
    WritePicture("green.png", {0, 1, 0, 1});
    Generator* generator = Started(GeneratorXml("Two", R"(<pass module="Fade" target="shared"><parameter exp="texture = green"/></pass>
        <pass module="Fade" target="own"><parameter exp="texture = shared"/></pass>
        <pass module="Fade"><parameter exp="texture = own"/></pass>)",
                                                R"(<picture name="green" file="green.png"/>
        <render_target name="shared"/><render_target name="own" size="50%,50%"/>)"));
    ASSERT_NE(generator, nullptr);
    const auto& targets = generator->GetRenderTargets();
    // The main target is put in front of the two declared ones, which follow in the order of the
    // file. The indexes below rely on this.
    ASSERT_EQ(targets.size(), 3U);
    EXPECT_EQ(targets[0]->GetName(), L"mainRenderTarget");
    GeneratorRenderTarget& shared = *targets[1];
    GeneratorRenderTarget& own = *targets[2];
    // The private target has its texture as soon as the generator has started, at 50% of 16, which
    // is 8. The shared one has none yet and the pool is still empty.
    ASSERT_NE(own.GetTexture(), nullptr);
    EXPECT_EQ(own.GetTexture()->GetWidth(), 8);
    EXPECT_EQ(shared.GetTexture(), nullptr);
    EXPECT_EQ(pool_->GetCount(), 0U);
    Frame(*generator, 0.1);
    // The pooled target went back after the frame; the picture went through it.
    EXPECT_EQ(shared.GetTexture(), nullptr);
    // The count covers textures the pool holds for reuse: the target no longer has one, but the
    // pool keeps the one it made.
    EXPECT_EQ(pool_->GetCount(), 1U);
    // The picture passes from green.png to the shared target, on to the private one and then to
    // the main one. Green at the end proves that the shared texture lasted across the passes that
    // write and read it.
    EXPECT_RGB_NEAR(Pixel(*generator, 8, 8), (Rgba{0, 1, 0, 1}), 0.01);
    generator->DoStop();
    EXPECT_EQ(own.GetTexture(), nullptr);
    EXPECT_EQ(generator->GetTexture(renderer_.get()), nullptr);
}

TEST_F(GeneratorLibraryTest, ASharedTargetThePoolRefusesHasNoTextureAndItsPassesAreSkipped)
{
    WritePicture("green.png", {0, 1, 0, 1});
    // The pool makes nothing above 8 x 8; the output is 16 x 16.
    pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{8, 8});
    // The second pass clears to red and copies the picture at factor 0, so red in the result comes
    // from its clear and shows that this pass was not skipped with the first.
    Generator* generator = Started(GeneratorXml("Refused", R"(<pass module="Fade" target="shared"><parameter exp="texture = green"/></pass>
        <pass module="Fade" clean="1,0,0"><parameter exp="texture = green"/><parameter exp="factor = 0"/></pass>)",
                                                R"(<picture name="green" file="green.png"/><render_target name="shared"/>)"));
    ASSERT_NE(generator, nullptr);
    Frame(*generator, 0.1);
    // A skipped pass does not fail the trigger: the frame still counts as new.
    EXPECT_TRUE(generator->HasNewFrame());
    EXPECT_EQ(generator->GetRenderTargets()[1]->GetTexture(), nullptr);
    // The pass into the main target still ran.
    EXPECT_RGB_NEAR(Pixel(*generator, 8, 8), (Rgba{1, 0, 0, 1}), 0.01);
}

TEST_F(GeneratorLibraryTest, AGeneratorStartsTriggersHoldsAndStopsAsAVisualSource)
{
    WritePicture("green.png", {0, 1, 0, 1});
    Write("g.xml", GreenCopy("Green", R"(clean="0,0,1")"));
    Generator* generator = LoadGenerator("g.xml");
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetKind(), VisualSource::kLive);
    EXPECT_FALSE(generator->UsesWorkerThread());
    EXPECT_EQ(generator->GetDescription(), L"TODO");
    EXPECT_EQ(generator->GetNameText(), "#generator:Green");
    EXPECT_EQ(generator->GetWidth(), kSide);
    // Before a start nothing draws and no frame is new.
    generator->DoTrigger(0.0, false);
    EXPECT_FALSE(generator->HasNewFrame());
    EXPECT_EQ(generator->GetTexture(renderer_.get()), nullptr);
    ASSERT_TRUE(generator->DoStart());
    // After the start and before the first trigger the target is opaque black, not the blue of the
    // pass's clean attribute.
    EXPECT_RGB_NEAR(Pixel(*generator, 1, 1), (Rgba{0, 0, 0, 1}), 0.01);
    Frame(*generator, 0.1);
    // Asking clears the flag, so the second call returns false although no trigger came between
    // the two. The order of these two lines matters.
    EXPECT_TRUE(generator->HasNewFrame());
    EXPECT_FALSE(generator->HasNewFrame());
    EXPECT_RGB_NEAR(Pixel(*generator, 1, 1), (Rgba{0, 1, 0, 1}), 0.01);
    // A suspended generator stays started, but a trigger makes no new frame.
    generator->SetSuspended(true);
    Frame(*generator, 0.2);
    EXPECT_FALSE(generator->HasNewFrame());
    // A start ends the hold.
    generator->DoStop();
    ASSERT_TRUE(generator->DoStart());
    EXPECT_FALSE(generator->IsOnHold());
    Frame(*generator, 0.3);
    EXPECT_TRUE(generator->TakeNewFrame());
    generator->DoStop();
    Frame(*generator, 0.4);
    EXPECT_FALSE(generator->HasNewFrame());
    // The end of the resources stops a started generator and frees its targets.
    ASSERT_TRUE(generator->DoStart());
    // Called without DoStop on purpose: releasing has to stop a running generator by itself. The
    // fixture's ReleaseGPUObjects later calls DoStop and ReleaseResources on it once more, so both
    // must bear being repeated.
    generator->ReleaseResources();
    EXPECT_FALSE(generator->IsStarted());
    EXPECT_EQ(generator->GetRenderTargets()[0]->GetTexture(), nullptr);
    // Without resources it cannot start.
    EXPECT_FALSE(generator->DoStart());
}

TEST_F(GeneratorLibraryTest, ThePassClearsToItsColourOrToBlackOrNotAtAll)
{
    struct Case {
        const char* clean;
        Rgba expected;
    } cases[] = {{R"(clean="0,0,1")", {0, 0, 1, 1}}, {R"(clean="true")", {0, 0, 0, 1}},
                 {R"(clean="false")", {1, 0, 0, 1}}, {R"(clean="maybe")", {1, 0, 0, 1}}, {"", {1, 0, 0, 1}}};
    // Alpha 0 makes WritePicture add an alpha channel, so the copied picture adds nothing of its
    // own to the result.
    WritePicture("clear.png", {0, 1, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clean);
        // A transparent picture copied at factor 0 shows what the clear left.
        Generator* generator = Started(GeneratorXml("C", std::string("<pass module=\"Fade\" ") + c.clean +
                                                             R"(><parameter exp="texture = p"/><parameter exp="factor = 0"/></pass>)",
                                                         R"(<picture name="p" file="clear.png"/>)"));
        ASSERT_NE(generator, nullptr);
        // Paints the main target red between start and trigger; the texture exists only after the
        // start. Where the pass does not clear, the red stays: that is expected for "false", for
        // "maybe" and for no attribute. "true" gives black and "0,0,1" gives blue.
        GPU_OLD::Texture2D* main = generator->GetTexture(renderer_.get());
        renderer_->BeginRenderToTexture(main);
        renderer_->Clear({1, 0, 0, 1});
        renderer_->EndRender();
        Frame(*generator, 0.1);
        EXPECT_RGB_NEAR(Pixel(*generator, 3, 3), c.expected, 0.01);
    }
}

TEST_F(GeneratorLibraryTest, TheStillPictureIsTheThumbnailAtTheSnapshotSizeOrAnEmptyPicture)
{
    WritePicture("green.png", {0, 1, 0, 1});
    Write("g.xml", GreenCopy("Green"));
    // The thumbnail is found by the file's stem: g.jpg belongs to g.xml, while h.xml has none
    // beside it.
    WriteJpeg("g.jpg", 32, 24);
    Write("h.xml", GreenCopy("Other"));
    // The generators are loaded but not started, as the still picture does not depend on a running
    // generator.
    Generator* with = LoadGenerator("g.xml");
    Generator* without = LoadGenerator("h.xml");
    ASSERT_NE(with, nullptr);
    ASSERT_NE(without, nullptr);
    PixelBuffer* still = with->GetBitmap();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetWidth(), 32);
    EXPECT_EQ(still->GetHeight(), 24);
    EXPECT_EQ(still->GetFormat(), 3);
    // Compares pointers: the snapshot is the same buffer as the still picture, whatever position
    // is asked for.
    EXPECT_EQ(with->GetSnapshot(0.9F), still);
    // Row 5, column 5, at four bytes a pixel: the offset is five pitches plus 20 bytes. Red is
    // byte 2 and green is byte 1. The limits are loose because JPEG does not keep 255 and 0
    // exactly.
    const uint8_t* p = still->GetData() + still->GetPitch() * 5 + 4 * 5;
    EXPECT_GT(p[2], 200);
    EXPECT_LT(p[1], 50);
    // Without a thumbnail the result is a 1 x 1 picture and not null, so callers get a buffer in
    // either case.
    PixelBuffer* empty = without->GetBitmap();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetWidth(), 1);
    EXPECT_EQ(empty->GetHeight(), 1);
    // Closing drops the still picture; the next request makes it again.
    with->Uninit();
    EXPECT_NE(with->GetBitmap(), nullptr);
}

TEST_F(GeneratorLibraryTest, TheIdentityIsTheDigestOfTheResolvedPathAsWideCharacters)
{
    Generator generator(Path(L"/tmp/é.xml"));
    const std::wstring text = L"/tmp/é.xml";
    std::string bytes;
    // Writes each character as four bytes, lowest first, so "/" (0x2F) becomes 2F 00 00 00.
    // Shifting the code instead of copying memory keeps the expected bytes independent of the
    // machine's byte order.
    for (const wchar_t c : text) {
        const auto code = static_cast<uint32_t>(c);
        for (int k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<char>((code >> (8 * k)) & 0xFFU));
        }
    }
    const std::string hex = Zel::md5(bytes);
    std::string digest;
    // Turns the raw digest into lower-case hex, high half first: a byte 0x2F becomes "2f".
    for (const uint8_t b : generator.GetFileDigest()) {
        static const char* kHex = "0123456789abcdef";
        digest.push_back(kHex[b >> 4]);
        digest.push_back(kHex[b & 15]);
    }
    EXPECT_EQ(digest, hex);
    // A path of any length makes a thumbnail path.
    Generator deep(Path(L"gen:" + std::wstring(5000, L'a') + L".xml"));
    // No such file exists, so the long path ends in the 1 x 1 empty picture. What counts is that
    // building the thumbnail path copes with its length.
    EXPECT_EQ(deep.GetBitmap()->GetWidth(), 1);
}

// Audio systems.
class GeneratorAudioTest : public GeneratorGLTest {};

TEST_F(GeneratorAudioTest, TheWaveformReadsItsSamplesAtPositionsAndZeroOutside)
{
    GeneratorWaveformSystem& waveform = *GeneratorWaveformSystem::Instance();
    // Silence before the first Update, and again after an Update for which the analyser had no
    // data.
    EXPECT_EQ(waveform.GetValue(0.5F), 0.0F);
    waveform.Update();
    EXPECT_EQ(waveform.GetValue(0.5F), 0.0F);
    std::vector<int16_t> samples(512);
    for (size_t i = 0; i < samples.size(); ++i) {
        // A ramp in which each value tells its index. The largest, 511 * 64 = 32704, still fits 16
        // bits.
        samples[i] = static_cast<int16_t>(i * 64);
    }
    analyser_->SetSamples(samples);
    waveform.Update();
    EXPECT_EQ(waveform.GetCount(), 512);
    // Position 1 is the last sample, index 511, and 0.5 falls on 255.5, which is cut to 255.
    // Values are divided by 16384, so a full-scale sample comes out near 2 and not near 1.
    EXPECT_FLOAT_EQ(waveform.GetValue(1.0F), 511.0F * 64.0F / 16384.0F);
    EXPECT_FLOAT_EQ(waveform.GetValue(0.5F), 255.0F * 64.0F / 16384.0F);
    EXPECT_EQ(waveform.GetValue(1.01F), 0.0F);
    EXPECT_EQ(waveform.GetValue(-0.5F), 0.0F);
    // NaN and huge positions need their own check because converting them to an integer index is
    // undefined in C++; they have to be turned away before that.
    EXPECT_EQ(waveform.GetValue(std::nanf("")), 0.0F);
    EXPECT_EQ(waveform.GetValue(1e30F), 0.0F);
    // A frame longer than the buffer is copied as far as it goes.
    analyser_->SetSamples(std::vector<int16_t>(20000, 100));
    waveform.Update();
    // 20000 samples are cut to 5120. Position 1 now means the last sample kept, not the last one
    // delivered.
    EXPECT_EQ(waveform.GetCount(), 5120);
    EXPECT_FLOAT_EQ(waveform.GetValue(1.0F), 100.0F / 16384.0F);
    // Below 8 bits a sample counts as no data: the last frame stays.
    analyser_->bitsPerSample = 4;
    analyser_->SetSamples(std::vector<int16_t>(8, 7));
    waveform.Update();
    EXPECT_EQ(waveform.GetCount(), 5120);
}

TEST_F(GeneratorAudioTest, TheSpectrumKeepsTenRowsOfHistory)
{
    GeneratorSpectrumSystem& spectrum = *GeneratorSpectrumSystem::Instance();
    EXPECT_EQ(spectrum.GetValue(0.5F), 0.0F);
    for (int update = 0; update < 3; ++update) {
        std::vector<uint8_t> bands(64);
        for (size_t b = 0; b < bands.size(); ++b) {
            // The update number is coded into the hundreds: band 32 gets 32, 132 and 232 in turn.
            // The top bands of the last update pass 255 and wrap, 63 + 200 giving 7, but the
            // checks do not read them.
            bands[b] = static_cast<uint8_t>(b + 100 * update);
        }
        analyser_->spectrum = bands;
        spectrum.Update();
    }
    EXPECT_EQ(spectrum.GetCount(), 64);
    // The whole part of the position is the age of the row and the fraction picks the band. So 0.5
    // is band 32 of the newest row, 1.5 the same band one update earlier and 2.5 two updates
    // earlier.
    EXPECT_FLOAT_EQ(spectrum.GetValue(0.5F), 232.0F / 255.0F);
    EXPECT_FLOAT_EQ(spectrum.GetValue(1.5F), 132.0F / 255.0F);
    EXPECT_FLOAT_EQ(spectrum.GetValue(2.5F), 32.0F / 255.0F);
    // Row 3 has not been filled after three updates, and 10 lies past the last of the ten rows, 0
    // to 9. Both read as zero.
    EXPECT_EQ(spectrum.GetValue(3.5F), 0.0F);
    EXPECT_EQ(spectrum.GetValue(10.0F), 0.0F);
    // Longer frames are cut to the rows of the first.
    analyser_->spectrum = std::vector<uint8_t>(1000, 255);
    spectrum.Update();
    EXPECT_EQ(spectrum.GetCount(), 64);
    // The cut frame still counts as an update: the row that read 232 at 0.5 has moved to 1.5.
    EXPECT_FLOAT_EQ(spectrum.GetValue(1.5F), 232.0F / 255.0F);
    // Without data nothing moves.
    analyser_->spectrum.clear();
    spectrum.Update();
    // The newest row still holds 255, so a missing frame neither clears the history nor shifts it.
    EXPECT_FLOAT_EQ(spectrum.GetValue(0.5F), 1.0F);
}

TEST_F(GeneratorAudioTest, TheAudioShapeParametersChooseTheSourceExactly)
{
    // The base class leaves these three methods open. The stubs exist only so that an object can
    // be made; the test reads parameters and draws nothing.
    struct Shape final : AudioShapeGenerator {
        bool Start(double) override { return true; }
        void Stop() override {}
        void Process(GPU_OLD::Texture2D*, GPU_OLD::Int2, double) override {}
    } shape;
    EXPECT_EQ(shape.GetSource(), GeneratorWaveformSystem::Instance());
    EXPECT_EQ(shape.GetResolution(), 200.0F);
    EXPECT_TRUE(shape.LoadParameterRessources(L"source", L"spectrum"));
    EXPECT_EQ(shape.GetSource(), GeneratorSpectrumSystem::Instance());
    EXPECT_EQ(shape.GetSourceKind(), AudioShapeGenerator::kSpectrum);
    // The value is compared with its case, and a wrong one refuses the parameter. A scale that is
    // not a number, on the other hand, is accepted and reads as 1, and unknown parameter names are
    // accepted too.
    EXPECT_FALSE(shape.LoadParameterRessources(L"source", L"Spectrum"));
    EXPECT_TRUE(shape.LoadParameterRessources(L"scale", L"many"));
    EXPECT_EQ(shape.GetScale(), 1.0F);
    EXPECT_TRUE(shape.LoadParameterRessources(L"offset", L"0.5"));
    EXPECT_EQ(shape.GetOffset(), 0.5F);
    EXPECT_TRUE(shape.LoadParameterRessources(L"anything", L"at all"));
}

// Cameras.
class GeneratorCameraTest : public GeneratorGLTest {
protected:
    // Loads a camera from an XML element and gives it its resources, but does not start it. Null
    // means the load was refused, which some tests expect, so the helper does not report it as a
    // failure.
    std::unique_ptr<GeneratorCamera> Camera(const std::string& xml)
    {
        GeneratorLibrary::GetInstance();
        auto camera = std::make_unique<GeneratorCamera>();
        if (!camera->Load(Element(xml))) {
            return nullptr;
        }
        camera->CreateResources(Context());
        return camera;
    }
    // The model-view matrix after the camera at t.
    GPU_OLD::TransformationMatrix::Values Applied(GeneratorCamera& camera, double t)
    {
        // The clock and the tempo go first, as the camera may react to a beat of this frame. The
        // identity matrix drops what the previous call left, so the result holds this camera's
        // transformation alone.
        time_->Frame(t);
        renderer_->GetModelViewMatrix()->LoadIdentity();
        camera.Apply(t);
        return renderer_->GetModelViewMatrix()->Get();
    }
    // A member of the fixture, so the channels open before SetUp runs and stay open until after
    // TearDown, around the life of any camera a test makes.
    AudioChannels audio_;
};

TEST_F(GeneratorCameraTest, CamerasNeedAKnownModuleAndANameAndTheirParametersRead)
{
    EXPECT_EQ(Camera(R"(<camera module="rotatingCamera" name="c"/>)"), nullptr);
    EXPECT_EQ(Camera(R"(<camera name="c"/>)"), nullptr);
    EXPECT_EQ(Camera(R"(<camera module="RotatingCamera"/>)"), nullptr);
    // The modules differ in how they treat a value that is not a number: the rotating and the
    // beat-animated camera refuse to load, while the zooming one accepts it. A parameter with an
    // unknown name is no error.
    EXPECT_EQ(Camera(R"(<camera module="RotatingCamera" name="c"><parameter exp="speed = fast"/></camera>)"), nullptr);
    EXPECT_EQ(Camera(R"(<camera module="BeatAnimatedCamera" name="c"><parameter exp="speed = x"/></camera>)"), nullptr);
    EXPECT_NE(Camera(R"(<camera module="ZoomingCamera" name="c"><parameter exp="attack = x"/></camera>)"), nullptr);
    EXPECT_NE(Camera(R"(<camera module="RotatingCamera" name="c"><parameter exp="other = 1"/></camera>)"), nullptr);
}

TEST_F(GeneratorCameraTest, TheZoomingCameraJumpsOnBeatsAndReturnsAtItsRelease)
{
    // A beat on the first frame after every two seconds.
    time_->SetTempo(30);
    auto camera = Camera(R"(<camera module="ZoomingCamera" name="z"><parameter exp="release = 0.01"/></camera>)");
    ASSERT_NE(camera, nullptr);
    // The cast is unchecked and relies on the module attribute in the XML above; another module
    // there would make it undefined behaviour.
    auto* zoom = static_cast<ZoomingCameraProcessor*>(camera->GetProcessor());
    ASSERT_TRUE(camera->Start());
    EXPECT_EQ(zoom->GetDistance(), 80.0F);
    // Element 14 is the shift along z, so a distance of 80 appears as -80.
    EXPECT_FLOAT_EQ(Applied(*camera, 0.5)[14], -80.0F);
    // The metronome beats: attack 0 jumps to the near distance.
    Applied(*camera, 2.5);
    ASSERT_TRUE(time_->IsBeat());
    EXPECT_EQ(zoom->GetDistance(), 20.0F);
    // 100 units a second back, stopping at the far distance.
    Applied(*camera, 2.6);
    // A tenth of a second at 100 units adds 10 to 20. The next step, 0.3 seconds, adds 30 more.
    // The last one, 0.55 seconds, would reach 115 and is held at 80, which is why that check can
    // be exact.
    EXPECT_NEAR(zoom->GetDistance(), 30.0F, 0.01);
    Applied(*camera, 2.9);
    EXPECT_NEAR(zoom->GetDistance(), 60.0F, 0.01);
    Applied(*camera, 3.45);
    EXPECT_EQ(zoom->GetDistance(), 80.0F);
    // A negative release jumps like 0 instead of drifting away.
    auto backwards = Camera(R"(<camera module="ZoomingCamera" name="z"><parameter exp="release = -1"/></camera>)");
    auto* other = static_cast<ZoomingCameraProcessor*>(backwards->GetProcessor());
    backwards->Start();
    // A frame before the beat, so that the one at 4.5 is a beat in a running sequence. At 4.6 this
    // camera is already back at 80, where the first one had only reached 30 after the same tenth
    // of a second.
    Applied(*backwards, 3.6);
    Applied(*backwards, 4.5);
    ASSERT_TRUE(time_->IsBeat());
    EXPECT_EQ(other->GetDistance(), 20.0F);
    Applied(*backwards, 4.6);
    EXPECT_EQ(other->GetDistance(), 80.0F);
}

TEST_F(GeneratorCameraTest, TheBeatAnimatedCameraWithoutParametersTurnsThirtySixDegreesASecondBetweenItsBounds)
{
    auto camera = Camera(R"(<camera module="BeatAnimatedCamera" name="b"/>)");
    ASSERT_NE(camera, nullptr);
    auto* animated = static_cast<BeatAnimatedCameraProcessor*>(camera->GetProcessor());
    camera->Start();
    // The first call only gives the camera its starting time; the movement is measured from there.
    // No tempo is set in this test, so Frame ticks nothing.
    Applied(*camera, 0.0);
    Applied(*camera, 1.0);
    EXPECT_NEAR(animated->GetAngles()[0], 0.2F, 1e-5);
    EXPECT_NEAR(animated->GetAngularSpeeds()[0], 0.2F, 1e-6);
    EXPECT_EQ(animated->GetDistance(), 40.0F);
    // 0.2 a second reaches 3.1415 and turns back there.
    for (int s = 2; s <= 16; ++s) {
        Applied(*camera, s);
    }
    EXPECT_FLOAT_EQ(animated->GetAngles()[0], 3.1415F);
    Applied(*camera, 17.0);
    EXPECT_NEAR(animated->GetAngles()[0], 3.1415F - 0.2F, 1e-4);
    // After one parameter the distance starts at 5 and moves 10 a second.
    auto moving = Camera(R"(<camera module="BeatAnimatedCamera" name="b"><parameter exp="speed = 1"/></camera>)");
    auto* other = static_cast<BeatAnimatedCameraProcessor*>(moving->GetProcessor());
    EXPECT_EQ(other->GetDistance(), 5.0F);
    moving->Start();
    // Again the first call does not move the camera: the distance at 21 is 5 + 10, counted from 20
    // and not from zero. Four more seconds would make 55, which is held at 40.
    Applied(*moving, 20.0);
    Applied(*moving, 21.0);
    EXPECT_NEAR(other->GetDistance(), 15.0F, 1e-4);
    Applied(*moving, 25.0);
    EXPECT_EQ(other->GetDistance(), 40.0F);
}

TEST_F(GeneratorCameraTest, TheRotatingCameraTurnsAsItsDefaultsSayAndStandsStillAtSpeedZero)
{
    auto camera = Camera(R"(<camera module="RotatingCamera" name="r"/>)");
    ASSERT_NE(camera, nullptr);
    auto* rotating = static_cast<YRotatingCameraProcessor*>(camera->GetProcessor());
    EXPECT_NEAR(rotating->GetSpeedLength(), std::sqrt(300.0F), 1e-4);
    // Bass pulls the camera from 10 out to 20.
    audio_.bass.SetValue(false, 0.5F);
    // Bass at 0.5 lies halfway between 10 and 20, hence a distance of 15 and a shift of -15.
    EXPECT_NEAR(Applied(*camera, 1.0)[14], -15.0F, 1e-4);
    const auto turning = Applied(*camera, 1.0);
    EXPECT_NE(turning, Applied(*camera, 1.1));
    auto still = Camera(R"(<camera module="RotatingCamera" name="r"><parameter exp="speed = 0,0,0"/></camera>)");
    EXPECT_EQ(static_cast<YRotatingCameraProcessor*>(still->GetProcessor())->GetSpeedLength(), 0.0F);
    // C++ leaves open which of the two calls runs first. The result does not depend on it, since
    // the speed is zero and the bass stays at 0.5 for both.
    EXPECT_EQ(Applied(*still, 1.0), Applied(*still, 7.0));
}

} // namespace
