/*
 * Turns the host's RGB frames into Art-Net datagrams and works a console's incoming bytes into
 * them on the way. InitMapping loads the mapping and builds the output from it, so mapping_ and
 * output_ exist together or not at all once a call has returned. For each frame SendPixels checks
 * for a changed mapping file, packs the pixels, merges the console's universes and sends.
 * ConnectInput rebuilds the console side whenever the service, the mapping or the input settings
 * change. It, Send and CheckForReloadLocked run under the caller's lock and must not take mutex_
 * themselves, as it is not recursive.
 */
#include "StrandelOutputPlugin.h"

#include <algorithm>
#include <system_error>

#include "ArtNet/ZelArtNetClient.h"
#include "ArtNet/ZelArtNetService.h"
#include "Log/ZelLog.h"

namespace Strandel {

namespace {

// A file that cannot be read gives the default time instead of an exception. A vanished file
// therefore just counts as one more changed time in the reload check.
std::filesystem::file_time_type ModificationTime(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, error);
    return error ? std::filesystem::file_time_type{} : time;
}

} // namespace

// send_ is made once and captures this, so the object must stay at one address; the deleted copy
// operations keep it there.
OutputPlugin::OutputPlugin()
    : send_([this](std::span<const uint8_t> datagram) { return Send(datagram); })
{
}

// Defined here and not in the header, where ArtNetClient is only declared: the unique_ptr needs
// the complete type to delete it.
OutputPlugin::~OutputPlugin()
{
    Shutdown();
}

void OutputPlugin::SetArtNetService(std::shared_ptr<Zel::ArtNetService> service)
{
    std::lock_guard lock(mutex_);
    // ConnectInput would drop the client too, but only after service_ has changed; the client has
    // to go while its own service is still in place.
    client_.reset();
    service_ = std::move(service);
    ConnectInput();
}

void OutputPlugin::Shutdown()
{
    std::lock_guard lock(mutex_);
    // The client unregisters from the service, so it goes first. The rest
    // is as new: the host may load the library again without unloading it.
    client_.reset();
    service_.reset();
    output_.reset();
    mapping_.reset();
    started_ = false;
    pendingStatus_ = kRunning;
    sendFailed_ = false;
    inputIsArtNet_ = false;
    inputAddress_.clear();
    inputUniverses_.clear();
    mode_ = MergeMode::kPicture;
    intensity_ = 255;
}

int OutputPlugin::InitMapping(const std::filesystem::path& mappingFile, const std::filesystem::path& binariesFolder)
{
    std::lock_guard lock(mutex_);
    mappingFile_ = mappingFile;
    binariesFolder_ = binariesFolder;
    // Dropped before anything is loaded, so a failed load leaves no mapping and GetStatus answers
    // kNoMapping. The started flag, the merge mode, the intensity and the input settings carry
    // over to the new mapping.
    mapping_.reset();
    output_.reset();
    client_.reset();
    pendingStatus_ = kRunning;
    sendFailed_ = false;
    std::optional<FixtureLibrary> library = FixtureLibrary::Load(FixtureLibraryPath(binariesFolder));
    if (!library) {
        return -1;
    }
    // Taken before the file is read: a write that lands during the load shows up as a newer time
    // at a later check and is loaded then.
    mappingTime_ = ModificationTime(mappingFile);
    nextReloadCheck_ = Clock::now() + kReloadCheckInterval;
    mapping_ = Mapping::Load(mappingFile, std::make_shared<const FixtureLibrary>(std::move(*library)));
    if (!mapping_) {
        return -1;
    }
    output_ = std::make_unique<ArtDmxOutput>(*mapping_);
    firstFrameSent_ = false;
    frameWidth_ = mapping_->width;
    frameHeight_ = mapping_->height;
    ConnectInput();
    ZEL_LOG_INFO("LED mapping \"%s\": %dx%d, %zu fixtures on %zu universes", mappingFile.c_str(), mapping_->width,
                 mapping_->height, mapping_->fixtures.size(), output_->GetUniverses().size());
    return 0;
}

void OutputPlugin::CloseMapping()
{
    std::lock_guard lock(mutex_);
    client_.reset();
    output_.reset();
    mapping_.reset();
}

void OutputPlugin::Start()
{
    std::lock_guard lock(mutex_);
    started_ = true;
}

void OutputPlugin::Stop()
{
    std::lock_guard lock(mutex_);
    started_ = false;
}

bool OutputPlugin::IsRunning() const
{
    std::lock_guard lock(mutex_);
    // Start may come before InitMapping: the flag is kept, and the output counts as running once a
    // mapping is loaded. CloseMapping leaves the flag set, Shutdown clears it.
    return started_ && output_ != nullptr;
}

int OutputPlugin::GetOutputWidth() const
{
    std::lock_guard lock(mutex_);
    return mapping_ ? mapping_->width : 0;
}

int OutputPlugin::GetOutputHeight() const
{
    std::lock_guard lock(mutex_);
    return mapping_ ? mapping_->height : 0;
}

bool OutputPlugin::Send(std::span<const uint8_t> datagram)
{
    // Reached through send_ from SendPixels, which holds the lock and has checked output_, so
    // mapping_ is set here. Without a service the send counts as failed.
    return service_ != nullptr && service_->Send(mapping_->destination, datagram);
}

void OutputPlugin::SendPixels(const uint8_t* rgb)
{
    std::lock_guard lock(mutex_);
    CheckForReloadLocked();
    // A frame of the old canvas would be read past its end.
    if (!started_ || !output_ || rgb == nullptr || output_->GetWidth() != frameWidth_ ||
        output_->GetHeight() != frameHeight_) {
        return;
    }
    // Pack comes before Merge, which works the console's bytes into what the picture gave.
    output_->Pack(rgb);
    if (client_) {
        client_->GetUniverseData(clientFirst_, consoleFrames_);
        for (std::size_t i = 0; i < consoleIndexOf_.size(); ++i) {
            // -1 marks an output universe without console input; it goes out as packed.
            if (consoleIndexOf_[i] >= 0) {
                output_->Merge(i, mode_, intensity_, consoleFrames_[static_cast<std::size_t>(consoleIndexOf_[i])]);
            }
        }
    }
    const bool sent = output_->SendAll(send_);
    if (!firstFrameSent_) {
        firstFrameSent_ = true;
        ZEL_LOG_INFO("LED output: the first frame went to %s %s", mapping_->destination.to_string().c_str(),
                     sent ? "" : "and failed");
    }
    // True only when the result flips: sent while the last frame failed, or failed while the last
    // one went out. A lasting failure is thus logged once and not for every frame.
    if (sent == sendFailed_) {
        ZEL_LOG_INFO(sent ? "LED output: Art-Net sends go out again" : "LED output: an Art-Net send failed");
    }
    sendFailed_ = !sent;
}

int OutputPlugin::GetStatus()
{
    std::lock_guard lock(mutex_);
    if (!mapping_) {
        return kNoMapping;
    }
    if (pendingStatus_ != kRunning) {
        return std::exchange(pendingStatus_, kRunning);
    }
    return sendFailed_ ? kSendFailed : kRunning;
}

int OutputPlugin::GetUsedUniverses(uint16_t* buffer, int capacity) const
{
    std::lock_guard lock(mutex_);
    if (!output_ || buffer == nullptr || capacity <= 0) {
        return 0;
    }
    const std::vector<uint16_t>& universes = output_->GetUniverses();
    // A reload between GetUsedUniversesCount and this call can change the number, so the copy is
    // bounded by the caller's capacity: 6 universes with room for 4 give the first 4.
    const auto count = std::min(universes.size(), static_cast<std::size_t>(capacity));
    std::copy_n(universes.begin(), count, buffer);
    return static_cast<int>(count);
}

int OutputPlugin::GetUsedUniversesCount() const
{
    std::lock_guard lock(mutex_);
    return output_ ? static_cast<int>(output_->GetUniverses().size()) : 0;
}

void OutputPlugin::SetInput(bool isArtNet, const std::string& address, const uint16_t* universes, int count)
{
    std::lock_guard lock(mutex_);
    inputIsArtNet_ = isArtNet;
    inputAddress_ = address;
    // A null pointer or a count of 0 or less makes an empty list, which leaves the console
    // disconnected.
    inputUniverses_.assign(universes, universes + (universes != nullptr && count > 0 ? count : 0));
    ConnectInput();
}

void OutputPlugin::ConnectInput()
{
    // Expects service_, output_ and the input fields to be up to date. Every early return below
    // leaves no client and all indices at -1, so the picture goes out unmerged.
    client_.reset();
    consoleIndexOf_.assign(output_ ? output_->GetUniverses().size() : 0, -1);
    if (!service_ || !output_ || !inputIsArtNet_) {
        return;
    }
    std::vector<uint16_t> merged;
    for (const uint16_t universe : output_->GetUniverses()) {
        if (std::find(inputUniverses_.begin(), inputUniverses_.end(), universe) != inputUniverses_.end()) {
            merged.push_back(universe);
        }
    }
    if (merged.empty()) {
        return;
    }
    clientFirst_ = merged.front();
    // The client reads one unbroken range, so gaps between the merged universes are covered too.
    // With 3, 5 and 6 merged, the first is 3, the span is 4 and the indices are 0, 2 and 3; the
    // frame for universe 4 is not used. This relies on the output listing its universes in
    // ascending order.
    const auto span = static_cast<uint16_t>(merged.back() - merged.front() + 1);
    consoleFrames_.assign(span, ArtDmxOutput::Bytes{});
    const std::vector<uint16_t>& outputs = output_->GetUniverses();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (std::find(merged.begin(), merged.end(), outputs[i]) != merged.end()) {
            consoleIndexOf_[i] = outputs[i] - clientFirst_;
        }
    }
    client_ = std::make_unique<Zel::ArtNetClient>(service_, inputAddress_, std::string(), clientFirst_, span,
                                                  "Strandel");
}

void OutputPlugin::SetMode(int mode)
{
    std::lock_guard lock(mutex_);
    // A mode out of range is ignored and the last one stays, whereas SetIntensity clamps: 300
    // becomes 255 and -5 becomes 0.
    if (mode >= 0 && mode < kMergeModeCount) {
        mode_ = static_cast<MergeMode>(mode);
    }
}

void OutputPlugin::SetIntensity(int intensity)
{
    std::lock_guard lock(mutex_);
    intensity_ = static_cast<uint8_t>(std::clamp(intensity, 0, 255));
}

bool OutputPlugin::GetMergerStatus(int* mode) const
{
    std::lock_guard lock(mutex_);
    if (mode != nullptr) {
        *mode = static_cast<int>(mode_);
    }
    // Tells whether a console client is set up, not whether a console is sending.
    return client_ != nullptr;
}

void OutputPlugin::CheckForReload()
{
    std::lock_guard lock(mutex_);
    CheckForReloadLocked();
}

void OutputPlugin::CheckForReloadLocked()
{
    // SendPixels comes through here for every frame; between checks this costs a clock reading and
    // no file access.
    if (!mapping_ || Clock::now() < nextReloadCheck_) {
        return;
    }
    nextReloadCheck_ = Clock::now() + kReloadCheckInterval;
    const std::filesystem::file_time_type time = ModificationTime(mappingFile_);
    if (time == mappingTime_) {
        return;
    }
    // Noted before loading, so a broken file is tried and logged once and not again until its time
    // changes.
    mappingTime_ = time;
    std::optional<FixtureLibrary> library = FixtureLibrary::Load(FixtureLibraryPath(binariesFolder_));
    std::optional<Mapping> reloaded =
        library ? Mapping::Load(mappingFile_, std::make_shared<const FixtureLibrary>(std::move(*library)))
                : std::nullopt;
    if (!reloaded) {
        // The show goes on with the mapping it had.
        ZEL_LOG_ERROR("LED mapping \"%s\" changed but does not load: the last one stays", mappingFile_.c_str());
        return;
    }
    // Compared before mapping_ is replaced. The frame size is left alone on purpose: after a
    // change from 64x32 to 128x32, SendPixels drops the host's frames until InitMapping runs again
    // or a reload brings 64x32 back.
    const bool canvasChanged = reloaded->width != mapping_->width || reloaded->height != mapping_->height;
    mapping_ = std::move(reloaded);
    output_ = std::make_unique<ArtDmxOutput>(*mapping_);
    // The new mapping may use other universes, which makes the old indices and client range stale.
    ConnectInput();
    pendingStatus_ = canvasChanged ? kCanvasChanged : kMappingReloaded;
    ZEL_LOG_INFO("LED mapping \"%s\" reloaded%s", mappingFile_.c_str(), canvasChanged ? ": the canvas changed" : "");
}

} // namespace Strandel
