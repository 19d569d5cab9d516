#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "System/WebWrapper.h"

// The web-service client over libcurl: one HTTPS POST of the form body
// "action=latestversion" to the address in the settings store, with
// certificate and host-name checks, no redirects and a bounded answer.
// Nothing is ever downloaded to disk or run.
class LinuxWebWrapper final : public WebWrapper {
public:
    // How a transfer may go. The product keeps the defaults.
    struct TransferPolicy {
        // Schemes that the address may use, in libcurl's list syntax.
        std::string protocols = "https";
        // The whole transfer, name lookup included.
        std::chrono::milliseconds timeout{5000};
        // A longer answer aborts the transfer and is thrown away.
        std::size_t maxAnswerBytes = 64 * 1024;
    };

    LinuxWebWrapper();
    explicit LinuxWebWrapper(TransferPolicy policy);
    ~LinuxWebWrapper() override;
    LinuxWebWrapper(const LinuxWebWrapper&) = delete;
    LinuxWebWrapper& operator=(const LinuxWebWrapper&) = delete;

    WebResult GetLatestVersion(LatestVersionInfo& latest) override;

    const TransferPolicy& GetPolicy() const noexcept { return policy_; }

private:
    TransferPolicy policy_;
    // Whether libcurl's global set-up succeeded, and so must be undone.
    bool curlReady_ = false;
};
