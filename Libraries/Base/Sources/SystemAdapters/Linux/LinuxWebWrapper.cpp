/*
 * Asks the update service for the latest version and turns every outcome into a filled
 * LatestVersionInfo. GetLatestVersion checks that there is an address, a string service and a curl
 * handle, then Post configures the handle and runs the transfer while CollectAnswer gathers the
 * body under a size limit. Text that arrived goes to LatestVersionAnswer::Read; otherwise Fail
 * stores a code and a message. The call blocks until the transfer ends or the policy's timeout
 * expires.
 */
#include "SystemAdapters/Linux/LinuxWebWrapper.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>
#include <utility>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/LatestVersionAnswer.h"

namespace {

constexpr std::string_view kQuery = "action=latestversion";

// unique_ptr skips the deleter for null, so a handle that could not be created needs no special
// case.
struct EasyHandleDeleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// The answer as it arrives, up to a limit.
struct AnswerBuffer {
    // Must be set before the transfer: with 0 the first byte already counts as too much.
    std::size_t limit = 0;
    std::string text;
    bool overflowed = false;
};

std::size_t CollectAnswer(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* answer = static_cast<AnswerBuffer*>(user);
    const std::size_t length = size * count;
    // The text never grows beyond the limit, so the subtraction cannot wrap. With a limit of 65536
    // and 65000 bytes held, 536 more fit; a block of 1000 is refused whole.
    if (length > answer->limit - answer->text.size()) {
        // Fewer bytes taken than offered: libcurl aborts the transfer.
        answer->overflowed = true;
        return 0;
    }
    answer->text.append(data, length);
    return length;
}

// The flag is kept apart from the code because an abort from CollectAnswer reaches the caller as a
// general write error, which does not tell that the size was the reason.
struct Transfer {
    CURLcode code = CURLE_OK;
    std::string error;
    bool tooLong = false;
};

bool Configure(CURL* handle, const LinuxWebWrapper::TransferPolicy& policy, const std::string& address,
               AnswerBuffer& answer, char* errorBuffer)
{
    const long timeout = static_cast<long>(policy.timeout.count());
    // The chain stops at the first option that libcurl refuses, and Post then does not start the
    // transfer, so no request goes out with part of the policy missing. NOSIGNAL keeps timeouts
    // from using signals, which matters in a program with threads. The size option acts on a
    // length the server announces; CollectAnswer bounds the bytes that really arrive. libcurl does
    // not copy POSTFIELDS, which is fine for a constant that lives as long as the program.
    const bool configured = curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_URL, address.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, policy.protocols.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, policy.protocols.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeout) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeout) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(policy.maxAnswerBytes)) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kQuery.data()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(kQuery.size())) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectAnswer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
    return configured;
}

// Posts the query; the answer is whatever text arrived before the transfer ended.
Transfer Post(CURL* handle, const LinuxWebWrapper::TransferPolicy& policy, const std::string& address,
              AnswerBuffer& answer)
{
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.code = Configure(handle, policy, address, answer, errorBuffer) ? curl_easy_perform(handle)
                                                                              : CURLE_FAILED_INIT;
    // The buffer holds the detailed message if libcurl wrote one; otherwise the general text for
    // the code is used, so the error is readable either way.
    transfer.error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(transfer.code);
    if (answer.overflowed || transfer.code == CURLE_FILESIZE_EXCEEDED) {
        // Part of an answer too long for the service's protocol is no answer.
        answer.text.clear();
        // Both ways of exceeding the limit end here. With the text cleared and a failing code,
        // GetLatestVersion reports a failed connection with this message.
        transfer.tooLong = true;
        transfer.error = "Server response larger than " + std::to_string(policy.maxAnswerBytes) + " bytes";
    }
    return transfer;
}

WebResult ResultOf(const LatestVersionInfo& latest)
{
    return {latest.resultCode, latest.message};
}

void Fail(LatestVersionInfo& latest, int resultCode, std::string_view message)
{
    latest.resultCode = resultCode;
    // One of the failures to report is the missing string service itself, so the message must get
    // through without it. The fallback widens byte by byte, which is right for plain ASCII such as
    // the fixed messages here.
    if (const auto& strings = Zel::Singleton<Zel::StringService>::instance_) {
        latest.message = strings->Convert(message);
    } else {
        latest.message.assign(message.begin(), message.end());
    }
}

} // namespace

LinuxWebWrapper::LinuxWebWrapper()
    : LinuxWebWrapper(TransferPolicy{})
{
}

LinuxWebWrapper::LinuxWebWrapper(TransferPolicy policy)
    : policy_(std::move(policy))
    , curlReady_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
{
}

LinuxWebWrapper::~LinuxWebWrapper()
{
    if (curlReady_) {
        curl_global_cleanup();
    }
}

WebResult LinuxWebWrapper::GetLatestVersion(LatestVersionInfo& latest)
{
    // Resets every field first, so nothing from an earlier call remains beside the new result.
    latest = LatestVersionInfo{};
    const std::wstring wideAddress = ReadServiceAddress();
    if (wideAddress.empty()) {
        ZEL_LOG_INFO("No update service address set");
        Fail(latest, kConnectionFailed, "No update service address set");
        return ResultOf(latest);
    }
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (!strings) {
        ZEL_LOG_INFO("No string service for the update service address");
        Fail(latest, kConnectionFailed, "No string service for the update service address");
        return ResultOf(latest);
    }

    // curl_easy_init would try the global set-up itself if it had not been done; after a failure
    // in the constructor it is therefore not called at all.
    EasyHandle handle(curlReady_ ? curl_easy_init() : nullptr);
    if (!handle) {
        ZEL_LOG_INFO("Curl init error");
        Fail(latest, kInvalidAnswer, "Curl init error");
        return ResultOf(latest);
    }

    AnswerBuffer answer;
    answer.limit = policy_.maxAnswerBytes;
    // Blocks here. The answer outlives the transfer, as it must, because the handle holds a
    // pointer to it.
    const Transfer transfer = Post(handle.get(), policy_, strings->Convert(std::wstring_view(wideAddress)), answer);
    handle.reset();

    // A failing code alone is not enough: if the server sent text before the failure, that text is
    // read below. An answer that was too long was emptied by Post and so ends here.
    if (transfer.code != CURLE_OK && answer.text.empty()) {
        ZEL_LOG_INFO("Curl Connection error : %x", static_cast<unsigned>(transfer.code));
        if (transfer.tooLong) {
            ZEL_LOG_INFO("%s", transfer.error.c_str());
        }
        Fail(latest, kConnectionFailed, transfer.error);
        return ResultOf(latest);
    }
    // The transfer itself succeeded but brought no body, which gets a code of its own, distinct
    // from a failed connection.
    if (answer.text.empty()) {
        ZEL_LOG_INFO("Empty server response");
        Fail(latest, kEmptyAnswer, "Empty server response");
        return ResultOf(latest);
    }
    // A transfer that failed after some text arrived still has its say.
    LatestVersionAnswer::Read(answer.text, latest);
    return ResultOf(latest);
}
