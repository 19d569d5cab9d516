/*
 * Connects to one frame-sharing server and turns its frames into an OpenGL texture. The server's
 * name is parsed into a process id and a zone, by which the media-server source finds it. The
 * source creates one controller on first demand and shares it among callers; the controller
 * connects in Init and reads and uploads frames in GetTexture. The controller sets the connection
 * status on the source, and the source's Trigger reports it to observers when it differs from the
 * last one reported.
 */
#include "Model/Syphon/QoxSyphonSource.h"

#include <charconv>
#include <limits>

#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/Renderer/OGL/OGLRenderer.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"
#include "Model/VisualSources/QoxSourcePool.h"

namespace {

// Digits only: no sign, no spaces, nothing after.
template <typename T>
bool ParseDigits(std::string_view text, T& value)
{
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    // A number too large for the type is an error, so "4294967296" fails for a 32-bit zone; the
    // check on the end pointer refuses trailing characters, as in "7_1".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

// Splits a name of the form "_410_7" into process id 410 and zone 7. On failure both outputs are
// 0.
bool QoxSyphonServerDesc::ParseServerName(const std::string& name, uint64_t& processId, int32_t& zoneId)
{
    processId = 0;
    zoneId = 0;
    // The shortest valid name, "_1_2", has four characters.
    if (name.size() < 4 || name.front() != '_') {
        return false;
    }
    const size_t second = name.find('_', 1);
    if (second == std::string::npos) {
        return false;
    }
    // Both numbers go into locals first, so a valid process id followed by a bad zone does not
    // leave the outputs half filled.
    uint64_t pid = 0;
    uint32_t zone = 0;
    if (!ParseDigits(std::string_view(name).substr(1, second - 1), pid) ||
        !ParseDigits(std::string_view(name).substr(second + 1), zone)) {
        return false;
    }
    processId = pid;
    // The zone is a surface id: its bits, kept in the signed field.
    zoneId = static_cast<int32_t>(zone);
    return true;
}

QoxSyphonServerDesc QoxSyphonServerDesc::FromListing(const FrameSharing::ChannelListing& listing)
{
    QoxSyphonServerDesc desc;
    desc.applicationName = listing.application;
    desc.serverName = listing.name;
    desc.serverId = listing.id;
    // The result is not needed: a name of another form leaves both numbers at 0, which the
    // manager's zone lookup skips.
    ParseServerName(listing.name, desc.processId, desc.zoneId);
    return desc;
}

QoxSyphonSource::QoxSyphonSource(uint64_t id, const std::wstring& path, SourceManagementNotifier* notifier)
    : QoxExternalSource(id, ESOURCE_TYPE_FRAME_SHARING, path)
    , notifier_(notifier)
{
    name_ = path;
    SetActive(false);
}

bool QoxSyphonSource::Init(const QoxSyphonServerDesc& server)
{
    server_ = server;
    return QoxSource::Init();
}

void QoxSyphonSource::Trigger()
{
    // The status is loaded once, so the value compared, remembered and sent is the same. Only the
    // status found at a tick is reported; one that came and went between two ticks is not.
    const uint32_t status = status_.load();
    if (status == reportedStatus_) {
        return;
    }
    reportedStatus_ = status;
    if (notifier_ != nullptr) {
        SourceManagementNotifier::Data data;
        data.kind = SourceManagementNotifier::kStatusChanged;
        data.sourceId = GetId();
        data.status = static_cast<int32_t>(status);
        notifier_->NotifyObservers(&data);
    }
}

QoxSourceController* QoxSyphonSource::GetSourceController(SSourceControllerParams& params)
{
    // The parameters count only for the call that creates the controller; later callers share it
    // whatever they pass. After a failed Init nothing is kept, so the next call tries again.
    if (controller_ == nullptr) {
        auto* controller = new QoxSyphonSourceController(this);
        if (controller->Init(params) < 0) {
            ZEL_LOG_INFO("QoxSyphonSource:: Failed to initialize Syphon source!");
            controller->Release();
            return nullptr;
        }
        // The new controller's one reference is the source's own.
        controller_ = controller;
    }
    // Each caller gets a reference of its own to release, apart from the one the source keeps.
    controller_->AddRef();
    return controller_;
}

void QoxSyphonSource::Print() const
{
    ZEL_LOG_INFO("Info: QoxSource: %llu: Syphon %s\t%s\t%s", static_cast<unsigned long long>(GetId()),
                 server_.serverId.c_str(), server_.applicationName.c_str(), server_.serverName.c_str());
}

QoxSyphonSourceController::QoxSyphonSourceController(QoxSyphonSource* source)
    : QoxSourceController(ESOURCE_TYPE_FRAME_SHARING, source)
{
    frameDesc_.width = 0;
    frameDesc_.height = 0;
    // The format is red first although the frames are blue first; Upload sets a swizzle that makes
    // up for the difference.
    frameDesc_.format = GPU::FORMAT_R8G8B8A8_UNORM;
}

QoxSyphonSourceController::~QoxSyphonSourceController() { QoxSyphonSourceController::Destroy(); }

// Returns 0 when connected, -3 when the connection fails and -10 for a wrong renderer, a wrong
// source or a server no longer listed. Where there is a source, its status is set as well, so
// observers learn of the failure.
int32_t QoxSyphonSourceController::Init(SSourceControllerParams& params)
{
    renderer_ = params.renderer;
    auto* source = dynamic_cast<QoxSyphonSource*>(source_);
    if (dynamic_cast<GPU::OGLRenderer*>(renderer_.get()) == nullptr) {
        ZEL_LOG_INFO("Syphon Controller: Invalid Renderer Type");
        if (source != nullptr) {
            source->SetStatus(QoxSyphonSource::kNotConnected);
        }
        return -10;
    }
    if (source == nullptr) {
        ZEL_LOG_INFO("Syphon Controller: Error: Invalid Source");
        return -10;
    }
    server_ = source->GetServer();
    bool listed = false;
    int32_t pid = 0;
    // The server may have gone since the source was made, so it is looked up again by id, name and
    // application. The match also supplies the process id that Connect needs.
    for (const FrameSharing::ChannelListing& channel : FrameSharing::ListChannels(FrameSharing::ChannelKind::kServer)) {
        if (channel.id == server_.serverId && channel.name == server_.serverName &&
            channel.application == server_.applicationName) {
            listed = true;
            pid = channel.pid;
            break;
        }
    }
    if (!listed) {
        ZEL_LOG_INFO("Syphon Controller: Error: Could not found the server you are searching for (%s %s)",
                     server_.serverName.c_str(), server_.applicationName.c_str());
        source->SetStatus(QoxSyphonSource::kFailed);
        return -10;
    }
    client_ = FrameSharing::SharedFrameClient::Connect(FrameSharing::ChannelKind::kServer, server_.serverName, pid);
    // Another segment under the same name is another server.
    if (client_ && client_->GetId() != server_.serverId) {
        client_.reset();
    }
    if (!client_) {
        ZEL_LOG_INFO("Syphon Controller:  Error could not connect");
        source->SetStatus(QoxSyphonSource::kRefused);
        return -3;
    }
    source->SetStatus(QoxSyphonSource::kConnected);
    return 0;
}

// The texture is returned without an added reference and stays the controller's own; a later call
// may release it when the size changes or the server stops publishing.
GPU::Texture2D* QoxSyphonSourceController::GetTexture()
{
    if (!client_) {
        return nullptr;
    }
    if (!renderer_) {
        ZEL_LOG_INFO("Syphon Controller: Invalid Renderer Type (2)");
        return nullptr;
    }
    if (!client_->IsPublished()) {
        ReleaseTargets();
        return nullptr;
    }
    // Without a new frame the last texture is returned again, or null if there has been none yet.
    if (!client_->ReadFrame(frame_, frame_.number, FrameSharing::SharedFrameClient::Rows::kBottomFirst)) {
        return frameTexture_;
    }
    // A texture's size is fixed once made, so a change from 1280x720 to 1920x1080 drops the old
    // one and the next block creates another.
    if (frameTexture_ != nullptr && (frameDesc_.width != static_cast<uint32_t>(frame_.width) ||
                                     frameDesc_.height != static_cast<uint32_t>(frame_.height))) {
        ReleaseTargets();
    }
    if (frameTexture_ == nullptr) {
        frameDesc_.width = static_cast<uint32_t>(frame_.width);
        frameDesc_.height = static_cast<uint32_t>(frame_.height);
        // The size is checked as well as the result, because Upload writes a full frame and needs
        // a texture of exactly that size.
        if (renderer_->CreateTexture2D(frameDesc_, nullptr, &frameTexture_) < 0 || frameTexture_ == nullptr ||
            frameTexture_->GetDesc().width != frameDesc_.width ||
            frameTexture_->GetDesc().height != frameDesc_.height) {
            ZEL_LOG_INFO("Texture Monitor: Failed to allocate a render-target!");
            ReleaseTargets();
            return nullptr;
        }
    }
    Upload();
    return frameTexture_;
}

void QoxSyphonSourceController::Upload()
{
    const GPU::OGLTexture2DImpl* texture = frameTexture_->GetOGLImpl();
    if (texture == nullptr || texture->glTexture == 0) {
        return;
    }
    // The channel's bytes are blue, green, red, alpha. Stored as they come
    // (a plain copy, where converting them costs three times as much) and
    // read in order through the texture's swizzle; the frame was read bottom
    // row first, so one upload puts the picture's top last, as with image
    // sources.
    glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    static constexpr GLint kBgra[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kBgra);
    // These settings belong to the context, and another upload may have left different ones. With
    // an alignment of 8, a row of 3 pixels (12 bytes) would be read as 16 and the picture would
    // slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // This only replaces the contents of existing storage, which is why GetTexture matches the
    // texture to the frame size first.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame_.width, frame_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    frame_.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    CountPicture();
}

void QoxSyphonSourceController::ReleaseTargets()
{
    // The member is cleared before the release, so a repeated call finds nothing left to do.
    if (GPU::Texture2D* texture = frameTexture_) {
        frameTexture_ = nullptr;
        texture->Release();
    }
}

void QoxSyphonSourceController::Destroy()
{
    client_.reset();
    // The texture is released while the renderer that created it is still held.
    ReleaseTargets();
    renderer_.reset();
    QoxSourceController::Destroy();
}
