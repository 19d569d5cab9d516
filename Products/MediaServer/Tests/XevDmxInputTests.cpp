/*
 * Checks which DMX device the application opens for the interface name stored in the preferences.
 * Each test registers devices with DMXService, stores a name, calls OpenDmxInput and then looks at
 * the chosen input and the stored name. A name that matches no device falls back to the first one
 * and is overwritten, while a device that fails leaves no input at all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Model/Preferences.h"
#include "Services/DMX/DMXService.h"
#include "System/SingletonRegistry.h"
#include "UI/XevApplication.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

// A DMX input whose interface cannot be prepared or started.
class BrokenDMXDevice final : public ZelTest::TestDMXDevice {
public:
    // With initWorks false the device fails in Init; with true it gets past Init and fails in
    // Start.
    BrokenDMXDevice(std::wstring_view name, bool initWorks)
        : TestDMXDevice(name)
        , initWorks_(initWorks)
    {
        Stop();
    }
    bool Init() override { return initWorks_; }
    bool Start() override { return false; }

private:
    bool initWorks_;
};

class XevDmxInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        CreateApplication();
        application_ = XevApplication::GetInstance();
    }
    void TearDown() override
    {
        // The registered services go first, while the application still exists.
        SingletonRegistry::GetInstance()->RemoveAll(true);
        ApplicationBase::Release();
    }

    void NameInterface(const std::wstring& name)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.dmxInterface = name;
        Preferences::Instance()->SetSettings(record);
    }

    // The service takes ownership, so the returned pointer is good only while the service keeps
    // the device. Stopping the device first means that a later IsOpen must come from OpenDmxInput.
    ZelTest::TestDMXDevice* AddDevice(const std::wstring& name)
    {
        auto device = std::make_unique<ZelTest::TestDMXDevice>(name);
        device->Stop();
        ZelTest::TestDMXDevice* added = device.get();
        DMXService::Instance()->AddDevice(std::move(device));
        return added;
    }

    XevApplication* application_ = nullptr;
};

TEST_F(XevDmxInputTest, WithoutAnyDeviceNothingOpensAndThePreferenceStays)
{
    NameInterface(L"");
    EXPECT_FALSE(application_->OpenDmxInput());
    EXPECT_EQ(application_->GetDmxInput(), nullptr);
    EXPECT_EQ(Preferences::Instance()->GetDmxInterface(), L"");
}

TEST_F(XevDmxInputTest, TheNamedDeviceOpens)
{
    AddDevice(L"First");
    ZelTest::TestDMXDevice* named = AddDevice(L"Second");
    NameInterface(L"Second");
    EXPECT_TRUE(application_->OpenDmxInput());
    EXPECT_EQ(application_->GetDmxInput(), named);
    EXPECT_TRUE(named->IsOpen());
}

TEST_F(XevDmxInputTest, AGoneDeviceGivesWayToTheFirstWhichIsStored)
{
    ZelTest::TestDMXDevice* first = AddDevice(L"Other");
    NameInterface(L"Gone");
    EXPECT_TRUE(application_->OpenDmxInput());
    EXPECT_EQ(application_->GetDmxInput(), first);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(Preferences::Instance()->GetDmxInterface(), L"Other");
}

TEST_F(XevDmxInputTest, ADeviceThatFailsIsNotKept)
{
    for (const bool initWorks : {false, true}) {
        SCOPED_TRACE(initWorks ? "start fails" : "init fails");
        // Clears the device of the round before, so that the new broken one is the only candidate
        // and no other can be opened in its place.
        DMXService::Instance()->Shutdown();
        DMXService::Instance()->AddDevice(std::make_unique<BrokenDMXDevice>(L"Broken", initWorks));
        NameInterface(L"Broken");
        EXPECT_FALSE(application_->OpenDmxInput());
        EXPECT_EQ(application_->GetDmxInput(), nullptr);
    }
}

} // namespace
