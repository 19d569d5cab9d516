#pragma once

#include <string>

#include "Pointers/T_Installable.h"

// What a query of the maker's web service came to: 0 when it succeeded, else
// a failure with a text describing it (or the service's own error message).
struct WebResult {
    int resultCode = 0;
    std::wstring message;
};

// The latest released version, as the web service announces it. Every text is
// empty and every number 0 until a query fills it.
struct LatestVersionInfo : WebResult {
    std::wstring url;
    std::wstring description;
    // Shown after the version number when not empty.
    std::wstring extraParam;
    int major = 0;
    int minor = 0;
    int sub = 0;
    // Grows with every announced release.
    int updateIndex = 0;
};

// The client of the maker's web service. The application's start-up creates
// and installs the one implementation and asks it once for the latest version.
class WebWrapper : public T_Installable<WebWrapper> {
public:
    ~WebWrapper() override = default;

    // Clears the record, asks the service and fills the record from its answer.
    // Blocks for the duration of the request. Failures are logged at
    // information level only; the result is the record's first two fields.
    virtual WebResult GetLatestVersion(LatestVersionInfo& latest) = 0;

    // Result codes of failures met before the service's own answer is read.
    static constexpr int kInvalidAnswer = 1;     // also: no transfer could be set up
    static constexpr int kConnectionFailed = 2;  // also: no service address is set
    static constexpr int kEmptyAnswer = 17;

    // Settings-store key (the application's own domain) of the service's
    // address. Without a value the check makes no network call at all.
    static constexpr const wchar_t* kServiceAddressKey = L"UPDATESERVICEURL";
    // Settings-store key of the highest update index already handled, as
    // decimal text; read and written by the start-up's evaluation of the answer.
    static constexpr const wchar_t* kHandledUpdateIndexKey = L"E11B4A10-5EB1-414e-9ED2-E669F1AA093E";

    // The service's address from the installed settings store, blanks around
    // it removed; empty when no store is installed or no address is set.
    static std::wstring ReadServiceAddress();
};
