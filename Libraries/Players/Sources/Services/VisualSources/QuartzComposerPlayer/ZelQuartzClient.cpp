/*
 * Runs one composition in a helper process: text commands go out through a pipe, answers come back
 * through another, and pixels travel both ways in shared surfaces named by id. Calls that need an
 * answer go through Wait, which polls the pipe; ReadOutput parses what came, and Store sends
 * frames to a small ring of slots and the rest to a property table. Lookups by key read that table
 * alone, so the input count has to be asked first. Frames become textures of a private context
 * made at first need. The free functions at the end wrap the class and accept a null client.
 */
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "File/ZelFileName.h"
#include "FrameSharing/SharedSurface.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPUService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzProtocol.h"
#include "Services/VisualSources/QuartzComposerPlayer/TaskWrapper.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "SystemAdapters/Linux/LinuxProcessLauncher.h"

namespace {

using Clock = std::chrono::steady_clock;
using QuartzProtocol::Answer;

// Size of the slot array; a client uses only its first queueSize_ slots.
constexpr int kQueueCapacity = 3;
// 5,000,000,000 microseconds are 5000 seconds, a little over 83 minutes. Wait applies this limit
// to the HAS_INPUT token alone; other waits get kAnswerLimit.
constexpr std::chrono::microseconds kHandshakeLimit{5'000'000'000LL};
constexpr std::chrono::microseconds kAnswerLimit{500'000};
// Longest single sleep inside Wait, so that the helper's end is noticed soon even when no output
// comes.
constexpr std::chrono::microseconds kPollStep{500};
constexpr const char* kHelperName = "bin:QuartzCLI";

// The helper of the installation tree; empty when there is none.
std::string HelperPath()
{
    const std::string path = Zel::FileNameBytes(Path(Utf8ToWide(kHelperName)).GetPath());
    struct stat status = {};
    // X_OK alone would also pass a directory that can be searched, hence the test for a regular
    // file. stat follows symbolic links, so a link to the program is accepted.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(path.c_str(), X_OK) != 0) {
        return {};
    }
    return LinuxProcessLauncher::MakeAbsolute(path);
}

// One slot of the output ring. surfaceId, surface and frame describe the answer stored last, the
// uploaded fields what the texture holds, and Upload compares the two. The texture outlives the
// surfaces: SetSurface replaces the surface but leaves the texture name and its storage.
struct QueueItem {
    uint32_t surfaceId = 0;
    // Null when the id was not found or the size did not match, although surfaceId and frame are
    // set all the same.
    std::unique_ptr<FrameSharing::SharedSurface> surface;
    int32_t frame = 0;
    uint32_t texture = 0;
    // The frame whose pixels the texture holds, so a frame is uploaded once.
    int32_t uploadedFrame = 0;
    // Starts at 0, an id SetSurface refuses, so a slot's first frame never passes for one already
    // uploaded.
    uint32_t uploadedSurface = 0;
    // The texture has storage of the output size.
    bool allocated = false;
};

} // namespace

// One composition in its helper process. Used by one thread at a time.
class ZelQuartzClient {
public:
    ZelQuartzClient(std::string compositionPath, int width, int height, int stackSize);
    ~ZelQuartzClient();

    ZelQuartzClient(const ZelQuartzClient&) = delete;
    ZelQuartzClient& operator=(const ZelQuartzClient&) = delete;

    bool Start(const std::string& helper);
    // Only asks the helper to end; waiting for it, and forcing it if need be, is left to Stop in
    // the destructor.
    void Exit() { SendCommand(std::string(QuartzProtocol::kExitCommand)); }

    int HasInput();
    int GetNumberInputVariables();
    const char* GetVariableName(int index);
    const QuartzProtocol::Property* FindInput(const char* key) const
    {
        return key != nullptr ? table_.FindInputByKey(key) : nullptr;
    }
    // A command to a helper that has ended is dropped and a failed write is not reported. Callers
    // notice only by the answer that stays out.
    void SendCommand(const std::string& text)
    {
        if (task_.IsRunning()) {
            task_.Send(text);
        }
    }
    void Render(double time);
    // Used at the next SetInputTexture: the first one creates the input surface in this size,
    // later ones take it just for the texture coordinates.
    void SetInputSize(int width, int height)
    {
        inputWidth_ = width;
        inputHeight_ = height;
    }
    void SetInputTexture(GPU_OLD::GLContext* context, uint32_t texture, bool invert);
    uint32_t GetSurfaceTexture(GPU_OLD::GLContext* context);
    uint32_t GetSurfaceTextureAt(GPU_OLD::GLContext* context, int index);
    GPU_OLD::GLContext* GetContext() const noexcept { return context_.get(); }
    QuartzProcessSnapshot* GetSnapshot();
    void ReleaseSnapshot(QuartzProcessSnapshot* snapshot);

private:
    // token empty: no token awaited; frame < 0: no frame awaited; count -1:
    // the token's record must merely exist.
    void Wait(std::string_view token, int32_t frame, int count);
    bool Holds(std::string_view token, int32_t frame, int count) const;
    void ReadOutput();
    void Store(const Answer& answer);
    void SetSurface(uint32_t id, int32_t frame);
    // Makes the private context (sharing share's objects) and the slot
    // textures; the private context stays current inside the caller's scope.
    bool InitGL(GPU_OLD::GLContext* share);
    bool CreateInputSurface();
    void DrawTexture(uint32_t texture, bool invert);
    bool Upload(QueueItem& item);
    // The format is argument 2 because the hidden this counts as argument 1.
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    TaskWrapper task_;
    std::string compositionPath_;
    std::string compositionName_;
    QuartzProtocol::AnswerParser parser_;
    QuartzProtocol::PropertyTable table_;
    std::unique_ptr<GPU_OLD::GLContext> context_;
    int32_t maxTextureSize_ = 0;
    // Size sent with the load command, negative values raised to 0. The size the frames really
    // have is in outputWidth_ and outputHeight_.
    size_t announcedWidth_;
    size_t announcedHeight_;
    int inputWidth_;
    int inputHeight_;
    // 0 until the first surface is found, whose size then holds for the client's life; the slot
    // textures are allocated in it.
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    // Starts at 1 because unused slots carry frame 0: a wait for frame 0 would be met before any
    // answer.
    uint32_t frameCounter_ = 1;
    // Counts the surfaces announced so far; modulo queueSize_ it gives the latest slot. With three
    // slots the first four surfaces land in 1, 2, 0 and 1.
    int32_t latestQueueItem_ = 0;
    std::array<QueueItem, kQueueCapacity> queue_;
    int32_t queueSize_;
    std::unique_ptr<FrameSharing::SharedSurface> inputSurface_;
    uint32_t inputTexture_ = 0;
    uint32_t inputFrameBuffer_ = 0;
    // Size in which the input surface, its texture and its frame buffer were made. It stays fixed,
    // while inputWidth_ and inputHeight_ follow each caller.
    int32_t inputTextureWidth_ = 0;
    int32_t inputTextureHeight_ = 0;
    QuartzProcessSnapshot snapshot_;
    bool snapshotTaken_ = false;
    // Keeps the characters behind GetVariableName's pointer alive.
    std::string nameAnswer_;
    // No answer can come any more.
    bool outputEnded_ = false;
};

// Members are initialised in the order of their declaration, and compositionName_ relies on it: it
// reads the member compositionPath_, filled just before, not the parameter, which has been moved
// from. The stack size is clamped to the slot array: 0 becomes 1 and 7 becomes 3.
ZelQuartzClient::ZelQuartzClient(std::string compositionPath, int width, int height, int stackSize)
    : compositionPath_(std::move(compositionPath))
    , compositionName_(std::filesystem::path(compositionPath_).filename().string())
    , announcedWidth_(static_cast<size_t>(width > 0 ? width : 0))
    , announcedHeight_(static_cast<size_t>(height > 0 ? height : 0))
    , inputWidth_(width)
    , inputHeight_(height)
    , queueSize_(stackSize < 1 ? 1 : (stackSize > kQueueCapacity ? kQueueCapacity : stackSize))
{
}

// Nothing is read here: true says that the process was started, not that the composition has
// loaded. That is learnt from the first answer, which HasInput waits for.
bool ZelQuartzClient::Start(const std::string& helper)
{
    if (!task_.Start({helper, "-g", "-i"})) {
        return false;
    }
    SendCommand(QuartzProtocol::ParentCommand(static_cast<int32_t>(::getpid())));
    SendCommand(QuartzProtocol::LoadCommand(announcedWidth_, announcedHeight_, compositionPath_));
    return true;
}

// The helper is ended before the surfaces it may be using are let go. The scope object is a local,
// so it ends before the member context_ is destroyed.
ZelQuartzClient::~ZelQuartzClient()
{
    GPU_OLD::ScopedCurrentContext current(context_.get());
    Exit();
    task_.Stop();
    for (QueueItem& item : queue_) {
        item.surface.reset();
        item.surfaceId = 0;
    }
    inputSurface_.reset();
    // The names belong to the private context and those sharing with it; under an unrelated
    // context the same numbers could mean other objects.
    if (current.IsCurrent()) {
        for (QueueItem& item : queue_) {
            if (item.texture != 0) {
                glDeleteTextures(1, &item.texture);
            }
        }
        if (inputTexture_ != 0) {
            glDeleteTextures(1, &inputTexture_);
        }
        if (inputFrameBuffer_ != 0) {
            glDeleteFramebuffers(1, &inputFrameBuffer_);
        }
        glFinish();
    }
}

void ZelQuartzClient::Log(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    vsyslog(LOG_WARNING, format, arguments);
    va_end(arguments);
}

// The answer stays in table_, so the question is sent only while none is stored. A wait that
// brought nothing gives 0, and the next call asks again.
int ZelQuartzClient::HasInput()
{
    if (table_.Find("HAS_INPUT") == nullptr) {
        SendCommand(QuartzProtocol::WordCommand("HAS_INPUT"));
        Wait("HAS_INPUT", -1, -1);
    }
    const QuartzProtocol::Property* record = table_.Find("HAS_INPUT");
    return record != nullptr ? record->intValue : 0;
}

// One command, two waits: first for the count, then for as many INPUT_VAR records as it names.
// With a count of 3 the second wait ends once three are stored. A call that finds the count in the
// table waits for nothing.
int ZelQuartzClient::GetNumberInputVariables()
{
    if (table_.Find("NUM_INPUTS") == nullptr) {
        SendCommand(QuartzProtocol::WordCommand("NUM_INPUTS"));
        Wait("NUM_INPUTS", -1, -1);
        const QuartzProtocol::Property* count = table_.Find("NUM_INPUTS");
        if (count != nullptr && count->intValue > 0) {
            Wait("INPUT_VAR", -1, count->intValue);
        }
    }
    const QuartzProtocol::Property* record = table_.Find("NUM_INPUTS");
    return record != nullptr ? record->intValue : 0;
}

// Copies the key into nameAnswer_, so the pointer does not depend on the table's record; the next
// name found overwrites it. Nothing is sent: only inputs already stored are found.
const char* ZelQuartzClient::GetVariableName(int index)
{
    const QuartzProtocol::Property* record = table_.FindInput(index);
    if (record == nullptr) {
        return nullptr;
    }
    nameAnswer_ = record->key;
    return nameAnswer_.c_str();
}

// A token, when given, decides alone and the frame is not looked at. A count other than -1 must be
// matched exactly.
bool ZelQuartzClient::Holds(std::string_view token, int32_t frame, int count) const
{
    if (!token.empty()) {
        return count == -1 ? table_.Find(token) != nullptr : table_.Count(token) == count;
    }
    if (frame >= 0) {
        // Every used slot is searched, not just the latest, since one read may bring several
        // frames and the awaited one need not be the last.
        for (int32_t i = 0; i < queueSize_; ++i) {
            if (queue_[static_cast<size_t>(i)].frame == frame) {
                return true;
            }
        }
    }
    return false;
}

// Each turn checks the time limit, then what has arrived, then whether more can arrive, and only
// then sleeps. No result is returned: callers look the answer up again and must allow for its
// absence.
void ZelQuartzClient::Wait(std::string_view token, int32_t frame, int count)
{
    const Clock::time_point start = Clock::now();
    const std::chrono::microseconds limit = token == "HAS_INPUT" ? kHandshakeLimit : kAnswerLimit;
    for (;;) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        if (elapsed >= limit) {
            if (!token.empty()) {
                Log("%s Time out %lld waiting for %.*s", compositionName_.c_str(),
                    static_cast<long long>(elapsed.count()), static_cast<int>(token.size()), token.data());
            } else {
                Log("%s Time out %lld waiting for input frame %d", compositionName_.c_str(),
                    static_cast<long long>(elapsed.count()), frame);
            }
            return;
        }
        if (Holds(token, frame, count)) {
            return;
        }
        // A helper that has ended answers nothing more: no need to wait out
        // the limit once what it wrote before it went has been read.
        if (outputEnded_) {
            return;
        }
        // The process can end with answers still in the pipe. One last read collects them, and the
        // loop then passes the Holds check again before outputEnded_ ends the wait.
        if (!task_.IsRunning()) {
            ReadOutput();
            outputEnded_ = true;
            continue;
        }
        // Never sleeps past the limit: with 499,800 of 500,000 microseconds gone, the wait is 200,
        // not 500.
        task_.WaitForOutput(std::min(kPollStep, limit - elapsed));
        ReadOutput();
    }
}

void ZelQuartzClient::ReadOutput()
{
    std::string text;
    // The end of the output does not discard text delivered by the same call; it is still parsed
    // below.
    if (!task_.Read(text)) {
        outputEnded_ = true;
    }
    if (text.empty()) {
        return;
    }
    std::vector<Answer> answers;
    // A read can stop in the middle of an answer, so all text passes through the one parser_
    // member in the order it arrived.
    parser_.Feed(text, answers);
    // Kept in order, so that the last frame of a batch becomes the latest slot.
    for (const Answer& answer : answers) {
        Store(answer);
    }
}

void ZelQuartzClient::Store(const Answer& answer)
{
    if (answer.kind == Answer::Kind::kRender) {
        SetSurface(answer.surfaceId, answer.value);
    } else {
        table_.Store(answer);
    }
}

// Advances the ring and overwrites its oldest slot. Id 0 names no surface and leaves the ring as
// it is, so the previous frame stays the latest.
void ZelQuartzClient::SetSurface(uint32_t id, int32_t frame)
{
    if (id == 0) {
        return;
    }
    ++latestQueueItem_;
    QueueItem& item = queue_[static_cast<size_t>(latestQueueItem_ % queueSize_)];
    item.surface.reset();
    item.surfaceId = id;
    // Set whatever the lookup brings: a frame whose surface cannot be opened still ends the wait
    // in Render, and GetSurfaceTexture then answers 0 for the empty slot.
    item.frame = frame;
    std::unique_ptr<FrameSharing::SharedSurface> surface = FrameSharing::SharedSurface::Lookup(id);
    // Once the output size is known, a surface of another size would be read
    // past its end: it counts as one that was not found.
    if (surface && (outputWidth_ == 0 || (surface->GetWidth() == outputWidth_ && surface->GetHeight() == outputHeight_))) {
        item.surface = std::move(surface);
        // The first surface found fixes the size: after one of 640 x 480, one of 800 x 600 fails
        // the test above and the slot stays empty.
        if (outputWidth_ == 0) {
            outputWidth_ = item.surface->GetWidth();
            outputHeight_ = item.surface->GetHeight();
        }
    }
}

void ZelQuartzClient::Render(double time)
{
    // 0 stands for no input picture; the id is sent with every render once SetInputTexture has
    // made the surface.
    const uint32_t inputId = inputSurface_ ? inputSurface_->GetId() : 0;
    const auto frame = static_cast<int32_t>(frameCounter_);
    SendCommand(QuartzProtocol::RenderCommand(time, inputId, frame));
    Wait({}, frame, 0);
    // Advances after a time out too, so a late answer for frame 7 is not taken for frame 8, though
    // it still enters the ring when it is read.
    ++frameCounter_;
}

// Two stages, each done once: the context, then the slot textures. Only the share given when the
// context is made counts; later calls may pass another without effect.
bool ZelQuartzClient::InitGL(GPU_OLD::GLContext* share)
{
    if (!context_) {
        auto* service = dynamic_cast<GPU_OLD::ServiceOGL*>(GPU_OLD::Service::Get());
        if (service == nullptr || share == nullptr || !service->GetPlatform()) {
            Log("Quartz Client %s error %d - %s", "initGL CGLCreateContext", -1, "no context to share with");
            return false;
        }
        context_ = service->GetPlatform()->CreateContext(nullptr, 16, 16, share);
        if (!context_) {
            Log("Quartz Client %s error %d - %s", "initGL CGLCreateContext", -1, "the context was refused");
            return false;
        }
    }
    // The first slot's texture name stands for all of them, as they are made together.
    if (queue_[0].texture == 0) {
        GPU_OLD::ScopedCurrentContext current(context_.get());
        if (!current.IsCurrent()) {
            return false;
        }
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        maxTextureSize_ = largest;
        for (int32_t i = 0; i < queueSize_; ++i) {
            QueueItem& item = queue_[static_cast<size_t>(i)];
            glGenTextures(1, &item.texture);
            glBindTexture(GL_TEXTURE_2D, item.texture);
            // The default minifying filter needs mipmaps; these textures have a single level and
            // would count as incomplete with it.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // Passes the new textures on to the driver, as the host may use their names from its own
        // context.
        glFlush();
    }
    return true;
}

// Needs the private context current, a surface in the slot and a known output size, which
// GetSurfaceTexture checks first. A failed upload leaves uploadedFrame as it was, so the next
// request tries again.
bool ZelQuartzClient::Upload(QueueItem& item)
{
    if (outputWidth_ > maxTextureSize_ || outputHeight_ > maxTextureSize_) {
        return false;
    }
    if (item.uploadedFrame == item.frame && item.uploadedSurface == item.surfaceId) {
        return true;
    }
    glBindTexture(GL_TEXTURE_2D, item.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length 0 means rows of exactly outputWidth_ pixels: 640 pixels are 2560 bytes, and
    // alignment 4 adds no padding to them. The surface's rows must be packed the same way.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // BGRA bytes are UNSIGNED_INT_8_8_8_8_REV on this little-endian machine;
    // the storage is made once, later frames only replace the pixels.
    if (!item.allocated) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, outputWidth_, outputHeight_, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     item.surface->GetPixels());
        item.allocated = true;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, outputWidth_, outputHeight_, GL_BGRA, GL_UNSIGNED_BYTE,
                        item.surface->GetPixels());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The host draws the texture from its own context.
    glFlush();
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        Log("Quartz Client %s error %d - %s", "GetSurfaceTexture CGLTexImageIOSurface2D", static_cast<int>(error),
            "upload refused");
        return false;
    }
    item.uploadedFrame = item.frame;
    item.uploadedSurface = item.surfaceId;
    return true;
}

// Serves the latest slot, whichever frame it holds. Called again without a new frame, it returns
// the same name and uploads nothing. A slot without a surface gives 0, not the frame before it.
uint32_t ZelQuartzClient::GetSurfaceTexture(GPU_OLD::GLContext* context)
{
    if (!context_) {
        InitGL(context);
    }
    QueueItem& item = queue_[static_cast<size_t>(latestQueueItem_ % queueSize_)];
    if (item.texture == 0 || !item.surface || !context_ || outputWidth_ == 0) {
        return 0;
    }
    GPU_OLD::ScopedCurrentContext current(context_.get());
    if (!current.IsCurrent() || !Upload(item)) {
        return 0;
    }
    return item.texture;
}

// Gives the name only and uploads nothing: the texture shows what GetSurfaceTexture last put
// there, and has no storage before that.
uint32_t ZelQuartzClient::GetSurfaceTextureAt(GPU_OLD::GLContext* context, int index)
{
    InitGL(context);
    if (index < 0 || index >= queueSize_) {
        return 0;
    }
    return queue_[static_cast<size_t>(index)].texture;
}

// Needs the private context current. The texture and frame buffer made here are the drawing
// target; the shared surface receives the pixels read back from them.
bool ZelQuartzClient::CreateInputSurface()
{
    inputSurface_ = FrameSharing::SharedSurface::Create(inputWidth_, inputHeight_);
    if (!inputSurface_) {
        Log("Error creating Input IO surface of %lu %lu ...", static_cast<unsigned long>(inputWidth_ > 0 ? inputWidth_ : 0),
            static_cast<unsigned long>(inputHeight_ > 0 ? inputHeight_ : 0));
        return false;
    }
    inputTextureWidth_ = inputWidth_;
    inputTextureHeight_ = inputHeight_;
    glGenTextures(1, &inputTexture_);
    glBindTexture(GL_TEXTURE_2D, inputTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, inputTextureWidth_, inputTextureHeight_, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &inputFrameBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, inputFrameBuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, inputTexture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Name 0 is the sign for DrawTexture to return without drawing.
        glDeleteFramebuffers(1, &inputFrameBuffer_);
        inputFrameBuffer_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void ZelQuartzClient::DrawTexture(uint32_t texture, bool invert)
{
    if (inputFrameBuffer_ == 0) {
        return;
    }
    const auto width = static_cast<float>(inputWidth_);
    const auto height = static_cast<float>(inputHeight_);
    // Texture coordinates in pixels, as for a rectangle texture; the texture
    // matrix maps them to the 2D texture's unit square.
    glBindFramebuffer(GL_FRAMEBUFFER, inputFrameBuffer_);
    // The viewport is the size of the surface, not of the incoming picture, so a picture of
    // another size is scaled to fit.
    glViewport(0, 0, inputTextureWidth_, inputTextureHeight_);
    // Saves the enable switches only; the three matrices are pushed and popped one by one below.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The quad relies on the fixed pipeline: texture matrix, texture environment and immediate
    // mode have no effect on a shader that does not use them.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // For a width of 640, coordinate 640 becomes 1. A size of 0 gives scale 0 instead of a
    // division by zero.
    glScalef(width > 0.0F ? 1.0F / width : 0.0F, height > 0.0F ? 1.0F / height : 0.0F, 1.0F);
    // The transform issued last applies first, so t is negated, moved up by height, then scaled.
    // For a height of 480, coordinate 480 goes to -480, 0 and 0, while 0 goes to 0, 480 and 1: the
    // two edges change places.
    if (invert) {
        glTranslatef(0.0F, height, 0.0F);
        glScalef(1.0F, -1.0F, 1.0F);
    }
    // With projection and model view both identity, the corners at -1 and 1 cover the whole
    // viewport.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0F, height);
    glVertex2f(-1.0F, -1.0F);
    glTexCoord2f(width, height);
    glVertex2f(1.0F, -1.0F);
    glTexCoord2f(width, 0.0F);
    glVertex2f(1.0F, 1.0F);
    glTexCoord2f(0.0F, 0.0F);
    glVertex2f(-1.0F, 1.0F);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
    // Into the surface the helper reads: the frame buffer's rows from the
    // bottom one, as the surface is laid out.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Without a pack buffer bound, the call returns only when the pixels are in the surface, so a
    // render command sent afterwards finds the finished picture there.
    glReadPixels(0, 0, inputTextureWidth_, inputTextureHeight_, GL_BGRA, GL_UNSIGNED_BYTE, inputSurface_->GetPixels());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ZelQuartzClient::SetInputTexture(GPU_OLD::GLContext* context, uint32_t texture, bool invert)
{
    if (!context_ && !InitGL(context)) {
        return;
    }
    GPU_OLD::ScopedCurrentContext current(context_.get());
    if (!current.IsCurrent()) {
        return;
    }
    if (!inputSurface_ && !CreateInputSurface()) {
        return;
    }
    DrawTexture(texture, invert);
}

// No pixels are copied: q_data points into the slot's surface and holds only as long as the slot
// keeps it. With three slots, the third surface announced after this one replaces it. The
// descriptor is a member, so each call refills the same one.
QuartzProcessSnapshot* ZelQuartzClient::GetSnapshot()
{
    const QueueItem& item = queue_[static_cast<size_t>(latestQueueItem_ % queueSize_)];
    if (!item.surface) {
        return nullptr;
    }
    snapshot_.q_data = item.surface->GetPixels();
    snapshot_.q_width = item.surface->GetWidth();
    snapshot_.q_height = item.surface->GetHeight();
    snapshot_.q_rowbytes = item.surface->GetBytesPerRow();
    snapshot_.q_pixel_size = 4;
    snapshotTaken_ = true;
    return &snapshot_;
}

// Ignores a pointer that is not this client's descriptor, and a second release. Only the
// descriptor is cleared; the slot keeps its surface.
void ZelQuartzClient::ReleaseSnapshot(QuartzProcessSnapshot* snapshot)
{
    if (snapshot == &snapshot_ && snapshotTaken_) {
        snapshot_ = QuartzProcessSnapshot{};
        snapshotTaken_ = false;
    }
}

// The caller owns the result and gives it back through QuartzClientDestroy. If the start fails,
// the unique_ptr frees the client on the way out.
ZelQuartzClient* QuartzClientCreate(const std::wstring& path, int width, int height, int stackSize)
{
    const std::string helper = HelperPath();
    if (helper.empty()) {
        return nullptr;
    }
    auto client = std::make_unique<ZelQuartzClient>(Zel::FileNameBytes(path), width, height, stackSize);
    if (!client->Start(helper)) {
        return nullptr;
    }
    return client.release();
}

void QuartzClientDestroy(ZelQuartzClient* client)
{
    if (client != nullptr) {
        client->Exit();
        delete client;
    }
}

int QuartzClientHasInput(ZelQuartzClient* client)
{
    return client != nullptr ? client->HasInput() : 0;
}

int QuartzClientGetInputCount(ZelQuartzClient* client)
{
    return client != nullptr ? client->GetNumberInputVariables() : 0;
}

const char* QuartzClientGetInputName(ZelQuartzClient* client, int index)
{
    return client != nullptr ? client->GetVariableName(index) : nullptr;
}

// Asks the helper nothing: the record exists only after QuartzClientGetInputCount has collected
// the inputs. The 0 for an unknown key equals QUARTZ_INPUT_UNKNOWN.
int QuartzClientGetInputType(ZelQuartzClient* client, const char* key)
{
    const QuartzProtocol::Property* record = client != nullptr ? client->FindInput(key) : nullptr;
    return record != nullptr ? record->type : 0;
}

double QuartzClientGetInputMinimum(ZelQuartzClient* client, const char* key)
{
    const QuartzProtocol::Property* record = client != nullptr ? client->FindInput(key) : nullptr;
    return record != nullptr ? record->minimum : 0.0;
}

double QuartzClientGetInputMaximum(ZelQuartzClient* client, const char* key)
{
    const QuartzProtocol::Property* record = client != nullptr ? client->FindInput(key) : nullptr;
    return record != nullptr ? record->maximum : 0.0;
}

bool QuartzClientHasInputNamed(ZelQuartzClient* client, const char* key)
{
    return client != nullptr && client->FindInput(key) != nullptr;
}

// Like the other setters, does nothing for a null client or key, and does not check that the key
// names a known input.
void QuartzClientSetDouble(ZelQuartzClient* client, const char* key, double value)
{
    if (client != nullptr && key != nullptr) {
        client->SendCommand(QuartzProtocol::SetDoubleCommand(key, value));
    }
}

void QuartzClientSetInteger(ZelQuartzClient* client, const char* key, int value)
{
    if (client != nullptr && key != nullptr) {
        client->SendCommand(QuartzProtocol::SetIntegerCommand(key, value));
    }
}

void QuartzClientSetColor(ZelQuartzClient* client, const char* key, double red, double green, double blue)
{
    if (client != nullptr && key != nullptr) {
        client->SendCommand(QuartzProtocol::SetColorCommand(key, red, green, blue));
    }
}

void QuartzClientSetDoubles(ZelQuartzClient* client, const char* key, int count, const double* values)
{
    if (client != nullptr && key != nullptr) {
        client->SendCommand(QuartzProtocol::SetDoubleTableCommand(key, values, count));
    }
}

// A null value is sent as an empty string.
void QuartzClientSetString(ZelQuartzClient* client, const char* key, const char* value)
{
    if (client != nullptr && key != nullptr) {
        client->SendCommand(QuartzProtocol::SetStringCommand(key, value != nullptr ? value : ""));
    }
}

void QuartzClientRender(ZelQuartzClient* client, double time)
{
    if (client != nullptr) {
        client->Render(time);
    }
}

void QuartzClientSetInputTexture(ZelQuartzClient* client, GPU_OLD::GLContext* context, uint32_t texture, int width,
                                 int height, bool invert)
{
    if (client != nullptr) {
        // The size must be set first, as the first call creates the surface from it. After a first
        // 640 x 480, a later 1280 x 720 picture is still drawn into 640 x 480.
        client->SetInputSize(width, height);
        client->SetInputTexture(context, texture, invert);
    }
}

uint32_t QuartzClientGetSurfaceTexture(ZelQuartzClient* client, GPU_OLD::GLContext* context)
{
    return client != nullptr ? client->GetSurfaceTexture(context) : 0;
}

uint32_t QuartzClientGetSurfaceTextureAt(ZelQuartzClient* client, GPU_OLD::GLContext* context, int index)
{
    return client != nullptr ? client->GetSurfaceTextureAt(context, index) : 0;
}

GPU_OLD::GLContext* QuartzClientGetContext(ZelQuartzClient* client)
{
    return client != nullptr ? client->GetContext() : nullptr;
}

QuartzProcessSnapshot* QuartzClientGetSnapshot(ZelQuartzClient* client)
{
    return client != nullptr ? client->GetSnapshot() : nullptr;
}

void QuartzClientReleaseSnapshot(ZelQuartzClient* client, QuartzProcessSnapshot* snapshot)
{
    if (client != nullptr) {
        client->ReleaseSnapshot(snapshot);
    }
}
