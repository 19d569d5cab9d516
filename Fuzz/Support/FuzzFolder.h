#pragma once

// What a loader of the program finds after boot, made once per fuzz process:
// the global locale of the text library, the string service, the file
// system, and a folder of this process that
// each input is written into (in memory where the machine has /dev/shm, as
// the loaders save and keep bad files with synchronised writes). "prefs:" and
// "res:" point at it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <string>
#include <system_error>

#include <boost/locale.hpp>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"

namespace ZelFuzz {

class FuzzFolder {
public:
    // Made on the first call.
    static FuzzFolder& Get()
    {
        static FuzzFolder folder;
        return folder;
    }

    const std::filesystem::path& Root() const noexcept { return root_; }

    // Everything the last input left (its file, kept ".bad" copies, saves).
    void Clear() const
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(root_, error)) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }

    // After Clear, the input as the file at the relative path; its full path.
    std::filesystem::path Write(const std::filesystem::path& relative, const std::uint8_t* data, std::size_t size) const
    {
        Clear();
        const std::filesystem::path file = root_ / relative;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream out(file, std::ios::binary);
        if (size > 0) {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        return file;
    }

    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

private:
    FuzzFolder()
    {
        std::error_code error;
        const std::filesystem::path shared("/dev/shm");
        const std::filesystem::path base =
            std::filesystem::is_directory(shared, error) ? shared : std::filesystem::temp_directory_path();
        root_ = base / ("ZelFuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_, error);
        std::locale::global(boost::locale::generator()(""));
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        Path::SetAlias(L"prefs", root_.wstring());
        Path::SetAlias(L"res", root_.wstring());
    }

    ~FuzzFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    std::filesystem::path root_;
};

} // namespace ZelFuzz
