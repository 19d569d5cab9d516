// Peer location, server information, the status pass with layer status and
// library updates, and the fixture selection.
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "Application/MSEX/CITPServer.h"
#include "Application/MSEX/CITPServerLog.h"
#include "Application/MSEX/CITPStatusPackets.h"
#include "Application/MSEX/MSEXLibraryPackets.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "System/ApplicationBase.h"

namespace {

// The identifier without the blanks and braces around it: personality files
// write their GUID in braces or without, and the source text adds one pair.
std::wstring BareIdentifier(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (std::iswspace(text[first]) != 0 || text[first] == L'{')) {
        ++first;
    }
    while (last > first && (std::iswspace(text[last - 1]) != 0 || text[last - 1] == L'}')) {
        --last;
    }
    return text.substr(first, last - first);
}

} // namespace

std::wstring FormatArtNetSource(int32_t subnet, int32_t universe, int32_t channel, const std::wstring& identifier)
{
    wchar_t text[256];
    const std::wstring personality = BareIdentifier(identifier);
    if (personality.empty()) {
        std::swprintf(text, 256, L"ArtNet/%d/%d/%d", subnet, universe, channel);
    } else {
        std::swprintf(text, 256, L"ArtNet/%d/%d/%d/PersonalityID/{%ls}", subnet, universe, channel,
                      personality.c_str());
    }
    return text;
}

namespace {

bool BeginsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

std::wstring ProductTitle()
{
    ApplicationBase* application = ApplicationBase::Get();
    return application != nullptr ? application->GetVersionTitle(false) : std::wstring();
}

} // namespace

void CITPServer::SendPeerLocation(double now)
{
    if (!(now - lastPeerLocation_ > 1.0)) {
        return;
    }
    CITP_PINF_PeerLocation location;
    location.listeningTCPPort = tcpPort_;
    location.type = L"MediaServer";
    location.name = ProductTitle();
    location.state = L"Ready";
    SendDatagram(location);
    lastPeerLocation_ = now;
}

void CITPServer::SendServerInformation(CITPConnection* client)
{
    MSEX_SInf information;
    information.productName = ProductTitle();
    if (ApplicationBase* application = ApplicationBase::Get()) {
        information.productVersionMajor = static_cast<uint8_t>(application->GetVersionMajor());
        information.productVersionMinor = static_cast<uint8_t>(application->GetVersionMinor());
    }
    const std::shared_ptr<const Preferences::Record> preferences = Preferences::Instance()->GetSnapshot();
    size_t count = static_cast<size_t>(std::max(preferences->numberOfLayers, 0)) + (preferences->masterActive ? 1 : 0);
    if (count > MSEX_SInf::kMaxLayers) {
        CITP_LOG_INFO("CITP: %zu layers do not fit the server information, %zu sent", count, MSEX_SInf::kMaxLayers);
        count = MSEX_SInf::kMaxLayers;
    }
    information.layers.assign(MSEX_SInf::kMaxLayers, LayerInformation{});
    const std::wstring& interface = preferences->dmxInterface;
    const bool artNet = BeginsWith(interface, L"ArtNet") && !BeginsWith(interface, L"Enttec Pro USB-DMX") &&
                        !BeginsWith(interface, L"Vesk USB-DMX");
    const auto& addresses = preferences->layerAddresses;
    for (size_t k = 0; k < addresses.size() && k < MSEX_SInf::kMaxLayers; ++k) {
        const int32_t universe = addresses[k].universe;
        const int32_t channel = addresses[k].startChannel;
        if (artNet) {
            information.layers[k].dmxSource =
                FormatArtNetSource(preferences->subnet, universe, channel, preferences->layersFixtureGuid);
        } else {
            wchar_t text[256];
            std::swprintf(text, 256, L"DMXInput/%d", channel);
            information.layers[k].dmxSource = text;
        }
    }
    if (artNet && addresses.size() < MSEX_SInf::kMaxLayers) {
        information.layers[addresses.size()].dmxSource =
            FormatArtNetSource(preferences->subnet, preferences->masterUniverse, preferences->masterStartChannel,
                               preferences->masterFixtureGuid);
    }
    information.layers.resize(count);
    SendPacket(client, information);
}

void CITPServer::SendStatus(double now)
{
    if (!clients_.empty()) {
        const bool statusDue = now - lastLayerStatus_ > 2.0;
        const bool updatesDue = now - lastLibraryUpdate_ > 2.0;
        MSEX_LSta status;
        if (statusDue) {
            BuildLayerStatus(status);
        }
        for (const std::unique_ptr<CITPConnection>& client : clients_) {
            if (statusDue) {
                SendPacket(client.get(), status);
            }
            if (updatesDue) {
                SendLibraryUpdates(client.get());
            }
        }
        if (statusDue) {
            lastLayerStatus_ = now;
        }
        if (updatesDue) {
            for (std::atomic<bool>& changed : changedFolders_) {
                changed.store(false, std::memory_order_relaxed);
            }
            lastLibraryUpdate_ = now;
        }
    } else {
        for (std::atomic<bool>& changed : changedFolders_) {
            changed.store(false, std::memory_order_relaxed);
        }
    }
    lastTick_ = now;
}

void CITPServer::SendLibraryUpdates(CITPConnection* client)
{
    for (size_t n = 0; n < changedFolders_.size(); ++n) {
        if (!changedFolders_[n].load(std::memory_order_relaxed)) {
            continue;
        }
        MSEX_ELUp_1_0 old;
        old.libraryType = 1;
        old.libraryNumber = static_cast<uint8_t>(n);
        old.updateFlags = 2;
        SendPacket(client, old);
        MSEX_ELUp_1_1 current;
        current.libraryType = 1;
        current.libraryId = MSEXLibraryId::OfNumber(static_cast<uint8_t>(n));
        current.updateFlags = 2;
        SendPacket(client, current);
    }
}

void CITPServer::BuildLayerStatus(MSEX_LSta& status)
{
    size_t count = static_cast<size_t>(std::max(Preferences::Instance()->GetNumberOfLayers(), 0));
    if (count > MSEX_LSta::kMaxLayers) {
        if (!layerClampLogged_) {
            CITP_LOG_INFO("CITP: %zu layers do not fit the layer status, %zu sent", count, MSEX_LSta::kMaxLayers);
            layerClampLogged_ = true;
        }
        count = MSEX_LSta::kMaxLayers;
    }
    Project* project = Project::Existing();
    status.layers.assign(count, LayerStatus{});
    for (size_t i = 0; i < count; ++i) {
        LayerStatus& entry = status.layers[i];
        entry.layerNumber = static_cast<uint8_t>(i);
        entry.mediaName = L"No visual";
        const Layer* layer = project != nullptr ? project->GetLayer(static_cast<int32_t>(i)) : nullptr;
        if (layer == nullptr) {
            continue;
        }
        entry.mediaLibraryNumber = static_cast<uint8_t>(layer->GetVisualLibraryIndex());
        entry.mediaNumber = static_cast<uint8_t>(layer->GetVisualFileIndex());
        VisualSource* visual = layer->GetCurrentVisual();
        if (visual == nullptr) {
            continue;
        }
        entry.mediaName = visual->GetPath().GetName();
        const int32_t kind = visual->GetKind();
        if (kind != VisualSource::kMovie && kind != VisualSource::kFlashMovie) {
            continue;
        }
        if (auto* player = dynamic_cast<MoviePlayer*>(visual)) {
            // Two's complement on the wire: -1 s before the first frame is -100.
            entry.mediaPosition = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(player->GetShownPosition() * 100.0)));
            entry.mediaLength = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(player->GetDuration() * 100.0)));
        }
        entry.mediaFPS = 25;
        entry.layerStatusFlags = visual->GetUseCount() != 0 ? 1 : 0;
    }
}

void CITPServer::OnSelection(const uint8_t* data, size_t length)
{
    FSEL_Sele selection;
    CITPUnPacker reader(data, length);
    if (!selection.Unpack(reader) || selection.fixtureIdentifiers.empty()) {
        return;
    }
    const uint16_t identifier = selection.fixtureIdentifiers.front();
    if (identifier <= 7) {
        MasterControl::Instance()->SelectLayer(identifier);
    }
}
