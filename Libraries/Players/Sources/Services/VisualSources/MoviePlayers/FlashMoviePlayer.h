#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Services/VisualSources/MoviePlayers/FlashMovieVariables.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/TextEntryList.h"

// What a subtitle movie's file name chooses; handed to the movie as variables.
struct SubtitleMovieLayout {
    int32_t subtitleMovie = 0;
    int32_t textSize = 0;
    std::wstring font;
    int32_t italic = 0;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t boxX = 0;
    int32_t boxY = 0;
    int32_t zoomStart = 0;
    int32_t zoomEnd = 0;
    int32_t zoomTime = 0;
    int32_t backgroundLuminance = 0;

    // From a movie path naming "subtitle_<font>_<box>_<background>_<style>_<zoom>";
    // width and height are the movie's, snapshot the size's use.
    static SubtitleMovieLayout FromPath(const std::wstring& path, int32_t width, int32_t height, bool snapshot);
};

// A Flash movie played as a movie: the scripting operations every Flash
// player offers, what a movie tells about itself once it is open, the
// variables it receives each frame and the texts it shows.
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

    // A literal text, a "var://" clock or timer, or the path of a text or
    // SubRip file whose current entry is shown. Engine thread.
    bool SetText(const wchar_t* text) override;
    bool AcceptsText() override { return hasStatement_ || hasText_; }

    // Steps through the entries of the text file (or the subtitles of a
    // timed one). Engine thread.
    void NextEntry();
    void PreviousEntry();
    void ResetEntry() noexcept { entryIndex_ = 0; }

    bool HasStatement() const noexcept { return hasStatement_; }
    bool HasTextVariable() const noexcept { return hasText_; }
    // Timed by its "duration" variable instead of its frame number.
    bool HasDurationVariable() const noexcept { return hasDuration_; }
    // Its file name follows the subtitle pattern: its alpha comes from its picture.
    bool IsSubtitleMovie() const noexcept { return layout_.subtitleMovie != 0; }
    const SubtitleMovieLayout& GetLayout() const noexcept { return layout_; }
    const std::wstring& GetCurrentText() const noexcept { return currentText_; }
    const TextEntryList& GetEntries() const noexcept { return entries_; }

    // The consecutive "parameter%d" variables the movie has, from 1 (0-8).
    int GetParameterCount() override { return parameterCount_.load(std::memory_order_relaxed); }
    // A layer parameter (index 0-7), sent with the movie's next frame; any thread.
    void SetParameter(int index, double value) override
    {
        variables_.SetParameter(index, static_cast<float>(value));
    }
    FlashMovieVariables& GetVariables() noexcept { return variables_; }

    // The value of a "var://" text; false for any other text.
    static bool FormatVarText(const std::wstring& text, double elapsedSeconds, std::wstring& value);

protected:
    bool IsSnapshotMode() const noexcept { return snapshotMode_; }
    void SetSnapshotMode(bool on) noexcept { snapshotMode_ = on; }

private:
    void SendLayout();
    // Milliseconds since the source started, plus the time offset, at least 0.
    int32_t ListTime() const;
    double SecondsSinceStart() const;

    std::wstring moviePath_;
    bool hasStatement_ = false;
    bool hasText_ = false;
    bool hasDuration_ = false;
    std::wstring currentText_ = L"_TEXT_";
    bool snapshotMode_ = false;
    // Counted on the plug-in thread, read by the engine's layer code.
    std::atomic<int32_t> parameterCount_{0};
    SubtitleMovieLayout layout_;
    TextEntryList entries_;
    int32_t entryIndex_ = 0;
    int32_t timeOffset_ = 0;
    FlashMovieVariables variables_{this};
};
