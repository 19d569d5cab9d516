/*
 * Gives tests a resource service that reads from a real zip archive. SetUp fills a folder, lets
 * the derived class add to it, packs it and only then creates the service and registers the
 * archive, so files written later are not in it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "FileServicesFixture.h"
#include "System/Path.h"
#include "System/ZelResourcesService.h"
#include "Zip/ZelZip.h"

using namespace std::string_literals;

// The resource archive "res:resources.dat", made with the foundation's zip
// writer from the folder pack_ and added to a freshly installed service.
class ResourceArchiveTest : public FileServicesTest {
protected:
    void SetUp() override
    {
        FileServicesTest::SetUp();
        Write(pack_ / "FXFiles" / "a.xml", "<a/>");
        Write(pack_ / "FXFiles" / "C.XML", "<c/>");
        Write(pack_ / "FXFiles" / "notes.txt", "notes");
        Write(pack_ / "FXFiles" / "sub" / "b.xml", "<b/>");
        // This folder's name begins with "FXFiles", so a lookup comparing only the start of names
        // would wrongly include it.
        Write(pack_ / "FXFilesExtra" / "x.xml", "<x/>");
        Write(pack_ / "texts" / "three.bin", "abc");
        Write(pack_ / "x" / "y.png", "not really");
        AddBeforeZipping();
        // A fatal failure here ends SetUp before the service exists, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(MakeArchive(pack_, resources_ / "resources.dat"));

        ZelResourcesService::Create();
        service().AddArchive(Path(L"res:resources.dat"));
        Path::SetAlias(L"fx", L"res:FXFiles");
        Path::SetAlias(L"bitmap", L"res:bitmaps");
    }

    // Extra entries a test wants in the archive.
    virtual void AddBeforeZipping() {}

    static bool MakeArchive(const std::filesystem::path& folder, const std::filesystem::path& archive)
    {
        return Zel::Zip::CompressFolder(folder.string(), archive.string());
    }

    // Valid only after SetUp has called Create, so not from AddBeforeZipping.
    static ZelResourcesService& service() { return *ZelResourcesService::Get(); }

    std::string ReadBytes(const Path& path, bool terminate = false)
    {
        std::string bytes;
        service().ReadText(bytes, path, terminate);
        return bytes;
    }

    std::filesystem::path pack_ = dir_.path() / "pack";
};
