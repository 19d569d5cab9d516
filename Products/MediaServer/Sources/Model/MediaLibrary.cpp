/*
 * Builds and maintains the table of numbered media folders from the directories below one root.
 * Load settles the root, unpacks default content where it is needed, reads the directories and
 * fills the remaining numbers with empty, live or reserved folders, so that no entry is null when
 * it ends. Numbers 0 to 239 are ordinary file folders; from 240 on they have fixed uses or are
 * reserved. The library observes its folders, and a change in one runs Update, which rebuilds the
 * listing and tells the library's own observers. Refresh repeats the directory scan on a loaded
 * table and keeps the folder objects that still match.
 */
#include "Model/MediaLibrary.h"

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "Services/VisualSources/Camera/CameraHandler.h"
#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Services/VisualSources/VisualSource.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "Log/ZelLog.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/MediaLibraryFileFolder.h"
#include "Model/MediaLibraryLiveFolders.h"
#include "Model/MediaLibraryPrompts.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Pointers/ZelSingleton.h"
#include "System/BlitterService.h"
#include "System/Dir.h"
#include "System/PixelBuffer.h"
#include "System/SysFileSystem.h"
#include "System/ZelResourcesService.h"

namespace {

// Indexed by Icon: the constructor loads entry i into icons_[i], so the order here must follow
// that enumeration.
constexpr const wchar_t* kIconFiles[] = {
    L"file-folder-default.png", L"camera-folder.png", L"input-folder.png",  L"generator-folder.png",
    L"reserved-folder.png",     L"mask-folder.png",   L"text-folder.png",   L"audioreactiveflash-folder.png",
};

// The files that took no slot when the library last told them, beside the folders.
constexpr const char* kLeftOutRecord = ".LeftOutFiles.txt";
constexpr size_t kLeftOutFilesShown = 10;

constexpr const wchar_t* kDefaultLibrary = L"res:MediaLibrary.dat";
constexpr const wchar_t* kDefaultSimpleModeShow = L"res:SimpleModeShow.dat";

// Fills one text and up to two numbers into the format, in that order. A format with a single
// number simply leaves the last argument unused, as printf-style functions allow.
std::wstring Format(const wchar_t* format, const std::wstring& text, int number, int second = 0)
{
    wchar_t buffer[4096];
    std::swprintf(buffer, 4096, format, text.c_str(), number, second);
    return buffer;
}

// The format "%03i_RESERVED" with 240 gives "240_RESERVED".
std::wstring FormatNumber(const wchar_t* format, int number)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, format, number);
    return buffer;
}

// Whether any file lies below the folder; hidden entries are not looked at
// and links are not followed.
bool HoldsAnyFile(const std::filesystem::path& folder)
{
    // With the error code nothing is thrown: a folder that can't be opened, or a failed step, ends
    // the walk with false, the same answer as for an empty folder.
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The record of left-out files starts with a dot too, so a root that holds nothing else
        // still counts as empty.
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory(ec)) {
                // Skipping the entry alone isn't enough: the iterator would go down into the
                // hidden directory at its next step.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file(ec)) {
            return true;
        }
    }
    return false;
}

// A folder that doesn't exist and one with no filled slot give the same answer, which lets Load
// treat both as missing default content.
bool FolderHoldsAFile(const MediaLibraryFolder* folder)
{
    if (folder == nullptr) {
        return false;
    }
    for (int32_t slot = 0; slot < MediaLibraryFolder::kSlotCount; ++slot) {
        if (folder->GetFile(slot) != nullptr) {
            return true;
        }
    }
    return false;
}

// Null when there is no resources service, so an entry of icons_ may be null and the folders are
// then given a null icon.
std::unique_ptr<wxBitmap> LoadSkinBitmap(const wchar_t* file)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr) {
        return nullptr;
    }
    return resources->LoadBitmap(Path(std::wstring(L"res:bitmaps/skin/") + file, true), wxBITMAP_TYPE_ANY);
}

// Calls visit(entry, number) for every directory of the root whose name gives
// a folder number, in the order the file system lists them.
template <typename Visit>
void ForEachFolderDirectory(const Path& root, Visit visit)
{
    Dir dir(root);
    dir.Scan(L"*");
    for (auto it = dir.CreateIterator(); !it->IsDone(); it->Next()) {
        const Path& entry = *it->Current();
        if (!entry.IsDirectory()) {
            continue;
        }
        const int32_t n = MediaLibraryFolder::FolderOfDirectoryName(entry.GetName());
        if (n >= 0) {
            // Two directories can give the same number, and both are visited. The visitor has to
            // settle that itself: ReadRootDirectories looks at the table, Refresh at its seen
            // array.
            visit(entry, n);
        }
    }
}

} // namespace

// Loads the pictures and opens the placeholder source. Each service may be absent, in which case
// the members it would fill stay null. The placeholder source is borrowed from the service here,
// so ownedNoVisualSource_ stays null, and the destructor tells the two constructors apart by that.
MediaLibrary::MediaLibrary()
{
    for (int icon = 0; icon < kIconCount; ++icon) {
        icons_[static_cast<std::size_t>(icon)] = LoadSkinBitmap(kIconFiles[icon]);
    }
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        if (std::unique_ptr<wxImage> image =
                resources->LoadImage(Path(L"res:bitmaps/skin/no-visual.png", true), wxBITMAP_TYPE_ANY)) {
            noVisualBitmap_ = std::make_unique<wxBitmap>(*image);
            noVisualThumbnail_ = PixelBuffer::Create(image->GetWidth(), image->GetHeight(), 3, true);
            if (BlitterService* blitter = BlitterService::Get(); blitter != nullptr && noVisualThumbnail_) {
                blitter->FromImage(*image, *noVisualThumbnail_);
            }
        }
        if (std::unique_ptr<wxImage> image =
                resources->LoadImage(Path(L"res:bitmaps/skin/empty-file-slot.png", true), wxBITMAP_TYPE_ANY)) {
            emptySlotBitmap_ = std::make_unique<wxBitmap>(*image);
        }
    }
    if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get()) {
        noVisualSource_ = sources->OpenUncachedSource(Path(L"res:bitmaps/miscs/no_visual_bitmap.jpg", true));
    }
}

// Takes ownership of the given placeholder and loads no icons. The raw pointer is read from the
// owning member, so ownedNoVisualSource_ has to be declared before noVisualSource_.
MediaLibrary::MediaLibrary(std::unique_ptr<VisualSource> noVisualSource)
    : ownedNoVisualSource_(std::move(noVisualSource))
    , noVisualSource_(ownedNoVisualSource_.get())
{
}

MediaLibrary::~MediaLibrary()
{
    if (loaded_) {
        Unload();
    }
    // Folders put in with InstallFolder can be here without any Load, and then Unload hasn't run
    // for them.
    for (std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        folder.reset();
    }
    // A borrowed source goes back to its service; an owned one is destroyed with its unique_ptr
    // and must not be released here as well.
    if (ownedNoVisualSource_ == nullptr && noVisualSource_ != nullptr) {
        if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get()) {
            sources->ReleaseSource(&noVisualSource_);
        }
    }
}

// Null has two meanings: a number outside the table, or an entry with no folder yet.
MediaLibraryFolder* MediaLibrary::GetFolder(int32_t number) const noexcept
{
    if (number < 0 || number >= kFolderCount) {
        return nullptr;
    }
    return folders_[static_cast<std::size_t>(number)].get();
}

// Replaces one entry and moves the observation along with it. The old folder is detached before
// the assignment destroys it. A null folder empties the entry, and with a number out of range the
// folder passed in is destroyed.
bool MediaLibrary::InstallFolder(int32_t number, std::unique_ptr<MediaLibraryFolder> folder)
{
    if (number < 0 || number >= kFolderCount) {
        return false;
    }
    if (MediaLibraryFolder* old = GetFolder(number)) {
        old->RemoveObserver(this);
    }
    if (folder != nullptr) {
        folder->AddObserver(this);
    }
    folders_[static_cast<std::size_t>(number)] = std::move(folder);
    return true;
}

// Unlike InstallFolder this neither checks the number nor observes the folder. Load uses it while
// it fills the table and attaches the observer to all folders at its end.
void MediaLibrary::Store(int32_t number, std::unique_ptr<MediaLibraryFolder> folder)
{
    folders_[static_cast<std::size_t>(number)] = std::move(folder);
}

// Leaves root_ at an existing directory or returns false. A root that is already a directory is
// taken without a question. Otherwise the user is told why a choice is needed, root_ falls back to
// the default location, which is created if necessary, and the user may pick another. Without
// prompts, or when the choice is dismissed without quitting, the default location stays.
bool MediaLibrary::ChooseRoot()
{
    const std::wstring text = root_.GetText();
    if (!text.empty() && root_.IsDirectory()) {
        return true;
    }
    MediaLibraryPrompts* prompts = MediaLibraryPrompts::Get();
    std::wstring message;
    if (!text.empty()) {
        message = L"Error: Media Library root folder cannot be located: \"" + root_.GetPath() +
                  L"\".\n\nPlease choose another folder.";
    } else {
        message = L"You will now choose the Media Library root folder.\n\nWe recommand that you choose a folder "
                  L"located on a fast storage device for maximum performances.";
    }
    ZEL_LOG_INFO("%ls", message.c_str());
    if (prompts != nullptr) {
        prompts->ShowMessage(message, L"Media Library", !text.empty());
        if (prompts->QuitRequested()) {
            return false;
        }
    }
    root_ = Path(L"defaultmedia:");
    if (!root_.IsDirectory()) {
        if (SysFileSystem* files = SysFileSystem::Get()) {
            files->CreateDirs(root_.GetPath());
        }
    }
    if (prompts != nullptr) {
        if (std::optional<std::wstring> chosen = prompts->ChooseFolder(L"Select MediaLibrary folder", root_.GetPath())) {
            root_ = Path(*chosen);
        } else if (prompts->QuitRequested()) {
            return false;
        }
    }
    return root_.IsDirectory();
}

bool MediaLibrary::Load()
{
    if (loaded_) {
        return true;
    }
    loaded_ = true;
    Preferences* preferences = Preferences::Existing();
    root_ = Path(preferences != nullptr ? preferences->GetLibraryRootFolder() : std::wstring());
    if (!ChooseRoot()) {
        return false;
    }
    // One spelling of the root ("defaultmedia:" resolves with a trailing '/').
    root_ = Path(root_.GetCanonicalForm());

    const Path defaultLibrary(kDefaultLibrary);
    // Every folder number is unpacked, but just for a root without any visible file, so a library
    // in use isn't filled with default content at this point.
    if (!HoldsAnyFile(Zel::FileSystemPath(root_.GetPath()))) {
        if (defaultLibrary.IsFile()) {
            std::set<int32_t> all;
            for (int32_t n = 0; n < kFolderCount; ++n) {
                all.insert(n);
            }
            InstallDefaultContent(defaultLibrary, root_, all);
        } else {
            ZEL_LOG_INFO("MediaLibrary.dat is missing from the application - the default Media Library wouldn't "
                         "be installed properly.");
        }
    }
    if (brisa_) {
        InstallSimpleModeShow();
    }
    SysFileSystem* files = SysFileSystem::Get();
    const Path quorlNet(RootText() + L"/QuorlNet/");
    if (!quorlNet.IsDirectory() && files != nullptr) {
        files->CreateDirs(quorlNet.GetPath());
    }
    SaveRootInPreferences();

    // Has to come before the loop below. That loop fills the free numbers up to 239, and a
    // directory read afterwards would find its number taken and be reported as a duplicate.
    ReadRootDirectories();
    for (int32_t n = 0; n < 240; ++n) {
        if (GetFolder(n) == nullptr) {
            // Number 7 gets the path "007_Folder" below the root. The folder isn't loaded, because
            // the scan found no directory for this number.
            Store(n, std::make_unique<MediaLibraryFileFolder>(Path(Format(L"%ls/%03d_Folder", RootText(), n)),
                                                              icons_[kFileIcon].get(), false));
        }
    }

    std::set<int32_t> missing;
    // These special folders get their default content one by one, even in a root that already
    // holds files. The check needs the folders read above, and the unpacking has to come before
    // the EnsureSpecialFolder calls, which load the directories.
    for (int32_t n : {255, 249, 250, 251, 252, 253, 242}) {
        if (!FolderHoldsAFile(GetFolder(n))) {
            missing.insert(n);
        }
    }
    if (!missing.empty() && defaultLibrary.IsFile()) {
        InstallDefaultContent(defaultLibrary, root_, missing);
    }
    EnsureSpecialFolder(kMaskFolder, Path(Format(L"%ls/%03d_Masks", RootText(), kMaskFolder)), kMaskIcon);
    EnsureSpecialFolder(kSubtitlesFolder, Path(Format(L"%ls/%03d_SubtitlesFolder", RootText(), kSubtitlesFolder)),
                        kTextIcon);
    for (int32_t n = 250; n <= 253; ++n) {
        // The names count from 1: 250 becomes "250_TextFolder1" and 253 becomes "253_TextFolder4".
        EnsureSpecialFolder(n, Path(Format(L"%ls/%03d_TextFolder%d", RootText(), n, n - 249)), kTextIcon);
    }
    LoadLiveFolders();
    EnsureSpecialFolder(kAudioFlashFolder,
                        Path(Format(L"%ls/%03d_AudioFlashFolder%d", RootText(), kAudioFlashFolder, 1)),
                        kAudioFlashIcon);
    // Runs after the special and live folders have been stored, since it takes whatever number is
    // still free. It also leaves no null entry, which the observer loop below depends on because
    // it doesn't check for null.
    for (int32_t n = 240; n < kFolderCount; ++n) {
        if (GetFolder(n) == nullptr) {
            Store(n, std::make_unique<MediaLibraryReservedFolder>(FormatNumber(L"%03i_RESERVED", n),
                                                                  icons_[kReservedIcon].get()));
            GetFolder(n)->Load();
        }
    }

    ZEL_LOG_INFO("Library Loaded!");
    // The observer is attached after all the loading, so a folder's change can't start Update on a
    // half-filled table. The listing is then built once by hand.
    for (std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        folder->AddObserver(this);
    }
    BuildListing();
    TellLeftOutFiles();
    return true;
}

// Gathers the files that got no slot, compares them with the record from an earlier start and
// shows a notice when the two differ. The record is plain text in the root, so it belongs to the
// library and a different root has its own.
void MediaLibrary::TellLeftOutFiles()
{
    // The whole list decides whether anything changed; the notice shows its
    // start, the log holds every file.
    std::wstring list;
    std::wstring shown;
    size_t count = 0;
    for (const std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        // Live and reserved folders aren't file folders, so the cast gives null and they are
        // passed over.
        const auto* files = dynamic_cast<const MediaLibraryFileFolder*>(folder.get());
        if (files == nullptr) {
            continue;
        }
        for (const MediaLibraryFileFolder::LeftOutFile& file : files->GetLeftOutFiles()) {
            const std::wstring line = files->GetDirectory().GetPath() + L": " + file.Describe() + L"\n";
            list += line;
            if (count < kLeftOutFilesShown) {
                shown += line;
            }
            ++count;
        }
    }
    const std::filesystem::path record = Zel::FileSystemPath(RootText()) / kLeftOutRecord;
    if (count == 0) {
        std::error_code ignored;
        // Removing the record means that the same files are announced again if they lose their
        // slots later. A record that doesn't exist is no error here.
        std::filesystem::remove(record, ignored);
        return;
    }
    const std::wstring files = count == 1 ? std::wstring(L"1 file of the library takes no slot")
                                          : std::to_wstring(count) + L" files of the library take no slot";
    // Without a record the stream yields no bytes, which can't equal the list of at least one
    // file, so the first notice is shown.
    std::ifstream stream(record, std::ios::binary);
    const std::string told((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const std::string now = Zel::FileNameBytes(list);
    if (told == now) {
        ZEL_LOG_INFO("%ls, as at the last start", files.c_str());
        return;
    }
    std::wstring notice = files + L"; the other files play as usual.\n" + shown;
    // With 13 files the notice shows 10 lines and then "and 3 more".
    if (count > kLeftOutFilesShown) {
        notice += L"and " + std::to_wstring(count - kLeftOutFilesShown) + L" more, listed in the log.\n";
    }
    // Drops the final line break; there is always one, since at least one file line was added.
    notice.pop_back();
    ZEL_LOG_INFO("%ls", notice.c_str());
    // Told once: until the files that take no slot change, later starts only log them.
    Zel::SaveFileAtomically(record, now);
    if (MediaLibraryPrompts* prompts = MediaLibraryPrompts::Get()) {
        prompts->ShowNotice(notice, L"Media Library");
    }
}

// The directory itself marks the show as installed: once it exists, whatever it holds, nothing is
// unpacked, so the user's changes stay. The filter passed to ExtractArchive accepts every entry.
void MediaLibrary::InstallSimpleModeShow()
{
    const Path show(RootText() + L"/SimpleModeShow/");
    if (show.IsDirectory()) {
        return;
    }
    if (SysFileSystem* files = SysFileSystem::Get()) {
        files->CreateDirs(show.GetPath());
    }
    const Path archive(kDefaultSimpleModeShow);
    if (!archive.IsFile()) {
        ZEL_LOG_INFO("SimpleModeShow.dat is missing from the package - the default Brisa library wouldn't be "
                     "installed properly.");
        return;
    }
    if (show.IsDirectory()) {
        ExtractArchive(archive, show, [](const std::wstring&) { return true; });
    }
}

// Works on a copy of the whole settings record, so the other settings are written back unchanged.
// The next Load starts from the folder saved here, and ChooseRoot accepts it without a question
// while it is still a directory.
void MediaLibrary::SaveRootInPreferences()
{
    const std::wstring resolved = root_.GetPath();
    if (Preferences* preferences = Preferences::Existing()) {
        Preferences::Record settings = preferences->GetSettings();
        settings.libraryRootFolder = resolved;
        // The LED mapping lives in the root: a root chosen at this start
        // gives the output its file in this run, not only after a restart.
        settings.strandelOutputFile = resolved + L"/Strandel/mapping.stlm";
        preferences->SetSettings(settings);
        preferences->Save();
    }
    ZEL_LOG_INFO("Media Library path: %ls", resolved.c_str());
}

// Turns the directories found into folders. For 0 to 239 the first directory with a number wins
// and later ones are logged and ignored. A folder whose Load fails stays in the table, so its
// number remains taken. Directories with the number of a live or reserved folder are ignored.
void MediaLibrary::ReadRootDirectories()
{
    ForEachFolderDirectory(root_, [this](const Path& entry, int32_t n) {
        if (n <= 239) {
            if (GetFolder(n) != nullptr) {
                ZEL_LOG_INFO("WARNING: the visual library contains two folders with the same ID: %d", n);
                return;
            }
            Store(n, std::make_unique<MediaLibraryFileFolder>(entry, icons_[kFileIcon].get(), false));
            if (!GetFolder(n)->Load()) {
                ZEL_LOG_INFO("WARNING: failed to load visual library folder: %ls", entry.GetPath().c_str());
            }
        } else if (n == kMaskFolder) {
            EnsureSpecialFolder(n, entry, kMaskIcon);
        } else if (n >= kSubtitlesFolder && n <= 253) {
            EnsureSpecialFolder(n, entry, kTextIcon);
        } else if (n == kAudioFlashFolder) {
            EnsureSpecialFolder(n, entry, kAudioFlashIcon);
        }
    });
}

// Creates the folder if the number is free and loads it in either case. A folder that is already
// there keeps its own directory and the argument is ignored, so a directory found by the scan wins
// over the standard name that Load passes.
void MediaLibrary::EnsureSpecialFolder(int32_t number, const Path& directory, Icon icon)
{
    if (GetFolder(number) == nullptr) {
        Store(number, std::make_unique<MediaLibraryFileFolder>(directory, icons_[icon].get(), false));
    }
    GetFolder(number)->Load();
}

// The camera handler is initialized before the camera folder loads. A failure is just logged and
// the folder stays stored, so these three numbers never fall to the reserved folders that Load
// adds afterwards.
void MediaLibrary::LoadLiveFolders()
{
    CameraHandler* cameras = CameraHandler::Instance();
    if (cameras != nullptr && !cameras->Initialize()) {
        ZEL_LOG_ERROR("Initializing camera list");
    }
    Store(kCameraFolder, std::make_unique<MediaLibraryCameraFolder>(FormatNumber(L"%03i_CAMERAS", kCameraFolder),
                                                                    icons_[kCameraIcon].get()));
    if (!GetFolder(kCameraFolder)->Load()) {
        ZEL_LOG_ERROR("Failed to load visual library camera folder");
    }
    Store(kGeneratorFolder, std::make_unique<MediaLibraryGeneratorFolder>(
                                FormatNumber(L"%03i_GENERATORS", kGeneratorFolder), icons_[kGeneratorIcon].get()));
    if (!GetFolder(kGeneratorFolder)->Load()) {
        ZEL_LOG_ERROR("Failed to load visual library generator folder");
    }
    Store(kInputFolder, std::make_unique<MediaLibraryInputFolder>(FormatNumber(L"%03i_INPUTS", kInputFolder),
                                                                  icons_[kInputIcon].get()));
    if (!GetFolder(kInputFolder)->Load()) {
        ZEL_LOG_ERROR("Failed to load visual library input folder");
    }
}

void MediaLibrary::Unload()
{
    if (!loaded_) {
        return;
    }
    for (std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        if (folder != nullptr) {
            folder->ReleaseSources();
            // The observer is detached before the folder is destroyed. Clearing loaded_ at the end
            // lets a later Load build the table afresh.
            folder->RemoveObserver(this);
            folder.reset();
        }
    }
    loaded_ = false;
}

bool MediaLibrary::Refresh()
{
    for (std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        if (folder != nullptr) {
            // Detached for the length of the scan, so that Update doesn't rebuild the listing for
            // every folder while entries are being replaced.
            folder->RemoveObserver(this);
        }
    }
    // Marks the numbers whose directory was found. It makes the first of two directories with the
    // same number win, and it tells the loop below which folders have lost theirs.
    std::array<bool, kFolderCount> seen{};
    ForEachFolderDirectory(root_, [this, &seen](const Path& entry, int32_t n) {
        if (n == kGeneratorFolder || n == kInputFolder || n == kCameraFolder || seen[static_cast<std::size_t>(n)]) {
            return;
        }
        std::unique_ptr<MediaLibraryFolder>& folder = folders_[static_cast<std::size_t>(n)];
        auto* fileFolder = dynamic_cast<MediaLibraryFileFolder*>(folder.get());
        // A directory renamed from "007_Folder" to "007_Clips" keeps its number but not its path,
        // so the old folder object is dropped and a new one loaded below. With an unchanged path
        // the object stays and is refreshed in place.
        if (n <= 239 && fileFolder != nullptr && fileFolder->GetDirectory().GetPath() != entry.GetPath()) {
            folder.reset();
            fileFolder = nullptr;
        }
        if (fileFolder != nullptr) {
            // Reached when the entry is empty, was just dropped or isn't a file folder. The other
            // special numbers get no new folder here.
            fileFolder->Refresh();
        } else if (n == kMaskFolder || n <= 239) {
            folder = std::make_unique<MediaLibraryFileFolder>(entry,
                                                              icons_[n == kMaskFolder ? kMaskIcon : kFileIcon].get(),
                                                              false);
            if (!folder->Load()) {
                ZEL_LOG_INFO("WARNING: failed to load visual library folder: %ls", entry.GetPath().c_str());
            }
        }
        seen[static_cast<std::size_t>(n)] = true;
    });
    for (int32_t n = 0; n < kFolderCount; ++n) {
        if (n == kGeneratorFolder || n == kInputFolder || n == kCameraFolder || seen[static_cast<std::size_t>(n)]) {
            continue;
        }
        if (MediaLibraryFolder* folder = GetFolder(n)) {
            // The directory is gone, so the folder gives up its sources, but the object stays and
            // the number keeps an entry.
            folder->ReleaseSources();
        }
    }
    for (std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        if (folder != nullptr) {
            folder->AddObserver(this);
        }
    }
    if (MediaLibraryFolder* cameras = GetFolder(kCameraFolder)) {
        // Loaded after the observers are back, so a change that the camera folder reports reaches
        // Update.
        cameras->Load();
    }
    return true;
}

// The listing is rebuilt first, so observers that read it when they are told find the new state.
void MediaLibrary::Update(Observable*, ObservableData*)
{
    BuildListing();
    SetChanged();
    NotifyObservers(nullptr);
}

// Answers for the shared library instance, whose pointer is held during the check. An empty slot
// is never in use. A mask slot counts when the master control points at it, and other slots when a
// layer has both that folder and that slot selected. Without a master control or a project the
// answer is false.
bool MediaLibrary::IsVisualInUse(int32_t folder, int32_t slot)
{
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    const MediaLibraryFolder* holder = library ? library->GetFolder(folder) : nullptr;
    if (holder == nullptr || holder->GetFile(slot) == nullptr) {
        return false;
    }
    if (folder == kMaskFolder) {
        const MasterControl* master = MasterControl::Existing();
        return master != nullptr && master->GetMaskIndex() == slot;
    }
    Project* project = Project::Existing();
    if (project == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
        const Layer* layer = project->GetLayer(i);
        if (layer != nullptr && layer->GetVisualLibraryIndex() == folder && layer->GetVisualFileIndex() == slot) {
            return true;
        }
    }
    return false;
}
