#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The capture-card driver's interfaces as this system calls them: each is a
// table of virtual calls behind a reference-counted object, asked for by
// identifier. Only what the system uses is declared.
namespace DeckLinkAPI {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80000008u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80000004u);

struct InterfaceId {
    uint8_t bytes[16];
};

bool operator==(const InterfaceId& a, const InterfaceId& b) noexcept;

// AF22762B-DFAC-4846-AA79-FA8883560995
inline constexpr InterfaceId kInputId = {{0xAF, 0x22, 0x76, 0x2B, 0xDF, 0xAC, 0x48, 0x46, 0xAA, 0x79, 0xFA, 0x88, 0x83,
                                          0x56, 0x09, 0x95}};
// ABC11843-D966-44CB-96E2-A1CB5D3135C4
inline constexpr InterfaceId kAttributesId = {{0xAB, 0xC1, 0x18, 0x43, 0xD9, 0x66, 0x44, 0xCB, 0x96, 0xE2, 0xA1, 0xCB,
                                               0x5D, 0x31, 0x35, 0xC4}};
// CB71734A-FE37-4E8D-8E13-802133A1C3F2
inline constexpr InterfaceId kConfigurationId = {{0xCB, 0x71, 0x73, 0x4A, 0xFE, 0x37, 0x4E, 0x8D, 0x8E, 0x13, 0x80,
                                                  0x21, 0x33, 0xA1, 0xC3, 0xF2}};
// DD04E5EC-7415-42AB-AE4A-E80C4DFC044A
inline constexpr InterfaceId kInputCallbackId = {{0xDD, 0x04, 0xE5, 0xEC, 0x74, 0x15, 0x42, 0xAB, 0xAE, 0x4A, 0xE8,
                                                  0x0C, 0x4D, 0xFC, 0x04, 0x4A}};
// 00000000-0000-0000-C000-000000000046
inline constexpr InterfaceId kUnknownId = {{0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const InterfaceId& id, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDeckLink : public IUnknown {
public:
    // A UTF-8 text the caller frees with std::free.
    virtual HRESULT GetModelName(const char** name) = 0;
};

class IDeckLinkIterator : public IUnknown {
public:
    // Non-zero ends the list.
    virtual HRESULT Next(IDeckLink** device) = 0;
};

// Four-character codes as the driver writes them: the first character in
// the highest byte.
constexpr uint32_t FourCC(char a, char b, char c, char d) noexcept
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

inline constexpr uint32_t kModeUnknown = FourCC('i', 'u', 'n', 'k');
inline constexpr uint32_t kFormat8BitYUV = FourCC('2', 'v', 'u', 'y');
inline constexpr uint32_t kFormat8BitBGRA = FourCC('B', 'G', 'R', 'A');
inline constexpr uint32_t kFormat8BitARGB = 32;
// Field dominance of a display mode; 0 is unknown.
inline constexpr uint32_t kLowerFieldFirst = FourCC('l', 'o', 'w', 'r');
inline constexpr uint32_t kUpperFieldFirst = FourCC('u', 'p', 'p', 'r');
inline constexpr uint32_t kProgressiveFrame = FourCC('p', 'r', 'o', 'g');
inline constexpr uint32_t kProgressiveSegmentedFrame = FourCC('p', 's', 'f', ' ');
// Attribute and configuration identifiers.
inline constexpr uint32_t kSupportsInputFormatDetection = FourCC('i', 'n', 'f', 'd');
inline constexpr uint32_t kVideoInputConnections = FourCC('v', 'i', 'c', 'n');
// EnableVideoInput flag.
inline constexpr uint32_t kEnableFormatDetection = 1;
// DoesSupportVideoMode answers.
inline constexpr int32_t kNotSupported = 0;
inline constexpr int32_t kSupported = 1;
inline constexpr int32_t kSupportedWithConversion = 2;
// VideoInputFormatChanged events and detected signal flags.
inline constexpr uint32_t kDisplayModeChanged = 1;
inline constexpr uint32_t kFieldDominanceChanged = 2;
inline constexpr uint32_t kColorspaceChanged = 4;
inline constexpr uint32_t kDetectedYCbCr422 = 1;
inline constexpr uint32_t kDetectedRGB444 = 2;

class IDeckLinkDisplayMode : public IUnknown {
public:
    // A UTF-8 text the caller frees with std::free.
    virtual HRESULT GetName(const char** name) = 0;
    virtual uint32_t GetDisplayMode() = 0;
    virtual int64_t GetWidth() = 0;
    virtual int64_t GetHeight() = 0;
    virtual HRESULT GetFrameRate(int64_t* frameDuration, int64_t* timeScale) = 0;
    virtual uint32_t GetFieldDominance() = 0;
};

class IDeckLinkDisplayModeIterator : public IUnknown {
public:
    // Non-zero ends the list.
    virtual HRESULT Next(IDeckLinkDisplayMode** mode) = 0;
};

class IDeckLinkVideoInputFrame : public IUnknown {
public:
    virtual int64_t GetWidth() = 0;
    virtual int64_t GetHeight() = 0;
    virtual int64_t GetRowBytes() = 0;
    virtual HRESULT GetBytes(void** bytes) = 0;
};

class IDeckLinkAudioInputPacket : public IUnknown {};

// What the card calls on its own thread.
class IDeckLinkInputCallback : public IUnknown {
public:
    virtual HRESULT VideoInputFormatChanged(uint32_t events, IDeckLinkDisplayMode* mode, uint32_t detectedFlags) = 0;
    virtual HRESULT VideoInputFrameArrived(IDeckLinkVideoInputFrame* frame, IDeckLinkAudioInputPacket* audio) = 0;
};

class IDeckLinkInput : public IUnknown {
public:
    virtual HRESULT DoesSupportVideoMode(uint32_t mode, uint32_t pixelFormat, uint32_t flags, int32_t* support,
                                         IDeckLinkDisplayMode** resultMode) = 0;
    virtual HRESULT GetDisplayModeIterator(IDeckLinkDisplayModeIterator** iterator) = 0;
    virtual HRESULT SetCallback(IDeckLinkInputCallback* callback) = 0;
    virtual HRESULT EnableVideoInput(uint32_t mode, uint32_t pixelFormat, uint32_t flags) = 0;
    virtual HRESULT DisableVideoInput() = 0;
    virtual HRESULT StartStreams() = 0;
    virtual HRESULT StopStreams() = 0;
};

class IDeckLinkAttributes : public IUnknown {
public:
    virtual HRESULT GetFlag(uint32_t id, bool* value) = 0;
    virtual HRESULT GetInt(uint32_t id, int64_t* value) = 0;
};

class IDeckLinkConfiguration : public IUnknown {
public:
    virtual HRESULT GetInt(uint32_t id, int64_t* value) = 0;
    virtual HRESULT SetInt(uint32_t id, int64_t value) = 0;
};

// The driver's factory of the card iterator; null without a driver.
using CreateIteratorFunction = IDeckLinkIterator* (*)();
inline constexpr const char* kCreateIteratorName = "CreateDeckLinkIteratorInstance_0002";

// An object of ours or of the driver counted as the driver counts: it
// starts with one reference and deletes itself at the last release.
template <typename Base>
class Counted : public Base {
public:
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override
    {
        const uint32_t left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::atomic<uint32_t> count_{1};
};

// Releases one reference when it goes.
template <typename Interface>
class Ref {
public:
    Ref() = default;
    explicit Ref(Interface* object) noexcept
        : object_(object)
    {
    }
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept
        : object_(other.Take())
    {
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            Reset();
            object_ = other.Take();
        }
        return *this;
    }
    void Reset() noexcept
    {
        if (object_ != nullptr) {
            object_->Release();
            object_ = nullptr;
        }
    }
    Interface* Take() noexcept
    {
        Interface* object = object_;
        object_ = nullptr;
        return object;
    }
    Interface* Get() const noexcept { return object_; }
    Interface** Out() noexcept
    {
        Reset();
        return &object_;
    }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    Interface* operator->() const noexcept { return object_; }

private:
    Interface* object_ = nullptr;
};

// Asks the object for another interface; empty when it refuses.
template <typename Interface>
Ref<Interface> Query(IUnknown* object, const InterfaceId& id)
{
    void* found = nullptr;
    if (object == nullptr || object->QueryInterface(id, &found) != S_OK || found == nullptr) {
        return Ref<Interface>();
    }
    return Ref<Interface>(static_cast<Interface*>(found));
}

// The driver library, loaded on the first iterator asked of this object
// (from the driver's own name unless a caller names another first) and
// unloaded with it: its owner releases every object the driver made before.
class Driver {
public:
    static constexpr const char* kLibraryName = "libDeckLinkAPI.so";

    // Chooses the library of the next load; false while a driver that has
    // looked for its library lives.
    static bool UseLibrary(const std::string& path);

    Driver() = default;
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // A new card iterator; null without a library or a factory, or when the
    // factory answers none.
    Ref<IDeckLinkIterator> CreateIterator();

private:
    bool tried_ = false;
    void* library_ = nullptr;
    CreateIteratorFunction createIterator_ = nullptr;
};

} // namespace DeckLinkAPI
