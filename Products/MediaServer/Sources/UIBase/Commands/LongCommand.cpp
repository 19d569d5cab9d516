/*
 * Runs media-library operations on a thread of their own and keeps the outcome as a result string.
 * Run works on the command's thread and OnFinished on the user-interface thread; an import hands
 * its filled slots from one to the other through changedSlots_, which is not locked and so must be
 * read only after Run has ended. The move and import commands start from kFailed and overwrite it
 * when the work has answered, while the other two set no result.
 */
#include "UIBase/Commands/LongCommand.h"

#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/utils.h>

#include "Breakpad/ReportingGuard.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFileFolder.h"
#include "Pointers/ZelSingleton.h"
#include "System/System.h"

namespace {

void SetPriority(int level)
{
    if (System* system = System::Get()) {
        system->SetThreadPriority(level);
    }
}

// The file folder of that number, when the library has one.
MediaLibraryFileFolder* FileFolder(const std::shared_ptr<MediaLibrary>& library, int32_t number)
{
    // A missing library, an unknown number and a folder of another kind all end as null, so
    // callers need a single test.
    MediaLibraryFolder* folder = library ? library->GetFolder(number) : nullptr;
    if (folder == nullptr || folder->GetKind() != MediaLibraryFolder::kFileKind) {
        return nullptr;
    }
    return dynamic_cast<MediaLibraryFileFolder*>(folder);
}

// Runs the work at the command's priority; an exception is logged and
// reported and leaves the result as it was.
void RunGuarded(const std::function<void()>& work)
{
    SetPriority(1);
    // Returns even when the work throws, so the priority is set back in either case.
    RunReportingExceptions(work);
    SetPriority(2);
}

} // namespace

LongCommand::LongCommand(const char* threadName, std::wstring name)
    : SysThread(threadName)
    , name_(std::move(name))
{
    // The toolkit's cursor exists only while its user interface runs.
    if (const wxAppConsole* app = wxAppConsole::GetInstance(); app != nullptr && app->IsGUI()) {
        wxBeginBusyCursor();
        busyCursor_ = true;
    }
}

LongCommand::~LongCommand()
{
    // Busy-cursor calls are counted and must pair up, so this goes by what the constructor did and
    // does not ask the application again.
    if (busyCursor_) {
        wxEndBusyCursor();
    }
}

MoveFileCommand::MoveFileCommand(int32_t folder, int32_t sourceSlot, int32_t targetSlot)
    : LongCommand("MoveFile", L"MoveFileCommand")
    , folder_(folder)
    , sourceSlot_(sourceSlot)
    , targetSlot_(targetSlot)
{
}

int MoveFileCommand::Run()
{
    // Stands when the folder is missing or the move throws.
    SetResult(kFailed);
    MediaLibraryFileFolder* folder = FileFolder(Zel::Singleton<MediaLibrary>::instance_, folder_);
    if (folder == nullptr) {
        return 0;
    }
    RunGuarded([&] { SetResult(folder->MoveFile(sourceSlot_, targetSlot_) ? kSucceed : kFileCouldNotBeMoved); });
    return 0;
}

ImportFilesCommand::ImportFilesCommand(std::vector<std::wstring> paths, int32_t folder, int32_t firstSlot,
                                       bool replace)
    : LongCommand("ImportFiles", L"ImportFilesCommand")
    , paths_(std::move(paths))
    , folder_(folder)
    , firstSlot_(firstSlot)
    , replace_(replace)
    , from_(MediaLibraryFolder::ImportFrom::kUserFiles)
{
}

ImportFilesCommand::ImportFilesCommand(const std::wstring& path, int32_t folder, int32_t slot, std::wstring name,
                                       const char* threadName)
    : LongCommand(threadName, std::move(name))
    , paths_{path}
    , folder_(folder)
    , firstSlot_(slot)
    , replace_(true)
    , from_(MediaLibraryFolder::ImportFrom::kTemporaryFiles)
{
}

int ImportFilesCommand::Run()
{
    SetResult(kFailed);
    MediaLibraryFileFolder* folder = FileFolder(Zel::Singleton<MediaLibrary>::instance_, folder_);
    if (folder == nullptr) {
        return 0;
    }
    RunGuarded([&] {
        const int count = folder->ImportFiles(paths_, firstSlot_, replace_, &changedSlots_, from_);
        // If five paths give a count of 3, or even 0, the result is kSomeFilesCouldNotBeLoaded;
        // kFailed remains for a missing folder or an exception.
        SetResult(count == static_cast<int>(paths_.size()) ? kSucceed : kSomeFilesCouldNotBeLoaded);
    });
    return 0;
}

void ImportFilesCommand::OnFinished()
{
    // Goes by the slots and not by the result, so a partly failed import still announces what it
    // filled.
    if (changedSlots_.empty()) {
        return;
    }
    MediaLibraryFileFolder* folder = FileFolder(Zel::Singleton<MediaLibrary>::instance_, folder_);
    if (folder == nullptr) {
        return;
    }
    for (const int32_t slot : changedSlots_) {
        folder->NotifyFileChanged(slot);
    }
}

SetRootFolderCommand::SetRootFolderCommand()
    : LongCommand("SetRootFolder", L"SetRootFolderCommand")
{
}

int SetRootFolderCommand::Run()
{
    // The local shared pointer keeps the library alive through both calls, even if the singleton
    // is reset meanwhile.
    if (const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_) {
        library->Unload();
        library->Load();
    }
    return 0;
}

RefreshLibraryCommand::RefreshLibraryCommand()
    : LongCommand("RefreshLibrary", L"RefreshLibraryCommand")
{
}

int RefreshLibraryCommand::Run()
{
    if (const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_) {
        library->Refresh();
    }
    return 0;
}
