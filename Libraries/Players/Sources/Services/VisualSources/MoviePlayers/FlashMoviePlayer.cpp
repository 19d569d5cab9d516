#include "Services/VisualSources/MoviePlayers/FlashMoviePlayer.h"

#include <cwchar>
#include <cwctype>

FlashMoviePlayer::FlashMoviePlayer(const wchar_t* fileName, const FileDigest& digest)
    : MoviePlayer(fileName, digest)
    , moviePath_(fileName != nullptr ? fileName : L"")
{
}

FlashMoviePlayer::~FlashMoviePlayer() = default;

bool FlashMoviePlayer::PrepareMovie()
{
    currentText_ = L"_TEXT_";
    hasStatement_ = HasVariable(L"statement");
    hasText_ = HasVariable(L"text");
    hasDuration_ = false;
    std::wstring duration;
    if (HasVariable(L"duration") && GetVariable(L"duration", duration)) {
        double seconds = 0.0;
        wchar_t rest = 0;
        if (std::swscanf(duration.c_str(), L"%lf %lc", &seconds, &rest) == 1) {
            hasDuration_ = true;
            SetDuration(seconds);
        }
    }
    std::wstring lower = moviePath_;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    subtitleMovie_ = lower.find(L"subtitle_") != std::wstring::npos;
    return MoviePlayer::Init();
}
