#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "System/Path.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace ZelTest {

// Points "bin:" at a folder of its own where "QuartzCLI" is a link to the
// test tree's protocol helper (its description format is at the top of
// Libraries/Players/TestPrograms/QuartzProtocolHelper.cpp); the alias is put
// back afterwards. Needs ZEL_QUARTZ_PROTOCOL_HELPER.
class InstalledQuartzHelper {
public:
    InstalledQuartzHelper()
        : previous_(Path::FindAlias(L"bin"))
    {
        std::filesystem::create_directories(bin());
#ifdef ZEL_QUARTZ_PROTOCOL_HELPER
        std::filesystem::create_symlink(ZEL_QUARTZ_PROTOCOL_HELPER, bin() / "QuartzCLI");
#endif
        Path::SetAlias(L"bin", bin().wstring() + L"/");
    }
    ~InstalledQuartzHelper() { Path::SetAlias(L"bin", previous_.value_or(L"")); }

    InstalledQuartzHelper(const InstalledQuartzHelper&) = delete;
    InstalledQuartzHelper& operator=(const InstalledQuartzHelper&) = delete;

    std::filesystem::path bin() const { return folder_.path() / "bin"; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // A composition file holding the description; its path.
    std::filesystem::path WriteComposition(const std::string& name, const std::string& description) const
    {
        const std::filesystem::path file = folder_.path() / name;
        WriteFileBytes(file, description);
        return file;
    }

private:
    TempDir folder_;
    std::optional<std::wstring> previous_;
};

} // namespace ZelTest
