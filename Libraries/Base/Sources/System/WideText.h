#pragma once

#include <string>
#include <string_view>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"

// Runs use with the installed string service, or with a short-lived one when
// none is installed yet, so early or test code never meets a null service.
template <typename Use>
decltype(auto) WithStringService(Use&& use)
{
    if (const std::shared_ptr<Zel::StringService> installed = Zel::Singleton<Zel::StringService>::instance_) {
        return use(*installed);
    }
    const Zel::StringService local;
    return use(local);
}

// UTF-8, which is also the file-name encoding of the platform. Invalid
// elements are logged by the string service and left out.
std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
