// A capture-card driver for the tests, loaded by path like the real one.
// The full variant lists four cards: two "Intensity Pro" with an input, then
// a "Mini Monitor" without one and a card that tells no name (with an input).
// FAKE_DECKLINK_NO_FACTORY exports no iterator factory;
// FAKE_DECKLINK_NULL_ITERATOR's factory answers none;
// FAKE_DECKLINK_FAILING_NEXT's iterator fails at once;
// FAKE_DECKLINK_REFUSED_INPUT's cards refuse the input interface.
// Cards with an input list the display modes of kModes, detect formats and
// answer two connections (SDI and HDMI). The tests drive the cards through
// the exported FakeDeckLink* functions: frames and format changes reach the
// callback of every streaming input from a thread of the driver's own.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Services/VisualSources/Camera/DeckLinkAPI.h"

namespace {

using namespace DeckLinkAPI;

bool SameId(const InterfaceId& a, const InterfaceId& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// An object the card hands out that has no other interface.
template <typename Base>
class Plain : public Counted<Base> {
public:
    // Clears the out pointer even though it refuses, so a caller that tests the pointer instead of
    // the result also sees the refusal.
    HRESULT QueryInterface(const InterfaceId&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// One row of the mode table. The yuv and rgb fields hold the support value that
// DoesSupportVideoMode answers, and EnableVideoInput refuses a format whose value is
// kNotSupported. The rgb value is reported for ARGB queries and decides about enabling BGRA.
struct ModeSpec {
    uint32_t id;
    const char* name;
    int64_t width;
    int64_t height;
    uint32_t dominance;
    int32_t yuv;
    int32_t rgb;
};

// 'fall' says it supports YUV but refuses to capture in it.
constexpr ModeSpec kModes[] = {
    {FourCC('H', 'i', '5', '0'), "1080i50", 1920, 1080, kUpperFieldFirst, kSupported, kSupported},
    {FourCC('H', 'p', '3', '0'), "1080p30", 1920, 1080, kProgressiveFrame, kSupported, kNotSupported},
    {FourCC('n', 't', 's', 'c'), "NTSC", 720, 486, kLowerFieldFirst, kSupportedWithConversion, kSupported},
    {FourCC('o', 'd', 'd', '1'), "Odd", 16, 7, kLowerFieldFirst, kSupported, kSupported},
    {FourCC('w', 'e', 'i', 'r'), "Weird", 16, 8, FourCC('a', 'b', 'c', 'd'), kSupported, kSupported},
    {FourCC('n', 'o', 'n', 'e'), "None", 16, 8, kProgressiveFrame, kNotSupported, kNotSupported},
    {FourCC('p', 's', 'f', '1'), "PsF", 16, 8, kProgressiveSegmentedFrame, kSupportedWithConversion,
     kSupportedWithConversion},
    {FourCC('f', 'a', 'l', 'l'), "Fallback", 16, 8, kProgressiveFrame, kSupported, kSupported},
    {FourCC('s', 'm', 'u', 'p'), "Small upper", 16, 8, kUpperFieldFirst, kSupported, kSupported},
    {FourCC('s', 'm', 'l', 'o'), "Small lower", 16, 8, kLowerFieldFirst, kSupported, kSupported},
    {FourCC('s', 'm', 'p', 'r'), "Small progressive", 16, 8, kProgressiveFrame, kSupported, kSupported},
};

// Null for an unknown id. The result points into the constant table, so it stays valid for as long
// as the driver is loaded.
const ModeSpec* FindMode(uint32_t id)
{
    for (const ModeSpec& mode : kModes) {
        if (mode.id == id) {
            return &mode;
        }
    }
    return nullptr;
}

class DisplayMode final : public Plain<IDeckLinkDisplayMode> {
public:
    explicit DisplayMode(const ModeSpec& spec)
        : spec_(spec)
    {
    }
    // The name is a strdup copy that belongs to the caller, who has to free it.
    HRESULT GetName(const char** name) override
    {
        *name = strdup(spec_.name);
        return S_OK;
    }
    uint32_t GetDisplayMode() override { return spec_.id; }
    int64_t GetWidth() override { return spec_.width; }
    int64_t GetHeight() override { return spec_.height; }
    // Every mode reports the same rate whatever its name says: 1001/30000 of a second per frame,
    // about 29.97 frames per second.
    HRESULT GetFrameRate(int64_t* duration, int64_t* scale) override
    {
        *duration = 1001;
        *scale = 30000;
        return S_OK;
    }
    uint32_t GetFieldDominance() override { return spec_.dominance; }

private:
    // A reference is enough because the specs live in kModes, so a mode may outlive the iterator
    // that made it.
    const ModeSpec& spec_;
};

class ModeIterator final : public Plain<IDeckLinkDisplayModeIterator> {
public:
    // Hands out the eleven rows of kModes in table order, then answers E_FAIL with a null mode on
    // each further call. The iterator keeps no pointer to what it made, so releasing the mode is
    // up to the caller.
    HRESULT Next(IDeckLinkDisplayMode** mode) override
    {
        *mode = nullptr;
        if (next_ >= sizeof kModes / sizeof kModes[0]) {
            return E_FAIL;
        }
        *mode = new DisplayMode(kModes[next_++]);
        return S_OK;
    }

private:
    size_t next_ = 0;
};

class Frame final : public Plain<IDeckLinkVideoInputFrame> {
public:
    // Copies rowBytes * height bytes, so the test's buffer need not outlive the constructor. The
    // width plays no part in the size: 8 rows of 32 bytes copy 256 bytes whatever the width, and
    // the source must hold that many.
    Frame(int64_t width, int64_t height, int64_t rowBytes, const uint8_t* bytes)
        : width_(width)
        , height_(height)
        , rowBytes_(rowBytes)
        , bytes_(bytes, bytes + rowBytes * height)
    {
    }
    int64_t GetWidth() override { return width_; }
    int64_t GetHeight() override { return height_; }
    int64_t GetRowBytes() override { return rowBytes_; }
    // Points into the frame's own storage, so the bytes are valid only while the caller holds a
    // reference to the frame.
    HRESULT GetBytes(void** bytes) override
    {
        *bytes = bytes_.data();
        return S_OK;
    }

private:
    int64_t width_;
    int64_t height_;
    int64_t rowBytes_;
    std::vector<uint8_t> bytes_;
};

// Declared early because the list below needs the name before the class, whose constructor in turn
// needs the list.
class Input;

// Every input of the loaded cards, for the test's calls.
std::mutex inputsMutex;
// Plain pointers without a reference: each Input enters itself on construction and leaves in its
// destructor, so the list does not keep any alive. OnDriverThread takes inputsMutex first and an
// input's own mutex_ second; code holding mutex_ must not take inputsMutex.
std::vector<Input*> inputs;
// Stays 0 until an input is enabled, and disabling does not reset it. It is shared by all inputs
// and read without a lock, hence atomic.
std::atomic<uint32_t> lastEnabledFormat{0};

// A card's capture input. It must be enabled before StartStreams succeeds, and it gets frames and
// format changes only while it is streaming and has a callback. The exported functions find it
// through the inputs list.
class Input final : public Counted<IDeckLinkInput> {
public:
    Input()
    {
        std::lock_guard lock(inputsMutex);
        inputs.push_back(this);
    }
    ~Input()
    {
        std::lock_guard lock(inputsMutex);
        inputs.erase(std::find(inputs.begin(), inputs.end(), this));
        // Gives back the reference SetCallback took, for a client that never cleared its callback.
        if (callback_ != nullptr) {
            callback_->Release();
        }
    }
    HRESULT QueryInterface(const InterfaceId& id, void** object) override
    {
        if (SameId(id, kInputId) || SameId(id, kUnknownId)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // S_OK means only that the mode is known; the caller must read support for the real answer.
    // The mode 'none', for example, gives S_OK with kNotSupported for YUV. Pixel formats other
    // than 8-bit YUV and ARGB get 0, and no display mode is handed back through result.
    HRESULT DoesSupportVideoMode(uint32_t mode, uint32_t pixelFormat, uint32_t, int32_t* support,
                                 IDeckLinkDisplayMode** result) override
    {
        if (result != nullptr) {
            *result = nullptr;
        }
        const ModeSpec* spec = FindMode(mode);
        if (spec == nullptr || support == nullptr) {
            return E_FAIL;
        }
        *support = pixelFormat == kFormat8BitYUV ? spec->yuv : pixelFormat == kFormat8BitARGB ? spec->rgb : 0;
        return S_OK;
    }
    HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) override
    {
        *iterator = new ModeIterator();
        return S_OK;
    }
    HRESULT SetCallback(IDeckLinkInputCallback* callback) override
    {
        std::lock_guard lock(mutex_);
        // The new callback gains its reference before the old one loses its own, so setting the
        // same object again cannot drop its count to zero in between. Null just removes the
        // callback.
        if (callback != nullptr) {
            callback->AddRef();
        }
        if (callback_ != nullptr) {
            callback_->Release();
        }
        callback_ = callback;
        return S_OK;
    }
    HRESULT EnableVideoInput(uint32_t mode, uint32_t pixelFormat, uint32_t) override
    {
        const ModeSpec* spec = FindMode(mode);
        if (spec == nullptr) {
            return E_FAIL;
        }
        // Modes supported with conversion pass too, since only kNotSupported is refused. 'Hp30'
        // takes YUV but not BGRA; 'fall' fails here for YUV and succeeds for BGRA, which makes a
        // client try its second format.
        const bool yuv = pixelFormat == kFormat8BitYUV && spec->yuv != kNotSupported &&
                         spec->id != FourCC('f', 'a', 'l', 'l');
        const bool bgra = pixelFormat == kFormat8BitBGRA && spec->rgb != kNotSupported;
        if (!yuv && !bgra) {
            return E_FAIL;
        }
        // Reached only for an accepted pair, so a refused call leaves both the enabled state and
        // lastEnabledFormat as they were.
        std::lock_guard lock(mutex_);
        enabled_ = true;
        lastEnabledFormat.store(pixelFormat);
        return S_OK;
    }
    HRESULT DisableVideoInput() override
    {
        std::lock_guard lock(mutex_);
        enabled_ = false;
        return S_OK;
    }
    HRESULT StartStreams() override
    {
        std::lock_guard lock(mutex_);
        // Streaming cannot start before a successful EnableVideoInput.
        if (!enabled_) {
            return E_FAIL;
        }
        streaming_ = true;
        return S_OK;
    }
    HRESULT StopStreams() override
    {
        std::lock_guard lock(mutex_);
        streaming_ = false;
        return S_OK;
    }

    // The callback while streaming, with a reference; null otherwise.
    IDeckLinkInputCallback* StreamingCallback()
    {
        std::lock_guard lock(mutex_);
        if (!streaming_ || callback_ == nullptr) {
            return nullptr;
        }
        // The reference is taken while the lock is held, so a SetCallback(nullptr) right
        // afterwards cannot delete the object before the driver thread has called it. The receiver
        // has to release it.
        callback_->AddRef();
        return callback_;
    }

private:
    std::mutex mutex_;
    IDeckLinkInputCallback* callback_ = nullptr;
    bool enabled_ = false;
    bool streaming_ = false;
};

// Holds no state, which is why a card can make a new one for each query.
class Attributes final : public Plain<IDeckLinkAttributes> {
public:
    HRESULT GetFlag(uint32_t id, bool* value) override
    {
        *value = id == kSupportsInputFormatDetection;
        return id == kSupportsInputFormatDetection ? S_OK : E_FAIL;
    }
    // The connections form a bit mask: 1 | 2 gives 3, one bit for each value that
    // Configuration::SetInt accepts.
    HRESULT GetInt(uint32_t id, int64_t* value) override
    {
        *value = id == kVideoInputConnections ? 1 | 2 : 0;
        return id == kVideoInputConnections ? S_OK : E_FAIL;
    }
};

class Configuration final : public Plain<IDeckLinkConfiguration> {
public:
    HRESULT GetInt(uint32_t id, int64_t* value) override
    {
        *value = connection_.load();
        return id == kVideoInputConnections ? S_OK : E_FAIL;
    }
    HRESULT SetInt(uint32_t id, int64_t value) override
    {
        // Only the two connections the card has.
        if (id != kVideoInputConnections || (value != 1 && value != 2)) {
            return E_FAIL;
        }
        connection_.store(value);
        return S_OK;
    }

private:
    // Connection 1 is selected until a client sets another.
    std::atomic<int64_t> connection_{1};
};

// Runs the call for every streaming input's callback on a thread of the
// driver; the number of callbacks reached.
template <typename Call>
int OnDriverThread(Call call)
{
    // Callbacks are gathered under the list lock but called after it is released, so a callback
    // may stop, reconfigure or release its input without blocking on a lock held here.
    std::vector<IDeckLinkInputCallback*> callbacks;
    {
        std::lock_guard lock(inputsMutex);
        for (Input* input : inputs) {
            if (IDeckLinkInputCallback* callback = input->StreamingCallback()) {
                callbacks.push_back(callback);
            }
        }
    }
    // Joining at once makes the call synchronous: when it returns, each callback has finished and
    // its reference is gone. That is what lets the lambdas capture locals by reference and lets a
    // caller read results they wrote.
    std::thread([&] {
        for (IDeckLinkInputCallback* callback : callbacks) {
            call(*callback);
            callback->Release();
        }
    }).join();
    return static_cast<int>(callbacks.size());
}

// Owns one input and one configuration for its whole life, so repeated queries reach the same
// objects and a selected connection persists. Attributes are made anew for each query.
class Card final : public Counted<IDeckLink> {
public:
    Card(const char* name, bool input)
        : name_(name)
        , hasInput_(input)
    {
    }
    ~Card()
    {
        // Drops only the card's own references; a client still holding the input or configuration
        // keeps it alive after the card is gone.
        input_->Release();
        configuration_->Release();
    }
    HRESULT QueryInterface(const InterfaceId& id, void** object) override
    {
        *object = nullptr;
#ifdef FAKE_DECKLINK_REFUSED_INPUT
        // Makes the card refuse the attributes and configuration as well, since all three branches
        // below test this flag. Only the kUnknownId query still succeeds.
        const bool input = false;
#else
        const bool input = hasInput_;
#endif
        if (SameId(id, kInputId) && input) {
            input_->AddRef();
            *object = static_cast<IDeckLinkInput*>(input_);
            return S_OK;
        }
        if (SameId(id, kAttributesId) && input) {
            *object = static_cast<IDeckLinkAttributes*>(new Attributes());
            return S_OK;
        }
        if (SameId(id, kConfigurationId) && input) {
            configuration_->AddRef();
            *object = static_cast<IDeckLinkConfiguration*>(configuration_);
            return S_OK;
        }
        if (SameId(id, kUnknownId)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT GetModelName(const char** name) override
    {
        // A card without a name answers S_OK with a null string, so a client has to check the
        // pointer and not just the result.
        if (name_ == nullptr) {
            *name = nullptr;
            return S_OK;
        }
        *name = strdup(name_);
        return S_OK;
    }

private:
    // Not copied: the names are string literals from the iterator's static table, and null stands
    // for a card that tells none.
    const char* name_;
    bool hasInput_;
    // Created even for a card without an input. It then sits in the inputs list, but
    // QueryInterface does not hand it out, so no client can start it and it gets no callbacks.
    Input* input_ = new Input();
    Configuration* configuration_ = new Configuration();
};

class Iterator final : public Plain<IDeckLinkIterator> {
public:
    HRESULT Next(IDeckLink** device) override
    {
        *device = nullptr;
#ifdef FAKE_DECKLINK_FAILING_NEXT
        return E_FAIL;
#else
        struct Listed {
            const char* name;
            bool input;
        };
        // The first two entries share a name, so a client cannot tell cards apart by name alone.
        // Calls one to four return these in order, and the fifth answers E_FAIL with a null
        // device.
        static const Listed cards[] = {
            {"Intensity Pro", true}, {"Intensity Pro", true}, {"Mini Monitor", false}, {nullptr, true}};
        if (next_ >= sizeof cards / sizeof cards[0]) {
            return E_FAIL;
        }
        // The card is built on each call, so a second enumeration yields new cards with inputs and
        // settings of their own, not the earlier objects.
        const Listed& card = cards[next_++];
        *device = new Card(card.name, card.input);
        return S_OK;
#endif
    }

private:
    size_t next_ = 0;
};

} // namespace

#ifndef FAKE_DECKLINK_NO_FACTORY
// C linkage and default visibility keep the symbol exported under its plain name, so it can be
// looked up after loading the library by path.
extern "C" __attribute__((visibility("default"))) IDeckLinkIterator* CreateDeckLinkIteratorInstance_0002()
{
#ifdef FAKE_DECKLINK_NULL_ITERATOR
    return nullptr;
#else
    return new Iterator();
#endif
}
#endif

// A frame of the size with the given bytes (rowBytes x height) to every
// streaming input; the number reached.
extern "C" __attribute__((visibility("default"))) int FakeDeckLinkSendFrame(int64_t width, int64_t height,
                                                                            int64_t rowBytes, const uint8_t* bytes)
{
    return OnDriverThread([&](IDeckLinkInputCallback& callback) {
        // Each callback gets its own copy of the frame. The driver releases it right after the
        // call, so a receiver that wants to keep it must add a reference.
        Frame* frame = new Frame(width, height, rowBytes, bytes);
        callback.VideoInputFrameArrived(frame, nullptr);
        frame->Release();
    });
}

// A format detection to every streaming input; the last answer, or
// E_NOINTERFACE when no input streams.
extern "C" __attribute__((visibility("default"))) HRESULT FakeDeckLinkSendFormatChange(uint32_t events, uint32_t mode,
                                                                                       uint32_t flags)
{
    HRESULT answer = E_NOINTERFACE;
    const ModeSpec* spec = FindMode(mode);
    OnDriverThread([&](IDeckLinkInputCallback& callback) {
        // An unknown mode id still reaches the callback, with a null display mode; events and
        // flags are passed on unchanged.
        DisplayMode* detected = spec != nullptr ? new DisplayMode(*spec) : nullptr;
        // With several streaming inputs each answer overwrites the one before, in the order the
        // inputs were created.
        answer = callback.VideoInputFormatChanged(events, detected, flags);
        if (detected != nullptr) {
            detected->Release();
        }
    });
    return answer;
}

// The pixel format of the last input enabled.
extern "C" __attribute__((visibility("default"))) uint32_t FakeDeckLinkEnabledFormat()
{
    return lastEnabledFormat.load();
}
