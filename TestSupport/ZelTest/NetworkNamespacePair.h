#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "ZelTest/RunProgram.h"

// Two network namespaces joined by a veth pair, for a test that runs a peer
// on a network of its own: this process's namespace (the test's private one,
// see PrivateNetwork.h) holds the near end, a named namespace made here the
// far end, each with its address on one /24 and loopback up. Packets on it
// never leave the two namespaces. The far namespace goes with the object.
//
//   ZEL_TEST_IN_PRIVATE_NETWORK();
//   ZelTest::NetworkNamespacePair pair;
//   ASSERT_TRUE(pair.IsUp()) << pair.Error();
//   ZelTest::RunProgram(pair.InFar({"some-daemon", "--bind", pair.FarAddress()}));
namespace ZelTest {

class NetworkNamespacePair {
public:
    NetworkNamespacePair(std::string nearAddress = "10.79.0.1", std::string farAddress = "10.79.0.2")
        : name_("zeltest-" + std::to_string(::getpid()))
        , near_(std::move(nearAddress))
        , far_(std::move(farAddress))
    {
        nearLink_ = "zn" + std::to_string(::getpid() % 100000);
        const std::string& nearLink = nearLink_;
        const std::string farLink = "zf" + std::to_string(::getpid() % 100000);
        const std::vector<std::vector<std::string>> steps = {
            {"ip", "netns", "add", name_},
            {"ip", "link", "add", nearLink, "type", "veth", "peer", "name", farLink, "netns", name_},
            {"ip", "addr", "add", near_ + "/24", "dev", nearLink},
            {"ip", "link", "set", nearLink, "up"},
            {"ip", "netns", "exec", name_, "ip", "link", "set", "lo", "up"},
            {"ip", "netns", "exec", name_, "ip", "addr", "add", far_ + "/24", "dev", farLink},
            {"ip", "netns", "exec", name_, "ip", "link", "set", farLink, "up"},
        };
        for (const auto& step : steps) {
            const ProgramResult result = RunProgram(step);
            if (result.exitCode != 0) {
                error_ = step[0] + " " + step[1] + " " + step[2] + " ...: " + result.output;
                return;
            }
            made_ = true;
        }
        up_ = true;
    }
    ~NetworkNamespacePair()
    {
        if (made_) {
            // The veth pair goes at once with its near end. It would go with
            // the far namespace only once the kernel has freed it, later
            // still while a peer started in it runs: a later test of the
            // process would find the near end in its namespace.
            RunProgram({"ip", "link", "del", nearLink_});
            RunProgram({"ip", "netns", "del", name_});
        }
    }
    NetworkNamespacePair(const NetworkNamespacePair&) = delete;
    NetworkNamespacePair& operator=(const NetworkNamespacePair&) = delete;

    bool IsUp() const noexcept { return up_; }
    const std::string& Error() const noexcept { return error_; }
    const std::string& NearAddress() const noexcept { return near_; }
    const std::string& FarAddress() const noexcept { return far_; }
    const std::string& FarName() const noexcept { return name_; }

    // One more address of the near end, on the same /24: peers bound to it
    // are reached from both namespaces.
    bool AddNearAddress(const std::string& address) const
    {
        return up_ && RunProgram({"ip", "addr", "add", address + "/24", "dev", nearLink_}).exitCode == 0;
    }

    // The command run in the far namespace.
    std::vector<std::string> InFar(const std::vector<std::string>& command) const
    {
        std::vector<std::string> wrapped = {"ip", "netns", "exec", name_};
        wrapped.insert(wrapped.end(), command.begin(), command.end());
        return wrapped;
    }

private:
    std::string name_;
    std::string nearLink_;
    std::string near_;
    std::string far_;
    std::string error_;
    bool made_ = false;
    bool up_ = false;
};

} // namespace ZelTest
