#pragma once

#include <memory>
#include <string>

#include "LED/LEDOutputDLLService.h"
#include "System/T_Singleton.h"

// The media server's LED output plug-ins: the preferences say which outputs
// are switched on and where their mapping files are; every loader is an
// XevMapperDLLLoader. Built on the user-interface thread at start-up, where
// it loads the LED-mapping plug-in and installs itself as the service the
// engine drives.
class XevMapperDLLService : public LEDOutputDLLService, public T_Singleton<XevMapperDLLService> {
public:
    ~XevMapperDLLService() override;

    bool IsPrimaryOutputActive() override;
    bool IsSecondaryOutputActive() override;
    std::wstring GetPrimaryMappingFile() override;
    std::wstring GetSecondaryMappingFile() override;
    std::unique_ptr<LEDOutputDLLLoader> CreateLoader(const Path& plugin) override;

private:
    friend class T_Singleton<XevMapperDLLService>;
    XevMapperDLLService();
};
