#pragma once

#include <string>

#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"

// A Flash movie played as a movie: the scripting operations every Flash
// player offers and what a movie tells about itself once it is open.
class FlashMoviePlayer : public MoviePlayer {
public:
    FlashMoviePlayer(const wchar_t* fileName, const FileDigest& digest);
    ~FlashMoviePlayer() override;

    bool IsMemoryManaged() override { return true; }
    VisualSourceFrame* AcquireFrame() override { return nullptr; }
    double GetFrameDuration() override { return 0.0; }

    // Runs at the end of every successful open: what the movie's variables
    // say about it. The movie player's set-up result.
    virtual bool PrepareMovie();
    virtual bool HasVariable(const std::wstring& name) = 0;
    // False, with an empty text, when nothing was read.
    virtual bool GetVariable(const std::wstring& name, std::wstring& value) = 0;
    virtual bool SetVariable(const std::wstring& name, const std::wstring& value) = 0;
    virtual bool QueryMovie(const std::wstring& name) = 0;

    bool HasStatement() const noexcept { return hasStatement_; }
    bool HasTextVariable() const noexcept { return hasText_; }
    // Timed by its "duration" variable instead of its frame number.
    bool HasDurationVariable() const noexcept { return hasDuration_; }
    // Its file name follows the subtitle pattern: its alpha comes from its picture.
    bool IsSubtitleMovie() const noexcept { return subtitleMovie_; }
    const std::wstring& GetCurrentText() const noexcept { return currentText_; }

protected:
    bool IsSnapshotMode() const noexcept { return snapshotMode_; }
    void SetSnapshotMode(bool on) noexcept { snapshotMode_ = on; }

private:
    std::wstring moviePath_;
    bool hasStatement_ = false;
    bool hasText_ = false;
    bool hasDuration_ = false;
    bool subtitleMovie_ = false;
    std::wstring currentText_ = L"_TEXT_";
    bool snapshotMode_ = false;
};
