#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Log/ZelLog.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"
#include "StringService/ZelStringService.h"

namespace {

// The linked integration library, as the project calls it.
TEST(QoxIntegrationLibrary, RefusesAMissingPathOrResult)
{
    IQoxIntegrationService* service = nullptr;
    bool flags[3] = {true, true, true};
    EXPECT_EQ(CreateQoxIntegrationService(nullptr, nullptr, nullptr, nullptr, nullptr, &service, &flags[0], &flags[1],
                                          &flags[2]),
              -3);
    EXPECT_EQ(CreateQoxIntegrationService(nullptr, nullptr, nullptr, nullptr, L"/res", nullptr, &flags[0], &flags[1],
                                          &flags[2]),
              -3);
    EXPECT_EQ(service, nullptr);
}

TEST(QoxIntegrationLibrary, MakesAServiceThatAnswersEveryMappingWithTheDefault)
{
    auto strings = std::make_shared<Zel::StringService>();
    std::shared_ptr<Zel::Log> log;
    IQoxIntegrationService* service = nullptr;
    bool switchable = true;
    bool invalid = true;
    bool other = true;
    ASSERT_EQ(CreateQoxIntegrationService(&log, &strings, nullptr, nullptr, L"/res", &service, &switchable, &invalid,
                                          &other),
              0);
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(switchable);
    EXPECT_FALSE(invalid);
    EXPECT_FALSE(other);

    QOXINTEGRATION_MAPPING_DESC desc{};
    std::strcpy(desc.path, "/nowhere/Mirovane/Mapping.xml");
    IQoxMappingObject* mapping = nullptr;
    EXPECT_EQ(service->CreateQoxMapping(desc, &mapping, 640, 480), 0);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->AddRef(), 2);
    EXPECT_EQ(mapping->Release(), 1);
    EXPECT_EQ(mapping->Release(), 0);
    EXPECT_EQ(service->CreateQoxMapping(desc, nullptr, 640, 480), -3);
    EXPECT_EQ(service->Release(), 0);
    // The library let go of the host's string service with its service.
    EXPECT_EQ(strings.use_count(), 1);
}

} // namespace
