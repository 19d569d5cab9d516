/*
 * Connects the program to other MIDI clients through the ALSA sequencer and converts between its
 * events and plain MIDI bytes. CreateClient must succeed before the other calls: it opens the
 * handle, lists the foreign ports once and starts the reader thread. Incoming events are decoded
 * under handleMutex_ and then handed to the ports' readers under dispatchMutex_, on that thread;
 * Send goes the other way on the caller's thread. No method here takes handleMutex_ first and
 * dispatchMutex_ inside it, and that order has to stay.
 */
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "Log/ZelLog.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"

namespace {

// References: the kind in the top byte, then the sequencer address.
constexpr MidiRef kEndpoint = 0x01000000;
// Every kind is nonzero, so no reference built by Ref equals 0, which is free to mean "none" or
// "failed".
constexpr MidiRef kEntity = 0x02000000;
constexpr MidiRef kDevice = 0x03000000;
constexpr MidiRef kOwnPort = 0x04000000;
constexpr MidiRef kKindMask = 0xFF000000;

// Client 20, port 1 as an endpoint gives 0x01001401. Client and port have one byte each, and
// ClientOf and PortOf take them out again.
MidiRef Ref(MidiRef kind, int client, int port = 0)
{
    return kind | (static_cast<MidiRef>(client & 0xFF) << 8) | static_cast<MidiRef>(port & 0xFF);
}
int ClientOf(MidiRef ref) { return static_cast<int>((ref >> 8) & 0xFF); }
int PortOf(MidiRef ref) { return static_cast<int>(ref & 0xFF); }

// The ALSA sequencer as MIDI endpoints. One client; a reader thread turns the
// events that reach our input ports back into bytes (every message with its
// status byte) and hands them to the ports' readers.
class AlsaMidiEndpoints final : public MidiEndpoints {
public:
    ~AlsaMidiEndpoints() override
    {
        // The reader waits in poll without a time limit, so only the write to the eventfd ends it.
        // It must be joined before the coders and the handle go, as it uses them. The object must
        // not be destroyed from within ReadPackets: the thread would have to join itself.
        if (reader_.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
            reader_.join();
        }
        // The members are tested one by one because CreateClient may have stopped half way; it
        // leaves the cleaning up to this destructor.
        if (wake_ >= 0) {
            ::close(wake_);
        }
        if (decoder_ != nullptr) {
            snd_midi_event_free(decoder_);
        }
        if (encoder_ != nullptr) {
            snd_midi_event_free(encoder_);
        }
        if (seq_ != nullptr) {
            snd_seq_close(seq_);
        }
    }

    bool CreateClient(const std::string& name) override
    {
        // Non-blocking mode is essential to Read: it empties the input while holding handleMutex_,
        // and a blocking call would keep the lock until the next event came.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return false;
        }
        snd_seq_set_client_name(seq_, name.c_str());
        if (snd_midi_event_new(4096, &decoder_) < 0 || snd_midi_event_new(MidiOutDeviceBufferSize, &encoder_) < 0) {
            return false;
        }
        // Every event comes out with its status byte.
        snd_midi_event_no_status(decoder_, 1);
        self_ = snd_seq_client_id(seq_);
        // Needs self_, to leave out our own client. The lists are a snapshot: ports that appear
        // later are not in them.
        ListPorts();
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        if (wake_ < 0) {
            return false;
        }
        // Started last, because the thread uses the handle, the decoder and the eventfd at once.
        reader_ = std::thread([this] { Read(); });
        return true;
    }

    int GetNumberOfSources() override { return static_cast<int>(sources_.size()); }
    MidiRef GetSource(int index) override { return At(sources_, index); }
    int GetNumberOfDestinations() override { return static_cast<int>(destinations_.size()); }
    MidiRef GetDestination(int index) override { return At(destinations_, index); }

    // This backend offers no unique ids, so this lookup and the next one report that nothing was
    // found.
    std::optional<std::vector<uint8_t>> GetConnectionUniqueIds(MidiRef) override { return std::nullopt; }
    MidiRef FindByUniqueId(int32_t, MidiObjectType& type) override
    {
        type = MidiObjectType::Other;
        return 0;
    }

    std::optional<std::string> GetName(MidiRef object) override
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        const MidiRef kind = object & kKindMask;
        // An entity carries the same client and port as its endpoint, so both get the port's name.
        // Our own ports have no name here and give nullopt.
        if (kind == kEndpoint || kind == kEntity) {
            snd_seq_port_info_t* info = nullptr;
            // The info block lives on the stack of this call, so it needs no release, but the name
            // has to be copied into a string before returning.
            snd_seq_port_info_alloca(&info);
            if (snd_seq_get_any_port_info(seq_, ClientOf(object), PortOf(object), info) < 0) {
                return std::nullopt;
            }
            return std::string(snd_seq_port_info_get_name(info));
        }
        if (kind == kDevice) {
            snd_seq_client_info_t* info = nullptr;
            snd_seq_client_info_alloca(&info);
            if (snd_seq_get_any_client_info(seq_, ClientOf(object), info) < 0) {
                return std::nullopt;
            }
            return std::string(snd_seq_client_info_get_name(info));
        }
        return std::nullopt;
    }

    // A sequencer port is its own entity; its client is the device.
    MidiRef GetEntity(MidiRef endpoint) override
    {
        return (endpoint & kKindMask) == kEndpoint ? Ref(kEntity, ClientOf(endpoint), PortOf(endpoint)) : 0;
    }
    MidiRef GetDevice(MidiRef entity) override
    {
        return (entity & kKindMask) == kEntity ? Ref(kDevice, ClientOf(entity)) : 0;
    }
    int GetNumberOfEntities(MidiRef device) override
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        snd_seq_port_info_set_client(info, ClientOf(device));
        // A port of -1 makes the query start before the first port. The count covers every port of
        // the client that the query yields, including those that ListPorts passes over.
        snd_seq_port_info_set_port(info, -1);
        int count = 0;
        while (snd_seq_query_next_port(seq_, info) >= 0) {
            ++count;
        }
        return count;
    }

    MidiRef CreateInputPort(const std::string& name, MidiPacketReader* reader) override
    {
        // Capabilities are seen from outside: others write to our input port, and read from our
        // output port.
        const MidiRef port = CreatePort(name, SND_SEQ_PORT_CAP_WRITE);
        if (port != 0) {
            std::lock_guard<std::mutex> lock(dispatchMutex_);
            // Until this entry exists, events for the new port are dropped by Read. The pointer is
            // only borrowed: the reader has to live until DisposePort has returned.
            readers_[PortOf(port)] = reader;
        }
        return port;
    }
    MidiRef CreateOutputPort(const std::string& name) override { return CreatePort(name, SND_SEQ_PORT_CAP_READ); }

    bool ConnectSource(MidiRef port, MidiRef source) override
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        return snd_seq_connect_from(seq_, PortOf(port), ClientOf(source), PortOf(source)) >= 0;
    }
    void DisconnectSource(MidiRef port, MidiRef source) override
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        snd_seq_disconnect_from(seq_, PortOf(port), ClientOf(source), PortOf(source));
    }
    void DisposePort(MidiRef port) override
    {
        {
            // Waits for a delivery to this port that is under way.
            std::lock_guard<std::mutex> lock(dispatchMutex_);
            // The reader goes before the port, so after this block it is not called again, even
            // for events already decoded. Calling DisposePort from ReadPackets would deadlock,
            // since the reader thread holds this mutex then.
            readers_.erase(PortOf(port));
        }
        std::lock_guard<std::mutex> lock(handleMutex_);
        snd_seq_delete_simple_port(seq_, PortOf(port));
    }

    // Sends at once, without a queue. As handleMutex_ is free during delivery, a reader may call
    // this from ReadPackets.
    bool Send(MidiRef port, MidiRef destination, const MidiPacketList& packets) override
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        bool sent = true;
        for (const MidiPacket& packet : packets) {
            // Each packet starts afresh: a message left incomplete by the previous packet is
            // dropped, and running status does not carry over.
            snd_midi_event_reset_encode(encoder_);
            for (uint8_t byte : packet) {
                snd_seq_event_t event;
                snd_seq_ev_clear(&event);
                // The encoder returns 1 only with the byte that completes an event. For 90 3C 40
                // the first two bytes are swallowed and the third yields the note-on.
                if (snd_midi_event_encode_byte(encoder_, byte, &event) != 1) {
                    continue;
                }
                snd_seq_ev_set_source(&event, PortOf(port));
                snd_seq_ev_set_dest(&event, ClientOf(destination), PortOf(destination));
                // Must go out before the next byte is encoded, because a SysEx event points into
                // the encoder's own buffer.
                snd_seq_ev_set_direct(&event);
                // The output call stands first in the expression, so later events are still sent
                // after one has failed; the result is true only if all went out.
                sent = snd_seq_event_output_direct(seq_, &event) >= 0 && sent;
            }
        }
        return sent;
    }

private:
    // A SysEx message of the largest packet an output sends fits the encoder.
    static constexpr std::size_t MidiOutDeviceBufferSize = 512;

    static MidiRef At(const std::vector<MidiRef>& list, int index)
    {
        // An index out of range, negative ones included, gives 0, the "none" reference.
        return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                             : 0;
    }

    void ListPorts()
    {
        snd_seq_client_info_t* client = nullptr;
        snd_seq_port_info_t* port = nullptr;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Like the port query, the client query begins after the given number, so -1 makes it
        // start with the first.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq_, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            // Our own ports are no partners for ourselves, and the system client offers timer and
            // announcement ports, not instruments.
            if (id == self_ || id == SND_SEQ_CLIENT_SYSTEM) {
                continue;
            }
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq_, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) {
                    continue;
                }
                const int number = snd_seq_port_info_get_port(port);
                // Both bits are needed: the port must be readable and must also allow
                // subscriptions. A port that passes this test and the next one is in both lists
                // under the same reference.
                if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) ==
                    (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) {
                    sources_.push_back(Ref(kEndpoint, id, number));
                }
                if ((caps & (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)) ==
                    (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)) {
                    destinations_.push_back(Ref(kEndpoint, id, number));
                }
            }
        }
    }

    MidiRef CreatePort(const std::string& name, unsigned capability)
    {
        std::lock_guard<std::mutex> lock(handleMutex_);
        // NO_EXPORT asks other programs to leave this port out of their connection lists, as
        // ListPorts does with theirs.
        const int port = snd_seq_create_simple_port(seq_, name.c_str(), capability | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        return port < 0 ? 0 : Ref(kOwnPort, self_, port);
    }

    void Read()
    {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lock(handleMutex_);
            const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
            // Slot 0 is for the eventfd; the sequencer's descriptors follow from slot 1.
            fds.resize(static_cast<std::size_t>(count) + 1);
            snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
        }
        fds[0] = pollfd{wake_, POLLIN, 0};
        // Decoding and delivery are separate steps with this list between them, so that
        // handleMutex_ is not held while foreign code runs in ReadPackets.
        std::vector<std::pair<int, MidiPacket>> received;
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                ZEL_LOG_ERROR("MIDI input stopped: poll failed (%d)", errno);
                return;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                return;
            }
            received.clear();
            {
                std::lock_guard<std::mutex> lock(handleMutex_);
                snd_seq_event_t* event = nullptr;
                int result = 0;
                // Runs until the input is empty, which the non-blocking handle reports as -EAGAIN.
                // -ENOSPC means that the input overflowed and events were lost; what follows is
                // still good, so reading goes on, with no event in this round.
                while ((result = snd_seq_event_input(seq_, &event)) >= 0 || result == -ENOSPC) {
                    if (event == nullptr) {
                        continue;
                    }
                    // A SysEx message needs its own length and some room; the other messages fit
                    // into 16 bytes.
                    MidiPacket bytes(event->type == SND_SEQ_EVENT_SYSEX ? event->data.ext.len + 16 : 16);
                    snd_midi_event_reset_decode(decoder_);
                    const long length = snd_midi_event_decode(decoder_, bytes.data(), static_cast<long>(bytes.size()), event);
                    // Events without a MIDI form, such as notices about subscriptions, decode to
                    // an error and are left out.
                    if (length > 0) {
                        bytes.resize(static_cast<std::size_t>(length));
                        received.emplace_back(event->dest.port, std::move(bytes));
                    }
                    event = nullptr;
                }
            }
            // Held for the whole batch, so a slow reader delays the other ports as well as
            // DisposePort.
            std::lock_guard<std::mutex> lock(dispatchMutex_);
            for (auto& [port, bytes] : received) {
                // A port disposed of since the event was decoded has no entry any more, and its
                // bytes are dropped.
                if (auto found = readers_.find(port); found != readers_.end()) {
                    found->second->ReadPackets(MidiPacketList{std::move(bytes)});
                }
            }
        }
    }

    snd_seq_t* seq_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
    snd_midi_event_t* encoder_ = nullptr;
    int self_ = -1;
    int wake_ = -1;
    // Both lists are filled before the reader thread starts and do not change afterwards, so the
    // getters read them without a lock.
    std::vector<MidiRef> sources_;
    std::vector<MidiRef> destinations_;
    // Guards every call on the sequencer handle and the coders.
    std::mutex handleMutex_;
    // Guards the readers while packets are handed to them.
    std::mutex dispatchMutex_;
    // Keyed by the port number alone, as an arriving event names its destination that way. The
    // readers are not owned.
    std::map<int, MidiPacketReader*> readers_;
    std::thread reader_;
};

} // namespace

// The result has no sequencer handle yet: CreateClient has to be called on it first, and may fail
// where no sequencer is available.
std::unique_ptr<MidiEndpoints> CreateAlsaMidiEndpoints()
{
    return std::make_unique<AlsaMidiEndpoints>();
}
