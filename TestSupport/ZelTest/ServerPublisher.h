#pragma once

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FrameSharing/SharedFrameSegment.h"

namespace ZelTest {

// A segment folder of the calling thread's own, for it and the threads and
// processes it starts from then on, so that the servers of other programs of
// this user are not listed. False when it cannot be made (needs root).
inline bool PrivateSegmentFolder()
{
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") == 0;
}

// A program of this user publishing a server channel from a child process,
// under a program name of its choosing. Each Publish sends one frame, top
// half in the first colour, bottom half in the second.
class ServerPublisher {
public:
    ServerPublisher(const std::string& name, const std::string& application)
    {
        int commands[2] = {-1, -1};
        int ready[2] = {-1, -1};
        if (::pipe(commands) != 0 || ::pipe(ready) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only its own pipes: a copy of another publisher's would keep
            // that one from seeing its end.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != commands[0] && fd != ready[1]) {
                    ::close(fd);
                }
            }
            ::_exit(Run(name, application, commands[0], ready[1]));
        }
        ::close(commands[0]);
        ::close(ready[1]);
        commands_ = commands[1];
        ready_ = ready[0];
        ok_ = Acknowledged();
    }
    ~ServerPublisher() { Stop(); }
    ServerPublisher(const ServerPublisher&) = delete;
    ServerPublisher& operator=(const ServerPublisher&) = delete;

    bool Started() const { return ok_; }
    // A frame of w x h; true once it is in the channel.
    struct Colour {
        float r = 0.0F;
        float g = 0.0F;
        float b = 0.0F;
    };
    bool Publish(Colour top, Colour bottom, int w = 8, int h = 8)
    {
        const uint8_t command[11] = {'f',
                                     Byte(top.b),
                                     Byte(top.g),
                                     Byte(top.r),
                                     Byte(bottom.b),
                                     Byte(bottom.g),
                                     Byte(bottom.r),
                                     static_cast<uint8_t>(w & 0xFF),
                                     static_cast<uint8_t>(w >> 8),
                                     static_cast<uint8_t>(h & 0xFF),
                                     static_cast<uint8_t>(h >> 8)};
        return ::write(commands_, command, sizeof(command)) == static_cast<ssize_t>(sizeof(command)) &&
               Acknowledged();
    }
    // Begins a frame and dies before it is complete.
    void DieInAFrame()
    {
        const uint8_t command[11] = {'d', 0, 0, 0, 0, 0, 0, 8, 0, 8, 0};
        (void)!::write(commands_, command, sizeof(command));
        Reap();
    }
    void Stop()
    {
        if (commands_ >= 0) {
            ::close(commands_);
            commands_ = -1;
        }
        Reap();
    }

private:
    static uint8_t Byte(float v) { return static_cast<uint8_t>(v * 255.0F + 0.5F); }

    static int Run(const std::string& name, const std::string& application, int commands, int ready)
    {
        ::prctl(PR_SET_NAME, application.c_str());
        auto publisher = FrameSharing::SegmentPublisher::Create(FrameSharing::ChannelKind::kServer, name);
        const char yes = 1;
        if (!publisher || ::write(ready, &yes, 1) != 1) {
            return 1;
        }
        uint8_t command[11] = {};
        while (::read(commands, command, sizeof(command)) == static_cast<ssize_t>(sizeof(command))) {
            const int w = command[7] | (command[8] << 8);
            const int h = command[9] | (command[10] << 8);
            uint8_t* rows = publisher->BeginWrite(w, h);
            if (rows == nullptr) {
                return 1;
            }
            if (command[0] == 'd') {
                ::_exit(0); // the segment and its half-written frame stay behind
            }
            for (int y = 0; y < h; ++y) {
                const uint8_t* colour = y < h / 2 ? command + 1 : command + 4;
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = rows + 4 * (y * w + x);
                    p[0] = colour[0];
                    p[1] = colour[1];
                    p[2] = colour[2];
                    p[3] = 255;
                }
            }
            publisher->EndWrite();
            if (::write(ready, &yes, 1) != 1) {
                return 1;
            }
        }
        publisher.reset();
        return 0;
    }

    bool Acknowledged()
    {
        char answer = 0;
        return ::read(ready_, &answer, 1) == 1;
    }

    void Reap()
    {
        if (ready_ >= 0) {
            ::close(ready_);
            ready_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int ready_ = -1;
    bool ok_ = false;
};

} // namespace ZelTest
