#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class Channel;
class FlashMoviePlayer;

// One variable of a Flash movie that the player writes. The movie is asked
// once, on first use after each open, whether it has the variable; later
// values are sent only when they changed.
class FlashVariable {
public:
    FlashVariable(std::wstring name, FlashMoviePlayer* player);
    virtual ~FlashVariable() = default;

    FlashVariable(const FlashVariable&) = delete;
    FlashVariable& operator=(const FlashVariable&) = delete;

    // Asks the movie; its answer.
    virtual bool Check();
    virtual void ResetCheck() noexcept { asked_ = false; }
    virtual bool IsChecked() const noexcept { return asked_; }
    virtual bool Exists() const noexcept { return exists_; }

    virtual void SetFloat(float value);
    virtual void SetInt(int32_t value);
    virtual void SetText(const std::wstring& value);
    virtual void SetBool(bool value);

    // As the setters, but "name=value&" goes onto the query instead of the movie.
    virtual void AppendFloat(std::wstring& query, float value);
    virtual void AppendInt(std::wstring& query, int32_t value);
    virtual void AppendText(std::wstring& query, const std::wstring& value);
    virtual void AppendBool(std::wstring& query, bool value);

    const std::wstring& GetName() const noexcept { return name_; }

    static std::wstring FloatText(float value);

private:
    // Whether a value differing from the last (or any value on first use) goes out.
    bool ShouldSend(bool changed);
    void Send(const std::wstring& text);
    void Append(std::wstring& query, const std::wstring& text) const;

    bool asked_ = false;
    bool exists_ = false;
    std::wstring name_;
    float lastNumber_ = -1.0f;
    int32_t lastInteger_ = -1;
    std::wstring lastText_ = L"not initialized";
    bool lastFlag_ = false;
    FlashMoviePlayer* player_;
};

// Carries the value of a control channel; the channel is looked up once.
class ChannelFlashVariable final : public FlashVariable {
public:
    ChannelFlashVariable(std::wstring name, FlashMoviePlayer* player, const wchar_t* channelAddress);

    Channel* GetChannel() const noexcept { return channel_; }

private:
    Channel* channel_ = nullptr;
};

// A layer parameter: written by the engine's layer code, read on the plug-in thread.
class ParameterFlashVariable final : public FlashVariable {
public:
    ParameterFlashVariable(std::wstring name, FlashMoviePlayer* player, int32_t index);

    int32_t GetIndex() const noexcept { return index_; }
    float GetValue() const noexcept { return value_.load(std::memory_order_relaxed); }
    void SetValue(float value) noexcept { value_.store(value, std::memory_order_relaxed); }

private:
    int32_t index_;
    std::atomic<float> value_{0.0f};
};

// One band of the audio input's spectrum.
class FFTFlashVariable final : public FlashVariable {
public:
    FFTFlashVariable(std::wstring name, FlashMoviePlayer* player, int32_t band, int32_t bandCount);

    int32_t GetBand() const noexcept { return band_; }
    int32_t GetBandCount() const noexcept { return bandCount_; }

private:
    int32_t band_;
    int32_t bandCount_;
};
