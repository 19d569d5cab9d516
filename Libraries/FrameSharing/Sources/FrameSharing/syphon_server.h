#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace GPU_OLD {
class Renderer;
class TextureToBitmapConverterOGL;
}

namespace FrameSharing {
class SegmentPublisher;
}

// A frame-sharing server: other programs of this machine (this user only)
// attach to it by name and read the frames drawn into it. The caller draws
// each frame between bindToDrawFrameOfSize and unbindAndPublish on the
// renderer whose context is current, or hands a texture to new_frame.
// Nothing is bound, drawn or read back while no client is attached.
class syphon_server {
public:
    // Null when the channel cannot be made (logged). The empty name is a
    // name like any other: a server without a name. The application is the
    // program's name its clients see (empty: this process's program).
    static std::unique_ptr<syphon_server> start(GPU_OLD::Renderer* renderer, std::string_view name, bool isPrivate,
                                                std::string_view application = {});
    // Stops.
    ~syphon_server();

    syphon_server(const syphon_server&) = delete;
    syphon_server& operator=(const syphon_server&) = delete;

    // Withdraws the channel; every later call is a no-op answering false.
    void stop();
    bool hasClients();
    // True when a frame of that size is bound to draw into: only while a
    // client is attached.
    bool bindToDrawFrameOfSize(int32_t width, int32_t height);
    // Reads the bound frame back into the channel and unbinds it; nothing
    // when no frame is bound.
    void unbindAndPublish();
    // Publishes the OpenGL texture of that name and size, upright, while a
    // client is attached; holds the renderer's context (in a frame of its own
    // when the renderer is in none) only then.
    void new_frame(uint32_t textureName, int32_t width, int32_t height);

    const std::string& name() const noexcept { return name_; }
    bool isPrivate() const noexcept { return private_; }
    // Frames read back and published so far.
    uint64_t publishedCount() const noexcept;

private:
    syphon_server(std::string name, bool isPrivate, std::unique_ptr<FrameSharing::SegmentPublisher> publisher,
                  GPU_OLD::Renderer* renderer);

    std::string name_;
    bool private_;
    std::unique_ptr<FrameSharing::SegmentPublisher> publisher_;
    GPU_OLD::Renderer* renderer_;
    std::unique_ptr<GPU_OLD::TextureToBitmapConverterOGL> converter_;
};

// The calls through which the displayers use a server. A null handle makes
// each of them a no-op (false where an answer is due).
struct SyphonServerDestroyer {
    void operator()(syphon_server* server) const noexcept;
};
using SyphonServerHandle = std::unique_ptr<syphon_server, SyphonServerDestroyer>;

// A server on the renderer's context, named name (none when name is null),
// published under the application's name (this process's program when null);
// null when its channel cannot be made.
SyphonServerHandle CreateSyphonServer(GPU_OLD::Renderer* renderer, const char* name, bool isPrivate,
                                      const char* application = nullptr);
// Stops and releases it.
void DestroySyphonServer(SyphonServerHandle server);
bool SyphonServerHasClients(syphon_server* server);
bool SyphonServerBindToDrawFrame(syphon_server* server, int32_t width, int32_t height);
void SyphonServerUnbindAndPublish(syphon_server* server);
