#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Model/MediaLibraryFolder.h"
#include "System/SysThread.h"

// A library operation that touches many files, run on a thread of its own
// while the user interface keeps drawing. The owner (the library dialog)
// makes it, starts it once, polls IsFinished, calls OnFinished on the
// user-interface thread and deletes it; the toolkit's busy cursor shows from
// the making to the deletion.
class LongCommand : public SysThread {
public:
    static constexpr const wchar_t* kSucceed = L"SUCCEED";
    static constexpr const wchar_t* kFailed = L"FAILED";
    static constexpr const wchar_t* kSomeFilesCouldNotBeLoaded = L"SOMEFILESCOULDNOTBELOADED";
    static constexpr const wchar_t* kFileCouldNotBeMoved = L"FILECOULDNOTBEMOVED";

    // threadName must outlive the command (a literal, as a rule).
    LongCommand(const char* threadName, std::wstring name);
    ~LongCommand() override;

    bool Start() { return SysThread::Start(); }
    // Read only once IsFinished is true.
    const wchar_t* GetResult() const noexcept { return result_.c_str(); }
    const wchar_t* GetName() const noexcept { return name_.c_str(); }

    // The completion step on the user-interface thread.
    virtual void OnFinished() {}

protected:
    void SetResult(const wchar_t* result) { result_ = result; }

private:
    std::wstring result_;
    std::wstring name_;
    bool busyCursor_ = false;
};

// Moves a file between two slots of a file folder.
class MoveFileCommand final : public LongCommand {
public:
    MoveFileCommand(int32_t folder, int32_t sourceSlot, int32_t targetSlot);
    int Run() override;

    int32_t GetFolder() const noexcept { return folder_; }
    int32_t GetSourceSlot() const noexcept { return sourceSlot_; }
    int32_t GetTargetSlot() const noexcept { return targetSlot_; }

private:
    int32_t folder_;
    int32_t sourceSlot_;
    int32_t targetSlot_;
};

// Copies outside files into slots of a file folder; the filled slots are
// notified by OnFinished, on the user-interface thread.
class ImportFilesCommand : public LongCommand {
public:
    ImportFilesCommand(std::vector<std::wstring> paths, int32_t folder, int32_t firstSlot, bool replace);
    // One file into one slot, replacing what is there: a temporary file of
    // the media hub's, which it deletes once the import has answered.
    ImportFilesCommand(const std::wstring& path, int32_t folder, int32_t slot, std::wstring name,
                       const char* threadName);
    int Run() override;
    void OnFinished() override;

    const std::vector<int32_t>& GetChangedSlots() const noexcept { return changedSlots_; }

private:
    std::vector<std::wstring> paths_;
    int32_t folder_;
    int32_t firstSlot_;
    bool replace_;
    MediaLibraryFolder::ImportFrom from_;
    std::vector<int32_t> changedSlots_;
};

// Unloads the library and loads it from the root the owner stored in the
// preferences.
class SetRootFolderCommand final : public LongCommand {
public:
    SetRootFolderCommand();
    int Run() override;
};

// Re-reads the library's folders.
class RefreshLibraryCommand final : public LongCommand {
public:
    RefreshLibraryCommand();
    int Run() override;
};
