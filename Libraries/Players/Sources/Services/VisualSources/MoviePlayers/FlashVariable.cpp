#include "Services/VisualSources/MoviePlayers/FlashVariable.h"

#include <cstdio>
#include <utility>

#include "Services/Controllers/ControllerService.h"
#include "Services/VisualSources/MoviePlayers/FlashMoviePlayer.h"

FlashVariable::FlashVariable(std::wstring name, FlashMoviePlayer* player)
    : name_(std::move(name))
    , player_(player)
{
}

bool FlashVariable::Check()
{
    exists_ = player_ != nullptr && player_->HasVariable(name_);
    asked_ = true;
    return exists_;
}

bool FlashVariable::ShouldSend(bool changed)
{
    const bool firstUse = !asked_;
    if (firstUse) {
        Check();
    }
    return exists_ && (firstUse || changed);
}

void FlashVariable::Send(const std::wstring& text)
{
    player_->SetVariable(name_, text);
}

void FlashVariable::Append(std::wstring& query, const std::wstring& text) const
{
    query += name_;
    query += L'=';
    query += text;
    query += L'&';
}

std::wstring FlashVariable::FloatText(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

void FlashVariable::SetFloat(float value)
{
    if (ShouldSend(value != lastNumber_)) {
        lastNumber_ = value;
        Send(FloatText(value));
    }
}

void FlashVariable::SetInt(int32_t value)
{
    if (ShouldSend(value != lastInteger_)) {
        lastInteger_ = value;
        Send(std::to_wstring(value));
    }
}

void FlashVariable::SetText(const std::wstring& value)
{
    if (ShouldSend(value != lastText_)) {
        lastText_ = value;
        Send(value);
    }
}

void FlashVariable::SetBool(bool value)
{
    if (ShouldSend(value != lastFlag_)) {
        lastFlag_ = value;
        Send(value ? L"1" : L"0");
    }
}

void FlashVariable::AppendFloat(std::wstring& query, float value)
{
    if (ShouldSend(value != lastNumber_)) {
        lastNumber_ = value;
        Append(query, FloatText(value));
    }
}

void FlashVariable::AppendInt(std::wstring& query, int32_t value)
{
    if (ShouldSend(value != lastInteger_)) {
        lastInteger_ = value;
        Append(query, std::to_wstring(value));
    }
}

void FlashVariable::AppendText(std::wstring& query, const std::wstring& value)
{
    if (ShouldSend(value != lastText_)) {
        lastText_ = value;
        Append(query, value);
    }
}

void FlashVariable::AppendBool(std::wstring& query, bool value)
{
    if (ShouldSend(value != lastFlag_)) {
        lastFlag_ = value;
        Append(query, value ? L"1" : L"0");
    }
}

ChannelFlashVariable::ChannelFlashVariable(std::wstring name, FlashMoviePlayer* player, const wchar_t* channelAddress)
    : FlashVariable(std::move(name), player)
{
    // Without controllers there is nothing to carry; the service is not made for it.
    if (const ControllerService* controllers = ControllerService::Existing()) {
        channel_ = controllers->GetChannel(channelAddress);
    }
}

ParameterFlashVariable::ParameterFlashVariable(std::wstring name, FlashMoviePlayer* player, int32_t index)
    : FlashVariable(std::move(name), player)
    , index_(index)
{
}

FFTFlashVariable::FFTFlashVariable(std::wstring name, FlashMoviePlayer* player, int32_t band, int32_t bandCount)
    : FlashVariable(std::move(name), player)
    , band_(band)
    , bandCount_(bandCount)
{
}
