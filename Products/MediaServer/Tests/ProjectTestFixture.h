/*
 * Gives tests a project that starts against a fake integration library and writes only below a
 * temporary folder. SetUp prepares folders, path aliases and preferences and then installs the
 * host; the derived test itself calls Initialize. TearDown takes the singletons down again, so
 * that state does not pass from one test to the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "FakeQoxIntegration.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Model/RenderLayerManagerService.h"
#include "ModelServicesFixture.h"
#include "System/Path.h"

// The project singleton over the fake integration library, with "res:",
// "userres:" and the media library root in fresh folders. Messages and web
// pages that start-up would show are collected.
class ProjectTestBase : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        std::filesystem::create_directories(res_);
        std::filesystem::create_directories(userres_);
        std::filesystem::create_directories(library_);
        Path::SetAlias(L"res", res_.wstring());
        Path::SetAlias(L"userres", userres_.wstring());
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = library_.wstring();
        Preferences::Instance()->SetSettings(record);
        // The fake keeps its state outside the fixture, so it is reset before the host refers to
        // it.
        FakeQoxIntegration::Reset();
        UseHost(FakeQoxIntegration::Entry);
    }

    void TearDown() override
    {
        // The project goes first, then the services it was started with. The count of live objects
        // is read after that, when whatever the fake handed out must have been given back.
        delete Project::Instance();
        delete RenderLayerManagerService::Instance();
        QoxIntegrationService::Release();
        delete Preferences::Instance();
        EXPECT_EQ(FakeQoxIntegration::Seen().liveObjects, 0);
        ModelServicesTest::TearDown();
    }

    // The callbacks capture this fixture, so the project must not outlive it; TearDown deletes it
    // in time. A test may call this again before Initialize to change the entry.
    void UseHost(QoxIntegrationEntry entry)
    {
        Project::Host host;
        host.integrationEntry = entry;
        host.showMessage = [this](const std::wstring& text) { messages_.push_back(text); };
        host.openWebPage = [this](const std::wstring& url) { pages_.push_back(url); };
        Project::Instance()->SetHost(std::move(host));
    }

    std::filesystem::path res_ = dir_.path() / "res";
    std::filesystem::path userres_ = dir_.path() / "userres";
    std::filesystem::path library_ = dir_.path() / "Library";
    std::vector<std::wstring> messages_;
    std::vector<std::wstring> pages_;
};
