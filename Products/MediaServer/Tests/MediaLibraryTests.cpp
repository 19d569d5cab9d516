/*
 * Exercises loading, refreshing and releasing a media library of 256 numbered folders. Most tests
 * lay out files under a temporary root, load the library through the fixture and then compare
 * folders, slots, files on disk and log text with what the layout should give. Others replace the
 * default content archive, the folder chooser's answer, the generators or the camera enumerators
 * before loading, since the load is what reads them. Those that need the result of Load, or a
 * setting made before it, build the library by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <typeinfo>

#include <zip.h>

#include "Generators/Generator.h"
#include "Service/GPULevelService.h"
#include "Services/VisualSources/VisualSource.h"
#include "Model/MediaLibraryFileFolder.h"
#include "Model/MediaLibraryLiveFolders.h"
#include "MediaLibraryFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ListedCameras.h"

namespace {

namespace fs = std::filesystem;

// A zip archive of entries with UTF-8 names, each holding the same text.
bool WriteArchive(const fs::path& archive, std::initializer_list<const char*> names, const char* text)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        return false;
    }
    for (const char* name : names) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only when the
        // archive is closed, so text has to stay alive until zip_close below.
        zip_source_t* source = zip_source_buffer(zip, text, std::strlen(text), 0);
        if (source == nullptr || zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the source; after a failure it is still ours to
            // free. zip_source_free accepts null, so one call serves both failures, and
            // zip_discard then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // Entries are written to disk here, so a write error shows up only in this result.
    return zip_close(zip) == 0;
}

// Formats one or two numbers into a wide string. A format that uses only the first number ignores
// the second, which printf-style functions allow. The result has to fit in 63 characters plus the
// terminator.
std::wstring Numbered(const wchar_t* format, int number, int second = 0)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, number, second);
    return text;
}

struct FolderExpectation {
    // Held as a pointer because std::type_info cannot be copied; the object behind typeid lives
    // until the program ends.
    const std::type_info* type;
    int32_t kind;
    bool locked;
    std::wstring name;
};

// What every folder number holds after a load of a root whose only directory
// is 005_Clips.
FolderExpectation Expected(int n)
{
    const std::type_info* file = &typeid(MediaLibraryFileFolder);
    // Has to come before the n < 240 case, which would otherwise give folder 5 the default name
    // 005_Folder.
    if (n == 5) {
        return {file, 0, false, L"005_Clips"};
    }
    if (n < 240) {
        return {file, 0, false, Numbered(L"%03d_Folder", n)};
    }
    if (n == 240) {
        return {&typeid(MediaLibraryGeneratorFolder), 4, true, L"240_GENERATORS"};
    }
    if (n == 241) {
        return {&typeid(MediaLibraryInputFolder), 4, true, L"241_INPUTS"};
    }
    if (n == 242) {
        return {file, 0, false, L"242_AudioFlashFolder1"};
    }
    // Reached only by 243 to 248, as 240 to 242 have already returned.
    if (n <= 248) {
        return {&typeid(MediaLibraryReservedFolder), 1, true, Numbered(L"%03d_RESERVED", n)};
    }
    if (n == 249) {
        return {file, 0, false, L"249_SubtitlesFolder"};
    }
    if (n <= 253) {
        // Covers 250 to 253 and numbers the text folders from 1: 251 gives 251_TextFolder2.
        return {file, 0, false, Numbered(L"%03d_TextFolder%d", n, n - 249)};
    }
    if (n == 254) {
        return {&typeid(MediaLibraryCameraFolder), 3, true, L"254_CAMERAS"};
    }
    return {file, 0, false, L"255_Masks"};
}

TEST_F(MediaLibraryTest, LoadingARootGivesTheTwoHundredFiftySixFoldersWithTheirClassesAndNames)
{
    Touch(root_ / "005_Clips" / "001_a.png");
    MediaLibrary& library = Load();

    for (int n = 0; n < 256; ++n) {
        SCOPED_TRACE(n);
        const MediaLibraryFolder* folder = library.GetFolder(n);
        // Stops the test on a null folder, since the checks below dereference it.
        ASSERT_NE(folder, nullptr);
        const FolderExpectation expected = Expected(n);
        // Applied to a dereferenced polymorphic object, typeid gives the class of the actual
        // folder and not MediaLibraryFolder.
        EXPECT_EQ(typeid(*folder), *expected.type);
        EXPECT_EQ(folder->GetKind(), expected.kind);
        EXPECT_EQ(folder->IsLocked(), expected.locked);
        EXPECT_EQ(folder->GetName(), expected.name);
    }
    EXPECT_EQ(library.GetFolder(5)->GetIndex(), 5);
    EXPECT_EQ(FileName(*library.GetFolder(5), 1), L"001_a.png");
    EXPECT_EQ(prompts_->loading, std::vector<std::wstring>{L"001_a.png"});
    // Folders without a directory get none until something is put there.
    EXPECT_FALSE(fs::exists(root_ / "007_Folder"));
    EXPECT_TRUE(fs::is_directory(root_ / "QuorlNet"));
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetListingHash().size(), 32u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Media Library path: " + root_.string()), std::string::npos) << log;
    EXPECT_NE(log.find("] Library Loaded!"), std::string::npos);

    // Loading again changes nothing.
    MediaLibraryFolder* before = library.GetFolder(5);
    EXPECT_TRUE(library.Load());
    // The same pointer shows that the second Load neither rebuilt nor replaced the folder.
    EXPECT_EQ(library.GetFolder(5), before);
}

TEST_F(MediaLibraryTest, FolderNumbersComeFromTheFirstThreeCharactersOfDirectoryNames)
{
    struct Case {
        const char* directory;
        int32_t folder; // -1: ignored
    };
    // A directory is ignored when its number is out of range (300, -1), belongs to a folder that
    // does not hold files (240, 245, 254), or is not followed by an underscore (014x). The number
    // itself is read loosely: a leading space or plus sign is accepted, and text without digits,
    // as in abc_x, counts as 0.
    const Case cases[] = {
        {"300_x", -1}, {"-01_x", -1}, {"240_x", -1}, {"245_x", -1}, {"254_x", -1}, {"abc_x", 0},
        {" 12_x", 12}, {"+13_x", 13}, {"014x", -1},  {"020_Twenty", 20},
    };
    for (const Case& c : cases) {
        Touch(root_ / c.directory / "001_a.png");
    }
    MediaLibrary& library = Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        if (c.folder < 0) {
            // An ignored directory must not turn up under any number, so every file folder is
            // searched. The cast skips the generator, input, reserved and camera folders, which
            // are of other classes.
            for (int n = 0; n < 256; ++n) {
                if (const auto* folder = dynamic_cast<const MediaLibraryFileFolder*>(library.GetFolder(n))) {
                    EXPECT_NE(folder->GetDirectory().GetName(), Utf8ToWide(c.directory)) << n;
                }
            }
        } else {
            const auto* folder = dynamic_cast<const MediaLibraryFileFolder*>(library.GetFolder(c.folder));
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(folder->GetName(), Utf8ToWide(c.directory));
            EXPECT_EQ(FileName(*folder, 1), L"001_a.png");
        }
    }
    EXPECT_EQ(library.GetFolder(245)->GetName(), std::wstring(L"245_RESERVED"));
}

TEST_F(MediaLibraryTest, TwoDirectoriesOfOneNumberLeaveTheFirstListedAsTheFolder)
{
    Touch(root_ / "005_A" / "001_a.png");
    Touch(root_ / "005_B" / "001_b.png");
    MediaLibrary& library = Load();
    const std::wstring name = library.GetFolder(5)->GetName();
    // Directory listing order is not specified, so either name may win; the test only asks that
    // one does and that the clash is logged.
    EXPECT_TRUE(name == L"005_A" || name == L"005_B") << WideToUtf8(name);
    EXPECT_NE(LogText().find("WARNING: the visual library contains two folders with the same ID: 5"),
              std::string::npos);
}

TEST_F(MediaLibraryTest, SlotNumbersComeFromFileNames)
{
    // 0 stands for no slot. Unlike directory numbers, these need three digits followed by an
    // underscore, so 12_x, 0a1_x and 001x all give 0, as does 256, which is past the last slot.
    const std::pair<std::wstring_view, int32_t> names[] = {
        {L"007_a.mov", 7}, {L"255_x.png", 255}, {L".001_thumbnail.png", 0}, {L"000_x.mov", 0},
        {L"256_x.mov", 0}, {L"12_x.mov", 0},    {L"0a1_x.mov", 0},          {L"001x.mov", 0},
    };
    for (const auto& [name, slot] : names) {
        EXPECT_EQ(MediaLibraryFolder::SlotOfFileName(name), slot) << WideToUtf8(std::wstring(name));
    }

    const fs::path folder = root_ / "003_Clips";
    // Two files compete for slot 7, and only one can hold it. 009_x.xyz has a valid number but a
    // type for which no source can be made, so slot 9 stays empty and the log names the file.
    for (const char* name : {"007_a.png", "007_b.png", ".001_thumbnail.png", "000_x.png", "256_x.png", "12_x.png",
                             "0a1_x.png", "009_x.xyz"}) {
        Touch(folder / name);
    }
    MediaLibrary& library = Load();
    const MediaLibraryFolder& clips = *library.GetFolder(3);
    const std::wstring seven = FileName(clips, 7);
    EXPECT_TRUE(seven == L"007_a.png" || seven == L"007_b.png");
    // Starts at slot 0 to show that files without a valid number are dropped and not gathered
    // there.
    for (int32_t slot = 0; slot < 256; ++slot) {
        if (slot != 7) {
            EXPECT_EQ(clips.GetFile(slot), nullptr) << slot;
        }
    }
    EXPECT_NE(LogText().find("Unable to allocate source for file " + (folder / "009_x.xyz").string() + "..."),
              std::string::npos);
}

TEST_F(MediaLibraryTest, AnEmptyRootGetsTheDefaultLibrary)
{
    const fs::path defaults = dir_.path() / "defaults";
    Touch(defaults / "005_Clips" / "001_intro.png", "intro");
    Touch(defaults / "255_Masks" / "001_circle.png", "circle");
    Touch(defaults / "250_TextFolder1" / "001_title.png", "title");
    // Lies at the top of the archive, outside any numbered folder, and so must not be unpacked.
    Touch(defaults / "readme.txt", "not a folder entry");
    WriteDefaultArchive(defaults);
    // Directories alone do not count as content.
    fs::create_directories(root_ / "empty" / "deeper");

    MediaLibrary& library = Load();
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "005_Clips" / "001_intro.png"), "intro");
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "255_Masks" / "001_circle.png"), "circle");
    EXPECT_FALSE(fs::exists(root_ / "readme.txt"));
    // The defaults are unpacked before the folders are read, so the same Load already finds them.
    EXPECT_EQ(FileName(*library.GetFolder(5), 1), L"001_intro.png");
    EXPECT_EQ(FileName(*library.GetFolder(255), 1), L"001_circle.png");
    EXPECT_EQ(FileName(*library.GetFolder(250), 1), L"001_title.png");
}

TEST_F(MediaLibraryTest, AnEmptiedMaskFolderGetsItsDefaultsAgainAndAFullFolderIsNeverTouched)
{
    const fs::path defaults = dir_.path() / "defaults";
    Touch(defaults / "005_Clips" / "001_intro.png", "intro");
    Touch(defaults / "255_Masks" / "001_circle.png", "circle");
    WriteDefaultArchive(defaults);
    Touch(root_ / "005_Clips" / "002_mine.png", "mine");
    // The directory exists but holds no file, which is enough for its defaults to be restored even
    // though the root as a whole is not empty.
    fs::create_directories(root_ / "255_Masks");

    MediaLibrary& library = Load();
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "255_Masks" / "001_circle.png"), "circle");
    EXPECT_EQ(FileName(*library.GetFolder(255), 1), L"001_circle.png");
    // Folder 5 held a file: the root was not empty, and 5 is no special folder.
    EXPECT_FALSE(fs::exists(root_ / "005_Clips" / "001_intro.png"));
}

TEST_F(MediaLibraryTest, AnEntryThatWouldLeaveTheRootIsNotWritten)
{
    static const char kBytes[] = "escaped";
    // The first name goes one level down into 255_a and two levels up, which would end beside the
    // root. It starts with 255, so the folder filter alone would let it through. The second entry
    // must still be written: one rejected name does not stop the rest.
    ASSERT_TRUE(WriteArchive(res_ / "MediaLibrary.dat", {"255_a/../../escaped.png", "255_Masks/001_kept.png"}, kBytes));

    MediaLibrary::InstallDefaultContent(Path(L"res:MediaLibrary.dat"), Path(root_.wstring()), {255});
    EXPECT_FALSE(fs::exists(dir_.path() / "escaped.png"));
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "255_Masks" / "001_kept.png"), "escaped");
}

TEST_F(MediaLibraryTest, EntryNamesBeyondAsciiAreUnpackedUnderTheirNames)
{
    static const char kBytes[] = "accent";
    // The names are UTF-8 bytes for one letter within Latin-1 (C3 A1) and one outside it (C4 90).
    // The character after each escape is not a hex digit, so the escape ends where it should.
    ASSERT_TRUE(WriteArchive(res_ / "MediaLibrary.dat", {"255_M\xC3\xA1scaras/001_\xC4\x90lan.png"}, kBytes));

    MediaLibrary::InstallDefaultContent(Path(L"res:MediaLibrary.dat"), Path(root_.wstring()), {255});
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "255_M\xC3\xA1scaras" / "001_\xC4\x90lan.png"), "accent");
}

TEST_F(MediaLibraryTest, AnEmptyRootSettingAsksForAFolderAndKeepsTheDefaultMediaFolderWhenCancelled)
{
    SetRoot(L"");
    MediaLibrary& library = Load();
    ASSERT_EQ(prompts_->shown.size(), 1u);
    EXPECT_EQ(prompts_->shown[0].caption, L"Media Library");
    EXPECT_FALSE(prompts_->shown[0].warning);
    EXPECT_EQ(prompts_->shown[0].text,
              L"You will now choose the Media Library root folder.\n\nWe recommand that you choose a folder located on "
              L"a fast storage device for maximum performances.");
    EXPECT_EQ(prompts_->chooserTitle, L"Select MediaLibrary folder");
    // The chooser opens in the default media folder, which also becomes the root when nothing else
    // is chosen.
    EXPECT_EQ(prompts_->chooserStart, defaultMedia_.wstring() + L"/");
    EXPECT_TRUE(fs::is_directory(defaultMedia_ / "QuorlNet"));
    EXPECT_EQ(library.GetRoot().GetPath(), defaultMedia_.wstring());
    EXPECT_NE(LogText().find("MediaLibrary.dat is missing from the application - the default Media Library "
                             "wouldn't be installed properly."),
              std::string::npos);

    // Saved with the preferences.
    delete Preferences::Instance();
    Preferences::Instance()->Load();
    EXPECT_EQ(Preferences::Instance()->GetLibraryRootFolder(), defaultMedia_.wstring());
}

TEST_F(MediaLibraryTest, AMissingRootIsNamedInAWarningAndTheChosenFolderBecomesTheRoot)
{
    SetRoot((dir_.path() / "gone").wstring());
    // With an answer set, the chosen folder replaces the missing one both in the library and in
    // the preferences.
    prompts_->answer = root_.wstring();
    MediaLibrary& library = Load();
    ASSERT_EQ(prompts_->shown.size(), 1u);
    EXPECT_TRUE(prompts_->shown[0].warning);
    EXPECT_EQ(prompts_->shown[0].text, L"Error: Media Library root folder cannot be located: \"" +
                                           (dir_.path() / "gone").wstring() + L"\".\n\nPlease choose another folder.");
    EXPECT_EQ(library.GetRoot().GetPath(), root_.wstring());
    EXPECT_EQ(Preferences::Instance()->GetLibraryRootFolder(), root_.wstring());
}

TEST_F(MediaLibraryTest, ARootThatCannotBeHadLeavesTheLibraryLoadedAndEmpty)
{
    SetRoot(L"");
    // A file where the default-media folder should be.
    Touch(defaultMedia_, "file");
    Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
    EXPECT_FALSE(Library().Load());
    // IsLoaded is true although Load returned false, so it does not promise that folders exist:
    // GetFolder gives null for every number here.
    EXPECT_TRUE(Library().IsLoaded());
    for (int n = 0; n < 256; ++n) {
        EXPECT_EQ(Library().GetFolder(n), nullptr);
    }
    EXPECT_TRUE(Library().GetListing().empty());
}

TEST_F(MediaLibraryTest, TheSimpleModeEditionInstallsTheShowOnlyWhenItHasNone)
{
    const fs::path show = dir_.path() / "show";
    Touch(show / "Presets" / "preset.xml", "preset");
    ASSERT_TRUE(Zel::Zip::CompressFolder(show.string(), (res_ / "SimpleModeShow.dat").string()));
    Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
    // The mode has to be set between construction and Load, because Load decides whether to
    // install the show.
    Library().SetBrisaMode(true);
    ASSERT_TRUE(Library().Load());
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "SimpleModeShow" / "Presets" / "preset.xml"), "preset");

    ZelTest::WriteFileBytes(root_ / "SimpleModeShow" / "Presets" / "preset.xml", "edited");
    // Without Unload the second Load would return at once and prove nothing about the edited file.
    Library().Unload();
    ASSERT_TRUE(Library().Load());
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "SimpleModeShow" / "Presets" / "preset.xml"), "edited");
}

TEST_F(MediaLibraryTest, RefreshKeepsUnchangedVisualsAndFollowsTheDisk)
{
    Touch(root_ / "003_Clips" / "001_a.png");
    Touch(root_ / "003_Clips" / "002_b.png");
    MediaLibrary& library = Load();
    // Kept to compare addresses after the refresh: an unchanged file must keep its source object,
    // not get an equal new one.
    const VisualSource* kept = library.GetFolder(3)->GetFile(1);
    FolderEventRecorder recorder;
    // Added after the load, so the recorder sees only the events of the refresh.
    library.GetFolder(3)->AddObserver(&recorder);

    fs::remove(root_ / "003_Clips" / "002_b.png");
    Touch(root_ / "003_Clips" / "004_c.png");
    Touch(root_ / "008_New" / "001_n.png");
    ASSERT_TRUE(library.Refresh());

    EXPECT_EQ(library.GetFolder(3)->GetFile(1), kept);
    EXPECT_EQ(library.GetFolder(3)->GetFile(2), nullptr);
    EXPECT_EQ(FileName(*library.GetFolder(3), 4), L"004_c.png");
    EXPECT_EQ(FileName(*library.GetFolder(8), 1), L"001_n.png");
    // Folder 8 had no directory at first and went by its default name; the refresh gives it the
    // name of the new directory.
    EXPECT_EQ(library.GetFolder(8)->GetName(), std::wstring(L"008_New"));
    // The event for the added file in slot 4 comes before the one for the removed file in slot 2.
    const std::vector<FolderEventRecorder::Event> expected = {{1, 4}, {1, 2}};
    EXPECT_EQ(recorder.events, expected);
    // The recorder is a local object and the folder outlives it, so the folder must not keep its
    // address.
    library.GetFolder(3)->RemoveObserver(&recorder);
}

TEST_F(MediaLibraryTest, GeneratorsGoToTheGeneratorOrTheInputFolderByTheirNames)
{
    GeneratorLibrary* generators = GeneratorLibrary::Instance();
    // Generators are offered only on a machine with a GPU level.
    GPULevelService::Instance()->ForceLevel(0);
    // Both folders fill from slot 1 in the order of adding. "Syphon Input" and "syphon client" go
    // to the inputs, but "SYPHON" stays with the generators, so the match does not ignore case
    // altogether.
    for (const wchar_t* name : {L"Particles", L"Syphon Input", L"Text", L"syphon client", L"SYPHON"}) {
        // Until its file is read a generator is named by its path.
        auto generator = std::make_unique<Generator>(Path(name));
        ASSERT_TRUE(generators->AddGenerator(generator));
    }
    MediaLibrary& library = Load();
    const MediaLibraryFolder& generatorFolder = *library.GetFolder(240);
    const MediaLibraryFolder& inputFolder = *library.GetFolder(241);
    EXPECT_EQ(dynamic_cast<Generator*>(generatorFolder.GetFile(1))->GetDescriptionName(), L"Particles");
    EXPECT_EQ(dynamic_cast<Generator*>(generatorFolder.GetFile(2))->GetDescriptionName(), L"Text");
    EXPECT_EQ(dynamic_cast<Generator*>(generatorFolder.GetFile(3))->GetDescriptionName(), L"SYPHON");
    EXPECT_EQ(generatorFolder.GetFile(4), nullptr);
    EXPECT_EQ(dynamic_cast<Generator*>(inputFolder.GetFile(1))->GetDescriptionName(), L"Syphon Input");
    EXPECT_EQ(dynamic_cast<Generator*>(inputFolder.GetFile(2))->GetDescriptionName(), L"syphon client");
    EXPECT_EQ(inputFolder.GetFile(3), nullptr);
    // The service is shared through Instance and outlives this test, so the forced level must not
    // stay in place.
    GPULevelService::Instance()->ForceLevel(GPULevelService::kNotSupported);
}

// A live camera, open from the start, that tells the snapshot the folder
// asked of it.
class TestCamera final : public ZelTest::ListedCamera {
public:
    TestCamera(const wchar_t* name, int type)
        : ListedCamera(name, type)
    {
        Open();
    }
    PixelBuffer* GetSnapshot(float position) override
    {
        snapshotPosition = position;
        // There is no picture to give; the folder has to cope with a null snapshot while loading.
        return nullptr;
    }
    // Starts outside the range of positions, so 0.5 can only come from a call to GetSnapshot.
    float snapshotPosition = -1.0f;
};

// The pointer must not be null. Casting to a reference throws std::bad_cast for a source that is
// not a camera, which fails the test.
const std::wstring& CameraName(VisualSource* camera)
{
    return dynamic_cast<Camera&>(*camera).GetCameraName();
}

// Cameras of one device family, in a fixed order.
std::unique_ptr<ZelTest::ListedCameras<TestCamera>> FixedCameras(int count, int type)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        // Names restart at cam0 for each family, so two families share names and only the slot
        // tells them apart.
        names.push_back(L"cam" + std::to_wstring(i));
    }
    return std::make_unique<ZelTest::ListedCameras<TestCamera>>(std::move(names), type);
}

TEST_F(MediaLibraryTest, CamerasTakeTheSlotsInEnumeratorOrderAndStopAtTheLastSlot)
{
    auto first = FixedCameras(2, 1);
    // Taken before the move below, since the handler owns the enumerator from then on and the
    // refresh count is read later.
    auto* firstFamily = first.get();
    // Behind the capture cards, which this machine has none of, in place of
    // the system's cameras.
    CameraHandler::Instance()->SetEnumerator(CameraHandler::kCapture, nullptr);
    CameraHandler::Instance()->SetEnumerator(1, std::move(first));
    CameraHandler::Instance()->SetEnumerator(2, FixedCameras(300, 2));
    MediaLibrary& library = Load();
    const MediaLibraryFolder& cameras = *library.GetFolder(254);
    EXPECT_EQ(CameraName(cameras.GetFile(1)), L"cam0");
    EXPECT_EQ(CameraName(cameras.GetFile(2)), L"cam1");
    EXPECT_EQ(CameraName(cameras.GetFile(3)), L"cam0");
    // The first family takes slots 1 and 2, leaving 253 slots for the second. Its camera number i
    // goes to slot i + 3, so cam252 is in slot 255 and the remaining 47 cameras get none.
    EXPECT_EQ(CameraName(cameras.GetFile(255)), L"cam252");
    EXPECT_EQ(dynamic_cast<TestCamera&>(*cameras.GetFile(1)).snapshotPosition, 0.5f);
    // Loading asks the family for its cameras just once.
    EXPECT_EQ(firstFamily->refreshed, 1);
    const std::string log = LogText();
    EXPECT_NE(log.find("Camera Enumerators: 3"), std::string::npos);
    EXPECT_NE(log.find("Done Initializing cameras"), std::string::npos);
    // Releasing closes the cameras and empties the slots; the handler keeps them.
    VisualSource* camera = cameras.GetFile(1);
    ASSERT_TRUE(camera->IsOpened());
    library.GetFolder(254)->ReleaseSources();
    EXPECT_EQ(cameras.GetFile(1), nullptr);
    EXPECT_FALSE(camera->IsOpened());
}

} // namespace
