/*
 * Runs one protocol server behind a host's output calls: InitMapping brings the server up and
 * loads a mapping, and SendPixels passes frames on while a mapping is loaded and the output is
 * started. The server lives until the destructor, so closing, stopping or loading again does not
 * restart it. mutex_ guards the state that the host's threads share with the server's
 * notifications.
 */
#include "QuorlNetOutputPlugin.h"

#include <cstdlib>

#include "LED/LEDOutputPlugin.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "Quorl/CBitMap.h"

namespace QuorlNet {

namespace {

// $XDG_<variable>, or the fallback below the home folder.
std::filesystem::path UserFolder(const char* variable, const char* fallback)
{
    // A value that is unset, empty or relative is passed over: XDG_STATE_HOME=state with
    // HOME=/home/user gives /home/user/.local/state.
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / fallback;
}

} // namespace

OutputPlugin::OutputPlugin()
{
    const std::filesystem::path folder = UserFolder("XDG_STATE_HOME", ".local/state") / "Zelkor" / "Pravion";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    log_ = std::make_shared<Zel::Log>((folder / "QuorlNetOutput.txt").string());
    Zel::Singleton<Zel::Log>::Init(log_);
}

OutputPlugin::~OutputPlugin()
{
    // The server goes before the log because its notification uses this object and writes to the
    // log.
    if (server_) {
        server_->Shutdown();
        server_.reset();
    }
    Zel::Singleton<Zel::Log>::Init(nullptr);
    log_->Shutdown();
}

// The caller holds mutex_. server_ is set only once Init has succeeded, so a failed start leaves
// it null and the next InitMapping tries again.
bool OutputPlugin::StartServer()
{
    if (server_) {
        return true;
    }
    const std::filesystem::path preferences = UserFolder("XDG_CONFIG_HOME", ".config") / "Zelkor" / "Pravion5";
    auto server = std::make_unique<Quorl::QuorlServer>();
    if (!server->Init(Quorl::QuorlSettings::Read(preferences, "Pravion"))) {
        return false;
    }
    server->Pool().addNotification([this](uint32_t type, const std::string&) {
        if (type == Quorl::kMapping) {
            KeepReceivedMapping();
        }
    });
    server_ = std::move(server);
    return true;
}

// Leaves width_ and height_ as the host knows them, which is how GetStatus notices a new canvas.
void OutputPlugin::KeepReceivedMapping()
{
    std::lock_guard lock(mutex_);
    if (server_ && !mappingFile_.empty() && server_->SaveMappingFile(mappingFile_) == 0) {
        ZEL_LOG_INFO("Quorl-Net output: the received mapping replaces \"%s\"", mappingFile_.c_str());
    }
}

int OutputPlugin::InitMapping(const std::filesystem::path& mappingFile)
{
    std::lock_guard lock(mutex_);
    mapped_ = false;
    // Kept even if the load below fails, so a mapping received later still has a file to go to.
    mappingFile_ = mappingFile;
    if (!StartServer()) {
        return kPluginPortsTaken;
    }
    if (!server_->LoadMappingFile(mappingFile)) {
        ZEL_LOG_ERROR("Quorl-Net output: the mapping \"%s\" is not loaded", mappingFile.c_str());
        return -1;
    }
    const Quorl::QuorlMapping mapping = server_->GetMapping();
    width_ = mapping.canvasWidth;
    height_ = mapping.canvasHeight;
    mapped_ = true;
    ZEL_LOG_INFO("Quorl-Net output: mapping \"%s\", %zu windows on %d x %d", mappingFile.c_str(),
                 mapping.windows.size(), width_, height_);
    return 0;
}

void OutputPlugin::CloseMapping()
{
    std::lock_guard lock(mutex_);
    mapped_ = false;
}

void OutputPlugin::Start()
{
    std::lock_guard lock(mutex_);
    started_ = true;
    // Only the engine starts the output: a host that loads the plug-in to
    // learn its size releases it again, and its server with it.
    ZEL_LOG_INFO("Quorl-Net output: started");
}

void OutputPlugin::Stop()
{
    std::lock_guard lock(mutex_);
    started_ = false;
}

int OutputPlugin::GetOutputWidth() const
{
    std::lock_guard lock(mutex_);
    return width_;
}

int OutputPlugin::GetOutputHeight() const
{
    std::lock_guard lock(mutex_);
    return height_;
}

void OutputPlugin::SendPixels(const uint8_t* rgb)
{
    std::lock_guard lock(mutex_);
    if (!started_ || !mapped_ || !server_ || rgb == nullptr || width_ < 1 || height_ < 1) {
        return;
    }
    // The host's frame is read during the call only; the bitmap points at it.
    CBitMap picture(width_, height_, 24, false);
    // Rows must follow each other without padding: a width of 1920 is read as 5760 bytes a row.
    picture.setBitMapPtr(const_cast<uint8_t*>(rgb));
    server_->SendFrame(picture);
}

int OutputPlugin::GetStatus() const
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return kNotStreaming;
    }
    int status = server_->IsStreaming() ? 0 : kNotStreaming;
    const Quorl::QuorlMapping mapping = server_->GetMapping();
    // With 1920 x 1080 loaded and 1280 x 720 now in the server, the result is 1 while it streams
    // and 3 while it does not.
    if (mapped_ && (mapping.canvasWidth != width_ || mapping.canvasHeight != height_)) {
        status |= kRestartRequested;
    }
    return status;
}

} // namespace QuorlNet
