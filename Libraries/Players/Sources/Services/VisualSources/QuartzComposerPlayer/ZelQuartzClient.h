#pragma once

#include <cstdint>
#include <string>

namespace GPU_OLD {
class GLContext;
}

class ZelQuartzClient;

// The latest output frame of a client, as the helper stored it: four bytes a
// pixel (blue, green, red, alpha), rows of q_rowbytes bytes, the bottom row
// first. Valid until QuartzClientReleaseSnapshot.
struct QuartzProcessSnapshot {
    const uint8_t* q_data = nullptr;
    int32_t q_width = 0;
    int32_t q_height = 0;
    int32_t q_rowbytes = 0;
    int32_t q_pixel_size = 0;
};

// Input type codes of QuartzClientGetInputType.
enum QuartzInputType : int32_t {
    QUARTZ_INPUT_UNKNOWN = 0,
    QUARTZ_INPUT_BOOLEAN = 1,
    QUARTZ_INPUT_INDEX = 2,
    QUARTZ_INPUT_FLOAT = 3,
    QUARTZ_INPUT_STRING = 4,
    QUARTZ_INPUT_COLOR = 5,
    QUARTZ_INPUT_IMAGE = 6,
    QUARTZ_INPUT_STRUCT = 7,
};

// The flat interface to one composition rendered by a helper process of its
// own ("bin:QuartzCLI"). A client is used by one thread at a time; every call
// that needs OpenGL makes the client's private context current and puts the
// caller's context back before it returns. Texture names answered belong to
// the private context, which shares its objects with the context given at
// the first call that needs one. Surfaces both ways hold the picture's bottom
// row first, as OpenGL lays out a frame buffer: the input is read back from
// one, an output frame's first row becomes the texture's row 0, which the
// renderer draws at the bottom of a picture that flips vertically.

// Starts the helper for the composition at path and asks it to load it at
// width x height; stackSize is the number of output frames kept (1 to 3).
// Null when there is no helper or it cannot be started.
ZelQuartzClient* QuartzClientCreate(const std::wstring& path, int width, int height, int stackSize);
// Ends the helper and frees the client's surfaces, textures and context.
void QuartzClientDestroy(ZelQuartzClient* client);

// The handshake: waits until the helper has loaded the composition. Call
// first; the value is the helper's, 0 when it never answered.
int QuartzClientHasInput(ZelQuartzClient* client);
// The composition's input count (asked once, then cached); 0 without an answer.
int QuartzClientGetInputCount(ZelQuartzClient* client);
// The key of the input with that index; null when there is none. Valid
// until the next call on the client.
const char* QuartzClientGetInputName(ZelQuartzClient* client, int index);
// By key (UTF-8): the type code, range and presence of an input; 0 or false
// for an unknown key.
int QuartzClientGetInputType(ZelQuartzClient* client, const char* key);
double QuartzClientGetInputMinimum(ZelQuartzClient* client, const char* key);
double QuartzClientGetInputMaximum(ZelQuartzClient* client, const char* key);
bool QuartzClientHasInputNamed(ZelQuartzClient* client, const char* key);

// Input values; sent at once, not answered.
void QuartzClientSetDouble(ZelQuartzClient* client, const char* key, double value);
void QuartzClientSetInteger(ZelQuartzClient* client, const char* key, int value);
void QuartzClientSetColor(ZelQuartzClient* client, const char* key, double red, double green, double blue);
void QuartzClientSetDoubles(ZelQuartzClient* client, const char* key, int count, const double* values);
void QuartzClientSetString(ZelQuartzClient* client, const char* key, const char* value);

// One round trip: asks for the next frame at time (seconds) and waits up to
// half a second for it.
void QuartzClientRender(ZelQuartzClient* client, double time);
// Draws the texture (a 2D texture name visible to context, or to the private
// context when context is null) into the input surface that goes with every
// later render; invert turns it upside down on the way.
void QuartzClientSetInputTexture(ZelQuartzClient* client, GPU_OLD::GLContext* context, uint32_t texture, int width,
                                 int height, bool invert);
// The texture showing the latest frame (its pixels uploaded now); 0 when no
// frame has come.
uint32_t QuartzClientGetSurfaceTexture(ZelQuartzClient* client, GPU_OLD::GLContext* context);
// The texture of queue slot index, fixed for the client's life; 0 outside the queue.
uint32_t QuartzClientGetSurfaceTextureAt(ZelQuartzClient* client, GPU_OLD::GLContext* context, int index);
// The private context; null before the first call that needs one.
GPU_OLD::GLContext* QuartzClientGetContext(ZelQuartzClient* client);
// The latest frame's pixels; null before the first frame.
QuartzProcessSnapshot* QuartzClientGetSnapshot(ZelQuartzClient* client);
void QuartzClientReleaseSnapshot(ZelQuartzClient* client, QuartzProcessSnapshot* snapshot);
