#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryPushChannel.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"

// Keeps the messages pushed to it as compact JSON texts.
class RecordingChannel : public Depotry::DepotryPushChannel {
public:
    void send(const web::json::value& message) override
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(message.serialize());
    }
    void shutdown(const web::json::value& message) override
    {
        std::lock_guard lock(mutex_);
        sent_.push_back("shutdown:" + message.serialize());
    }
    std::vector<std::string> Sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> sent_;
};

// A server on 127.0.0.1 and a free port, with the bridge's folder ranges.
class DepotryServerTest : public testing::Test {
protected:
    static constexpr Depotry::DepotryHTTPServer::FolderRanges kRanges = {0, 240, 242, 242, 249, 253, 255, 255};

    void SetUp() override { ASSERT_TRUE(MakeServer()); }

    bool MakeServer()
    {
        port_ = ZelTest::FreeLoopbackPort();
        base_ = "http://127.0.0.1:" + std::to_string(port_);
        server_ = std::make_shared<Depotry::DepotryHTTPServer>(base_ + "/depotry", kRanges, 1, 255);
        return port_ != 0;
    }

    // Starts the server with the library; a port that another process took
    // since it was found free is traded for another one.
    bool StartServer()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (server_->Start(kHash, kListing)) {
                return true;
            }
            if (LogText().find("Address already in use") == std::string::npos || !MakeServer()) {
                return false;
            }
            logged_.clear();
        }
        return false;
    }
    void TearDown() override
    {
        if (server_) {
            server_->Stop();
            server_.reset();
        }
    }

    ZelTest::HttpReply Get(const std::string& path, const std::vector<std::string>& headers = {})
    {
        return client_.Get(base_ + path, headers);
    }

    std::string LogText()
    {
        logged_ += log_->TakeNew();
        return logged_;
    }

    // A listing of the library's format and its hash.
    static constexpr const char* kHash = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kListing =
        "{\"folders\":[{\"slot\":0,\"name\":\"000_Folder\",\"files\":[]}],\"hash\":\"0123456789abcdef0123456789abcdef\"}";

    std::optional<ZelTest::CapturedLog> log_{std::in_place};
    std::string logged_;
    uint16_t port_ = 0;
    std::string base_;
    std::shared_ptr<Depotry::DepotryHTTPServer> server_;
    ZelTest::HttpClient client_;
};
