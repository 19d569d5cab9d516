/*
 * Runs LinuxMidiService and its devices on InProcessMidiEndpoints, a MIDI system inside the test
 * process. A test adds endpoints, builds the service, which lists and names them, and then plays
 * packets into a source or reads what an output sent. Incoming SysEx reaches receptors during
 * Play, while short messages wait in the device until a poll. The last test uses the machine's own
 * sequencer, if there is one, and so checks little beyond whether a client exists.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ZelTest/InProcessMidiEndpoints.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Midi/MidiSniffer.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiDevice.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "ZelTest/ChannelValueRecorder.h"

namespace {

class Receptor final : public MidiReceptor {
public:
    std::vector<std::vector<uint8_t>> messages;
    // The given length is the sole bound on the bytes, which are copied so that a test can compare
    // them after Play has returned.
    void OnSysEx(const uint8_t* bytes, int32_t length) override { messages.emplace_back(bytes, bytes + length); }
};

class Sniffer final : public MidiSniffer {
public:
    std::vector<std::array<uint8_t, 3>> seen;
    void OnMidiMessage(const uint8_t* message) override { seen.push_back({message[0], message[1], message[2]}); }
};

std::vector<std::wstring> InputNames(const MidiService& service)
{
    std::vector<std::wstring> names;
    for (const auto& input : service.GetInputs()) {
        names.push_back(input->GetDeviceName());
    }
    return names;
}

std::vector<std::wstring> OutputNames(const MidiService& service)
{
    std::vector<std::wstring> names;
    for (const auto& output : service.GetOutputs()) {
        names.push_back(output->GetName());
    }
    return names;
}

// Four big-endian bytes of a unique id.
std::vector<uint8_t> Id(int32_t id)
{
    // Going through unsigned keeps the shifts free of sign bits, and each cast keeps the low eight
    // bits: 7001 is 0x1B59 and becomes 00 00 1B 59.
    const auto u = static_cast<uint32_t>(id);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

class MidiServiceTest : public testing::Test {
protected:
    // The service takes the endpoints; the test keeps a view of them.
    std::unique_ptr<LinuxMidiService> MakeService()
    {
        // Works once per test, since owned_ is empty afterwards. From then on system_ refers to an
        // object that belongs to the service, so the service must stay alive while a test looks at
        // system_.
        return std::make_unique<LinuxMidiService>(std::move(owned_));
    }

    // A service with one source "X", whose input is opened.
    MidiDevice* OpenX()
    {
        // The source has to exist before the service is made, because the test asks for no later
        // refresh. It is found as "X 1", its name plus the count.
        source_ = system_.AddEndpoint(MidiObjectType::Source, "X", "X");
        service_ = MakeService();
        MidiDevice* device = service_->FindInput(L"X 1");
        // A missing input, a failed Init and a failed Start all end in null, so callers need a
        // single check.
        return device != nullptr && device->Init() && device->Start() ? device : nullptr;
    }

    // Must be declared before system_, whose initializer dereferences it; members are initialized
    // in the order of their declaration.
    std::unique_ptr<InProcessMidiEndpoints> owned_ = std::make_unique<InProcessMidiEndpoints>();
    InProcessMidiEndpoints& system_ = *owned_;
    MidiRef source_ = 0;
    std::unique_ptr<LinuxMidiService> service_;
};

TEST_F(MidiServiceTest, EveryNameGetsACountAndDestinationsCountApart)
{
    system_.AddEndpoint(MidiObjectType::Source, "Keys", "Keys");
    system_.AddEndpoint(MidiObjectType::Source, "Keys", "Keys");
    system_.AddEndpoint(MidiObjectType::Source, "Port 1", "Interface");
    system_.AddEndpoint(MidiObjectType::Destination, "Keys", "Keys");
    auto service = MakeService();
    EXPECT_EQ(system_.clientName, "Zelkor");
    // An endpoint named like its owner is listed under that name once, while "Port 1" of
    // "Interface" gets both. The count comes last, which is why the third name ends in "1 1".
    EXPECT_EQ(InputNames(*service), (std::vector<std::wstring>{L"Keys 1", L"Keys 2", L"Interface Port 1 1"}));
    EXPECT_EQ(OutputNames(*service), (std::vector<std::wstring>{L"Keys 1"}));
}

TEST_F(MidiServiceTest, ConnectedExternalDevicesNameTheSource)
{
    // An interface port with a synthesizer and a drum machine plugged into it.
    const MidiRef synthDevice = system_.Add(MidiObjectType::Device, "Synth");
    // The synthesizer has this one entity, so the device name alone is enough for it. The drum
    // machine below gets two, one of them unnamed, just so that its source name "Out" is added.
    const MidiRef synthEntity = system_.Add(MidiObjectType::Entity, "", 0, synthDevice);
    system_.Add(MidiObjectType::ExternalSource, "", synthEntity, 0, 7001);
    const MidiRef drumDevice = system_.Add(MidiObjectType::Device, "Drums");
    system_.Add(MidiObjectType::Entity, "", 0, drumDevice);
    const MidiRef drumEntity = system_.Add(MidiObjectType::Entity, "Pads", 0, drumDevice);
    system_.Add(MidiObjectType::ExternalSource, "Out", drumEntity, 0, 7002);
    system_.Add(MidiObjectType::Other, "Patch Bay", 0, 0, 7003);

    const MidiRef one = system_.AddEndpoint(MidiObjectType::Source, "Port 1", "Interface");
    // A connection list is a run of four-byte ids; each one that is found supplies a name in place
    // of the endpoint's own.
    system_.At(one).connections = Id(7001);
    const MidiRef two = system_.AddEndpoint(MidiObjectType::Source, "Port 2", "Interface");
    std::vector<uint8_t> both = Id(7001);
    const std::vector<uint8_t> drums = Id(7002);
    both.insert(both.end(), drums.begin(), drums.end());
    // Eight bytes are two ids, and their names are joined by a comma. The count belongs to the
    // joined text, so "Synth, Drums Out" starts at 1 although "Synth" has been used.
    system_.At(two).connections = both;
    const MidiRef three = system_.AddEndpoint(MidiObjectType::Source, "Port 3", "Interface");
    system_.At(three).connections = Id(7003);
    const MidiRef four = system_.AddEndpoint(MidiObjectType::Source, "Port 4", "Interface");
    system_.At(four).connections = Id(9999); // nobody has it

    auto service = MakeService();
    // A device with two entities keeps the endpoint's name after its own.
    EXPECT_EQ(InputNames(*service), (std::vector<std::wstring>{L"Synth 1", L"Synth, Drums Out 1", L"Patch Bay 1",
                                                               L"Interface Port 4 1"}));
}

TEST_F(MidiServiceTest, LongNamesAreCutBetweenCharacters)
{
    // 62 bytes and a two-byte character: 64 bytes.
    system_.AddEndpoint(MidiObjectType::Source, std::string(62, 'a') + "\xC3\xA9", std::string(62, 'a') + "\xC3\xA9");
    auto service = MakeService();
    // The last character is dropped whole. Cutting at 63 bytes would leave 0xC3 without its second
    // byte, which is not valid UTF-8.
    EXPECT_EQ(InputNames(*service), (std::vector<std::wstring>{std::wstring(62, L'a') + L" 1"}));
}

TEST_F(MidiServiceTest, WithoutAClientNothingIsListed)
{
    // The client is made together with the service, so this has to be set before MakeService.
    system_.clientWorks = false;
    system_.AddEndpoint(MidiObjectType::Source, "Keys", "Keys");
    auto service = MakeService();
    EXPECT_FALSE(service->HasClient());
    EXPECT_TRUE(service->GetInputs().empty());
}

TEST_F(MidiServiceTest, AControllerMessageOnXReachesItsChannelInTheNextPoll)
{
    const MidiRef source = system_.AddEndpoint(MidiObjectType::Source, "X", "X");
    auto service = MakeService();
    MidiDevice* device = service->FindInput(L"X 1");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Init());
    ASSERT_TRUE(device->Start());
    EXPECT_EQ(system_.PortNames(), (std::vector<std::string>{"X 1port"}));

    // The address is the prefix midi, then the device name with its count, then the address that
    // the device itself understands.
    Channel* channel = ControllerService::Instance()->GetChannel(L"midi:X 1:0:cc:7");
    ASSERT_NE(channel, nullptr);
    ZelTest::ChannelValueRecorder recorder;
    channel->AddObserver(&recorder);
    system_.Play(source, {{0xB0, 0x07, 0x7F}});
    EXPECT_TRUE(recorder.values.empty()); // the reader thread touches no channel
    // Update polls the device, and this is where the queued 0x7F becomes 1.0 and reaches the
    // observer. The second Update finds nothing new and must stay silent.
    ControllerService::Instance()->Update(1.0);
    EXPECT_EQ(recorder.values, (std::vector<float>{1.0f}));
    ControllerService::Instance()->Update(1.1);
    EXPECT_EQ(recorder.values.size(), 1u);
    // Done before the device is shut down, after which the channel can no longer be looked up.
    channel->RemoveObserver(&recorder);

    device->Stop();
    device->Uninit();
    EXPECT_EQ(system_.PortCount(), 0u);
    EXPECT_EQ(ControllerService::Instance()->GetChannel(L"midi:X 1:0:cc:7"), nullptr);
}

TEST_F(MidiServiceTest, PacketsOfThreeTwoAndMultiplesOfThreeBytesBecomeEvents)
{
    MidiDevice* device = OpenX();
    ASSERT_NE(device, nullptr);
    Sniffer sniffer;
    device->AddSniffer(&sniffer);
    system_.Play(source_, {{0xF8},                                  // a lone clock byte: dropped
                          {0xC0, 0x05},                            // two bytes
                          {0x90, 60, 100, 0x80, 60, 0},            // two messages
                          {0xB0, 7, 1, 0xF8},                      // four bytes: dropped
                          {0xE0, 0, 64}});
    device->Poll(0.0);
    // The program change is filled up with a zero byte. The four-byte packet is dropped whole, so
    // the controller message at its start is lost with it.
    EXPECT_EQ(sniffer.seen, (std::vector<std::array<uint8_t, 3>>{
                                {0xC0, 0x05, 0}, {0x90, 60, 100}, {0x80, 60, 0}, {0xE0, 0, 64}}));
    device->RemoveSniffer(&sniffer);
}

TEST_F(MidiServiceTest, SysExUpToTheLimitIsDeliveredAndLongerOnesAreDroppedUntilTheirEnd)
{
    MidiDevice* device = OpenX();
    ASSERT_NE(device, nullptr);
    Receptor receptor;
    device->AddReceptor(&receptor);
    Sniffer sniffer;
    device->AddSniffer(&sniffer);

    // 255 bytes over three packets.
    std::vector<uint8_t> full{0xF0};
    for (int i = 0; i < 253; ++i) {
        // The mask keeps data bytes below 0x80, so none of them can be taken for the end byte
        // 0xF7. With start and end the message has 1 + 253 + 1 = 255 bytes, the longest that is
        // delivered.
        full.push_back(static_cast<uint8_t>(i & 0x7F));
    }
    full.push_back(0xF7);
    ASSERT_EQ(full.size(), 255u);
    // The pieces have 101, 99 and 55 bytes. As 99 is a multiple of three, the middle one would
    // turn into 33 short events if the receiver forgot that it was inside a SysEx.
    system_.Play(source_, {MidiPacket(full.begin(), full.begin() + 101), MidiPacket(full.begin() + 101, full.begin() + 200),
                          MidiPacket(full.begin() + 200, full.end())});
    ASSERT_EQ(receptor.messages.size(), 1u);
    EXPECT_EQ(receptor.messages[0], full);

    // 256 bytes: nothing of it, and what follows its end byte is read again.
    std::vector<uint8_t> tooLong = full;
    tooLong.insert(tooLong.begin() + 1, 0x11);
    // The overflow shows in the second packet, whose 56 bytes bring the total to 256. Its closing
    // 0xF7 ends the dropping, so the controller and the short SysEx after it must both arrive.
    system_.Play(source_, {MidiPacket(tooLong.begin(), tooLong.begin() + 200),
                          MidiPacket(tooLong.begin() + 200, tooLong.end()), {0xB0, 7, 127},
                          {0xF0, 0x7E, 0x01, 0xF7}});
    ASSERT_EQ(receptor.messages.size(), 2u);
    EXPECT_EQ(receptor.messages[1], (std::vector<uint8_t>{0xF0, 0x7E, 0x01, 0xF7}));
    // A first packet that is too long on its own.
    system_.Play(source_, {MidiPacket(tooLong.begin(), tooLong.end())});
    // The oversized packet carried its own end byte, so the receiver must not still be skipping
    // when this one comes.
    system_.Play(source_, {{0xF0, 0x01, 0xF7}});
    ASSERT_EQ(receptor.messages.size(), 3u);
    device->Poll(0.0);
    // One event in total shows that no piece of a SysEx, delivered or dropped, leaked into the
    // short messages.
    EXPECT_EQ(sniffer.seen, (std::vector<std::array<uint8_t, 3>>{{0xB0, 7, 127}}));
    device->RemoveReceptor(&receptor);
    device->RemoveSniffer(&sniffer);
}

TEST_F(MidiServiceTest, OutputsSendSysExThatFitsOnePacket)
{
    const MidiRef destination = system_.AddEndpoint(MidiObjectType::Destination, "Y", "Y");
    auto service = MakeService();
    MidiOutDevice* output = service->GetOutputs().at(0).get();
    ASSERT_TRUE(output->Init());
    ASSERT_TRUE(output->Start());
    EXPECT_EQ(system_.PortNames(), (std::vector<std::string>{"Y 1port"}));

    const std::vector<uint8_t> data(248, 0x42);
    // The frame adds seven bytes: 0xF0, four bytes of the first argument with the lowest first,
    // the second argument and 0xF7. With 248 bytes of data that makes 255, which just fits.
    output->SendSysEx(0x04030201, 0x05, data.data(), 248);
    ASSERT_EQ(system_.sent.size(), 1u);
    EXPECT_EQ(system_.sent[0].first, destination);
    const MidiPacket& packet = system_.sent[0].second;
    ASSERT_EQ(packet.size(), 255u);
    EXPECT_EQ(MidiPacket(packet.begin(), packet.begin() + 6), (MidiPacket{0xF0, 0x01, 0x02, 0x03, 0x04, 0x05}));
    EXPECT_EQ(MidiPacket(packet.begin() + 6, packet.end() - 1), MidiPacket(data.begin(), data.end()));
    EXPECT_EQ(packet.back(), 0xF7);

    const std::vector<uint8_t> tooMuch(249, 0x42);
    // One byte more would make 256, so nothing is sent, not even a shortened message. Empty data
    // is refused as well instead of sending a bare frame.
    output->SendSysEx(0, 0, tooMuch.data(), 249);
    output->SendSysEx(0, 0, data.data(), 0);
    output->SendRaw(tooMuch.data(), 256);
    output->SendRaw(tooMuch.data(), 0);
    EXPECT_EQ(system_.sent.size(), 1u);
    output->SendShort(0x90, 60, 1);
    // SendRaw passes its bytes on without a frame, so a single 0x42 arrives as it is.
    output->SendRaw(tooMuch.data(), 1);
    ASSERT_EQ(system_.sent.size(), 3u);
    EXPECT_EQ(system_.sent[1].second, (MidiPacket{0x90, 60, 1}));
    EXPECT_EQ(system_.sent[2].second, (MidiPacket{0x42}));
    output->Uninit();
    EXPECT_EQ(system_.PortCount(), 0u);
}

TEST(AlsaMidiService, WithoutASequencerDeviceTheServiceListsNothing)
{
    if (::access("/dev/snd/seq", F_OK) == 0) {
        LinuxMidiService service;
        EXPECT_TRUE(service.HasClient());
        for (const auto& input : service.GetInputs()) {
            // The machine's inputs are unknown here, but a listed name ends in a space and a
            // count, so a space must be found.
            EXPECT_NE(input->GetDeviceName().rfind(L' '), std::wstring::npos);
        }
        return;
    }
    // Without the device node, construction still has to succeed and leave a service that is empty
    // but usable.
    LinuxMidiService service;
    EXPECT_FALSE(service.HasClient());
    EXPECT_TRUE(service.GetInputs().empty());
    EXPECT_TRUE(service.GetOutputs().empty());
}

} // namespace
