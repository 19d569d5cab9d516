#pragma once

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "LED/LEDOutputDLLLoader.h"
#include "ZelTest/LEDTestPluginProbe.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/SetupData.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/TempDir.h"

namespace LEDPluginTest {

// A test plug-in variant as the build made it: "FULL", "REQUIRED",
// "NO_STATUS" or "GROWING".
inline std::filesystem::path VariantFile(const std::string& variant)
{
    return std::filesystem::path(ZEL_LED_TEST_PLUGINS_DIR) / variant / "StrandelOutput.so";
}

// The "frameworks:" folder for as long as the object lives, with copies of
// the test plug-ins under the names the service opens. The test opens each
// copy too, to reach its probe; the copies stay loaded until the folder goes.
class PluginFolder {
public:
    PluginFolder()
        : previous_(Path::FindAlias(L"frameworks"))
    {
        Path::SetAlias(L"frameworks", dir_.path().wstring());
    }
    ~PluginFolder()
    {
        for (auto& [name, handle] : handles_) {
            ::dlclose(handle);
        }
        Path::SetAlias(L"frameworks", previous_.value_or(std::wstring()));
    }
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    const std::filesystem::path& Dir() const { return dir_.path(); }
    std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }

    // Copies the variant in under the name with the mode given.
    std::filesystem::path Install(const std::string& variant, const std::string& name = "StrandelOutput.so",
                                  mode_t mode = 0755) const
    {
        return InstallFile(VariantFile(variant), name, mode);
    }
    // Copies a built plug-in in under the name with the mode given.
    std::filesystem::path InstallFile(const std::filesystem::path& plugin, const std::string& name,
                                      mode_t mode = 0755) const
    {
        const std::filesystem::path file = File(name);
        std::filesystem::copy_file(plugin, file, std::filesystem::copy_options::overwrite_existing);
        ::chmod(file.c_str(), mode);
        return file;
    }

    // The probe of an installed copy (opened by the test on first use).
    LEDTestPluginProbe* Probe(const std::string& name = "StrandelOutput.so")
    {
        void*& handle = handles_[name];
        if (handle == nullptr) {
            handle = ::dlopen(File(name).c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (handle == nullptr) {
            ADD_FAILURE() << "cannot open " << File(name) << ": " << ::dlerror();
            return nullptr;
        }
        auto probeOf = reinterpret_cast<LEDTestPluginProbeOfFunction>(::dlsym(handle, "LEDTestPluginProbeOf"));
        return probeOf != nullptr ? probeOf() : nullptr;
    }

    // Whether some part of the process still has the copy open.
    bool IsOpen(const std::string& name = "StrandelOutput.so") const
    {
        void* handle = ::dlopen(File(name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (handle != nullptr) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }

private:
    ZelTest::TempDir dir_;
    std::optional<std::wstring> previous_;
    std::map<std::string, void*> handles_;
};

// The setup data in a folder of its own, under a title of the test's, with
// the string and file services it writes through (unless there are some).
class ScopedSetupData {
public:
    ScopedSetupData()
        : previous_(Path::FindAlias(L"prefs"))
        , ownStrings_(!Zel::Singleton<Zel::StringService>::instance_)
        , ownFiles_(SysFileSystem::Get() == nullptr)
    {
        if (ownStrings_) {
            Zel::Singleton<Zel::StringService>::Create();
        }
        if (ownFiles_) {
            SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        }
        Path::SetAlias(L"prefs", dir_.path().wstring());
        SetupData::GetInstance()->SetApplicationTitle(L"LED Test");
    }
    ~ScopedSetupData()
    {
        delete SetupData::Existing();
        Path::SetAlias(L"prefs", previous_.value_or(std::wstring()));
        if (ownFiles_) {
            SysFileSystem::Release();
        }
        if (ownStrings_) {
            Zel::Singleton<Zel::StringService>::instance_.reset();
        }
    }
    ScopedSetupData(const ScopedSetupData&) = delete;
    ScopedSetupData& operator=(const ScopedSetupData&) = delete;

private:
    ZelTest::TempDir dir_;
    std::optional<std::wstring> previous_;
    bool ownStrings_;
    bool ownFiles_;
};

// The concrete loader's read-back slot filled with a bitmap of the test's.
class BitmapLoader final : public LEDOutputDLLLoader {
public:
    ~BitmapLoader() override { Stop(); }
    const PixelBuffer* GetFrameBitmap(GPU_OLD::Texture2D*) override
    {
        ++reads;
        return bitmap.get();
    }
    // A bitmap of 4-byte pixels, filled from the bytes given row after row.
    void SetBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& bytes)
    {
        bitmap = PixelBuffer::Create(width, height, 3, true);
        std::memcpy(bitmap->GetData(), bytes.data(), bytes.size());
    }
    std::unique_ptr<PixelBuffer> bitmap;
    int reads = 0;
};

} // namespace LEDPluginTest
